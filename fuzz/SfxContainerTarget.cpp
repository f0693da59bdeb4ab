// The enciphered container of the self-extracting export, read as its restore program reads its own
// file: the container at the end, its header checked, then opened with a password.
#include "fuzz/FuzzTarget.h"
#include "outside/Nirasko/SfxContainer.h"

namespace {

constexpr std::string_view kPassword = "abc12345";
// Deriving the key takes as long as the header's count says; a count above this repeats the same work
// for a wrong password, so the fuzzer spends its runs on the rest of the reader.
constexpr std::uint32_t kFuzzIterations = 1000;

std::uint32_t Iterations(std::string_view container) {
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(container[5 + i])) << (8 * i);
    return n;
}

void OpenContainer(std::string_view container) {
    if (!nirasko::IsSoundContainer(container) || Iterations(container) > kFuzzIterations) return;
    (void)nirasko::Open(container, kPassword);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = qv::fuzz::Bytes(data, size);
    if (const auto container = nirasko::ContainerOf(bytes)) OpenContainer(*container);
    OpenContainer(bytes);
    return 0;
}

void qv::fuzz::WriteSeeds(const std::filesystem::path& folder) {
    const std::string texts[] = {"", "x", "\x89\xef\x8e\xd0\x96\xbc,\x93\x64\x98\x62\r\n\x8a\x94\x8e\xae\x89\xef\x8e\xd0,03-1234-5678\r\n"};
    int n = 0;
    for (const std::string& text : texts) {
        const auto container = nirasko::Seal(text, kPassword, kFuzzIterations);
        if (!container) continue;
        ++n;
        WriteSeed(folder, "container" + std::to_string(n), *container);
        WriteSeed(folder, "sfx" + std::to_string(n), "\x7f" "ELF restore program" + *container + nirasko::Trailer(container->size()));
    }
}
