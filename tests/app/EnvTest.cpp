// The settings dialog: its rules (data folder, history count, search kinds, My Number status,
// change flags), what "設定" writes, its own section, the shared custom colours, and the dialog on
// the offscreen screen, alone and opened by the list window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/listwindow/AdrsList.h"
#include "app/books/AdrsSel.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/text/Cp932.h"
#include "app/settingsdialog/Env.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "app/books/NarrowDown.h"
#include "app/widgets/NumEdit.h"
#include "app/widgets/PaintPanel.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/SingleByteFields.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The two blanks at the end belong to the text: DataFolderMessage is compared character by
// character below.
constexpr const char* kInvalidFolder = "指定したフォルダーは無効です  ";
constexpr const char* kNotLocal = "ハードディスクドライブか  \r\nリムーバブルドライブを指定してください  ";

// A folder path under base whose text, with its trailing '/', takes bytes CP932 bytes: Japanese
// characters (two bytes each) and one ASCII letter where the count is odd.
std::string PathOfBytes(const std::string& base, std::size_t bytes) {
    std::string path = base + "/";
    std::size_t used = base.size() + 1 + 1;  // the base (ASCII), its '/', the trailing '/'
    // Two-byte characters can fill only an even remainder. With a base of 10 bytes, used is 12;
    // for 201 bytes 189 remain, the x takes one and 94 characters take the other 188.
    if ((bytes - used) % 2 != 0) {
        path += "x";
        ++used;
    }
    while (used < bytes) {
        path += "デ";
        used += 2;
    }
    // The trailing '/' was counted but is not added here, because the length rule counts it for a
    // folder typed without it.
    return path;
}

// ----- The rules -----------------------------------------------------------------------------------------

TEST(EnvRules, DataFolderCheck) {
    TempDir tmp;
    const std::string base = tmp.path().string();
    fs::create_directories(tmp.path() / "net" / "share");
    // Stands in for the system's answer, so the test needs no real network share or disc. Matching
    // by the start of the path gives the same type to folders below the share.
    const FileSystemTypeOf typeOf = [&](const fs::path& existing) -> std::string {
        const std::string s = existing.string();
        if (s.rfind(base + "/net", 0) == 0) return "nfs4";
        if (s.rfind(base + "/cd", 0) == 0) return "iso9660";
        return "ext4";
    };
    fs::create_directories(tmp.path() / "cd");
    struct Case {
        const char* what;
        std::string text;
        DataFolderVerdict verdict;
    };
    const Case cases[] = {
        {"empty", "", DataFolderVerdict::Empty},
        {"relative", "データ", DataFolderVerdict::Invalid},
        {"a Windows path is relative here", "C:\\データ", DataFolderVerdict::Invalid},
        {"existing", base, DataFolderVerdict::Usable},
        {"missing, to be made", base + "/新しい/データ", DataFolderVerdict::Usable},
        {"on a network share", base + "/net/share", DataFolderVerdict::NotLocal},
        {"missing below a network share", base + "/net/share/新規", DataFolderVerdict::NotLocal},
        {"on a disc", base + "/cd", DataFolderVerdict::NotLocal},
        {"200 bytes with Japanese characters", PathOfBytes(base, 200), DataFolderVerdict::Usable},
        {"201 bytes with Japanese characters", PathOfBytes(base, 201), DataFolderVerdict::Invalid},
        {"a character CP932 lacks", base + "/😀", DataFolderVerdict::Invalid},
    };
    // The length limit is 200 bytes in CP932 with the trailing '/'. Counted in UTF-8, where each デ
    // takes three bytes, the 200 byte case would be too long. A character without a CP932 form is
    // refused whatever the length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckDataFolder(c.text, typeOf), c.verdict);
    }
    // Proves the helper itself: with its '/' the accepted path is exactly at the limit, so the 201
    // byte case is one over.
    EXPECT_EQ(cp932::FromUtf8(PathOfBytes(base, 200) + "/")->size(), 200u);
    EXPECT_STREQ(DataFolderMessage(DataFolderVerdict::Invalid), kInvalidFolder);
    EXPECT_STREQ(DataFolderMessage(DataFolderVerdict::NotLocal), kNotLocal);
    EXPECT_STREQ(DataFolderMessage(DataFolderVerdict::Empty), "フォルダーを指定してください  ");
}

TEST(EnvRules, HistoryCountKeysAndTypedText) {
    const struct {
        int from;
        int key;
        int to;
    } keys[] = {
        {25, Qt::Key_PageUp, 30}, {10, Qt::Key_PageUp, 20}, {4, Qt::Key_PageDown, 0}, {14, Qt::Key_PageDown, 4},
        {30, Qt::Key_Up, 30},     {7, Qt::Key_Up, 8},       {0, Qt::Key_Down, 0},     {7, Qt::Key_Down, 6},
        {7, Qt::Key_A, 7},
    };
    // Page keys step by ten and arrows by one, held within 0 to 30: 25 + 10 stops at 30 and 4 - 10
    // at 0. Another key leaves the count as it was.
    for (const auto& k : keys) EXPECT_EQ(HisCountAfterKey(k.from, k.key), k.to) << k.from << " key " << k.key;

    const struct {
        const char* text;
        std::optional<int> count;
    } typed[] = {
        {"7", 7}, {" 7 ", 7}, {"0", 0}, {"30", 30}, {"3a", std::nullopt}, {"45", std::nullopt},
        {"", std::nullopt}, {"  ", std::nullopt}, {"-1", std::nullopt}, {"１", std::nullopt},
    };
    // Typed text is refused rather than adjusted: 45 gives no count instead of 30. Blanks around
    // the digits are allowed, but a full-width digit is not.
    for (const auto& t : typed) EXPECT_EQ(TypedHisCount(t.text), t.count) << "'" << t.text << "'";
}

TEST(EnvRules, MapSearchKindsPerProgram) {
    using Names = std::vector<std::string>;
    const auto names = [](int map) {
        Names out;
        // Copied into strings so that the lists are compared by their text and not by pointer.
        for (const char* n : MapSearchKindNames(map)) out.emplace_back(n);
        return out;
    };
    EXPECT_EQ(names(0), (Names{"緯度・経度を優先", "電話番号を優先"}));
    EXPECT_EQ(names(10), (Names{"住所から検索"}));
    for (int map = 1; map <= 9; ++map) EXPECT_EQ(names(map), (Names{"緯度・経度を優先", "住所を優先"})) << map;
    // Takes the former kind and the number of kinds now offered. A kind still in the list stays;
    // in the other two cases the last one is taken, 0 of one kind and 1 of two.
    EXPECT_EQ(KeptSearchKind(1, 2), 1);
    EXPECT_EQ(KeptSearchKind(1, 1), 0);
    EXPECT_EQ(KeptSearchKind(-1, 2), 1);
}

TEST(EnvRules, MyNumberStatus) {
    const struct {
        const char* digits;
        bool valid;
        MyNumberPicture picture;
        const char* count;
    } cases[] = {
        {"", true, MyNumberPicture::None, ""},
        {"12345678901", false, MyNumberPicture::None, "11桁"},
        {"123456789018", true, MyNumberPicture::Individual, "12桁"},
        {"123456789019", false, MyNumberPicture::None, "12桁"},
        {"7000012050002", true, MyNumberPicture::Corporate, "13桁"},
        {"8000012050002", false, MyNumberPicture::None, "13桁"},
    };
    // Twelve digits end with a check digit: the weighted sum of 12345678901 is 212, 212 mod 11 is
    // 3 and 11 - 3 gives 8, so 9 is wrong. Thirteen digits start with it: the sum for 000012050002
    // is 11, 11 mod 9 is 2 and 9 - 2 gives 7. An empty number is valid and shows no count.
    for (const auto& c : cases) {
        const MyNumberStatus s = MyNumberStatusOf(c.digits);
        EXPECT_EQ(s.valid, c.valid) << c.digits;
        EXPECT_EQ(s.picture, c.picture) << c.digits;
        EXPECT_EQ(s.countText, c.count) << c.digits;
    }
}

// ----- Globals, files and the dialog ---------------------------------------------------------------------

class EnvFiles : public ::testing::Test {
protected:
    EnvFiles() {
        // Reset comes first, since it would otherwise undo the paths set below. These keep the
        // settings and data inside the temporary folder.
        ResetGlobals();
        G().gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(G().gUserPath);
        SetDataPath((tmp.path() / "data").string());
        fs::create_directories(G().gDataPath);
    }
    ~EnvFiles() override {
        // The runner is shared by the whole process; left in place, one test's lambda would answer
        // the colour dialog of the next.
        SetColorDialogRunner(nullptr);
        ResetGlobals();
    }
    fs::path User() const { return fs::path(G().gUserPath); }
    fs::path MnbFile() const { return User() / kMyNumberFileName; }
    // Takes UTF-8 and stores CP932, the encoding of the settings file. The path must be the one
    // SettingsFilePath() gives, or the dialog and Ini() would read a different file.
    void WriteIni(std::string_view utf8) { tmp.WriteFile("user/Quvarn215.ini", Sjis(utf8)); }
    IniFile Ini() const { return IniFile(SettingsFilePath()); }

    TempDir tmp;
};

TEST_F(EnvFiles, ChangeFlags) {
    G().gMyNumber = EncryptStr("123456789018", ProtectKey());
    // Equal to the globals, so each case differs from them only by its own change.
    const TEnvValues same = EnvValuesFromGlobals();
    const std::string shown = G().gDataPath;
    struct Case {
        const char* what;
        std::function<void(TEnvValues&)> change;
        // The folder as the dialog shows it. It is passed apart from the values because it may
        // lack the final '/', which is no change of folder.
        std::string shownDataPath;
        TEnvChanges expected;
    };
    // The order is data folder, history count, list colour, linked programs, My Number.
    const auto flags = [](bool d, bool h, bool c, bool l, bool m) { return TEnvChanges{d, h, c, l, m}; };
    const Case cases[] = {
        {"nothing", [](TEnvValues&) {}, shown, flags(false, false, false, false, false)},
        {"the folder shown without its '/'", [](TEnvValues&) {}, WithoutTrailingSlash(shown), flags(false, false, false, false, false)},
        {"another folder", [](TEnvValues& v) { v.dataPath = "/srv/データ/"; }, shown, flags(true, false, false, false, false)},
        {"folders differ in case only", [&](TEnvValues& v) { v.dataPath = (tmp.path() / "DATA").string() + "/"; }, shown,
         flags(true, false, false, false, false)},
        {"history count", [](TEnvValues& v) { v.hisCount = 3; }, shown, flags(false, true, false, false, false)},
        {"background box", [](TEnvValues& v) { v.bgPaint = false; }, shown, flags(false, false, true, false, false)},
        {"background colour", [](TEnvValues& v) { v.bgColor = 0xFF; }, shown, flags(false, false, true, false, false)},
        {"map program", [](TEnvValues& v) { v.mapSoft = 3; }, shown, flags(false, false, false, true, false)},
        {"route program", [](TEnvValues& v) { v.rootSoft = 1; }, shown, flags(false, false, false, true, false)},
        {"search kind alone", [](TEnvValues& v) { v.mapSearchKind = 1; }, shown, flags(false, false, false, false, false)},
        {"My Number label", [](TEnvValues& v) { v.myNumberLabel = Sjis("自社法人番号"); }, shown, flags(false, false, false, false, true)},
        {"My Number", [](TEnvValues& v) { v.myNumber = EncryptStr("7000012050002", ProtectKey()); }, shown,
         flags(false, false, false, false, true)},
        {"splash and saving switches", [](TEnvValues& v) { v.viewSplash = v.sameNum = v.updateCheck = false; }, shown,
         flags(false, false, false, false, false)},
    };
    // Some settings raise no flag although they are saved: the search kind by itself, the splash
    // and the saving switches. Folder names differing only in case are different folders.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TEnvValues v = same;
        c.change(v);
        const TEnvChanges got = EnvChanges(v, c.shownDataPath);
        EXPECT_EQ(got.dataPath, c.expected.dataPath);
        EXPECT_EQ(got.hisCount, c.expected.hisCount);
        EXPECT_EQ(got.listColor, c.expected.listColor);
        EXPECT_EQ(got.linkSoft, c.expected.linkSoft);
        EXPECT_EQ(got.myNumber, c.expected.myNumber);
    }
}

TEST_F(EnvFiles, SaveSettingsWritesTheSharedSectionsInOrderAndTheMyNumberFile) {
    // A file with other sections keeps them; the keys go into their sections in order.
    ProgramGlobals& g = G();
    g.gSearchDrive = "/media/cdrom0";
    SetDataPath((tmp.path() / "データ").string());
    g.gAdrsName = Sjis("アドレス");
    g.gHisCount = 7;
    g.gViewSplash = false;
    g.gFormClose = false;
    g.gOutOfTarget = false;
    g.gBGPaint = false;
    g.gBGColor = 0xFF0000;
    g.gMapSoft = 10;
    g.gMapSearchKind = 0;
    g.gRootSoft = 1;
    g.gUpdateCheck = false;
    g.gMyNumberLabel = Sjis("自社法人番号");
    g.gMyNumber = EncryptStr("7000012050002", ProtectKey());
    const TSaveSettingsResult saved = SaveSettings();
    EXPECT_TRUE(saved.settingsWritten);
    EXPECT_TRUE(saved.myNumberWritten);
    // Pins the exact file: sections in a fixed order, CRLF line ends, a blank line after each
    // section, switches as 0 or 1 and the colour in decimal (0xFF0000 is 16711680). ChangeData,
    // Confirmation and SameNum were not set above and show their values after the reset.
    const std::string expected = "[BASE]\r\nCD=/media/cdrom0\r\nDataPath=" + tmp.path().string() +
                                 "/データ/\r\nAdrsName=アドレス\r\n\r\n"
                                 "[OPERATION]\r\nHisCount=7\r\nViewSplash=0\r\n\r\n"
                                 "[ADDRESS]\r\nChangeData=1\r\nFormClose=0\r\nConfirmation=1\r\nOutOfTarget=0\r\nSameNum=1\r\n\r\n"
                                 "[VIEW]\r\nBGPaint=0\r\nBGColor=16711680\r\n\r\n"
                                 "[COOPERATE]\r\nMap=10\r\nMapSearchKind=0\r\nRoot=1\r\n\r\n"
                                 "[UPDATE]\r\nUpdateCheck=0\r\n\r\n"
                                 "[MYNUMBER]\r\nMyNumberLabel=自社法人番号\r\n\r\n";
    EXPECT_EQ(ReadFileBytes(SettingsFilePath()), Sjis(expected));
    // The file holds the already encrypted text, scrambled once more. Loading undoes just the
    // scrambling, so what comes back is still encrypted, like the global.
    EXPECT_EQ(ReadFileBytes(MnbFile()), ScrambleMyNumberFile(g.gMyNumber));
    EXPECT_EQ(LoadMyNumberFile(MnbFile()), g.gMyNumber);

    // An empty number deletes the file.
    g.gMyNumber.clear();
    EXPECT_TRUE(SaveSettings().myNumberWritten);
    EXPECT_FALSE(fs::exists(MnbFile()));
}

TEST_F(EnvFiles, OwnSectionRecentFoldersAndPage) {
    WriteIni("[ENVIRONMENT]\r\nInitTab=7\r\nDataPath1=/a/\r\nDataPath2=\r\nDataPath3=/b/\r\nDataPath4=/a/\r\nDataPath5=/c/\r\n");
    TEnvSection s = LoadEnvSection();
    // Pages run from 0 to 6, and a number outside that opens page 0. In the folder list the empty
    // entry and the second /a/ are dropped, leaving three of five.
    EXPECT_EQ(s.initTab, 0);
    EXPECT_EQ(s.recent, (std::vector<std::string>{"/a/", "/b/", "/c/"}));
    WriteIni("[ENVIRONMENT]\r\nInitTab=-1\r\n");
    EXPECT_EQ(LoadEnvSection().initTab, 0);
    WriteIni("[ENVIRONMENT]\r\nInitTab=6\r\n");
    EXPECT_EQ(LoadEnvSection().initTab, 6);

    // Choosing a folder already listed moves it first; the file keeps five.
    std::vector<std::string> recent = {"/1/", "/2/", "/3/", "/4/", "/5/"};
    MoveToFront(recent, "/3/");
    // A folder not yet listed is added in front, so the list in memory grows to six; /5/ is lost
    // only when the section is saved.
    MoveToFront(recent, "/データ/");
    EXPECT_EQ(recent, (std::vector<std::string>{"/データ/", "/3/", "/1/", "/2/", "/4/", "/5/"}));
    ASSERT_TRUE(SaveEnvSection({4, recent}));
    EXPECT_EQ(ReadFileBytes(SettingsFilePath()),
              Sjis("[ENVIRONMENT]\r\nInitTab=4\r\nDataPath1=/データ/\r\nDataPath2=/3/\r\nDataPath3=/1/\r\n"
                   "DataPath4=/2/\r\nDataPath5=/4/\r\n\r\n"));

    // Without a settings file (a first start left with Cancel) nothing is written.
    fs::remove(SettingsFilePath());
    // Skipping the write is still reported as success, so a caller does not take it for an error.
    EXPECT_TRUE(SaveEnvSection({2, recent}));
    EXPECT_FALSE(fs::exists(SettingsFilePath()));
}

TEST_F(EnvFiles, CustomColoursRoundTripAndAreWrittenOnlyWhenAColourIsAccepted) {
    const fs::path file = CustomColorFile();
    EXPECT_EQ(file, User() / "CstmClr.ini");
    // Slots 0 and 1 are good, the second in small letters. XYZ is not hexadecimal and 1234567 has
    // seven digits; both load as 0, as do the slots that are absent.
    tmp.WriteFile("user/CstmClr.ini", "[COMMON]\r\n0=0000FF\r\n1=dfffef\r\n2=XYZ\r\n3=1234567\r\n");
    CustomColors colors = LoadCustomColors(file);
    EXPECT_EQ(colors[0], 0x0000FF);  // red: the red byte is the last
    EXPECT_EQ(ColorFromBgr(colors[0]), QColor(255, 0, 0));
    EXPECT_EQ(colors[1], 0xDFFFEF);
    EXPECT_EQ(colors[2], 0);
    EXPECT_EQ(colors[3], 0);
    EXPECT_EQ(colors[15], 0);
    // The bytes are turned round: red 0x12, green 0x34 and blue 0x56 become 0x563412, written as
    // 563412.
    colors[15] = BgrFromColor(QColor(0x12, 0x34, 0x56));
    ASSERT_TRUE(SaveCustomColors(file, colors));
    EXPECT_EQ(LoadCustomColors(file), colors);
    std::string expected = "[COMMON]\r\n0=0000FF\r\n1=DFFFEF\r\n";
    // Saving writes all sixteen slots, so the unreadable texts in 2 and 3 are replaced by zeros.
    for (int i = 2; i < 15; ++i) expected += std::to_string(i) + "=000000\r\n";
    expected += "15=563412\r\n\r\n";
    EXPECT_EQ(ReadFileBytes(file), expected);

    // Cancelled: nothing written, the colour kept.
    const std::string before = ReadFileBytes(file);
    QColor colour(1, 2, 3);
    // Runs in place of the real modal loop and plays the user: it changes a custom colour, picks
    // blue and returns the button pressed.
    SetColorDialogRunner([](QColorDialog& d) {
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));  // loaded before it opens
        QColorDialog::setCustomColor(0, QColor(0, 255, 0));
        d.setCurrentColor(Qt::blue);
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(ChooseColorWithCustomColors(nullptr, colour));
    EXPECT_EQ(colour, QColor(1, 2, 3));
    EXPECT_EQ(ReadFileBytes(file), before);

    // Accepted: the colour and all sixteen slots.
    SetColorDialogRunner([](QColorDialog& d) {
        // Qt keeps custom colours for the whole application, so the green set in the cancelled run
        // would still be there. Red shows that the slots are loaded from the file again before
        // each opening.
        EXPECT_EQ(QColorDialog::customColor(0), QColor(255, 0, 0));
        QColorDialog::setCustomColor(0, QColor(0, 255, 0));
        d.setCurrentColor(Qt::blue);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(ChooseColorWithCustomColors(nullptr, colour));
    EXPECT_EQ(colour, QColor(Qt::blue));
    EXPECT_EQ(IniFile(file).ReadString("COMMON", "0", ""), "00FF00");
    EXPECT_EQ(IniFile(file).ReadString("COMMON", "15", ""), "563412");
}

TEST(EnvRules, ColourDialogStaysInsideTheWorkArea) {
    const QRect work(0, 0, 1280, 800);
    EXPECT_EQ(KeepInsideWorkArea({100, 100}, {400, 300}, work), QPoint(100, 100));
    // 1000 + 400 passes the right edge at 1280, so x becomes 880; 600 + 300 passes 800, so y
    // becomes 500. A place left of or above the area moves to its corner.
    EXPECT_EQ(KeepInsideWorkArea({1000, 600}, {400, 300}, work), QPoint(880, 500));
    EXPECT_EQ(KeepInsideWorkArea({-20, -5}, {400, 300}, work), QPoint(0, 0));
}

// ----- The dialog --------------------------------------------------------------------------------------

class EnvDialog : public EnvFiles {
protected:
    // The file has to exist: without one, the dialog's own section is not written on closing, and
    // the tests that read it back would find nothing.
    EnvDialog() { WriteIni("[BASE]\r\nAdrsName=取引先\r\n"); }

    // Replaces what the dialog asks of the machine before any test uses it: the file system type
    // (the temporary folder may be on anything), the update check, the drive scan and the closing
    // of other windows.
    std::unique_ptr<TEnvironment> Make() {
        auto env = std::make_unique<TEnvironment>();
        env->fileSystemTypeOf = [](const fs::path&) { return std::string("ext4"); };
        env->checkForUpdate = [](QWidget*) {
            // A test that expects an update check sets its own function; anywhere else the call
            // itself is the failure.
            ADD_FAILURE() << "no update check expected";
            return false;
        };
        env->scanDrives = [](bool) { return std::vector<std::string>(); };
        // Counts the requests and answers with allowSwitch, where false plays a window that
        // refuses to close. It refers to the fixture, so the dialog must not outlive the test.
        env->prepareDataPathSwitch = [this] {
            ++switches;
            return allowSwitch;
        };
        return env;
    }
    // Delivered straight to the widget and handled before the call returns, so most tests need
    // neither a visible window nor real focus.
    static void SendKey(QWidget* w, int key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    // Triggers what a field does on being left, such as checking its text, without moving the
    // focus.
    static void Leave(QWidget* w) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }

    int switches = 0;
    bool allowSwitch = true;
};

TEST_F(EnvDialog, ShowsTheGlobalsAndThePageOfLastTime) {
    ProgramGlobals& g = G();
    const fs::path disc1 = tmp.path() / "cdrom0", disc2 = tmp.path() / "cdrom1";
    fs::create_directories(disc1);
    fs::create_directories(disc2);
    // The second drive is the search drive, so the list must select index 1 and not simply its
    // first row.
    g.gDrives = {disc1.string(), disc2.string()};
    g.gSearchDrive = disc2.string();
    g.gHisCount = 12;
    g.gConfirmation = false;
    g.gChangeData = false;
    g.gFormClose = false;
    g.gBGPaint = false;
    g.gMapSoft = 0;
    g.gMapSearchKind = 1;
    g.gMyNumberLabel = Sjis("経理用");
    // One digit short on purpose, so that the count label and the pink field can be seen. The
    // globals and the file must be set before Make(), as the dialog reads them when it is built.
    g.gMyNumber = EncryptStr("12345678901", ProtectKey());
    WriteIni("[ENVIRONMENT]\r\nInitTab=3\r\nDataPath1=/srv/a/\r\n");
    auto env = Make();

    EXPECT_EQ(env->windowTitle(), Q("環境設定"));
    EXPECT_EQ(env->ActivePage(), 3);
    EXPECT_EQ(env->property("helpContext").toInt(), 7);
    EXPECT_EQ(env->tvMenu->currentItem()->text(0), Q("表示"));
    ASSERT_EQ(env->cbxDrive->count(), 2);
    EXPECT_EQ(env->cbxDrive->currentIndex(), 1);
    EXPECT_EQ(env->cbxDataPath->currentText().toStdString(), (tmp.path() / "data").string());
    // The current folder appears in the edit field without its '/', but is not added to the list,
    // which holds the remembered folders as stored.
    ASSERT_EQ(env->cbxDataPath->count(), 1);
    EXPECT_EQ(env->cbxDataPath->itemText(0), Q("/srv/a/"));
    EXPECT_EQ(env->edtHisCount->text(), Q("12"));
    // Neither automatic saving: the two boxes that depend on it are off.
    EXPECT_FALSE(env->chkConfirmation->isEnabled());
    EXPECT_FALSE(env->chkOutOfTarget->isEnabled());
    // One of the two automatic savings is enough to enable both dependent boxes.
    env->chkFormClose->click();
    EXPECT_TRUE(env->chkConfirmation->isEnabled());
    // Blue marks the box that was clicked; the one merely enabled by it keeps its colour.
    EXPECT_EQ(env->chkFormClose->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_NE(env->chkConfirmation->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(env->btnColorChange->isEnabled());
    env->chkBGPaint->click();
    EXPECT_TRUE(env->btnColorChange->isEnabled());
    env->btnColorInitClick();
    // The number has its red byte last, so 0xDFFFEF is red 0xEF, green 0xFF and blue 0xDF.
    EXPECT_EQ(env->pnlBGColor->Color(), ColorFromBgr(0xDFFFEF));
    // Map program 0 has the telephone number as its second kind; program 10 one kind only.
    EXPECT_EQ(env->cbxMapSearchKind->currentText(), Q("電話番号を優先"));
    // The second kind was chosen, but this program offers one, so the choice has to fall back to
    // it.
    env->cbxMapSoft->setCurrentIndex(10);
    ASSERT_EQ(env->cbxMapSearchKind->count(), 1);
    EXPECT_EQ(env->cbxMapSearchKind->currentText(), Q("住所から検索"));
    // An own label becomes a fourth item; 11 digits show as wrong.
    EXPECT_EQ(env->cbxMyNumberLabel->count(), 4);
    EXPECT_EQ(env->cbxMyNumberLabel->currentText(), Q("経理用"));
    EXPECT_EQ(env->edtMyNumber->text(), Q("12345678901"));
    EXPECT_FALSE(env->lblMyNumberCount->isHidden());
    EXPECT_EQ(env->lblMyNumberCount->text(), Q("11桁"));
    EXPECT_EQ(env->edtMyNumber->palette().color(QPalette::Base), QColor(0xFF, 0xDF, 0xDF));
    EXPECT_TRUE(env->lblMyNumberNote->isHidden());
    // The last digit 8 is the right check digit, so the field turns valid as soon as the text is
    // set: the count goes, the picture appears and the pink is removed.
    env->edtMyNumber->setText(QStringLiteral("123456789018"));
    EXPECT_TRUE(env->lblMyNumberCount->isHidden());
    EXPECT_FALSE(env->imgMyNumber->pixmap().isNull());
    EXPECT_NE(env->edtMyNumber->palette().color(QPalette::Base), QColor(0xFF, 0xDF, 0xDF));

    // "参照" starts in the typed folder, or in the user's folder when that is none.
    std::vector<fs::path> starts;
    // The folder goes in as the starting place and comes out as the choice. The first call returns
    // false, a cancel, so the folder it wrote must be ignored; the second returns true and its
    // folder is taken.
    env->selectFolder = [&](fs::path& folder) {
        starts.push_back(folder);
        folder = "/srv/選んだ";
        return starts.size() == 2;
    };
    env->cbxDataPath->setEditText(Q("/どこにもない"));
    env->btnDataPathClick();
    EXPECT_EQ(env->cbxDataPath->currentText(), Q("/どこにもない"));
    env->cbxDataPath->setEditText(QString::fromStdString(tmp.path().string()));
    env->btnDataPathClick();
    EXPECT_EQ(starts, (std::vector<fs::path>{fs::path(G().gUserPath), tmp.path()}));
    EXPECT_EQ(env->cbxDataPath->currentText(), Q("/srv/選んだ"));

    // Closing keeps the page, even with Cancel, and changes no setting.
    env->SetActivePage(5);
    env->reject();
    // The page is the one thing written: the remembered folder stays and no history count enters
    // the file.
    EXPECT_EQ(Ini().ReadInteger("ENVIRONMENT", "InitTab", -1), 5);
    EXPECT_EQ(Ini().ReadString("ENVIRONMENT", "DataPath1", ""), "/srv/a/");
    EXPECT_FALSE(Ini().ValueExists("OPERATION", "HisCount"));
    EXPECT_EQ(G().gHisCount, 12);
}

TEST_F(EnvDialog, TheCommonMyNumberTakesNoInputMethod) {
    auto env = Make();
    // Each row gives the field, the text entered and the text expected. Full-width digits become
    // single-byte ones and dashes of either width are dropped, leaving twelve digits.
    ExpectSingleByteFields(*env, {{"edtMyNumber", "１２３４５６７８９０１８", "123456789018"},
                                  {"edtMyNumber", "1234-5678-9012", "123456789012"},
                                  {"edtMyNumber", "１２３４ー５６７８ー９０１２", "123456789012"}});
}

TEST_F(EnvDialog, HistoryEditRestoresWhatItCannotTake) {
    G().gHisCount = 10;
    auto env = Make();
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(env->edtHisCount, &in);
    const struct {
        const char* typed;
        const char* shown;
        int position;
    } cases[] = {{"3a", "10", 10}, {"45", "10", 10}, {"", "10", 10}, {"7", "7", 7}};
    // One dialog serves all cases, so 7 has to come last: once accepted, it replaces the 10 to
    // which the refused texts go back.
    for (const auto& c : cases) {
        env->edtHisCount->setText(Q(c.typed));
        Leave(env->edtHisCount);
        EXPECT_EQ(env->edtHisCount->text(), Q(c.shown)) << c.typed;
        EXPECT_EQ(env->udHisCount->Position(), c.position) << c.typed;
    }
    // Page Up from 25 gives 30, Page Down from 4 gives 0.
    env->udHisCount->SetPosition(25);
    SendKey(env->edtHisCount, Qt::Key_PageUp);
    EXPECT_EQ(env->edtHisCount->text(), Q("30"));
    env->udHisCount->SetPosition(4);
    SendKey(env->edtHisCount, Qt::Key_PageDown);
    EXPECT_EQ(env->udHisCount->Position(), 0);
    // The arrows stay within 0 to 30 and show what they set.
    env->udHisCount->Click(-1);
    EXPECT_EQ(env->udHisCount->Position(), 0);
    env->udHisCount->Click(1);
    EXPECT_EQ(env->edtHisCount->text(), Q("1"));
}

TEST_F(EnvDialog, DataFolderErrorsKeepTheDialogOpenAndWriteNothing) {
    const std::string before = ReadFileBytes(SettingsFilePath());
    // A plain file in the place of a parent folder makes creating "sub" below it fail, whatever
    // rights the test runs with.
    tmp.WriteFile("afile", "x");
    struct Case {
        const char* what;
        std::string text;
        // One answer for each message, in the order they appear. The folder that cannot be made
        // needs two: Yes to creating it, then OK to the error.
        std::vector<int> answers;
        std::vector<const char*> messages;
    };
    const Case cases[] = {
        {"empty", "  ", {IDOK}, {"フォルダーを指定してください  "}},
        {"relative", "data", {IDOK}, {kInvalidFolder}},
        {"201 bytes", PathOfBytes(tmp.path().string(), 201), {IDOK}, {kInvalidFolder}},
        {"missing, not to be made", (tmp.path() / "新規").string(), {IDNO},
         {"指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  "}},
        {"cannot be made", (tmp.path() / "afile" / "sub").string(), {IDYES, IDOK},
         {"指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  ", "フォルダーが作成できませんでした  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto env = Make();
        // Starts on another page, so that the return to page 0, where the folder is entered, can
        // be seen.
        env->SetActivePage(4);
        env->cbxDataPath->setEditText(QString::fromStdString(c.text));
        ScriptedMessageBox boxes;
        for (int a : c.answers) boxes.QueueAnswer(a);
        env->btnOKClick();
        ASSERT_EQ(boxes.Count(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_TRUE(boxes.TextIs(i, c.messages[i]));
            EXPECT_TRUE(boxes.CaptionIs(i, "Tovana2017 Ver.21.5 Omnar"));
        }
        EXPECT_EQ(env->result(), 0);
        EXPECT_EQ(env->ActivePage(), 0);
        // Other windows are asked to close only once the folder has passed, so a mistyped folder
        // disturbs nothing.
        EXPECT_EQ(switches, 0);
        // Closing the dialog, even with Cancel, saves the page, so an unchanged file also shows
        // that it stayed open.
        EXPECT_EQ(ReadFileBytes(SettingsFilePath()), before);
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "新規"));
    // A network folder.
    auto env = Make();
    // The folder shown is the current one, which exists; its file system alone is the reason for
    // the refusal.
    env->fileSystemTypeOf = [](const fs::path&) { return std::string("cifs"); };
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    env->btnOKClick();
    EXPECT_TRUE(boxes.TextIs(0, kNotLocal));
    EXPECT_EQ(ReadFileBytes(SettingsFilePath()), before);
}

TEST_F(EnvDialog, ANewDataFolderIsMadeSwitchedToAndRemembered) {
    // A name other than the standard one, so that its reset on the switch can be told apart.
    G().gAdrsName = Sjis("取引先");
    const fs::path target = tmp.path() / "新しいデータ";
    auto env = Make();
    env->cbxDataPath->setEditText(QString::fromStdString(target.string()));
    env->edtHisCount->setText(QStringLiteral("25"));
    // The typed count is taken over when the field is left, so the event must come before OK.
    Leave(env->edtHisCount);
    env->chkBGPaint->click();

    // A window that refuses to close: the dialog stays open, nothing changes.
    allowSwitch = false;
    {
        ScriptedMessageBox boxes;
        // Answers the question whether to create the folder. The folder is made before the windows
        // are asked to close, so it remains after the refusal and the next OK asks nothing.
        boxes.QueueAnswer(IDYES);
        env->btnOKClick();
    }
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(env->result(), 0);
    // The globals and the file keep the old folder until the windows have agreed to close.
    EXPECT_EQ(G().gDataPath, (tmp.path() / "data").string() + "/");
    EXPECT_FALSE(Ini().ValueExists("BASE", "DataPath"));

    allowSwitch = true;
    env->btnOKClick();  // the folder exists now
    EXPECT_EQ(switches, 2);
    EXPECT_EQ(env->result(), QDialog::Accepted);
    EXPECT_TRUE(env->DataPathChanged());
    EXPECT_TRUE(env->HisCountChanged());
    EXPECT_TRUE(env->ListColorChanged());
    EXPECT_FALSE(env->LinkSoftChanged());
    EXPECT_FALSE(env->MyNumberChanged());
    EXPECT_FALSE(env->CloseForUpdate());
    const std::string folder = target.string() + "/";
    EXPECT_EQ(G().gDataPath, folder);
    EXPECT_EQ(G().gAdrsPath, folder + "Adrs/");
    EXPECT_EQ(G().gDesignPath, folder + "Design/");
    // The open book belonged to the old folder, so the name goes back to the standard one, in the
    // globals and in the file.
    EXPECT_EQ(G().gAdrsName, Sjis("アドレス"));
    EXPECT_EQ(G().gHisCount, 25);
    EXPECT_FALSE(G().gBGPaint);
    EXPECT_EQ(Ini().ReadString("BASE", "DataPath", ""), Sjis(folder));
    EXPECT_EQ(Ini().ReadString("BASE", "AdrsName", ""), Sjis("アドレス"));
    EXPECT_EQ(Ini().ReadString("OPERATION", "HisCount", ""), "25");
    EXPECT_EQ(Ini().ReadString("ENVIRONMENT", "DataPath1", ""), Sjis(folder));
    // Rights for the owner alone: the address data are not open to other users of the machine.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(MnbFile()));
}

TEST_F(EnvDialog, TheMaskedNumberIsStoredUnchangedAndAClearedOneDeletesTheFile) {
    G().gAdminPassword = "pbkdf2-sha256$1000$c2FsdA$aGFzaA";
    // With an administrator password set and administrator mode off, the number is masked and
    // cannot be edited. The file is saved first, to prove below that OK leaves it the same.
    G().gMyNumber = EncryptStr("123456789018", ProtectKey());
    ASSERT_TRUE(SaveMyNumberFile(MnbFile(), G().gMyNumber));
    const std::string stored = G().gMyNumber;
    {
        auto env = Make();
        EXPECT_FALSE(env->lblMyNumberNote->isHidden());
        EXPECT_TRUE(env->edtMyNumber->isReadOnly());
        EXPECT_EQ(env->edtMyNumber->echoMode(), QLineEdit::Password);
        EXPECT_EQ(env->edtMyNumber->text(), Q("123456789018"));  // the number itself, only shown masked
        env->btnOKClick();
        EXPECT_EQ(env->result(), QDialog::Accepted);
        EXPECT_FALSE(env->MyNumberChanged());
        // Compared in encrypted form, in the globals and in the file: pressing OK on a masked
        // number must neither store the mask nor lose the number.
        EXPECT_EQ(G().gMyNumber, stored);
        EXPECT_EQ(LoadMyNumberFile(MnbFile()), stored);
    }
    // Set before a new dialog is made, which then allows the number to be edited.
    G().gAdminMode = true;
    auto env = Make();
    EXPECT_FALSE(env->edtMyNumber->isReadOnly());
    env->edtMyNumber->clear();
    // An empty label is allowed: the message just tells which name will be shown instead, and
    // after OK the settings are saved.
    env->cbxMyNumberLabel->setEditText(QString());
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    env->btnOKClick();
    EXPECT_TRUE(boxes.TextIs(0, "マイナンバーの表示名を設定しない場合  \r\n「共通マイナンバー」と表示されます  "));
    EXPECT_TRUE(env->MyNumberChanged());
    EXPECT_TRUE(G().gMyNumber.empty());
    EXPECT_TRUE(G().gMyNumberLabel.empty());
    EXPECT_FALSE(fs::exists(MnbFile()));
}

TEST_F(EnvDialog, AMyNumberFileThatCannotBeWrittenIsReportedAndTheSettingsStillApply) {
    // Something that is no file stands where the file goes.
    tmp.WriteFile("user/Quvarn215.mnb/keep", "x");
    auto env = Make();
    env->edtMyNumber->setText(QStringLiteral("7000012050002"));
    env->chkSameNum->click();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    env->btnOKClick();
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "マイナンバーの保存できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    // The failure is reported once and does not stop the rest: the dialog closes as accepted and
    // SameNum reaches the settings file.
    EXPECT_EQ(env->result(), QDialog::Accepted);
    EXPECT_TRUE(env->MyNumberChanged());
    EXPECT_EQ(Ini().ReadString("ADDRESS", "SameNum", ""), "0");
    EXPECT_EQ(ReadFileBytes(MnbFile() / "keep"), "x");
}

TEST_F(EnvDialog, ALongLabelIsCutWhenLeftAndAStartedUpdateClosesTheProgram) {
    auto env = Make();
    env->cbxMyNumberLabel->setEditText(Q("あいうえおかきくけこさし"));  // 24 bytes
    Leave(env->cbxMyNumberLabel);
    // Eleven two-byte characters remain, 22 bytes, so the text is cut between characters and not
    // inside one.
    EXPECT_EQ(env->cbxMyNumberLabel->currentText(), Q("あいうえおかきくけこさ"));

    int checks = 0;
    env->checkForUpdate = [&](QWidget* owner) {
        EXPECT_EQ(owner, env.get());
        ++checks;
        return checks == 2;  // the first check finds nothing to restart for
    };
    env->btnUpdate->click();
    EXPECT_FALSE(env->CloseForUpdate());
    EXPECT_EQ(env->result(), 0);
    env->btnUpdate->click();
    EXPECT_TRUE(env->CloseForUpdate());
    // The dialog ends as if cancelled, so the caller has to look at CloseForUpdate() to tell an
    // update from a plain Cancel.
    EXPECT_EQ(env->result(), QDialog::Rejected);
}

TEST_F(EnvDialog, DriveRefreshReportsNoDriveAndKeepsTheSearchDrive) {
    G().gSearchDrive = "/media/cdrom1";
    auto env = Make();
    env->scanDrives = [](bool network) {
        // The refresh looks for local drives only, without the network ones.
        EXPECT_FALSE(network);
        return std::vector<std::string>{};
    };
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    env->btnDriveRefreshClick();
    EXPECT_TRUE(boxes.TextIs(0, "使用可能なCD-ROMドライブが検出できませんでした  \r\nCD-ROMを使用した検索を利用できません  "));
    EXPECT_EQ(env->cbxDrive->count(), 0);
    // The search drive was not forgotten while the list was empty: once it is found again, it is
    // selected at index 1 instead of the first row.
    env->scanDrives = [](bool) { return std::vector<std::string>{"/media/cdrom0", "/media/cdrom1"}; };
    env->btnDriveRefreshClick();
    EXPECT_EQ(env->cbxDrive->currentIndex(), 1);
    EXPECT_EQ(G().gDrives.size(), 2u);
}

// The administrator's folder that stands for the disc is listed first, so that "設定" on a machine
// without a disc drive keeps the directory data where they are.
TEST_F(EnvDialog, TheFolderStandingForTheDiscIsKept) {
    const fs::path disc = tmp.path() / "ディスク";
    fs::create_directories(disc);
    WriteIni("[HIDDEN PARAMETER]\r\nPath=" + disc.string() + "\r\n");
    G().gSearchDrive = disc.string();
    // No drive is known, so the one item in the list can come only from the folder named in the
    // settings file.
    G().gDrives.clear();
    auto env = Make();
    ASSERT_EQ(env->cbxDrive->count(), 1);
    EXPECT_EQ(env->cbxDrive->currentText().toStdString(), disc.string());
    env->btnOKClick();
    EXPECT_EQ(env->result(), QDialog::Accepted);
    EXPECT_EQ(G().gSearchDrive, disc.string());
    EXPECT_EQ(Ini().ReadString("BASE", "CD", ""), Sjis(disc.string()));
    // OK stores the folder as the search drive and must leave the administrator's own entry in
    // place, or the next start would lose it.
    EXPECT_EQ(Ini().ReadString("HIDDEN PARAMETER", "Path", ""), Sjis(disc.string()));
}

// Of a picture's visible pixels, the share on its edges (neither clear nor solid). Drawn afresh
// for twice the pixels, a picture's edges stay as thin while its area grows fourfold; a small
// picture enlarged keeps its share of blurred edge, or grows it.
double EdgeShare(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0, edge = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            // Alpha below 32 counts as clear and is left out; 32 to 223 is edge, and from 224 on a
            // pixel is solid.
            if (alpha < 32) continue;
            ++visible;
            if (alpha < 224) ++edge;
        }
    }
    // A picture with nothing visible gives 0 instead of dividing by zero. An empty picture at both
    // scales then fails the strict comparison in the test below.
    return visible ? double(edge) / visible : 0;
}

// The page tree's pictures and アップデートの確認's, at 200 %: pictures of twice the pixels, as
// sharp as at 100 %, not enlarged.
TEST_F(EnvDialog, ItsPicturesAreSharpAtTwiceTheScale) {
    auto env = Make();
    auto* tree = env->findChild<QTreeWidget*>(QStringLiteral("tvMenu"));
    auto* update = env->findChild<QPushButton*>(QStringLiteral("btnUpdate"));
    ASSERT_TRUE(tree && update);
    std::vector<std::pair<QString, QIcon>> pictures = {{update->text(), update->icon()}};
    for (QTreeWidgetItemIterator it(tree); *it; ++it) pictures.emplace_back((*it)->text(0), (*it)->icon(0));
    // The button's picture and those of the seven pages. A change in the number of pages has to be
    // followed here.
    ASSERT_EQ(pictures.size(), 8u);
    for (const auto& [name, icon] : pictures) {
        const QPixmap once = icon.pixmap(QSize(16, 16), 1.0), twice = icon.pixmap(QSize(16, 16), 2.0);
        // The size in layout units stays 16 while the pixels double to 32, so the picture is finer
        // and not larger.
        EXPECT_EQ(twice.deviceIndependentSize().toSize(), QSize(16, 16)) << name.toStdString();
        ASSERT_EQ(twice.size(), QSize(32, 32)) << name.toStdString();
        // Redrawn at twice the scale, edges double while the area grows fourfold, so the share
        // falls to about half. Mere enlargement leaves it near 1, and 0.75 lies between the two.
        EXPECT_LT(EdgeShare(twice), 0.75 * EdgeShare(once))
            << name.toStdString() << ": " << EdgeShare(twice) << " of the pixels on edges at 200 %, " << EdgeShare(once)
            << " at 100 %";
    }
}

TEST_F(EnvDialog, EnterMovesThroughThePages) {
    auto env = Make();
    env->show();
    // The window must be shown and its events handled, as this test reads the real focus after
    // each key.
    QApplication::processEvents();
    env->SetActivePage(0);
    env->tvMenu->setFocus();
    // From the page tree, Enter goes to the first field of the open page, which depends on the
    // page: the drive list here, the background box on page 3.
    SendKey(env->tvMenu, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), env->cbxDrive);
    SendKey(env->cbxDrive, Qt::Key_Return);
    EXPECT_TRUE(env->cbxDataPath->hasFocus());
    SendKey(env->cbxDataPath, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), env->btnOK);
    // With a folder entered, Enter led on to OK; with none it leads to the button that selects a
    // folder.
    env->cbxDataPath->setEditText(QString());
    SendKey(env->cbxDataPath, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), env->btnDataPath);
    env->SetActivePage(3);
    SendKey(env->tvMenu, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), env->chkBGPaint);
    SendKey(env->chkBGPaint, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), env->btnOK);
    env->hide();
}

// ----- Opened by the list window --------------------------------------------------------------------

using list_window_testing::FakeWindow;
using list_window_testing::ListWindow;

TEST_F(ListWindow, SettingsSwitchToAnotherDataFolder) {
    const fs::path oldData = fs::path(G().gDataPath);
    const fs::path newData = tmp.path() / "新データ";
    std::vector<std::string> log;
    factory.all = true;
    // The settings dialog is the real one, made by the program's own factory, while the other
    // windows are fakes that write to the log. The factory keeps a reference to log, so log must
    // live as long as the windows do.
    factory.make = [&](FormKind kind, QWidget* owner) -> QWidget* {
        if (kind == FormKind::Environment) return ProgramFormFactory().Create(kind, owner);
        if (kind == FormKind::InfoDialog) return new list_window_testing::FakeInfoDialog(log, false, false);
        return new FakeWindow(log, FormName(kind));
    };
    Open();
    ASSERT_TRUE(ProgramFormFactory().Has(FormKind::Environment));
    // An open window that the switch has to close; its log entry and the empty slot are checked at
    // the end.
    window->Windows().Set(FormKind::DataInquiry, new FakeWindow(log, "DataInquiry"));
    TNarrowDownItem item;
    item.ItemNo = 1;
    item.Text = "03";
    // A condition in force when the folder changes: it must be saved with the old folder and must
    // not carry over to the new one.
    window->NarrowDown.Items.push_back(item);

    bool bookChoice = false;
    // Called for each modal dialog instead of showing it. The settings dialog comes first, and the
    // switch it causes brings up the book choice, so one function has to answer both.
    window->SetModalRunner([&](QDialog& d) {
        if (auto* env = dynamic_cast<TEnvironment*>(&d)) {
            env->fileSystemTypeOf = [](const fs::path&) { return std::string("ext4"); };
            env->cbxDataPath->setEditText(QString::fromStdString(newData.string()));
            ScriptedMessageBox boxes;
            boxes.QueueAnswer(IDYES);
            // Presses the real button, so its connection to the handler is tested too. The Yes
            // queued above lets the new folder be made.
            env->btnOK->click();
            EXPECT_TRUE(boxes.TextIs(0, "指定したフォルダーが見つかりません  \r\n作成してもよろしいですか？  "));
            return d.result();
        }
        // The book choice in the new folder, which holds no book (the main form's scan, absent
        // here, would have found none): the user leaves it.
        EXPECT_NE(dynamic_cast<TAddressSelect*>(&d), nullptr);
        G().gAdrsFolders.clear();
        bookChoice = true;
        return int(QDialog::Rejected);
    });
    window->Action("actEnvironment")->trigger();

    // The old folder kept the condition and the list settings; the windows closed first.
    EXPECT_TRUE(fs::exists(oldData / "Search.lst"));
    EXPECT_TRUE(fs::exists(oldData / "AdrsList.ini"));
    EXPECT_NE(std::find(log.begin(), log.end(), "DataInquiry closed"), log.end());
    EXPECT_EQ(window->Windows().DataInquiry(), nullptr);
    // The list window opened the new folder: its condition is empty, its book is chosen anew.
    EXPECT_EQ(G().gDataPath, newData.string() + "/");
    EXPECT_EQ(G().gAdrsName, Sjis("アドレス"));
    EXPECT_TRUE(window->NarrowDown.Items.empty());
    EXPECT_TRUE(bookChoice);
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("BASE", "DataPath", ""), Sjis(newData.string() + "/"));
}

}  // namespace
}  // namespace qv
