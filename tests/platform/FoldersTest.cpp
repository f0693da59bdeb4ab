#include "platform/Folders.h"

#include "platform/testing/OtherUser.h"
#include "platform/testing/ProcessGuards.h"
#include "platform/testing/TempDir.h"
#include "platform/tempfiles/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace folders = qv::folders;

using qv::EnvGuard;
using qv::ModeOf;
using qv::UmaskGuard;
using Fault = folders::FolderFault;

namespace qv::folders {
void PrintTo(FolderFault fault, std::ostream* out) {
    static const char* const names[] = {"None", "Missing", "Unmade", "Link", "OtherOwner", "OthersWrite", "NotPrivate"};
    *out << names[static_cast<int>(fault)];
}
}  // namespace qv::folders

TEST(Folders, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    EnvGuard env;
    env.Set("QUVARN_EXEDIR", nullptr);
    EXPECT_EQ(folders::ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
    env.Set("QUVARN_EXEDIR", "");  // empty counts as unset
    EXPECT_EQ(folders::ProgramFolder(), fs::read_symlink("/proc/self/exe").parent_path());
    env.Set("QUVARN_EXEDIR", "/opt/quvarn");
    EXPECT_EQ(folders::ProgramFolder(), fs::path("/opt/quvarn"));
}

TEST(Folders, RegistryFileDefaultsToTheMachineFolder) {
    EnvGuard env;
    env.Set("QUVARN_REGISTRY", nullptr);
    EXPECT_EQ(folders::RegistryFile(), fs::path("/etc/xdg/Kessa/Quvarn215/registry.ini"));
    env.Set("QUVARN_REGISTRY", "/tmp/x/registry.ini");
    EXPECT_EQ(folders::RegistryFile(), fs::path("/tmp/x/registry.ini")) << "a test program follows the override";
}

// The registry holds the start-up password: a user who could point the program at a file of his
// own would skip it. The program follows QUVARN_REGISTRY only for root; test programs for everyone.
TEST(Folders, RegistryOverrideIsForRootAndTestProgramsOnly) {
    EnvGuard env;
    env.Set("QUVARN_REGISTRY", "/home/someone/registry.ini");
    const fs::path machine = "/etc/xdg/Kessa/Quvarn215/registry.ini";
    EXPECT_EQ(folders::RegistryFileFor(false), machine) << "the program run by a user";
    EXPECT_EQ(folders::RegistryFileFor(true), fs::path("/home/someone/registry.ini"));
    env.Set("QUVARN_REGISTRY", "");
    EXPECT_EQ(folders::RegistryFileFor(true), machine) << "empty counts as unset";

    EXPECT_TRUE(folders::IsTestProgram()) << "test programs are built with QV_TEST_OVERRIDES";
    EXPECT_TRUE(folders::RegistryOverrideAllowed());
}

TEST(Folders, AppDataFolderFollowsOverridesAndXdgAndIsPrivate) {
    qv::TempDir dir;
    EnvGuard env;
    // A umask that would leave new folders without write or search rights for their owner:
    // the folders made must still be exactly 0700.
    UmaskGuard mask(0277);

    struct Case {
        const char* what;
        const char* appData;
        const char* xdg;
        const char* home;
        fs::path expected;  // relative to the scratch folder
    };
    const std::string xdg = (dir.path() / "xdg").string();
    const std::string home = (dir.path() / "home").string();
    const std::string appData = (dir.path() / "override" / "AppData").string();
    const Case cases[] = {
        {"override", appData.c_str(), xdg.c_str(), home.c_str(), "override/AppData"},
        {"XDG_DATA_HOME", nullptr, xdg.c_str(), home.c_str(), "xdg/Kessa/Quvarn215"},
        {"relative XDG_DATA_HOME is ignored", "", "relative/data", home.c_str(), "home/.local/share/Kessa/Quvarn215"},
        {"HOME alone", nullptr, nullptr, home.c_str(), "home/.local/share/Kessa/Quvarn215"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.Set("QUVARN_APPDATA", c.appData);
        env.Set("XDG_DATA_HOME", c.xdg);
        env.Set("HOME", c.home);
        const auto folder = folders::AppDataFolder();
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(*folder, dir.path() / c.expected);
        // Every level that had to be made is 0700.
        for (fs::path p = *folder; p != dir.path(); p = p.parent_path()) {
            SCOPED_TRACE(p.string());
            EXPECT_EQ(ModeOf(p), 0700u);
        }
    }
    EXPECT_FALSE(fs::exists(dir.path() / "relative"));
}

TEST(Folders, ExistingFoldersKeepTheirModeAndFailuresAreReported) {
    qv::TempDir dir;
    EnvGuard env;
    const fs::path shared = dir.path() / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);

    EXPECT_TRUE(folders::CreatePrivateFolder(shared / "a" / "b/"));
    EXPECT_EQ(ModeOf(shared), 0755u);
    EXPECT_EQ(ModeOf(shared / "a"), 0700u);
    EXPECT_TRUE(folders::CreatePrivateFolder(shared));  // already there
    EXPECT_EQ(ModeOf(shared), 0755u);

    const fs::path file = dir.WriteFile("file", "x");
    EXPECT_FALSE(folders::CreatePrivateFolder(file));
    EXPECT_FALSE(folders::CreatePrivateFolder(file / "sub"));
    EXPECT_FALSE(folders::CreatePrivateFolder(""));

    env.Set("QUVARN_APPDATA", (file / "AppData").c_str());
    EXPECT_EQ(folders::AppDataFolder(), std::nullopt);
}

namespace {

void MakeFolder(const fs::path& folder, mode_t mode, uid_t owner = ::geteuid(), gid_t group = ::getegid()) {
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), owner, group), 0) << folder;
    ASSERT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
}

}  // namespace

// The data folder holds one user's settings, books and notes: it is used only when no other user
// can change it, as ssh asks of the folders of its keys. The user's own is made private whatever
// it was; another user's, a link in its place, or a folder on the way that another user owns or
// can write (without the sticky bit) is refused, named, and left as it was.
TEST(Folders, AppDataFolderIsUsedOnlyWhenNoOtherUserCanChangeIt) {
    struct Case {
        const char* what;
        bool asRoot;  // gives folders to another user, or to groups of its choice
        std::function<void(const fs::path& at, EnvGuard& env)> prepare;
        fs::path data;    // the data folder, relative to the case's folder
        Fault fault;
        fs::path faulty;  // the folder named, relative to the case's folder
    };
    const auto appData = [](const fs::path& folder) {
        return [folder](const fs::path& at, EnvGuard& env) { env.Set("QUVARN_APPDATA", (at / folder).c_str()); };
    };
    const auto xdg = [](const fs::path& folder) {
        return [folder](const fs::path& at, EnvGuard& env) { env.Set("XDG_DATA_HOME", (at / folder).c_str()); };
    };
    const auto both = [](auto first, auto second) {
        return [first, second](const fs::path& at, EnvGuard& env) {
            first(at, env);
            second(at, env);
        };
    };
    const auto folder = [](const fs::path& name, mode_t mode, uid_t owner = ::geteuid(), gid_t group = ::getegid()) {
        return [=](const fs::path& at, EnvGuard&) { MakeFolder(at / name, mode, owner, group); };
    };
    const auto link = [](const fs::path& name, const fs::path& target, uid_t owner = ::geteuid()) {
        return [=](const fs::path& at, EnvGuard&) {
            fs::create_directory_symlink(at / target, at / name);
            ASSERT_EQ(::lchown((at / name).c_str(), owner, ::getegid()), 0);
        };
    };
    const auto file = [](const fs::path& name, uid_t owner) {
        return [=](const fs::path& at, EnvGuard&) {
            std::ofstream(at / name) << "x";
            ASSERT_EQ(::chown((at / name).c_str(), owner, ::getegid()), 0);
        };
    };
    const auto fifo = [](const fs::path& name, uid_t owner) {
        return [=](const fs::path& at, EnvGuard&) {
            ASSERT_EQ(::mkfifo((at / name).c_str(), 0666), 0);
            ASSERT_EQ(::chown((at / name).c_str(), owner, ::getegid()), 0);
        };
    };
    // His second name, in a folder he may write, for a file of the user's that he may write.
    const auto hisLink = [](const fs::path& name, const fs::path& target) {
        return [=](const fs::path& at, EnvGuard&) {
            std::ofstream(at / target) << "x";
            ASSERT_EQ(::chmod((at / target).c_str(), 0666), 0);
            ASSERT_EQ(::chmod(at.c_str(), 0755), 0);  // he reaches the folders
            ASSERT_EQ(qv::RunAsOtherUser([&] { return ::link((at / target).c_str(), (at / name).c_str()) == 0 ? 0 : 1; }), 0);
        };
    };
    const uid_t other = qv::kOtherUserId;
    const Case cases[] = {
        {"another user's hard link to a file of the user's in its place", true,
         both(appData("shared/data"), both(folder("shared", 01777), hisLink("shared/data", "mine"))), "shared/data",
         Fault::OtherOwner, "shared/data"},
        {"another user's file in its place", true, both(appData("data"), file("data", other)), "data", Fault::OtherOwner,
         "data"},
        {"another user's FIFO in its place", true, both(appData("data"), fifo("data", other)), "data", Fault::OtherOwner,
         "data"},
        {"another user's file where a folder on the way belongs", true,
         both(xdg("share"), file("share", other)), "share/Kessa/Quvarn215", Fault::OtherOwner, "share"},
        {"the user's own file in its place: no folder", false, both(appData("data"), file("data", ::geteuid())), "data",
         Fault::Unmade, "data"},
        {"the user's own, open to all: made private", false, both(appData("data"), folder("data", 0777)), "data",
         Fault::None, {}},
        {"the user's own, readable by all: made private", false, both(appData("data"), folder("data", 0755)), "data",
         Fault::None, {}},
        {"another user's", true, both(appData("data"), folder("data", 0700, other, qv::kOtherGroupId)), "data",
         Fault::OtherOwner, "data"},
        {"a link to a folder of the user's in its place", false,
         both(appData("data"), both(folder("real", 0700), link("data", "real"))), "data", Fault::Link, "data"},
        {"made in a sticky folder that all share", false, both(appData("shared/data"), folder("shared", 01777)),
         "shared/data", Fault::None, {}},
        {"in a sticky folder of another user's", true,
         both(appData("shared/data"), folder("shared", 01777, other, qv::kOtherGroupId)), "shared/data",
         Fault::OtherOwner, "shared"},
        {"in a folder all may write, not sticky", false, both(appData("shared/data"), folder("shared", 0777)),
         "shared/data", Fault::OthersWrite, "shared"},
        {"XDG_DATA_HOME in another user's folder", true,
         both(xdg("bob/share"), folder("bob", 0755, other, qv::kOtherGroupId)), "bob/share/Kessa/Quvarn215",
         Fault::OtherOwner, "bob"},
        {"XDG_DATA_HOME a link to a folder of the user's", false,
         both(xdg("share"), both(folder("real", 0755), link("share", "real"))), "real/Kessa/Quvarn215", Fault::None,
         {}},
        {"XDG_DATA_HOME through another user's link in a sticky folder", true,
         both(xdg("tmp/share"), both(folder("tmp", 01777), both(folder("real", 0755), link("tmp/share", "real", other)))),
         "real/Kessa/Quvarn215", Fault::OtherOwner, "tmp/share"},
        {"in a folder its group may write, a group of other users", true,
         both(appData("team/data"), folder("team", 0770, 0, qv::kOtherGroupId)), "team/data", Fault::OthersWrite,
         "team"},
        {"in a folder its group may write, the user's own group", true,
         both(appData("mine/data"), folder("mine", 0770, 0, 0)), "mine/data", Fault::None, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !qv::CanRunAsOtherUser()) continue;  // needs root, who gives folders away
        qv::TempDir dir;
        EnvGuard env;
        env.Set("QUVARN_APPDATA", nullptr);
        c.prepare(dir.path(), env);
        const fs::path data = dir.path() / c.data;
        struct stat before {};
        const bool was = ::lstat(data.c_str(), &before) == 0;

        const folders::FolderCheck check = folders::MakeAppDataFolder();
        EXPECT_EQ(check.fault, c.fault);
        const std::optional<fs::path> got = folders::AppDataFolder();
        struct stat after {};
        if (c.fault == Fault::None) {
            ASSERT_TRUE(got.has_value());
            EXPECT_TRUE(fs::equivalent(*got, data));
            EXPECT_EQ(ModeOf(data.string()), 0700u);
            continue;
        }
        EXPECT_EQ(check.folder, dir.path() / c.faulty);
        EXPECT_EQ(got, std::nullopt);
        // Left as it was: nothing made below a refused folder, nothing narrowed.
        const bool is = ::lstat(data.c_str(), &after) == 0;
        EXPECT_EQ(is, was);
        if (was && is) {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_uid, before.st_uid);
        }
    }
}

// The start checks the data folder once; every later use (each registry read) takes it as checked
// while its path names that folder, and checks again where it names another: a link put in its
// place is refused.
TEST(Folders, AppDataFolderIsCheckedOnceWhileItIsTheFolderChecked) {
    qv::TempDir dir;
    EnvGuard env;
    const fs::path data = dir.path() / "data";
    env.Set("QUVARN_APPDATA", data.c_str());
    struct Case {
        const char* what;
        std::function<void()> after;  // what changes after the start's check
        bool used;  // as checked, without a walk (which would make it private again)
    };
    const Case cases[] = {
        {"the folder checked, opened to others to read since", [&] { ASSERT_EQ(::chmod(data.c_str(), 0755), 0); }, true},
        {"a link in its place to the folder checked",
         [&] {
             fs::rename(data, dir.path() / "moved");
             fs::create_directory_symlink(dir.path() / "moved", data);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(data);
        fs::remove_all(dir.path() / "moved");
        ASSERT_TRUE(folders::MakeAppDataFolder().Usable());
        c.after();
        EXPECT_EQ(folders::AppDataFolder().has_value(), c.used);
        if (c.used) {
            EXPECT_EQ(ModeOf(data.string()), 0755u) << "not walked again";
        }
    }
}

// The runtime folder holds the user's sockets and his work in the clear: it is taken only as his
// own by the rule of his data folder (his, private, not a link, on a way no other user can change),
// and left as it is, the system's; else nothing, and what would go there goes elsewhere.
TEST(Folders, TheRuntimeFolderIsTakenOnlyWhenItIsTheUsersOwn) {
    struct Case {
        const char* what;
        bool asRoot;  // gives a folder to another user
        std::function<fs::path(const fs::path& at)> prepare;  // the runtime folder; empty: unset
        bool taken;
    };
    const auto folder = [](const fs::path& name, mode_t mode, uid_t owner = ::geteuid()) {
        return [=](const fs::path& at) {
            MakeFolder(at / name, mode, owner, owner == ::geteuid() ? ::getegid() : qv::kOtherGroupId);
            return at / name;
        };
    };
    const Case cases[] = {
        {"unset", false, [](const fs::path&) { return fs::path(); }, false},
        {"the user's own, private", false, folder("run", 0700), true},
        {"open to all", false, folder("run", 0777), false},
        {"readable by all", false, folder("run", 0755), false},
        {"missing", false, [](const fs::path& at) { return at / "gone"; }, false},
        {"relative", false, [](const fs::path&) { return fs::path("run"); }, false},
        {"a link to a private folder of the user's", false,
         [&](const fs::path& at) {
             folder("real", 0700)(at);
             fs::create_directory_symlink(at / "real", at / "run");
             return at / "run";
         },
         false},
        {"in a folder all may write, not sticky", false,
         [&](const fs::path& at) {
             folder("shared", 0777)(at);
             return folder("shared/run", 0700)(at);
         },
         false},
        {"another user's", true, folder("run", 0700, qv::kOtherUserId), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !qv::CanRunAsOtherUser()) continue;  // needs root, who gives folders away
        qv::TempDir dir;
        EnvGuard env;
        const fs::path runtime = c.prepare(dir.path());
        env.Set("XDG_RUNTIME_DIR", runtime.empty() ? nullptr : runtime.c_str());
        struct stat before {};
        const bool was = ::lstat(runtime.c_str(), &before) == 0;
        EXPECT_EQ(folders::RuntimeFolder(), c.taken ? std::optional<fs::path>(runtime) : std::nullopt);
        // The working folders of the user's data in the clear follow the same rule.
        EXPECT_EQ(qv::tempfiles::PrivateWorkParent("/fallback"), c.taken ? runtime : fs::path("/fallback"));
        struct stat after {};
        EXPECT_EQ(::lstat(runtime.c_str(), &after) == 0, was) << "nothing made";
        if (was) {
            EXPECT_EQ(after.st_mode, before.st_mode) << "nothing narrowed";
        }
    }
}

namespace {

// setfacl's exit status with args (-1: it could not be started).
int SetFacl(std::vector<std::string> args) {
    args.insert(args.begin(), "setfacl");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "setfacl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// An ACL gives rights beside the mode bits (whose group bits are then the ACL's mask): a folder on
// the way whose ACL lets another user or a group of other users write is another user's to change,
// as one its mode opens to them; rights the mask takes away, or given to the user himself or root,
// are none. The data folder's own ACL is narrowed with its mode.
TEST(Folders, AFolderWhoseAclLetsAnotherUserWriteIsAnotherUsersToChange) {
    if (SetFacl({"--version"}) != 0) GTEST_SKIP() << "setfacl is not installed (the package acl)";
    const std::string other = std::to_string(qv::kOtherUserId);
    struct Case {
        const char* what;
        std::vector<std::string> above;  // setfacl's arguments for the folder above the data folder
        std::vector<std::string> own;    // and for the data folder, made before
        Fault fault;
        bool othersGroup = false;  // the folder above is of a group of other users
        bool byOther = false;      // the folder above is the other user's, who asks
    };
    const Case cases[] = {
        {"another user may write in the folder above", {"-m", "u:" + other + ":rwx"}, {}, Fault::OthersWrite},
        {"a group of other users may write in it", {"-m", "g:" + other + ":rwx"}, {}, Fault::OthersWrite},
        {"its own group, of other users, may write in it by the ACL", {"-m", "u:0:r-x,g::rwx"}, {}, Fault::OthersWrite,
         true},
        {"all may write in it by the ACL", {"-m", "u:0:r-x,o::rwx"}, {}, Fault::OthersWrite},
        {"the user's own group may write in it", {"-m", "g:" + std::to_string(::getegid()) + ":rwx"}, {}, Fault::None},
        {"another user may only enter it", {"-m", "u:" + other + ":r-x"}, {}, Fault::None},
        {"another user's writing taken away by the mask", {"-n", "-m", "u:" + other + ":rwx,m::r-x"}, {}, Fault::None},
        {"root may write in it", {"-m", "u:0:rwx"}, {}, Fault::None, false, true},
        {"another user would write in what is made in it later", {"-m", "d:u:" + other + ":rwx"}, {}, Fault::None},
        {"another user may write in the data folder: narrowed", {}, {"-m", "u:" + other + ":rwx"}, Fault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qv::TempDir dir;
        EnvGuard env;
        const fs::path above = dir.path() / "above", data = above / "data";
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the other user reaches the folders
        if ((c.othersGroup || c.byOther) && !qv::CanRunAsOtherUser()) continue;  // needs root, who gives folders away
        MakeFolder(above, 0755, c.byOther ? qv::kOtherUserId : ::geteuid(),
                   c.othersGroup || c.byOther ? qv::kOtherGroupId : ::getegid());
        if (!c.above.empty()) {
            std::vector<std::string> args = c.above;
            args.push_back(above.string());
            if (SetFacl(args) != 0) GTEST_SKIP() << "no ACLs on the file system of " << dir.path();
        }
        if (!c.own.empty()) {
            MakeFolder(data, 0700);
            std::vector<std::string> args = c.own;
            args.push_back(data.string());
            if (SetFacl(args) != 0) GTEST_SKIP() << "no ACLs on the file system of " << dir.path();
        }
        if (c.byOther) {
            const int fault = qv::RunAsOtherUser([&] {
                return int(folders::OwnFolder(data, 1, folders::kMakeMissing | folders::kMakePrivate).fault);
            });
            EXPECT_EQ(fault, int(c.fault));
            continue;
        }
        env.Set("QUVARN_APPDATA", data.c_str());
        const folders::FolderCheck check = folders::MakeAppDataFolder();
        EXPECT_EQ(check.fault, c.fault);
        if (c.fault != Fault::None) {
            EXPECT_EQ(check.folder, above);
            EXPECT_EQ(folders::AppDataFolder(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(folders::AppDataFolder().has_value());
        if (!qv::CanRunAsOtherUser()) continue;  // root alone can be another user
        const fs::path theirs = data / "theirs";
        EXPECT_NE(qv::RunAsOtherUser([&] { return ::mkdir(theirs.c_str(), 0700) == 0 ? 0 : 1; }), 0)
            << "the other user writes in the data folder";
    }
}
