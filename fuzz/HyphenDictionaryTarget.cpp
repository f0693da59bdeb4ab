// The telephone-hyphenation dictionary (Dic/Vornek.dic), read by the built Vornek.so as the list
// and the entry editor call it for every number they show. The numbers asked are a few fixed ones
// and, for each of the input's first lines, its code filled out to its length, so that the fuzzer
// reaches the hyphenation of what the file holds. A number the library writes must hold the digits
// it was given, in their order.
//
// The library keeps the dictionary of a folder once it has read one there, so after an input it
// accepted the next input goes into a folder of its own. What a long run keeps is therefore the
// dictionaries it accepted: give libFuzzer room for them (-rss_limit_mb).
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "outside/Vornek/VornekApi.h"
#include "tests/support/TestFolders.h"
#include "tools/sampledata/AreaCodes.h"

namespace {

vornek::GetHyphenFn Load() {
    const std::string file = (qv::test_folders::Program() / "Vornek.so").string();
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(::dlerror());
    void* f = ::dlsym(handle, "GetHyphen");
    if (!f) throw std::runtime_error("Vornek.so lacks GetHyphen");
    return reinterpret_cast<vornek::GetHyphenFn>(f);
}

// Numbers for the input's first lines: "code length ..." gives the code followed by 5s up to the
// length (at most 13 digits, as the library's numbers are).
std::vector<std::string> NumbersOf(std::string_view bytes) {
    std::vector<std::string> out = {"0312345678", "0422123456", "09012345678", "0120123456", "03-1234-5678",
                                    "0",          "",           "0a12",        "00000000000000000"};
    for (int n = 0; n < 16 && !bytes.empty(); ++n) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos || gap == 0 || gap > 13) continue;
        std::string number(line.substr(0, gap));
        const int length = std::atoi(std::string(line.substr(gap + 1, 2)).c_str());
        if (length > static_cast<int>(number.size()) && length <= 13) number.resize(static_cast<std::size_t>(length), '5');
        out.push_back(std::move(number));
    }
    return out;
}

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits.push_back(c);
    return digits;
}

}  // namespace

namespace qv::fuzz {

void WriteSeeds(const std::filesystem::path& folder) {
    WriteSeed(folder, "sample", sampledata::VornekDictionaryText(sampledata::AreaCodes(), "the fuzz seeds"));
    WriteSeed(folder, "small", "# comment\r\n\n03 10 2 4 4\r\n0422 10 4 2 4\n090 11 3 4 4\n");
    WriteSeed(folder, "broken", "03 10 2 4 3\n");
}

}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const vornek::GetHyphenFn getHyphen = Load();
    static int folderNo = 0;
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    const std::string folder =
        qv::fuzz::PutFile("hyphen/" + std::to_string(folderNo) + "/" + vornek::kDictionaryFile, bytes).parent_path().string() + "/";
    const vornek::SystemTime now{2017, 9, 6, 30, 1, 2, 3, 4};
    bool accepted = false;
    for (const std::string& number : NumbersOf(bytes)) {
        char out[vornek::kHyphenBufferSize];
        std::memset(out, 'x', sizeof out);
        const int result = getHyphen(number.c_str(), out, folder.c_str(), &now);
        // The answers that come from a dictionary read (a bad number is refused before any).
        if (result == vornek::kHyphenOk || result == vornek::kHyphenUnknownCode || result == vornek::kHyphenTooLong)
            accepted = true;
        if (result != vornek::kHyphenOk) continue;
        const std::string written(out, strnlen(out, sizeof out));
        if (DigitsOf(written) != DigitsOf(number)) std::abort();  // digits lost, added or moved
    }
    if (accepted) ++folderNo;
    return 0;
}
