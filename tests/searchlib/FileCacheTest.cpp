/*
 * Exercises a small cache that holds values under file paths, each tied to the identity of the
 * file it was made from, and the functions that read and stat those files. The cache tests hand
 * Keep a value, an identity and the time the reading began, then ask Find with the same or a
 * changed identity; a null pointer is a miss. No real file is behind those paths. The last test
 * works on files in a scratch folder and checks that a whole read and a separate stat agree.
 */
#include "searchlib/FileCache.h"
#include "tests/searchlib/ScratchDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace zelmot;

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// A file last changed at 1000 s, read at 1010 s: settled.
const FileIdentity kFile{1, 2, 300, 1000 * kSecond, 1000 * kSecond};
constexpr std::int64_t kReadLater = 1010 * kSecond;

}  // namespace

TEST(FileCache, AValueIsGivenOnlyForTheIdentityItWasMadeFrom) {
    struct Case {
        const char* change;
        FileIdentity now;
    };
    // Changes one field of a copy of kFile, so a miss can come from that field alone.
    const auto with = [](auto change) {
        FileIdentity id = kFile;
        change(id);
        return id;
    };
    const Case cases[] = {
        {"another device", with([](FileIdentity& id) { id.device = 9; })},
        {"replaced (another inode)", with([](FileIdentity& id) { id.inode = 9; })},
        {"rewritten longer", with([](FileIdentity& id) { id.size = 301; })},
        {"rewritten", with([](FileIdentity& id) { id.modified += 1; })},
        {"touched or copied over", with([](FileIdentity& id) { id.changed += kSecond; })},
    };
    for (const Case& c : cases) {
        TFileCache<int> cache(2);
        cache.Keep("/dic/Dbzormsk", kFile, kReadLater, std::make_shared<int>(7));
        // The hit has to come first: a cache that kept nothing would pass the misses below.
        ASSERT_NE(cache.Find("/dic/Dbzormsk", kFile), nullptr);
        EXPECT_EQ(*cache.Find("/dic/Dbzormsk", kFile), 7);
        EXPECT_EQ(cache.Find("/dic/Dbzormsk", c.now), nullptr) << c.change;
        EXPECT_EQ(cache.Find("/other/Dbzormsk", kFile), nullptr);
    }
}

TEST(FileCache, AFileChangedShortlyBeforeItWasReadIsNotKept) {
    // Its times could stay the same through another write within the same tick.
    struct Case {
        std::int64_t readStart;
        bool kept;
    };
    // The limit is exact to the nanosecond: one short of kSettleSeconds is refused, the full span
    // is enough.
    const Case cases[] = {
        {1000 * kSecond, false},
        {1000 * kSecond + (kSettleSeconds * kSecond - 1), false},
        {1000 * kSecond + kSettleSeconds * kSecond, true},
        {999 * kSecond, false},  // a file time in the future
    };
    for (const Case& c : cases) {
        TFileCache<int> cache(2);
        cache.Keep("/dic/DBHYP", kFile, c.readStart, std::make_shared<int>(1));
        EXPECT_EQ(cache.Find("/dic/DBHYP", kFile) != nullptr, c.kept) << c.readStart;
    }
    // Modified at 1000 s, changed at 1009 s, read at 1010 s: ten seconds after the modification is
    // enough in the other tests, one second after the change is not.
    FileIdentity changedLater = kFile;
    changedLater.changed = 1009 * kSecond;  // the change time counts as well as the modification time
    TFileCache<int> cache(2);
    cache.Keep("/dic/DBHYP", changedLater, kReadLater, std::make_shared<int>(1));
    EXPECT_EQ(cache.Find("/dic/DBHYP", changedLater), nullptr);
}

TEST(FileCache, TheLeastRecentlyUsedPathMakesRoom) {
    // There is room for two paths, so c must push one out. Without the Find of a, which counts as
    // a use, a would be the oldest and go instead of b.
    TFileCache<int> cache(2);
    cache.Keep("a", kFile, kReadLater, std::make_shared<int>(1));
    cache.Keep("b", kFile, kReadLater, std::make_shared<int>(2));
    ASSERT_NE(cache.Find("a", kFile), nullptr);  // b is now the least recently used
    cache.Keep("c", kFile, kReadLater, std::make_shared<int>(3));
    EXPECT_NE(cache.Find("a", kFile), nullptr);
    EXPECT_EQ(cache.Find("b", kFile), nullptr);
    ASSERT_NE(cache.Find("c", kFile), nullptr);
    // A path kept again replaces its value.
    cache.Keep("c", kFile, kReadLater, std::make_shared<int>(4));
    EXPECT_EQ(*cache.Find("c", kFile), 4);
}

TEST(FileCache, FilesAreReadWholeAndTheirStateTold) {
    qv::testing::ScratchDir dir;
    const std::string bytes(40'000, 'x');
    dir.Write("Dbzormsk", bytes);
    dir.Write("empty", "");
    std::filesystem::create_directory(dir.Path() / "folder");

    std::vector<std::uint8_t> read;
    FileIdentity id, stated;
    std::int64_t readStart = 0;
    ASSERT_EQ(ReadWholeFile(dir.Folder() + "Dbzormsk", read, id, readStart), FileState::Regular);
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_EQ(id.size, 40'000);
    ASSERT_EQ(StatFile(dir.Folder() + "Dbzormsk", stated), FileState::Regular);
    EXPECT_EQ(stated, id);
    EXPECT_FALSE(HasSettled(id, readStart));  // written just now
    EXPECT_EQ(ReadWholeFile(dir.Folder() + "empty", read, id, readStart), FileState::Regular);
    // The vector still held the 40,000 bytes of the earlier read, so a read must replace what is
    // there, not add to it.
    EXPECT_TRUE(read.empty());

    struct Case {
        const char* name;
        FileState state;
    };
    const Case cases[] = {
        {"missing", FileState::Missing},
        {"missing/below", FileState::Missing},
        {"Dbzormsk/below", FileState::Missing},  // a file where a folder should be
        {"folder", FileState::Unreadable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatFile(dir.Folder() + c.name, stated), c.state) << c.name;
        EXPECT_EQ(ReadWholeFile(dir.Folder() + c.name, read, id, readStart), c.state) << c.name;
    }
}
