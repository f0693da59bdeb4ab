// The settings dialogs of the layout objects: their stored pages and sizes, the example library,
// the alignment and ratio rules of the text settings, the picture dialog's thumbnails, turning and
// mask dragging, and the figure dialog's kinds, colours and editors; on working copies, offscreen.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "printdialogs/FgrSet.h"
#include "printdialogs/IlstSet.h"
#include "printmodel/ImageUtils.h"
#include "platform/IniFile.h"
#include "printdialogs/ObjSetRules.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "printdialogs/WordEdit.h"
#include "printdialogs/WordSet.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;
using text::Sjis;
namespace fs = std::filesystem;

// ---- rules ----

TEST(WordEditRules, ExamplesAppendAfterTheTrimmedTextOrTakeTheBlanksPlace) {
    // Blanks and line ends at the end of the text are cut before CRLF joins the example on, so
    // "拝啓" with trailing blanks gives the same result as "拝啓" alone. A text of blanks only leaves
    // nothing to join to, and the example then starts without a CRLF.
    const struct {
        const char* memo;
        const char* expected;
    } cases[] = {
        {"", "例文"},
        {"  \r\n \t", "例文"},
        {"拝啓", "拝啓\r\n例文"},
        {"拝啓  \r\n  ", "拝啓\r\n例文"},
        {"　拝啓", "　拝啓\r\n例文"},  // a full-width blank is text
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppendExample(QString::fromUtf8(c.memo), QString::fromUtf8("例文")), QString::fromUtf8(c.expected)) << c.memo;
}

TEST(WordEditRules, StoredSizeOpensOnlyWhenBothAreStoredAndNeverBelowTheMinimum) {
    // The stored 2 is not taken over as a flag but reads as 0, examples hidden. Both stored sizes
    // lie under the minimum here, so each is raised on its own terms: 300 to 500 and 100 to 179.
    IniFile ini("x.ini", "[WORDEDIT]\r\nExample=2\r\nWidth=300\r\nHeight=100\r\n");
    const TWordEditSettings s = ReadWordEditSettings(ini);
    EXPECT_EQ(s.ShowExamples, 0);
    EXPECT_EQ(WordEditOpenSize(s), QSize(500, 179));
    // The minimum height depends on the first field: the same 300 x 100 opens 451 high with the
    // examples shown and 179 high without them. A size above both minimums passes unchanged.
    EXPECT_EQ(WordEditOpenSize({1, 300, 100}), QSize(500, 451));
    EXPECT_EQ(WordEditOpenSize({1, 640, 500}), QSize(640, 500));
    // A width without a height is no size at all, so the result is empty and the dialog keeps its
    // own size.
    EXPECT_FALSE(WordEditOpenSize({0, 300, UnsetPosition}));
}

TEST(ExampleLibrary, ReadsNBlocksOfMLinesAndStopsAtADamagedBlock) {
    // The first number is the count of blocks, and each block opens with its own count of lines.
    // The first line of a block serves twice, as the heading and as the first line of the text;
    // the lines are joined by CRLF with none after the last.
    const std::string good = Sjis("2\r\n2\r\n年賀\r\n謹んで新春の\r\n1\r\n暑中\r\n");
    const TExampleLoad load = ParseExampleFile(good);
    ASSERT_TRUE(load.Complete);
    ASSERT_EQ(load.Examples.size(), 2u);
    EXPECT_EQ(load.Examples[0].Heading, QString::fromUtf8("年賀"));
    EXPECT_EQ(load.Examples[0].Text, QString::fromUtf8("年賀\r\n謹んで新春の"));
    EXPECT_EQ(load.Examples[1].Text, QString::fromUtf8("暑中"));

    // Damage clears Complete but does not throw away the blocks read before it. In the first case
    // one of three promised blocks is there, so one is kept; in the second the only block has two
    // of its three lines and is dropped whole.
    const struct {
        const char* bytes;
        std::size_t kept;
    } damaged[] = {
        {"3\r\n1\r\nA\r\n", 1},          // fewer blocks than promised
        {"1\r\n3\r\nA\r\nB\r\n", 0},     // a block shorter than its count
        {"x\r\n", 0},                    // the count is no number
        {"2\r\n1\r\nA\r\n0\r\n", 1},     // a block of no lines
        {"", 0},
    };
    for (const auto& d : damaged) {
        const TExampleLoad l = ParseExampleFile(d.bytes);
        EXPECT_FALSE(l.Complete) << d.bytes;
        EXPECT_EQ(l.Examples.size(), d.kept) << d.bytes;
    }
}

TEST(ExampleLibrary, IndexFollowsOnlyFilesInsideTheCommonFolder) {
    TempDir tmp;
    // None of the named text files exists in the folder: the index is judged by its paths alone.
    // The quotes let a comma stand inside a name. The last entry has a path inside the folder, yet
    // the count of two below leaves it out, as it stands behind the refused entries and the blank
    // line.
    tmp.WriteFile("Common/Text/Index.rbf",
                  Sjis("年賀状,Text\\Nenga.txt\r\n\"暑中, 残暑\",\"Text\\Shochu.txt\"\r\n上,..\\secret.txt\r\n"
                       "絶対,/etc/passwd\r\n下,Text\\..\\..\\x.txt\r\n\r\n後,Text\\After.txt\r\n"));
    const TExampleIndex index = ReadExampleIndex(tmp.path() / "Common");
    ASSERT_TRUE(index.Found);
    ASSERT_EQ(index.Classes.size(), 2u);
    EXPECT_EQ(index.Classes[0].Name, QString::fromUtf8("年賀状"));
    // The index writes backslashes; the path comes back with forward slashes, so it can be joined
    // to the folder on every platform.
    EXPECT_EQ(index.Classes[0].File, fs::path("Text/Nenga.txt"));
    EXPECT_EQ(index.Classes[1].Name, QString::fromUtf8("暑中, 残暑"));
    EXPECT_FALSE(ReadExampleIndex(tmp.path() / "None").Found);
}

TEST(ExampleLibrary, TheShippedLibraryReadsWhole) {
    // This reads the real data of the program folder, not a temporary one, so a change to the
    // shipped example files can fail it. The file name in the message tells which class is at
    // fault.
    const fs::path bin = test_folders::Program();
    const TExampleIndex index = ReadExampleIndex(bin / "Common");
    ASSERT_TRUE(index.Found);
    EXPECT_GE(index.Classes.size(), 6u);
    for (const TExampleClass& c : index.Classes) {
        const TExampleLoad load = ReadExampleFile(bin / "Common" / c.File);
        EXPECT_TRUE(load.Complete) << c.File;
        EXPECT_FALSE(load.Examples.empty()) << c.File;
    }
}

TEST(WordSetRules, AlignmentCodesSplitIntoTheTwoGroupsAndBack) {
    // The codes here fit vertical * 3 + horizontal: 8 is 2 * 3 + 2. Setting the horizontal part to
    // 1 gives 2 * 3 + 1 = 7, and setting the vertical part to 0 gives 0 * 3 + 2 = 2, so each call
    // leaves the other group alone.
    EXPECT_EQ(AlignTags(8).Vertical, 2);
    EXPECT_EQ(AlignTags(8).Horizontal, 2);
    EXPECT_EQ(AlignWithHorizontal(8, 1), 7);
    EXPECT_EQ(AlignWithVertical(8, 0), 2);
    // The x and y values change places, the position included: a 200 x 100 rectangle at (10, 20)
    // becomes 100 x 200 at (20, 10).
    EXPECT_EQ(TransposedRect({10, 20, 210, 120}), (TRect{20, 10, 120, 210}));
}

TEST(IllustRules, ThirteenThumbnailsFillSevenColumnsAndTheArrowsStayInside) {
    // The thumbnails run down two rows before they go on to the next column, so 13 need seven
    // columns and the last column holds one. Each cell takes 62 + 8 = 70 pixels. Index 12 is
    // column 6, row 0, with its left side at 6 * 70 + 8 = 428; index 1 is column 0, row 1, with
    // its top at 78.
    EXPECT_EQ(ThumbColumns(13), 7);
    EXPECT_EQ(ThumbRect(12, 62, 8), (TRect{6 * 70 + 8, 8, 6 * 70 + 70, 70}));
    EXPECT_EQ(ThumbRect(1, 62, 8), (TRect{8, 78, 70, 140}));
    // Down and Up step by one, Left and Right by two, a whole column. A step that would leave 0 to
    // 12 does nothing: 11 to the right would be 13, so it stays 11. Down from 11 runs on to the
    // top of the next column, 12.
    const struct {
        int from;
        TThumbKey key;
        int to;
    } moves[] = {
        {11, TThumbKey::Right, 11}, {11, TThumbKey::Down, 12}, {10, TThumbKey::Right, 12}, {12, TThumbKey::Down, 12},
        {1, TThumbKey::Left, 1},    {2, TThumbKey::Left, 0},   {0, TThumbKey::Up, 0},      {5, TThumbKey::Up, 4},
    };
    for (const auto& m : moves) EXPECT_EQ(MoveThumbSelection(m.from, m.key, 13), m.to) << m.from;
    // Values that are no zoom mode fall back to izTwo, so a damaged setting still gives a usable
    // zoom.
    EXPECT_EQ(IllustZoomMode(5), izTwo);
    EXPECT_EQ(IllustZoomMode(-1), izTwo);
    EXPECT_EQ(IllustZoomMode(1), izOne);
}

TEST(IllustRules, MaskDragAsATable) {
    const TRect mask{100, 100, 300, 200};  // 200 x 100
    // In the zones 0 is the left edge, 1 the right, 2 the top and 3 the bottom, while 4 means that
    // this axis is not held. The mouse counts by its distance from the last point: the move case
    // shifts by (10, -5). With Shift the 2:1 ratio is kept, so a width of 220 needs a height of
    // 110. On an edge the extra 10 is split, 5 above and 5 below; on a corner the opposite corner
    // stays put.
    const struct {
        const char* what;
        bool move;
        int h, v;
        TPoint last, mouse;
        bool shift;
        TRect rect;
        int hAfter, vAfter;
    } cases[] = {
        {"move", true, 4, 4, {150, 150}, {160, 145}, false, {110, 95, 310, 195}, 4, 4},
        {"right edge", false, 1, 4, {300, 150}, {320, 150}, false, {100, 100, 320, 200}, 1, 4},
        {"right edge, shift", false, 1, 4, {300, 150}, {320, 150}, true, {100, 95, 320, 205}, 1, 4},
        {"left edge, shift", false, 0, 4, {100, 150}, {80, 150}, true, {80, 95, 300, 205}, 0, 4},
        {"bottom-right corner, shift", false, 1, 3, {300, 200}, {340, 210}, true, {100, 100, 340, 220}, 1, 3},
        {"top-right corner, shift", false, 1, 2, {300, 100}, {340, 100}, true, {100, 80, 340, 200}, 1, 2},
        {"bottom edge, shift", false, 4, 3, {200, 200}, {200, 210}, true, {90, 100, 310, 210}, 4, 3},
        {"left edge past the right", false, 0, 4, {100, 150}, {350, 150}, false, {300, 100, 350, 200}, 1, 4},
        {"top edge past the bottom", false, 4, 2, {200, 100}, {200, 260}, false, {100, 200, 300, 260}, 4, 3},
    };
    for (const auto& c : cases) {
        // An edge dragged past its opposite is swapped with it, so the rectangle never turns
        // inside out in these cases. The left edge moved to 350 passes the right one at 300 and
        // gives 300 to 350, and the zone changes from 0 to 1 so that the next step goes on with
        // the edge under the mouse.
        const TMaskDrag d = DragMaskStep({mask, c.h, c.v}, c.move, c.last, c.mouse, c.shift);
        EXPECT_EQ(d.Rect, c.rect) << c.what;
        EXPECT_EQ(d.HZone, c.hAfter) << c.what;
        EXPECT_EQ(d.VZone, c.vAfter) << c.what;
    }
}

TEST(IllustRules, AMaskBesideThePictureIsPulledBackOntoIt) {
    const TRect picture{10, 10, 110, 60};  // 100 x 50
    // A mask that fits is moved to the nearest inner side: 30 wide and off the right, it ends at
    // 110 and so starts at 80. One larger than the picture cannot fit and is set to the left or
    // top edge instead. An overlapping mask stays as it is, even where it hangs over the border.
    const struct {
        const char* what;
        TRect mask, pulled;
    } cases[] = {
        {"wide, off the right", {120, 20, 270, 40}, {10, 20, 160, 40}},
        {"narrow, off the right", {130, 20, 160, 40}, {80, 20, 110, 40}},
        {"off the left", {-50, 20, -20, 40}, {10, 20, 40, 40}},
        {"off the bottom", {20, 70, 40, 90}, {20, 40, 40, 60}},
        {"tall, off the bottom", {20, 70, 40, 170}, {20, 10, 40, 110}},
        {"off the top", {20, -30, 40, -10}, {20, 10, 40, 30}},
        {"overlapping", {100, 50, 130, 80}, {100, 50, 130, 80}},
    };
    for (const auto& c : cases) EXPECT_EQ(PullMaskOntoPicture(c.mask, picture), c.pulled) << c.what;
}

// ---- the dialogs ----

class ObjSetDialogs : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so scope goes before the service it was made from,
    // and the temporary folder goes last. Keep this order when adding members.
    TempDir tmp;
    ScriptedMessageBox box;
    std::unique_ptr<PrinterService> service;
    std::unique_ptr<ScopedPrinterService> scope;

    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        // Both paths need the closing slash. The program folder starts empty, so there is no
        // example library unless a test writes one; the test without a library relies on that.
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gExePath = (tmp.path() / "exe").string() + "/";
        for (const auto& p : {g.gUserPath, g.gExePath}) fs::create_directories(p);
        auto d = std::make_unique<FakePrinterDevice>();
        // One fake printer with a fixed resolution keeps the results independent of the printers
        // installed on the machine.
        d->dpiX = d->dpiY = 96;
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(d));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        scope = std::make_unique<ScopedPrinterService>(*service);
    }
    void TearDown() override {
        // The list of mask files is shared by the whole process and outlives a dialog. Left
        // filled, it would give the next test in the same run an extra thumbnail.
        ClearIllustMaskFiles();
        ResetGlobals();
    }
    // Call this before a dialog is constructed: the tests find the stored page and size in use
    // straight after construction. The text is given as UTF-8 and written as Shift-JIS.
    void Settings(const std::string& utf8) { tmp.WriteFile("user/Quvarn215.ini", Sjis(utf8)); }
    // The file is opened anew on each call, so it shows what a dialog has just written. A missing
    // key gives -99, which no test expects, and so cannot pass for a stored 0.
    int Stored(const char* section, const char* key) { return IniFile(SettingsFilePath()).ReadInteger(section, key, -99); }
    // Widgets are found by object name and type, so a renamed control fails at run time and not
    // when compiling. ASSERT cannot be used in a function that returns a value, hence EXPECT with
    // the name in its message.
    template <class T>
    static T* Child(QWidget& w, const char* name) {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Setting the text from code does not count as finished input in Qt, so ApplyText has to be
    // called to have the value checked and taken over.
    static void Type(TPrtNumberEdit* edit, const char* text) {
        edit->Editor()->setText(QString::fromUtf8(text));
        edit->ApplyText();
    }
};

TEST_F(ObjSetDialogs, WordEditStartsHiddenForAStoredTwoAndWritesZeroOnClosing) {
    Settings("[WORDEDIT]\r\nExample=2\r\nWidth=300\r\nHeight=200\r\n");
    TWordEditDialog dlg(nullptr);
    EXPECT_EQ(dlg.ShowExamples(), 0);
    // The dialog is never shown, so isVisible would be false for every child. isHidden tells
    // whether the panel itself was hidden, and so works without a window.
    EXPECT_TRUE(Child<QWidget>(dlg, "pnlExample")->isHidden());
    EXPECT_EQ(Child<QPushButton>(dlg, "bbtnExample")->text(), QString::fromUtf8("文例を表示(&E)"));
    EXPECT_EQ(dlg.width(), 500);
    // Closing writes the values in use, not those read: the 2 comes back as 0 and the width of 300
    // as the 500 it was raised to.
    dlg.reject();
    EXPECT_EQ(Stored("WORDEDIT", "Example"), 0);
    EXPECT_EQ(Stored("WORDEDIT", "Width"), 500);
}

TEST_F(ObjSetDialogs, WordEditAddsAndReplacesFromTheLibraryAndReportsADamagedFile) {
    tmp.WriteFile("exe/Common/Text/Index.rbf", Sjis("挨拶,Text\\A.txt\r\n壊れ,Text\\B.txt\r\n"));
    tmp.WriteFile("exe/Common/Text/A.txt", Sjis("2\r\n1\r\n拝啓\r\n2\r\n敬具\r\n以上\r\n"));
    tmp.WriteFile("exe/Common/Text/B.txt", Sjis("3\r\n1\r\nひとつ\r\n"));
    TWordEditDialog dlg(nullptr);
    dlg.SetLines({QString::fromUtf8("本文  "), QString()});
    // Loading also picks the first class, so its two examples are in the index list without any
    // further step.
    dlg.LoadClasses();
    auto* classes = Child<QListWidget>(dlg, "lbClass");
    auto* index = Child<QListWidget>(dlg, "lbIndex");
    ASSERT_EQ(classes->count(), 2);
    EXPECT_EQ(classes->item(0)->text(), QString::fromUtf8("1: 挨拶"));
    EXPECT_EQ(index->count(), 2);
    index->setCurrentRow(1);
    // The editor gives its lines with a plain line feed, though the library text joins them with
    // CRLF.
    EXPECT_EQ(Child<QPlainTextEdit>(dlg, "memExample")->toPlainText(), QString::fromUtf8("敬具\n以上"));
    // Adding cuts the blanks and the empty last line of the text first, so no gap is left before
    // the example. Replacing drops the old text altogether.
    dlg.AddExample();
    EXPECT_EQ(dlg.GetLines(), QStringList({QString::fromUtf8("本文"), QString::fromUtf8("敬具"), QString::fromUtf8("以上")}));
    dlg.ReplaceByExample();
    EXPECT_EQ(dlg.GetLines(), QStringList({QString::fromUtf8("敬具"), QString::fromUtf8("以上")}));
    EXPECT_EQ(box.Count(), 0u);

    // The answer has to be queued first, because the message box comes up inside setCurrentRow,
    // while the class file is being read. The file promises three blocks and holds one.
    box.QueueAnswer(IDOK);
    classes->setCurrentRow(1);
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.TextUtf8(0), "例文データがありません");
    EXPECT_EQ(index->count(), 1);  // what was read stays
}

TEST_F(ObjSetDialogs, WordEditWithoutALibrarySaysSoAndStillEdits) {
    TWordEditDialog dlg(nullptr);
    box.QueueAnswer(IDOK);
    dlg.LoadClasses();
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_EQ(box.TextUtf8(0), "例分ファイルが見つかりません");
    // Setting 0 first gives the 7 a known vertical state to act on; 7 does not turn the text
    // horizontal.
    dlg.SetDirection(0);
    EXPECT_FALSE(dlg.IsHorizontal());
    dlg.SetDirection(7);
    EXPECT_FALSE(dlg.IsHorizontal());
}

TEST_F(ObjSetDialogs, WordSettingsShowAlignmentEightAndTakeTheCentre) {
    Settings("[DESIGN]\r\nWordSet=1\r\n");
    TWordRect text;
    text.SetLayoutRect({30, 40, 230, 140});
    text.SetHorizontal(1);
    text.SetAlign(8);
    {
        // The inner block ends the dialog before the settings are read back, so the check after it
        // sees what is stored once the dialog is gone.
        TWordSettingDialog dlg(nullptr);
        EXPECT_EQ(Child<QTabWidget>(dlg, "pgcSetting")->currentIndex(), 1);
        dlg.LoadFromRect(text);
        // Code 8 is vertical 2 and horizontal 2, shown as bottom and left. The click on the centre
        // changes only the horizontal part to 1, which gives 7.
        EXPECT_TRUE(Child<QRadioButton>(dlg, "rbBottom")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(dlg, "rbLeft")->isChecked());
        Child<QRadioButton>(dlg, "rbHCenter")->click();
        EXPECT_EQ(dlg.EditRect().Align(), 7);
        EXPECT_EQ(text.Align(), 8);  // the object changes only when the editor takes the copy

        auto* ratio = Child<TPrtNumberEdit>(dlg, "edVHRatio");
        // A number above the limit is clamped, 500 to 300, but a negative one or a text that is no
        // number is refused, and the editor goes back to the last good value.
        Type(ratio, "500");
        EXPECT_EQ(dlg.EditRect().VHRatio(), 300);
        for (const char* bad : {"-5", "x"}) {
            Type(ratio, bad);
            EXPECT_EQ(ratio->Text(), QStringLiteral("300")) << bad;
            EXPECT_EQ(dlg.EditRect().VHRatio(), 300) << bad;
        }

        EXPECT_EQ(dlg.EditRect().GetLayoutRect().Width(), 200);
        // Changing the direction swaps the sides of the text area: 200 x 100 becomes 100 x 200.
        Child<QRadioButton>(dlg, "rbVertical")->click();
        EXPECT_EQ(dlg.EditRect().Horizontal(), 0);
        EXPECT_EQ(dlg.EditRect().GetLayoutRect().Width(), 100);
        EXPECT_EQ(dlg.EditRect().GetLayoutRect().Height(), 200);
        Child<QTabWidget>(dlg, "pgcSetting")->setCurrentIndex(2);
    }
    EXPECT_EQ(Stored("DESIGN", "WordSet"), 2);
}

TEST_F(ObjSetDialogs, WordSettingsGiveAnUncheckedFrameAndBackgroundTheirStandInColours) {
    // 3 is no page the dialog can open on, so it starts on page 0.
    Settings("[DESIGN]\r\nWordSet=3\r\n");
    TWordRect text;
    text.SetLayoutRect({0, 0, 100, 100});
    // The background is on, so its own colour has to survive loading. The frame is left off and
    // gets kUnsetFrameColor, which is then ready when the check box is clicked.
    text.Frame().SetBack(1);
    text.Frame().SetBackColor(0x00FF00);
    TWordSettingDialog dlg(nullptr);
    EXPECT_EQ(Child<QTabWidget>(dlg, "pgcSetting")->currentIndex(), 0);
    dlg.LoadFromRect(text);
    EXPECT_EQ(dlg.EditRect().Frame().FrameColor(), kUnsetFrameColor);
    EXPECT_EQ(dlg.EditRect().Frame().BackColor(), 0x00FF00u);
    EXPECT_FALSE(Child<QWidget>(dlg, "cbxLineCount")->isEnabled());
    Child<QCheckBox>(dlg, "cbFrame")->click();
    EXPECT_EQ(dlg.EditRect().Frame().FrameLine(), 1);
    EXPECT_TRUE(Child<QWidget>(dlg, "cbxLineCount")->isEnabled());
}

// Fills a white picture with a single coloured pixel at the bottom left, so a test can tell which
// corner a colour was taken from. The layout area has the size of the bitmap, which keeps one
// pixel to one unit.
void Picture(TIllustRect& r, int w, int h) {
    TGraphic g;
    g.bitmap = Dib::Make(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.bitmap.SetRaw(x, y, y == h - 1 && x == 0 ? 0x123456 : 0xFFFFFF);
    r.SetGraphic(&g);
    r.SetLayoutRect({40, 50, 40 + w, 50 + h});
}

TEST_F(ObjSetDialogs, IllustOpensOnTheFirstPageForAStoredSevenAndZoomsTwoForFive) {
    Settings("[DESIGN]\r\nIllustSet=7\r\nIllustSetRatio=5\r\n");
    TIllustRect pic;
    Picture(pic, 60, 40);
    {
        TIllustSettingDialog dlg(nullptr);
        EXPECT_EQ(Child<QTabWidget>(dlg, "pgcSetting")->currentIndex(), 0);
        dlg.LoadFromRect(pic);
        EXPECT_EQ(dlg.ZoomMode(), izTwo);
        EXPECT_EQ(dlg.EditRect().Zoom(), 2.0);
        EXPECT_EQ(dlg.EditRect().GetScreenRect().Width(), 120);
        EXPECT_TRUE(Child<QRadioButton>(dlg, "rbAsIs")->isChecked());
        // The raw pixel holds red in its high byte and a TColor holds it in the low one, so
        // 0x123456 comes back as 0x563412.
        EXPECT_EQ(dlg.TransparentPanelColor(), 0x563412u);  // the bottom-left pixel
        dlg.SetZoomMode(izOne);
    }
    // The dialog stores the state it ended with: the zoom chosen above, and page 0 in place of the
    // unusable 7.
    EXPECT_EQ(Stored("DESIGN", "IllustSetRatio"), 1);
    EXPECT_EQ(Stored("DESIGN", "IllustSet"), 0);
}

TEST_F(ObjSetDialogs, IllustTurnsRightAndCentresTheTurnedPicture) {
    Settings("[DESIGN]\r\nIllustSetRatio=1\r\n");
    TIllustRect pic;
    Picture(pic, 300, 200);
    TIllustSettingDialog dlg(nullptr);
    dlg.LoadFromRect(pic);
    // The radio button only picks the turn; RunRotate carries it out on the working copy, and the
    // picture passed in keeps its width of 300.
    Child<QRadioButton>(dlg, "rbRight90")->setChecked(true);
    dlg.RunRotate();
    const TRect l = dlg.EditRect().GetLayoutRect(), s = dlg.EditRect().GetScreenRect();
    EXPECT_EQ(l.Width(), 200);
    EXPECT_EQ(l.Height(), 300);
    // This box is the size of the preview area and hides the message box of the fixture for the
    // rest of the test. The turned picture is centred in it less 4 pixels: a width of 400 would
    // give (400 - 200 - 4) / 2 = 98. A smaller area gives 0, never a negative position.
    const QSize box = Child<QScrollArea>(dlg, "sbPreview")->viewport()->size();
    EXPECT_EQ(s.Left, std::max(0, (box.width() - 200 - 4) / 2));
    EXPECT_EQ(s.Top, std::max(0, (box.height() - 300 - 4) / 2));
    EXPECT_EQ(dlg.EditRect().GetBitmap().width, 200);
    EXPECT_EQ(pic.GetBitmap().width, 300);
}

TEST_F(ObjSetDialogs, IllustWithATransparentColourOpensOnItAndPlainRemovesIt) {
    TIllustRect pic;
    Picture(pic, 60, 40);
    pic.SetTransparentColor(0x0000FF);
    TIllustSettingDialog dlg(nullptr);
    dlg.LoadFromRect(pic);
    EXPECT_TRUE(Child<QRadioButton>(dlg, "rbTransparent")->isChecked());
    EXPECT_EQ(dlg.TransparentPanelColor(), 0x0000FFu);
    EXPECT_FALSE(Child<QWidget>(dlg, "pnlTransparent")->isHidden());
    EXPECT_TRUE(Child<QWidget>(dlg, "sbThumbs")->isHidden());
    // The plain choice clears the transparent colour and leaves no mask selected, so neither can
    // act on the picture afterwards.
    Child<QRadioButton>(dlg, "rbAsIs")->click();
    EXPECT_EQ(dlg.EditRect().TransparentColor(), clNone);
    EXPECT_EQ(dlg.EditRect().MaskIndex(), -1);
}

TEST_F(ObjSetDialogs, FigureLineDisablesTheFrameLineAndACircleEnablesItAgain) {
    TFigureRect fig;
    fig.SetLayoutRect({0, 0, 200, 100});
    fig.SetFigureKind(fkRectangle);
    fig.SetFrame(0);
    TFigureSettingDialog dlg(nullptr);
    dlg.LoadFromRect(fig);
    auto* frame = Child<QCheckBox>(dlg, "cbFrame");
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_FALSE(frame->isChecked());
    // The kind is used as the row number, so the list has to keep the order of the figure kinds.
    Child<QListWidget>(dlg, "lbKind")->setCurrentRow(fkLine);
    EXPECT_TRUE(frame->isChecked());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_FALSE(Child<QWidget>(dlg, "pnlLineDir")->isHidden());
    Child<QListWidget>(dlg, "lbKind")->setCurrentRow(fkEllipse);
    EXPECT_TRUE(frame->isEnabled());
    // A line cannot be without its stroke, so choosing it ticked the frame box. The tick stays
    // when the kind changes to an ellipse, although the figure came in with the frame off.
    EXPECT_TRUE(frame->isChecked());
    EXPECT_EQ(dlg.EditRect().Frame(), 1);
    EXPECT_EQ(dlg.EditRect().FigureKind(), fkEllipse);
    EXPECT_TRUE(Child<QWidget>(dlg, "pnlLineDir")->isHidden());
}

TEST_F(ObjSetDialogs, FigureBlackFirstColourWithoutBackgroundOpensLightRed) {
    // Only black without a background is replaced. Another colour without a background is kept,
    // and so is black once the background is on, since there it may have been chosen.
    const struct {
        std::uint8_t back;
        TColor color1, expected;
    } cases[] = {{0, kBlack, kUnsetBackColor}, {0, 0x0000FF, 0x0000FF}, {1, kBlack, kBlack}};
    for (const auto& c : cases) {
        TFigureRect fig;
        fig.SetLayoutRect({0, 0, 100, 100});
        fig.SetFigureKind(fkRectangle);
        fig.SetBack(c.back);
        fig.SetColor1(c.color1);
        TFigureSettingDialog dlg(nullptr);
        dlg.LoadFromRect(fig);
        // The cast is for the message: a std::uint8_t would be printed as a character.
        EXPECT_EQ(dlg.EditRect().Color1(), c.expected) << int(c.back) << " " << c.color1;
        EXPECT_EQ(dlg.EditRect().Color2(), kWhite);
    }
}

TEST_F(ObjSetDialogs, FigureEditorsClampAndRestoreAndTheCurrentApexChangesNothing) {
    TFigureRect fig;
    fig.SetLayoutRect({0, 0, 100, 100});
    fig.SetFigureKind(fkSector);
    fig.SetSectorDir(2);
    fig.SetLineWidth(7);
    fig.SetAngle(45);
    fig.SetGradation(1);
    TFigureSettingDialog dlg(nullptr);
    dlg.LoadFromRect(fig);
    auto* width = Child<TPrtNumberEdit>(dlg, "edWidth");
    auto* angle = Child<TPrtNumberEdit>(dlg, "edAngle");
    // Zero is clamped to the minimum of 1, while a negative number is refused and the last good
    // text returns. The angle is clamped too and does not wrap round: 400 becomes 359, not 40.
    Type(width, "0");
    EXPECT_EQ(dlg.EditRect().LineWidth(), 1);
    Type(width, "-3");
    EXPECT_EQ(width->Text(), QStringLiteral("1"));
    Type(angle, "400");
    EXPECT_EQ(dlg.EditRect().Angle(), 359);
    Type(angle, "-3");
    EXPECT_EQ(angle->Text(), QStringLiteral("359"));
    EXPECT_EQ(dlg.EditRect().Angle(), 359);

    // A reference to the dialog's own working figure, so the checks below see what each click
    // changes without fetching it again.
    const TFigureRect& copy = dlg.EditRect();
    Child<QRadioButton>(dlg, "rbApex2")->click();
    EXPECT_EQ(copy.SectorDir(), 2);
    Child<QRadioButton>(dlg, "rbApex3")->click();
    EXPECT_EQ(copy.SectorDir(), 3);

    // Background off with a gradation: the second colour and the angle wait for 背景.
    EXPECT_FALSE(angle->isEnabled());
    EXPECT_FALSE(Child<QWidget>(dlg, "pnlColor2")->isEnabled());
    Child<QCheckBox>(dlg, "cbBack")->click();
    EXPECT_TRUE(angle->isEnabled());
    EXPECT_TRUE(Child<QWidget>(dlg, "pnlColor2")->isEnabled());
    // With a single colour there is no gradation to turn, so the angle is disabled even though the
    // background is on.
    Child<QRadioButton>(dlg, "rbSingle")->click();
    EXPECT_FALSE(angle->isEnabled());
    EXPECT_EQ(copy.Gradation(), 0);
}

}  // namespace

namespace {

using namespace qv;

// sendEvent delivers to the widget it is given and does not look for the focus. A compound editor
// passes its focus to an inner widget, so the key has to go to that proxy, where a real key press
// would arrive.
void PressEnter(QWidget* w) {
    w->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->focusProxy() ? w->focusProxy() : w, &press);
}

TEST_F(ObjSetDialogs, EnterMovesThroughTheSettingsInsteadOfClosing) {
    TFigureRect fig;
    fig.SetLayoutRect({0, 0, 100, 100});
    fig.SetFigureKind(fkRectangle);
    TFigureSettingDialog dlg(nullptr);
    dlg.LoadFromRect(fig);
    // Focus can be followed only in a shown and active window, and a control on a hidden page
    // cannot take it; hence the activation and the page change before the first key.
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    Child<QTabWidget>(dlg, "pgcSetting")->setCurrentIndex(1);
    const struct {
        const char* from;
        const char* to;
    } moves[] = {{"edWidth", "cbBack"}, {"rbSingle", "btnOk"}};
    for (const auto& m : moves) {
        PressEnter(Child<QWidget>(dlg, m.from));
        ASSERT_NE(QApplication::focusWidget(), nullptr) << m.from;
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(m.to)) << m.from;
        // In a plain QDialog the Return key can press the default button and close it, so each
        // step also checks that the dialog is still open.
        EXPECT_TRUE(dlg.isVisible()) << m.from;
    }
    // Only the leaving is checked here; which control comes next is left open.
    PressEnter(Child<QWidget>(dlg, "cbFrame"));
    EXPECT_NE(QApplication::focusWidget(), Child<QWidget>(dlg, "cbFrame"));
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace

namespace {

using namespace qv;

// Qt reports no single button for a move, only the buttons held, so the two arguments differ: a
// drag is a move with the left button held, and a release has none held any more.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  mods);
    QApplication::sendEvent(w, &e);
}

TEST_F(ObjSetDialogs, IllustMaskDragsWithShiftAndComesBackOntoThePicture) {
    // The mask has to be in the list before the dialog is built, which makes its thumbnails from
    // it; index 0 below refers to this entry.
    AddIllustMaskFile(test_folders::Program() / "Common" / "Mask" / "Itm01.emf");
    Settings("[DESIGN]\r\nIllustSet=1\r\nIllustSetRatio=1\r\n");
    TIllustRect pic;
    Picture(pic, 200, 100);
    pic.SetMaskIndex(0);
    TIllustSettingDialog dlg(nullptr);
    dlg.LoadFromRect(pic);
    ASSERT_TRUE(Child<QRadioButton>(dlg, "rbMask")->isChecked());
    EXPECT_EQ(dlg.MaskThumbs().size(), 1u);
    QWidget* preview = Child<QWidget>(dlg, "pbPreview");
    const TRect m = dlg.EditRect().MaskScreenRect();
    ASSERT_EQ(m.Width(), 200);
    ASSERT_EQ(m.Height(), 100);
    // The middle of the right side holds only that edge. A point near a corner would take hold of
    // two edges and give another result.
    const QPoint edge(m.Right, (m.Top + m.Bottom) / 2);
    Mouse(preview, QEvent::MouseMove, edge, Qt::NoButton);
    Mouse(preview, QEvent::MouseButtonPress, edge, Qt::LeftButton);
    Mouse(preview, QEvent::MouseMove, edge + QPoint(20, 0), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(preview, QEvent::MouseButtonRelease, edge + QPoint(20, 0), Qt::NoButton, Qt::ShiftModifier);
    const TRect grown = dlg.EditRect().MaskScreenRect();
    // 20 pixels more width make 220, and the 2:1 ratio asks for a height of 110, so the top and
    // the bottom each move out by 5.
    EXPECT_EQ(grown, (TRect{m.Left, m.Top - 5, m.Right + 20, m.Bottom + 5}));

    // Moved wholly off the right side, the wider mask comes back to the picture's left edge.
    const QPoint middle((grown.Left + grown.Right) / 2, (grown.Top + grown.Bottom) / 2);
    Mouse(preview, QEvent::MouseMove, middle, Qt::NoButton);
    Mouse(preview, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    Mouse(preview, QEvent::MouseMove, middle + QPoint(300, 0), Qt::LeftButton);
    Mouse(preview, QEvent::MouseButtonRelease, middle + QPoint(300, 0), Qt::NoButton);
    // At 220 the mask is wider than the 200 of the picture, so the left edges meet. The unchanged
    // width shows that the mask is only shifted back, not cut to size.
    const TRect s = dlg.EditRect().GetScreenRect();
    EXPECT_EQ(dlg.EditRect().MaskScreenRect().Left, s.Left);
    EXPECT_EQ(dlg.EditRect().MaskScreenRect().Width(), 220);
}

}  // namespace
