// The data of the address-conversion libraries (AddConv/Hurmida.dat and Selvarn.dat), read and
// searched by the built Hurmida.so and Selvarn.so as the address conversion calls them. The input
// stands for both files; each library refuses a file that does not name it in its first line. The
// addresses asked are a few fixed ones and the texts of the input's own lines, so that the fuzzer
// reaches the conversions of what the file holds.
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "outside/Hurmida/HurmidaApi.h"
#include "fuzz/SeedDictionaries.h"
#include "outside/Selvarn/SelvarnApi.h"
#include "tests/support/TestFolders.h"

namespace fs = std::filesystem;

namespace {

void* Bind(const char* library, const char* name) {
    void* handle = ::dlopen((qv::test_folders::Program() / library).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    void* f = ::dlsym(handle, name);
    if (!f) throw std::runtime_error(std::string(library) + " lacks " + name);
    return f;
}

template <std::size_t N>
void Put(char (&field)[N], std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

// The texts of the first lines of the input with their tabs taken out: a former municipality and
// the town after it, or a city and its town, as an address would hold them.
std::vector<std::string> AddressesOf(std::string_view bytes) {
    std::vector<std::string> out = {"\x93\x8c\x8b\x9e\x93\x73\x90\xe7\x91\xe3\x93\x63\x8b\xe6\x89\x69\x93\x63\x92\xac",  // 東京都千代田区永田町
                                    ""};
    for (int n = 0; n < 32 && !bytes.empty(); ++n) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string line(bytes.substr(0, end));
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        std::string joined;
        for (std::size_t at = line.find('\t'); at != std::string::npos; at = line.find('\t', at + 1)) {
            const std::size_t next = std::min(line.find('\t', at + 1), line.size());
            joined += line.substr(at + 1, next - at - 1);
            out.push_back(joined + "1-2-3");
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto convert = reinterpret_cast<qv::CvtAdrsFn>(Bind(qv::kHurmidaLibraryFile, qv::kHurmidaFunction));
    static const auto code = reinterpret_cast<qv::YAdrsToFn>(Bind(qv::kSelvarnLibraryFile, "YAdrsTo"));
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const fs::path hurmida = qv::fuzz::PutFile(std::string(qv::kAddConvFolder) + "/" + qv::kHurmidaDataFile, bytes);
    qv::fuzz::PutFile(std::string(qv::kAddConvFolder) + "/" + qv::kSelvarnDataFile, bytes);
    const std::string folder = hurmida.parent_path().string() + "/";
    for (const std::string& address : AddressesOf(bytes)) {
        qv::TCvtAdrsInput in{};
        qv::TCvtAdrsOutput out{};
        Put(in.Address, address);
        Put(in.Folder, folder);
        std::int32_t result = 0;
        convert(&in, &out, &result);
        qv::TYAdrsToInput ask{};
        qv::TYAdrsToOutput answer{};
        Put(ask.Address, address);
        Put(ask.Folder, folder);
        code(&ask, &answer, &result);
    }
    return 0;
}

void qv::fuzz::WriteSeeds(const fs::path& folder) {
    const fs::path dic = ScratchDir() / "seed-dictionaries";
    const fs::path addconv = ScratchDir() / "seed-addconv";
    WriteSeedDictionaries(dic);
    WriteSeedConversionData(dic, addconv);
    WriteSeed(folder, qv::kHurmidaDataFile, FileBytes(addconv / qv::kHurmidaDataFile));
    WriteSeed(folder, qv::kSelvarnDataFile, FileBytes(addconv / qv::kSelvarnDataFile));
}
