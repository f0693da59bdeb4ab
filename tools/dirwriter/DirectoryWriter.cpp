#include "dirwriter/DirectoryWriter.h"

#include <array>

namespace qv::dirwriter {
namespace {

// One row per writer; each search engine's data files add theirs here.
constexpr std::array<DataFileWriter, 0> kWriters = {};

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
