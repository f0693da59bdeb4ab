#include "tools/dirwriter/DirectoryWriter.h"

#include "tools/dirwriter/AreaWriter.h"
#include "tools/dirwriter/TelWriter.h"

namespace qv::dirwriter {
namespace {

// One row per writer; each search engine's data files add theirs here.
constexpr DataFileWriter kWriters[] = {
    // the telephone search
    {"corpti1-2, corptm", WriteTelephoneFiles},
    {"corpci1-2, corpcm", WriteNameFiles},
    {"corpbi1-2, corpbm", WriteDetailFiles},
    {"corpkm", WriteAddressRows},
    {"corpfti1-2, corpftm", WriteFaxKindFiles},
    // the area search
    {"corpai1-3, corpam, corpfai1-3, corpfam and the category folders", WriteAreaFiles},
};

}  // namespace

std::span<const DataFileWriter> DataFileWriters() { return kWriters; }

std::size_t WriteDirectory(const PreparedDirectory& directory, const std::filesystem::path& folder) {
    OutputFileSet files(folder);
    for (const auto& writer : DataFileWriters()) {
        try {
            writer.write(directory, files);
        } catch (const DirWriterError& e) {
            throw DirWriterError(std::string(writer.files) + ": " + e.what());
        }
    }
    files.CommitAll();
    return files.Count();
}

}  // namespace qv::dirwriter
