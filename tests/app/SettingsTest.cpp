// The settings model: defaults, the rules applied on reading, the data folder, the registry
// values and writing the data folder back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include <sys/stat.h>

#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/RegistryStore.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

using text::Sjis;

// Fixture that gives each test a temporary folder holding the user folder, settings file and
// registry file. SetUp points the globals and QUVARN_REGISTRY at that folder, a test writes
// Quvarn215.ini, Load runs LoadSettings, and the results are read back through G(). The globals
// and the environment variable are shared by the whole process, so TearDown clears both.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come before the two path assignments below, because the paths are
        // themselves globals and would be lost again.
        ResetGlobals();
        // The final 1 overwrites a value already in the environment, so a real registry file is
        // not read. setenv copies the string, so the temporary path may end with the statement.
        setenv("QUVARN_REGISTRY", (dir.path() / "registry.ini").c_str(), 1);
        // An existing folder is no error here, which lets StoredValuesAndTheirRules call SetUp
        // again for each case.
        fs::create_directories(dir.path() / "user");
        G().gUserPath = (dir.path() / "user").string() + "/";
        G().gExePath = (dir.path() / "exe").string() + "/";
    }
    void TearDown() override {
        unsetenv("QUVARN_REGISTRY");
        ResetGlobals();
    }

    // Writes the settings file from UTF-8 text (stored as CP932, lines ending in "\r\n").
    void WriteIni(std::string_view utf8) { dir.WriteFile("user/Quvarn215.ini", Sjis(utf8)); }

    // Runs LoadSettings with the drive scan replaced by a fixed list and returns its result, which
    // is false when the start must stop. The default list holds one drive so that the message
    // about having no drive stays away; pass {} to provoke it.
    bool Load(std::vector<std::string> drives = {"/media/cdrom0"}) {
        SettingsEnvironment env;
        env.scanDrives = [drives](bool) { return drives; };
        return LoadSettings(env);
    }

    // A folder under the temporary folder whose path, with its trailing '/', is bytes long.
    std::string FolderOfLength(std::size_t bytes) {
        // The length of the temporary path must stay below the requested number of bytes: the
        // subtraction on the next line is unsigned and would wrap to a huge count.
        const std::string base = dir.path().string() + "/";
        // The extra 1 leaves room for the trailing '/', which the returned path does not carry.
        // With a base of 20 bytes and 60 requested, 39 letters are added: the folder has 59 bytes,
        // and 60 once the '/' is appended.
        const std::string folder = base + std::string(bytes - base.size() - 1, 'd');
        fs::create_directories(folder);
        return folder;
    }

    TempDir dir;
};

// One row of a table of defaults. The reader runs only when the row is checked, and it returns
// text so that flags, numbers and strings fit in the same table.
struct Expectation {
    const char* what;
    std::function<std::string(const ProgramGlobals&)> actual;
    std::string expected;
};

std::string Str(int v) { return std::to_string(v); }
// A bool field picks this overload by exact match instead of being promoted to int, so flags read
// as "true" or "false" and not as 1 or 0.
std::string Str(bool v) { return v ? "true" : "false"; }

// No settings file and no registry file are written, so each value in the table comes from the
// loader itself, apart from the drive, which is the one Load passes in.
TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    Load();
    const std::string user = G().gUserPath;
    const std::string data = user + "Data/";
    // The folder paths hang off the user folder and end in '/', while gSearchDrive has none. Both
    // reset flags are expected to be true: with nothing stored, falling back to a default that
    // could be stored counts as a reset.
    const Expectation table[] = {
        {"gFirstStart", [](auto& g) { return Str(g.gFirstStart); }, "true"},
        {"gUpdateDomain", [](auto& g) { return g.gUpdateDomain; }, kDefaultUpdateDomain},
        {"gUpdatePath", [](auto& g) { return g.gUpdatePath; }, "/check/"},
        {"gAppDownloadPath", [](auto& g) { return g.gAppDownloadPath; }, "/app/"},
        {"gSearchDrive", [](auto& g) { return g.gSearchDrive; }, "/media/cdrom0"},
        {"gSearchDriveExtend", [](auto& g) { return Str(g.gSearchDriveExtend); }, "false"},
        {"gEnableVicinage", [](auto& g) { return Str(g.gEnableVicinage); }, "false"},
        {"gDataPath", [](auto& g) { return g.gDataPath; }, data},
        {"gDataPathReset", [](auto& g) { return Str(g.gDataPathReset); }, "true"},
        {"gAdrsName", [](auto& g) { return g.gAdrsName; }, Sjis("アドレス")},
        {"gAdrsNameReset", [](auto& g) { return Str(g.gAdrsNameReset); }, "true"},
        {"gAdrsPath", [](auto& g) { return g.gAdrsPath; }, data + "Adrs/"},
        {"gOtherPath", [](auto& g) { return g.gOtherPath; }, data + "Other/"},
        {"gHistoryPath", [](auto& g) { return g.gHistoryPath; }, data + "History/"},
        {"gLayoutPath", [](auto& g) { return g.gLayoutPath; }, data + "Layout/"},
        {"gLabelPath", [](auto& g) { return g.gLabelPath; }, data + "Label/"},
        {"gCardPath", [](auto& g) { return g.gCardPath; }, data + "Card/"},
        {"gDesignPath", [](auto& g) { return g.gDesignPath; }, data + "Design/"},
        {"gHisCount", [](auto& g) { return Str(g.gHisCount); }, "10"},
        {"gChangeData", [](auto& g) { return Str(g.gChangeData); }, "true"},
        {"gFormClose", [](auto& g) { return Str(g.gFormClose); }, "true"},
        {"gConfirmation", [](auto& g) { return Str(g.gConfirmation); }, "true"},
        {"gOutOfTarget", [](auto& g) { return Str(g.gOutOfTarget); }, "true"},
        {"gSameNum", [](auto& g) { return Str(g.gSameNum); }, "true"},
        {"gBGPaint", [](auto& g) { return Str(g.gBGPaint); }, "true"},
        {"gBGColor", [](auto& g) { return Str(g.gBGColor); }, "14680047"},
        {"gMapSoft", [](auto& g) { return Str(g.gMapSoft); }, "8"},
        {"gMapSearchKind", [](auto& g) { return Str(g.gMapSearchKind); }, "0"},
        {"gRootSoft", [](auto& g) { return Str(g.gRootSoft); }, "0"},
        {"gUpdateCheck", [](auto& g) { return Str(g.gUpdateCheck); }, "true"},
        {"gMyNumberLabel", [](auto& g) { return g.gMyNumberLabel; }, Sjis("共通マイナンバー")},
        {"gMyNumber", [](auto& g) { return g.gMyNumber; }, ""},
        {"gStartPassword", [](auto& g) { return g.gStartPassword; }, ""},
        {"gAdminPassword", [](auto& g) { return g.gAdminPassword; }, ""},
        {"gAdminMode", [](auto& g) { return Str(g.gAdminMode); }, "false"},
        {"gProtectKey", [](auto& g) { return g.gProtectKey; }, "3948kq210zdwhnsa"},
        {"gTablePassword", [](auto& g) { return g.gTablePassword; }, "wexdol738"},
        {"gWebMapHost", [](auto& g) { return g.gWebMapHost; }, "www.google.com"},
    };
    // EXPECT keeps the loop going after a mismatch, so one run names every wrong field.
    for (const Expectation& e : table) EXPECT_EQ(e.actual(G()), e.expected) << e.what;
    EXPECT_TRUE(fs::is_directory(data)) << "the default data folder is created";
    // The mask keeps the nine access bits and drops others, such as a set-group-ID bit inherited
    // from the parent folder. What remains must be 0700: nothing for the group or for others.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
}

// One key at a time: what a stored value reads as.
TEST_F(SettingsTest, StoredValuesAndTheirRules) {
    struct Case {
        const char* ini;
        std::function<std::string(const ProgramGlobals&)> actual;
        std::string expected;
    };
    // The numeric rows sit on both sides of each limit. A value out of range falls back to the
    // default and is not clamped: HisCount=30 stays 30, but 31 gives 10, and Map=11 gives 8, not
    // 10. An empty value is not treated alike everywhere: ProtectKey, TablePassword and WebMapHost
    // return to their defaults, while an empty MyNumberLabel stays empty.
    const Case cases[] = {
        {"[OPERATION]\nHisCount=31", [](auto& g) { return Str(g.gHisCount); }, "10"},
        {"[OPERATION]\nHisCount=-1", [](auto& g) { return Str(g.gHisCount); }, "10"},
        {"[OPERATION]\nHisCount=0", [](auto& g) { return Str(g.gHisCount); }, "0"},
        {"[OPERATION]\nHisCount=30", [](auto& g) { return Str(g.gHisCount); }, "30"},
        {"[OPERATION]\nHisCount=ten", [](auto& g) { return Str(g.gHisCount); }, "10"},
        {"[COOPERATE]\nMap=11", [](auto& g) { return Str(g.gMapSoft); }, "8"},
        {"[COOPERATE]\nMap=-1", [](auto& g) { return Str(g.gMapSoft); }, "8"},
        {"[COOPERATE]\nMap=10", [](auto& g) { return Str(g.gMapSoft); }, "10"},
        {"[COOPERATE]\nMap=0", [](auto& g) { return Str(g.gMapSoft); }, "0"},
        {"[COOPERATE]\nMapSearchKind=2", [](auto& g) { return Str(g.gMapSearchKind); }, "0"},
        {"[COOPERATE]\nMapSearchKind=1", [](auto& g) { return Str(g.gMapSearchKind); }, "1"},
        {"[COOPERATE]\nRoot=-1", [](auto& g) { return Str(g.gRootSoft); }, "0"},
        {"[COOPERATE]\nRoot=1", [](auto& g) { return Str(g.gRootSoft); }, "1"},
        {"[VIEW]\nBGColor=255", [](auto& g) { return Str(g.gBGColor); }, "255"},
        {"[VIEW]\nBGPaint=0", [](auto& g) { return Str(g.gBGPaint); }, "false"},
        {"[ADDRESS]\nChangeData=0", [](auto& g) { return Str(g.gChangeData); }, "false"},
        {"[ADDRESS]\nFormClose=0", [](auto& g) { return Str(g.gFormClose); }, "false"},
        {"[ADDRESS]\nConfirmation=0", [](auto& g) { return Str(g.gConfirmation); }, "false"},
        {"[ADDRESS]\nOutOfTarget=0", [](auto& g) { return Str(g.gOutOfTarget); }, "false"},
        {"[ADDRESS]\nSameNum=0", [](auto& g) { return Str(g.gSameNum); }, "false"},
        {"[UPDATE]\nUpdateCheck=0", [](auto& g) { return Str(g.gUpdateCheck); }, "false"},
        {"[HIDDEN PARAMETER]\nSearchDriveExtend=1", [](auto& g) { return Str(g.gSearchDriveExtend); }, "true"},
        {"[HIDDEN PARAMETER]\nEnableVicinage=1", [](auto& g) { return Str(g.gEnableVicinage); }, "true"},
        {"[UPDATE PARAMETER]\nDomain=127.0.0.1:8080", [](auto& g) { return g.gUpdateDomain; }, "127.0.0.1:8080"},
        {"[UPDATE PARAMETER]\nPath=/m/", [](auto& g) { return g.gUpdatePath; }, "/m/"},
        {"[UPDATE PARAMETER]\nApp=/a/", [](auto& g) { return g.gAppDownloadPath; }, "/a/"},
        {"[HIDDEN PARAMETER]\nProtectKey=0123456789abcdef", [](auto& g) { return g.gProtectKey; }, "0123456789abcdef"},
        {"[HIDDEN PARAMETER]\nProtectKey=", [](auto& g) { return g.gProtectKey; }, "3948kq210zdwhnsa"},
        {"[HIDDEN PARAMETER]\nTablePassword=other", [](auto& g) { return g.gTablePassword; }, "other"},
        {"[HIDDEN PARAMETER]\nTablePassword=", [](auto& g) { return g.gTablePassword; }, "wexdol738"},
        {"[HIDDEN PARAMETER]\nWebMapHost=maps.example.jp", [](auto& g) { return g.gWebMapHost; }, "maps.example.jp"},
        {"[HIDDEN PARAMETER]\nWebMapHost=", [](auto& g) { return g.gWebMapHost; }, "www.google.com"},
        // 23 bytes whose 22nd byte begins a double-byte character: cut to 21.
        {"[MYNUMBER]\nMyNumberLabel=aaaaaaaaaaaaaaaaaaaaaあ", [](auto& g) { return g.gMyNumberLabel; },
         std::string(21, 'a')},
        {"[MYNUMBER]\nMyNumberLabel=番号", [](auto& g) { return g.gMyNumberLabel; }, Sjis("番号")},
        {"[MYNUMBER]\nMyNumberLabel=", [](auto& g) { return g.gMyNumberLabel; }, ""},
        {"[BASE]\nCD=/media/disc/", [](auto& g) { return g.gSearchDrive; }, "/media/disc"},
        {"[BASE]\nDataPath=relative/Data", [](auto& g) { return Str(g.gDataPathReset); }, "true"},
        {"[BASE]\nDataPath=/no/such/folder", [](auto& g) { return Str(g.gDataPathReset); }, "true"},
    };
    for (const Case& c : cases) {
        ResetGlobals();
        // Puts back the paths that the reset cleared, so no value loaded by the previous case can
        // satisfy this one.
        SetUp();
        WriteIni(c.ini);
        Load();
        EXPECT_EQ(c.actual(G()), c.expected) << c.ini;
        // This holds even for the files whose only section is [HIDDEN PARAMETER], as long as the
        // key is something other than Path. The next test covers a file with Path alone.
        EXPECT_FALSE(G().gFirstStart);
    }
}

// A machine without the product disc gets its directory-data folder written before the user's
// first start; that alone does not make the next start a later one.
TEST_F(SettingsTest, FileWithOnlyTheSetUpSectionIsStillAFirstStart) {
    const std::string demo = FolderOfLength(60);
    WriteIni("[HIDDEN PARAMETER]\nPath=" + demo);
    Load();
    EXPECT_TRUE(G().gFirstStart);
    // One key outside the set-up entry is enough to make this a later start. The globals are not
    // reset in between, so Load itself must turn the flag from true to false.
    WriteIni("[HIDDEN PARAMETER]\nPath=" + demo + "\n[OPERATION]\nViewSplash=0");
    Load();
    EXPECT_FALSE(G().gFirstStart);
}

TEST_F(SettingsTest, DataFolderOfAtMost200BytesIsUsed) {
    // The limit counts the trailing '/': this path has 199 bytes as stored and 200 once the loader
    // has added the slash.
    const std::string fits = FolderOfLength(200);
    const std::string tooLong = FolderOfLength(201);
    WriteIni("[BASE]\nDataPath=" + fits + "\nAdrsName=Book");
    Load();
    EXPECT_EQ(G().gDataPath, fits + "/");
    EXPECT_FALSE(G().gDataPathReset);
    // The stored name is accepted although this test made no Adrs/Book below the data folder.
    EXPECT_EQ(G().gAdrsName, "Book");
    EXPECT_FALSE(G().gAdrsNameReset);

    // After a reset the stored book name is not taken, even when such a book exists.
    fs::create_directories(G().gUserPath + "Data/Adrs/Book");
    // The folder exists, so its 201 bytes, counted with the '/', are the only reason for the
    // reset.
    WriteIni("[BASE]\nDataPath=" + tooLong + "/\nAdrsName=Book");
    Load();
    EXPECT_EQ(G().gDataPath, G().gUserPath + "Data/");
    EXPECT_TRUE(G().gDataPathReset);
    EXPECT_EQ(G().gAdrsName, Sjis("アドレス"));
    EXPECT_TRUE(G().gAdrsNameReset);
}

// A default data folder the settings file cannot hold (a home folder such as /home/josé, or one
// over 200 bytes) is never stored: with no stored folder it is used without a reset, and the book
// name is read. A stored folder that is gone is still a reset.
TEST_F(SettingsTest, DefaultDataFolderThatCannotBeStoredIsNoReset) {
    // The first and last rows store the same text and differ only in the user folder: the default
    // below "josé" cannot be stored, so the book name is kept, while the one below "user2" can be,
    // so the load is a reset and the name is dropped. The fourth row shows that a stored folder
    // that is gone wins over an unstorable default: reset is true and unstorable is false. In the
    // second row the folder name alone has 200 bytes, so the path is over the limit wherever the
    // temporary folder lies.
    const struct {
        const char* what;
        std::string user;  // the user's folder, below the temporary folder
        std::string ini;   // UTF-8
        bool reset;
        bool unstorable;
        std::string book;  // UTF-8
    } cases[] = {
        {"a character CP932 lacks", "josé", "[BASE]\nAdrsName=取引先", false, true, "取引先"},
        {"a path over 200 bytes", std::string(200, 'u'), "[BASE]\nAdrsName=取引先", false, true, "取引先"},
        {"no settings file", "josé", "", false, true, "アドレス"},
        {"a stored folder that is gone", "josé", "[BASE]\nDataPath=/no/such/folder\nAdrsName=取引先", true, false,
         "アドレス"},
        {"a storable default", "user2", "[BASE]\nAdrsName=取引先", true, false, "アドレス"},
    };
    for (const auto& c : cases) {
        ResetGlobals();
        const fs::path user = dir.path() / c.user;
        fs::create_directories(user);
        // Set by hand and not through SetUp, which would point the path back at "user".
        G().gUserPath = user.string() + "/";
        // Three rows share the folder "josé". Without this, the row for no settings file would
        // read the one left by an earlier row. Removing a file that is not there is no error.
        fs::remove(user / "Quvarn215.ini");
        if (!c.ini.empty()) dir.WriteFile(fs::path(c.user) / "Quvarn215.ini", Sjis(c.ini));
        Load();
        EXPECT_EQ(G().gDataPath, user.string() + "/Data/") << c.what;
        EXPECT_EQ(G().gDataPathReset, c.reset) << c.what;
        EXPECT_EQ(G().gDataPathUnstorable, c.unstorable) << c.what;
        EXPECT_EQ(G().gAdrsName, Sjis(c.book)) << c.what;
        EXPECT_TRUE(fs::is_directory(G().gDataPath)) << c.what;
        if (c.unstorable) { EXPECT_FALSE(SaveDataPath()) << c.what; }
    }
}

TEST_F(SettingsTest, EmptyBookNameFallsBackToTheDefault) {
    // An existing folder of allowed length keeps gDataPathReset false, which shows that an empty
    // book name sets gAdrsNameReset by itself.
    const std::string data = FolderOfLength(60);
    WriteIni("[BASE]\nDataPath=" + data + "\nAdrsName=");
    Load();
    EXPECT_FALSE(G().gDataPathReset);
    EXPECT_EQ(G().gAdrsName, Sjis("アドレス"));
    EXPECT_TRUE(G().gAdrsNameReset);
}

TEST_F(SettingsTest, DirectoryDataRootIsChosenInOrder) {
    const std::string hidden = FolderOfLength(50);
    struct Case {
        std::string ini;
        std::vector<std::string> drives;
        std::string expected;
    };
    // Each row takes away the winner of the row before: first the Path override, then the CD
    // entry, and last the first drive of the scan. An override that is not a folder is passed
    // over. The first row also shows that a trailing '/' is removed.
    const Case cases[] = {
        {"[HIDDEN PARAMETER]\nPath=" + hidden + "/\n[BASE]\nCD=/media/disc", {"/media/cdrom0"}, hidden},
        {"[HIDDEN PARAMETER]\nPath=/no/such/folder\n[BASE]\nCD=/media/disc", {"/media/cdrom0"}, "/media/disc"},
        {"[HIDDEN PARAMETER]\nPath=/no/such/folder", {"/media/cdrom0", "/media/cdrom1"}, "/media/cdrom0"},
    };
    for (const Case& c : cases) {
        WriteIni(c.ini);
        Load(c.drives);
        EXPECT_EQ(G().gSearchDrive, c.expected) << c.ini;
    }
}

TEST_F(SettingsTest, NoDriveNoOverrideAndNoInstallIsToldOnce) {
    ScriptedMessageBox boxes;
    // A single answer is queued for the single box expected from the three loads in this test.
    boxes.QueueAnswer(IDOK);
    Load({});
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "使用可能な CD-ROM/DVD-ROM ドライブが検出できませんでした  \r\n"
                                "CD-ROM/DVD-ROM を使用した検索は利用できません  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
    EXPECT_EQ(G().gSearchDrive, "");

    // Installed on the disk, or an override folder: nothing to say.
    G().gHddInstalled = true;
    Load({});
    WriteIni("[HIDDEN PARAMETER]\nPath=" + dir.path().string());
    // Cleared again so that the override folder alone has to keep the last load silent.
    G().gHddInstalled = false;
    Load({});
    // The count runs on from the first load, so 1 means that both later loads showed nothing.
    EXPECT_EQ(boxes.Count(), 1u);
}

TEST_F(SettingsTest, PasswordsComeFromTheRegistry) {
    RegistryWriter writer(dir.path() / "registry.ini");
    // The value "Type" feeds the start-up password and "Point" the administrator password; the
    // names do not tell. Load hands the text over unchanged, as the plain "x" further down shows.
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Type", "pbkdf2-sha256$1$00$00"));
    Load();
    EXPECT_EQ(G().gStartPassword, "pbkdf2-sha256$1$00$00");
    EXPECT_EQ(G().gAdminPassword, "") << "a missing value reads as empty";
    ASSERT_TRUE(writer.WriteString(kProgramKey, "Point", "x"));
    Load();
    EXPECT_EQ(G().gAdminPassword, "x");
}

// A registry file that is there but cannot be read leaves it unknown whether a start-up password
// is set: the start stops with the administrator's message, before anything is made. Only a
// missing file means "no passwords".
TEST_F(SettingsTest, RegistryThatCannotBeReadStopsTheStart) {
    const fs::path registry = dir.path() / "registry.ini";
    struct Case {
        const char* what;
        std::function<void()> make;  // puts the registry in its state
        bool refused;                // opens of the file are refused (EACCES) through the file-open seam
        bool loads;
    };
    const std::string hash = "pbkdf2-sha256$1$00$00";
    // An ASSERT inside a lambda leaves only the lambda, so a failed write is recorded but the case
    // still runs on.
    const auto withPassword = [&] { ASSERT_TRUE(RegistryWriter(registry).WriteString(kProgramKey, "Type", hash)); };
    // Opening a FIFO for reading normally waits until a writer appears, so a plain open would hang
    // the start in that row. A folder does exist at the path but cannot be read as a file.
    const Case cases[] = {
        {"missing", [] {}, false, true},
        {"readable", withPassword, false, true},
        {"refused to this user", withPassword, true, false},
        {"a FIFO (never blocks the start)", [&] { ASSERT_EQ(::mkfifo(registry.c_str(), 0644), 0); }, false, false},
        {"a folder", [&] { fs::create_directory(registry); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left a file, a FIFO or a folder here; remove_all handles each
        // of them, and also a path with nothing at it.
        fs::remove_all(registry);
        // The cases that load create this folder. It has to go, or the check at the end of the
        // loop would find one from an earlier case.
        fs::remove_all(dir.path() / "user" / "Data");
        ResetGlobals();
        G().gUserPath = (dir.path() / "user").string() + "/";
        c.make();
        // The refusal starts only after make() has run, since the password must first be written
        // to the same file. As a local of the loop body it ends with the case.
        std::optional<FailingFileOpen> refusal;
        if (c.refused) refusal.emplace(std::initializer_list<fs::path>{registry});
        ScriptedMessageBox boxes;
        if (!c.loads) boxes.QueueAnswer(IDOK);

        EXPECT_EQ(Load(), c.loads);

        // Without this check the case could pass or fail for another reason, with the registry
        // never opened through the seam.
        if (refusal) { EXPECT_GT(refusal->Refusals(), 0) << "the registry was really refused"; }
        if (c.loads) {
            EXPECT_EQ(boxes.Count(), 0u);
            EXPECT_EQ(G().gStartPassword, fs::exists(registry) ? hash : "");
            continue;
        }
        // ASSERT, because the checks below look at box 0 and make sense only if there is one.
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_TRUE(boxes.TextIs(0, "パスワード設定ファイル（" + registry.string() +
                                        "）が読み込めません  \r\n管理者に連絡してください  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_EQ(G().gStartPassword, "");
        EXPECT_FALSE(fs::exists(dir.path() / "user" / "Data")) << "nothing is made after the stop";
    }
}

// Swapping and inverting is its own inverse, so the same step reads and writes. The other two
// digits work the same way: '1' is 0x31, swapped 0x13, inverted 0xEC; '2' is 0x32, swapped 0x23,
// inverted 0xDC.
TEST_F(SettingsTest, MyNumberFileIsUnscrambled) {
    // Each byte stored with its nibbles swapped and inverted: '0' (0x30) is stored as 0xFC.
    dir.WriteFile("user/Quvarn215.mnb", std::string("\xFC\xEC\xDC", 3));
    Load();
    EXPECT_EQ(G().gMyNumber, "012");
}

TEST_F(SettingsTest, SaveDataPathWritesTheFolderAndKeepsTheRest) {
    // /gone does not exist, so the load falls back to the default folder, and that fallback is
    // what SaveDataPath then stores.
    WriteIni("[OPERATION]\nHisCount=5\n[BASE]\nDataPath=/gone");
    Load();
    ASSERT_TRUE(G().gDataPathReset);
    ASSERT_TRUE(SaveDataPath());
    IniFile ini(dir.path() / "user" / "Quvarn215.ini");
    EXPECT_EQ(ini.ReadString("BASE", "DataPath", ""), G().gUserPath + "Data/");
    // The fallback of 0 differs from the stored 5, so a key lost in the save would show.
    EXPECT_EQ(ini.ReadInteger("OPERATION", "HisCount", 0), 5);
}

// A settings file that cannot be read would lose DataPath and AdrsName at the first save (the
// start saves the data folder it fell back to): it is said once and left as it is.
TEST_F(SettingsTest, AnUnreadableSettingsFileIsToldOnceAndNeverSavedOver) {
    const std::string stored = Sjis("[BASE]\r\nDataPath=/home/user/data/\r\nAdrsName=取引先\r\n\r\n");
    // The file must be written before FailingFileOpen is set up for it below.
    dir.WriteFile("user/Quvarn215.ini", stored);
    const fs::path file = SettingsFilePath();
    FailingFileOpen unreadable({file});
    // The report is kept in IniFile for the whole process and not by the fixture, so the last line
    // of the test takes it out again.
    InstallReadFailureReport();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);

    Load();
    ASSERT_GT(unreadable.Refusals(), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, file.string() + " が読み込めません  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    // The unread file looks as if no folder were stored, so the load falls back to the default.
    // This is the state in which a save would replace the user's entries.
    EXPECT_TRUE(G().gDataPathReset);

    EXPECT_FALSE(SaveDataPath());
    // A second load must neither show another box, as only one answer is queued, nor make saving
    // possible again.
    Load();
    EXPECT_FALSE(SaveDataPath());
    EXPECT_EQ(boxes.Count(), 1u);
    // The comparison is by bytes, so even a rewrite that kept the values but changed the layout or
    // line endings would fail.
    EXPECT_EQ(ReadFileBytes(file), stored);
    IniFile::SetReadFailureReport(nullptr);
}

}  // namespace
}  // namespace qv
