#include "platform/Folders.h"

#include "platform/testing/ProcessGuards.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
namespace folders = qv::folders;

using qv::EnvGuard;
using qv::ModeOf;
using qv::UmaskGuard;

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
