// The folders the library watches between its calls: any change of a file in a folder, or of the
// way down to it, gives the folder a new generation before the next call; a call sees each folder
// as at its first look; a folder that cannot be watched is statted at every look; and a file's stat
// is taken again once it changed through any of its names.
#include "searchlib/FileCache.h"
#include "searchlib/FolderWatch.h"
#include "tests/searchlib/ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

using namespace zelmot;
namespace fs = std::filesystem;

namespace {

bool OnFixedDisc(const std::string&) { return false; }
bool OnRemovableMedium(const std::string&) { return true; }

// Each use is a call of its own, as the scope ends on return, so a second use can see what changed
// after the first.
FolderState LookInACall(const fs::path& folder) {
    const TCallScope call;
    return LookAtFolder(folder.string() + "/");
}

// The stream is a temporary closed at the end of the statement, so the bytes are in the file
// before the next look.
void Append(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Follows links, so it gives the inode of what the path leads to, or 0 if there is nothing.
ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// The removable rule is set through a free function and outlasts the fixture, so the destructor
// takes it back before another test runs. Tests may set a different rule in between.
class FolderWatch : public ::testing::Test {
protected:
    FolderWatch() { SetRemovableRule(OnFixedDisc); }
    ~FolderWatch() override { SetRemovableRule(nullptr); }

    // root/name/above/data holding corptm: a path without links, whatever the temporary folder is.
    fs::path MakeFolder(const std::string& name) const {
        // The level called above lets a test move or replace the parent of the folder without
        // touching root.
        const fs::path folder = root / name / "above" / "data";
        fs::create_directories(folder);
        Write(folder / "corptm", "entries");
        return folder;
    }

    qv::testing::ScratchDir scratch;
    // Must be declared after scratch, from which it is initialised. Links are resolved because a
    // folder reached through one is not watched, and the tests need a generation other than 0.
    const fs::path root = fs::canonical(scratch.Path());
};

TEST_F(FolderWatch, EveryChangeInTheFolderOrOnTheWayDownGivesANewGeneration) {
    using Change = std::function<void(const fs::path& folder)>;
    struct Case {
        const char* change;
        Change make;
    };
    // The first seven cases change files in the folder; the other four change what the path leads
    // to, which a look at the files alone would not show.
    const Case cases[] = {
        {"a file written in place", [](const fs::path& f) { Append(f / "corptm", "more"); }},
        {"a file cut short", [](const fs::path& f) { fs::resize_file(f / "corptm", 1); }},
        {"a file's time set", [](const fs::path& f) {
             fs::last_write_time(f / "corptm", fs::last_write_time(f / "corptm") - std::chrono::hours(1));
         }},
        {"a file's rights changed", [](const fs::path& f) {
             // Alters neither the bytes nor the modification time of the file.
             fs::permissions(f / "corptm", fs::perms::owner_write, fs::perm_options::remove);
         }},
        {"a file made", [](const fs::path& f) { Write(f / "corpti1", "new"); }},
        {"a file removed", [](const fs::path& f) { fs::remove(f / "corptm"); }},
        {"a file put in the place of another", [](const fs::path& f) {
             Write(f / "next", "replaced");
             fs::rename(f / "next", f / "corptm");
         }},
        {"the folder moved away and another made at its path", [](const fs::path& f) {
             // The old folder lives on under another name, so whatever still follows it says
             // nothing about the one now at the path.
             fs::rename(f, f.parent_path() / "old");
             fs::create_directory(f);
         }},
        {"the folder removed and made again", [](const fs::path& f) {
             fs::remove_all(f);
             fs::create_directory(f);
         }},
        {"the folder above moved away and another made with the same way down", [](const fs::path& f) {
             fs::rename(f.parent_path(), f.parent_path().parent_path() / "gone");
             fs::create_directories(f);
         }},
        {"the folder above put elsewhere and a link to it made at its path", [](const fs::path& f) {
             const fs::path above = f.parent_path();
             fs::rename(above, above.parent_path() / "elsewhere");
             fs::create_directory_symlink(above.parent_path() / "elsewhere", above);
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A tree of its own for each case keeps the changes of one from reaching the next.
        const fs::path folder = MakeFolder("case" + std::to_string(n++));
        const FolderState before = LookInACall(folder);
        ASSERT_TRUE(before.present);
        ASSERT_NE(before.generation, 0u) << "a folder on a fixed disc is watched";
        // Guards against a generation that rises at every look, which would pass the check after
        // the change too.
        EXPECT_EQ(LookInACall(folder).generation, before.generation) << "nothing changed";
        c.make(folder);
        const FolderState after = LookInACall(folder);
        // Only a difference is asked for, not a higher number: once the path runs through a link,
        // the folder may be unwatched and its generation 0.
        EXPECT_NE(after.generation, before.generation);
        ASSERT_TRUE(after.present);
        EXPECT_EQ(after.identity.inode, InodeOf(folder)) << "what the path names now";
    }
}

TEST_F(FolderWatch, ACallSeesEachFolderAsAtItsFirstLook) {
    const fs::path folder = MakeFolder("call");
    FolderState first;
    {
        const TCallScope call;
        first = LookAtFolder(folder.string());
        Append(folder / "corptm", "more");
        // The path has a slash here and none at the first look, yet both must count as the same
        // folder. The bytes appended in between stay hidden from this call.
        EXPECT_EQ(LookAtFolder(folder.string() + "/").generation, first.generation) << "the same call";
        // Lives beside the outer scope until the block ends. It starts without the looks of the
        // outer call, so its first look takes in the append.
        const TCallScope inner;  // made from a progress callback
        EXPECT_NE(LookAtFolder(folder.string()).generation, first.generation) << "a call inside another";
        Append(folder / "corptm", "more");
    }
    const FolderState next = LookInACall(folder);
    EXPECT_NE(next.generation, first.generation) << "the next call";
    // Outside a call every look reads the kernel's reports.
    Append(folder / "corptm", "more");
    EXPECT_NE(LookAtFolder(folder.string()).generation, next.generation);
}

TEST_F(FolderWatch, AFolderThatCannotBeWatchedIsStattedAtEveryLook) {
    struct Case {
        const char* kind;
        std::function<fs::path(const fs::path& folder)> path;  // the path to look at
        TRemovableRule rule;
    };
    // The first case is unwatched because of the rule, the other two because of the path, although
    // their rule says fixed disc.
    const Case cases[] = {
        {"on a removable medium", [](const fs::path& f) { return f; }, OnRemovableMedium},
        {"through a link", [](const fs::path& f) {
             // The link stands in the middle of the path: its last part, data, is a real folder.
             fs::create_directory_symlink(f.parent_path(), f.parent_path().parent_path() / "link");
             return f.parent_path().parent_path() / "link" / "data";
         }, OnFixedDisc},
        {"with a step back up", [](const fs::path& f) { return f.parent_path() / ".." / "above" / "data"; }, OnFixedDisc},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SetRemovableRule(c.rule);
        const fs::path folder = MakeFolder("unwatched" + std::to_string(n++));
        const fs::path path = c.path(folder);
        const FolderState before = LookInACall(path);
        ASSERT_TRUE(before.present);
        // Generation 0 means the folder is not watched. It stays 0 after a change, so only the
        // identity can tell the two folders apart.
        EXPECT_EQ(before.generation, 0u);
        // Moved, not removed: the old folder keeps its inode, so the new one cannot be given the
        // same number and the comparison of inodes below holds.
        fs::rename(folder, folder.parent_path() / "old");
        fs::create_directory(folder);
        const FolderState after = LookInACall(path);
        EXPECT_EQ(after.generation, 0u);
        EXPECT_EQ(after.identity.inode, InodeOf(folder));
        EXPECT_NE(after.identity.inode, before.identity.inode);
        fs::remove_all(folder);
        EXPECT_FALSE(LookInACall(path).present);
    }
}

// A dictionary's stat comes from memory while its folder is unchanged; a change through the
// folder's own name, a link's target or a second hard link must each be seen by the next call.
TEST_F(FolderWatch, AFileIsStattedAgainOnceChangedThroughAnyOfItsNames) {
    struct Case {
        const char* kind;
        // Sets up the names of the file and returns the one through which the test will write.
        std::function<fs::path(const fs::path& dic, const fs::path& elsewhere)> writeThrough;
    };
    const Case cases[] = {
        {"its own name", [](const fs::path& dic, const fs::path&) { return dic / "DBHYP"; }},
        {"the target of the link it is", [](const fs::path& dic, const fs::path& elsewhere) {
             // The file itself moves to the other folder and only a link stays in dic, so the
             // later write happens outside dic.
             fs::rename(dic / "DBHYP", elsewhere / "DBHYP");
             fs::create_symlink(elsewhere / "DBHYP", dic / "DBHYP");
             return elsewhere / "DBHYP";
         }},
        {"a second hard link", [](const fs::path& dic, const fs::path& elsewhere) {
             fs::create_hard_link(dic / "DBHYP", elsewhere / "DBHYP");
             return elsewhere / "DBHYP";
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const fs::path dic = MakeFolder("dic" + std::to_string(n));
        // The number advances only here, so both folders of a case carry the same one.
        const fs::path elsewhere = root / ("elsewhere" + std::to_string(n++));
        fs::create_directories(elsewhere);
        Write(dic / "DBHYP", "12345");
        const fs::path through = c.writeThrough(dic, elsewhere);
        const std::string path = (dic / "DBHYP").string();
        // Every use is a new call. A result of -1 stands for anything but a regular file, as no
        // file has that size.
        const auto sizeInACall = [&] {
            const TCallScope call;
            FileIdentity id;
            return StatFile(path, id) == FileState::Regular ? id.size : -1;
        };
        EXPECT_EQ(sizeInACall(), 5);
        // Asked again with nothing changed, so that a remembered stat has its chance before the
        // file grows from 5 to 8 bytes.
        EXPECT_EQ(sizeInACall(), 5);
        Append(through, "678");
        EXPECT_EQ(sizeInACall(), 8);
        fs::remove(through);
        // The link or the second name has to go as well: a hard link would keep the file alive at
        // 8 bytes, and a link left behind would send the next Write to the other folder.
        if (through != dic / "DBHYP") fs::remove(dic / "DBHYP");
        EXPECT_EQ(sizeInACall(), -1) << "gone";
        Write(dic / "DBHYP", "1");
        // The absence must not be remembered either: the new file has to be seen by the next call.
        EXPECT_EQ(sizeInACall(), 1) << "made again";
    }
}

}  // namespace
