// The enciphered container of the self-extracting export and its restore program: a container
// that Seal could not have written is told as damaged before any key is derived.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/FileBytes.h"
#include "tests/support/ReproFiles.h"
#include "outside/Nirasko/SfxContainer.h"

namespace {

namespace fs = std::filesystem;

// Overwrites the count in bytes 5 to 8, behind the five-byte mark, lowest byte first: 9,999,999 is
// 0x98967F and becomes 7F 96 98 00. The container must have at least nine bytes; the caller's
// stays unchanged, as this works on a copy.
std::string WithIterations(std::string container, std::uint32_t iterations) {
    for (int i = 0; i < 4; ++i) container[5 + i] = static_cast<char>((iterations >> (8 * i)) & 0xFF);
    return container;
}

TEST(NiraskoContainer, IterationCountsBeyondOurOwnAreDamage) {
    const auto sealed = nirasko::Seal("text", "abc12345", 1);
    ASSERT_TRUE(sealed);
    struct Case {
        std::uint32_t iterations;
        bool sound;
    } const cases[] = {
        {0, false},
        {1, true},
        {nirasko::kIterations, true},
        {nirasko::kMaxIterations, true},
        {nirasko::kMaxIterations + 1, false},
        {9'999'999, false},
        {0xFFFFFFFF, false},
    };
    // Only the count is changed and nothing is sealed again, so "sound" here means that the layout
    // is accepted, not that the container would open.
    for (const Case& c : cases)
        EXPECT_EQ(nirasko::IsSoundContainer(WithIterations(*sealed, c.iterations)), c.sound) << c.iterations;
    // One byte less than the header and the tag take together.
    EXPECT_FALSE(nirasko::IsSoundContainer(sealed->substr(0, nirasko::kHeaderSize + nirasko::kTagSize - 1)));
    EXPECT_FALSE(nirasko::IsSoundContainer("QVSX2" + sealed->substr(5)));

    EXPECT_EQ(nirasko::Open(*sealed, "abc12345"), "text");
    EXPECT_FALSE(nirasko::Open(*sealed, "abc12346"));
}

TEST(NiraskoContainer, TheCraftedFileIsDamagedAndTheRestoreProgramSaysSoWithoutAPassword) {
    const std::string tail = qv::ReadFileBytes(qv::ReproFile("sfx-9999999-iterations.exe-tail"));
    const auto container = nirasko::ContainerOf(tail);
    ASSERT_TRUE(container);
    EXPECT_FALSE(nirasko::IsSoundContainer(*container));
    EXPECT_FALSE(nirasko::Open(*container, "abc12345"));

    // The restore program with the crafted container behind it, as a self-extracting file is made.
    const char* sfx = std::getenv("QV_NIRASKO_SFX");
    ASSERT_TRUE(sfx) << "QV_NIRASKO_SFX names the built restore program (ctest sets it)";
    const fs::path folder = fs::temp_directory_path() / ("nirasko-test-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path exe = folder / "book.exe";
    {
        // The inner block closes the stream before the file is run: its last bytes must be written
        // out, and Linux refuses to execute a file still open for writing.
        std::ofstream out(exe, std::ios::binary);
        out << qv::ReadFileBytes(sfx) << *container << nirasko::Trailer(container->size());
    }
    fs::permissions(exe, fs::perms::owner_all);
    // With its input at /dev/null the program can be given no password, so it has to end by
    // itself. system returns a wait status, which is why WIFEXITED is checked before the exit code
    // is taken.
    const int status = std::system(("'" + exe.string() + "' </dev/null >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 5);
    EXPECT_FALSE(fs::exists(folder / "book.txt"));
    fs::remove_all(folder);
}

}  // namespace
