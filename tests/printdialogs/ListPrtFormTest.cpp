// The list printing window and its preview: their settings, range, editors, line buttons, print
// gate and paging, on fake rows and a fake printer; and a printed sample looked at through the PDF
// printer.
#include "printdialogs/ListPrtForm.h"

#include <filesystem>
#include <functional>
#include <set>

#include <cstdlib>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QCheckBox>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "printdialogs/LPPrevw.h"
#include "tests/app/ListWindowFixture.h"
#include "tests/printdialogs/ListPrintFakes.h"
#include "printdialogs/ListPrtModel.h"
#include "printdialogs/core/ListPrtSettings.h"
#include "platform/printer/PdfPrinter.h"
#include "printdialogs/core/PrtEdits.h"
#include "printmodel/PrtInfo.h"
#include "printmodel/PrtUtils.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using namespace qv::list_print_testing;
using text::Sjis;
namespace fs = std::filesystem;

// The paper code a printer-settings file holds.
std::int16_t PaperCodeOfFile(const fs::path& file) {
    // The paper code sits in the device settings that follow the file's first four bytes. A file
    // too short to hold those four gives -1, which matches none of the paper codes compared here.
    const std::string bytes = ReadFileBytes(file);
    if (bytes.size() < 4) return -1;
    const DevModeRecord dm(bytes.begin() + 4, bytes.end());
    return devmode::GetShort(dm, devmode::kPaperSize);
}

// ---- the settings ----

TEST(ListPrintSettings, StoredValuesOutsideTheirRangesTakeTheDefaults) {
    // One stored key with its text, and what the settings read from it must look like.
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const TListPrintSettings&)> check;
    };
    // Several keys store a list index and not the value: FontSize 23 gives 30 points and 24 is
    // past the end, so the default 9 is taken; iRowCount 2 means three lines. Colours missing from
    // the file are white, as Color2 is here. One bad item number drops the whole column list, not
    // just that column.
    const Case cases[] = {
        {"FontSize", "23", [](const auto& s) { return s.Layout.FontSize == 30; }},
        {"FontSize", "24", [](const auto& s) { return s.Layout.FontSize == 9; }},
        {"FontSize", "-1", [](const auto& s) { return s.Layout.FontSize == 9; }},
        {"iRowCount", "2", [](const auto& s) { return s.Layout.RowCount == 3; }},
        {"ColorCount", "11", [](const auto& s) { return s.Layout.Colors.empty(); }},
        {"ColorCount", "2", [](const auto& s) { return s.Layout.Colors == std::vector<TColor>{255, kWhite}; }},
        {"OffsetX", "501", [](const auto& s) { return s.Layout.OffsetX == 0; }},
        {"LineType3", "9", [](const auto& s) { return s.Layout.LineTypes[2] == 0; }},
        {"FontName", "", [](const auto& s) { return s.Layout.FontName == Sjis("ＭＳ ゴシック"); }},
        {"ItemNo", "1,x\r\nItemSize=4,20\r\nItemAlign=0,0", [](const auto& s) { return s.Columns.empty(); }},
        {"ItemNo", "1,16\r\nItemSize=4,20\r\nItemAlign=0,0", [](const auto& s) { return s.Columns.size() == 2; }},
    };
    for (const Case& c : cases) {
        // The path does not exist; the text passed beside it is what gets read. The value goes in
        // unescaped, so the ItemNo cases can carry the ItemSize and ItemAlign lines along with
        // them. Copies=0 is out of range in each round and must come back as 1.
        IniFile ini("/nonexistent/Quvarn215.ini",
                    std::string("[LIST PRINT LAYOUT]\r\nColor1=255\r\n") +
                        c.key + "=" + c.value + "\r\n[LIST PRINT]\r\nCopies=0\r\n");
        const TListPrintSettings s = ReadListPrintSettings(ini);
        EXPECT_TRUE(c.check(s)) << c.key << "=" << c.value;
        EXPECT_EQ(s.Layout.Copies, 1);
    }
    // Defaults of an empty file.
    const TListPrintSettings d = ReadListPrintSettings(IniFile("/nonexistent/x.ini", ""));
    EXPECT_TRUE(d.Layout.ViewDate && d.Layout.ViewPage);
    EXPECT_EQ(d.Layout.DataSelect, 0);
    EXPECT_EQ(d.Layout.RowCount, 1);
}

TEST(ListPrintSettings, WrittenSettingsReadBackAndKeepWhatTheyDoNotOwn) {
    // Color3 and FontSize stand for stored keys that the write below has no value for: one colour
    // is written, and 31 points has no index. Both must survive unchanged.
    IniFile ini("/nonexistent/Quvarn215.ini", "[LIST PRINT LAYOUT]\r\nColor3=123\r\nFontSize=5\r\n");
    TListPrintSettings s;
    s.Columns = {{1, 4, 2}, {16, 30, 1}};
    s.Layout.Title = Sjis(" 得意先一覧 ");
    s.Layout.FontName = Sjis("ＭＳ 明朝");
    s.Layout.FontSize = 31;  // no entry of the size box: the key stays
    s.Layout.RowCount = 2;
    s.Layout.Lines = {true, false, true, false, false, false};
    s.Layout.LineTypes = {1, 0, 2, 0, 0, 0};
    s.Layout.Colors = {0x00FF00};
    s.Layout.DataSelect = 1;
    s.BeginPos = 3;
    s.EndPos = 9;
    WriteListPrintSettings(ini, s);
    // The title was given with a blank on either side and is stored trimmed.
    EXPECT_EQ(ini.ReadString("LIST PRINT LAYOUT", "Title", ""), Sjis("得意先一覧"));
    EXPECT_EQ(ini.ReadInteger("LIST PRINT LAYOUT", "FontSize", -1), 5);
    EXPECT_EQ(ini.ReadInteger("LIST PRINT LAYOUT", "Color3", 0), 123);
    // Read back from the same object, so this checks that writing and reading agree on indexes and
    // key names without touching a disk.
    const TListPrintSettings back = ReadListPrintSettings(ini);
    EXPECT_EQ(back.Columns, s.Columns);
    EXPECT_EQ(back.Layout.RowCount, 2);
    EXPECT_EQ(back.Layout.Lines, s.Layout.Lines);
    EXPECT_EQ(back.Layout.LineTypes, s.Layout.LineTypes);
    EXPECT_EQ(back.Layout.Colors, s.Layout.Colors);
    EXPECT_EQ(back.Layout.DataSelect, 1);
    EXPECT_EQ(back.BeginPos, 3);
    EXPECT_EQ(back.EndPos, 9);
}

// ---- range, editors, lines, gate ----

TEST(ListPrintRange, StoredPositionsAreFittedToTheList) {
    // With 5 to 3 the begin lies past the end and falls back to 1. An end of 0 takes the record
    // count, 150 of 100 is cut to 100, and an empty list gives 0 to 0 whatever was stored.
    struct Case {
        int begin, end, count;
        int wantBegin, wantEnd;
    } const cases[] = {{5, 3, 100, 1, 3}, {0, 0, 100, 1, 100}, {7, 0, 0, 0, 0}, {20, 150, 100, 20, 100}};
    for (const Case& c : cases) {
        const TDataRange r = FitDataRange(c.begin, c.end, c.count);
        EXPECT_EQ(r.BeginPos, c.wantBegin) << c.begin << "-" << c.end;
        EXPECT_EQ(r.EndPos, c.wantEnd) << c.begin << "-" << c.end;
    }
    FakeRows none;
    // The empty range 0 to 0 must count as no records; a plain end minus begin plus one would give
    // 1.
    EXPECT_EQ(CountListPrintRecords(1, FitDataRange(0, 0, 0), none), 0);

    // With 100000 rows the end may be at most 100000, so 150000 is refused for its value while
    // 99999 passes. Refuse returns nothing and does not pull the number to the limit.
    TDataRange r = FitDataRange(0, 0, 100000);
    EXPECT_FALSE(ParseNumberText("150000", r.EndMin, r.EndMax, TRangeRule::Refuse, 6));
    EXPECT_EQ(ParseNumberText("99999", r.EndMin, r.EndMax, TRangeRule::Refuse, 6), 99999);
    // A begin beyond the end raises the end; an end below the begin lowers the begin.
    ASSERT_TRUE(SetRangeEnd(r, 50));
    // The range goes from 1-50 to 70-70 here and to 10-10 after the next end is set: the position
    // just given wins and the other one follows, so begin never passes end. A begin of 0 is below
    // the minimum and is refused.
    ASSERT_TRUE(SetRangeBegin(r, 70));
    EXPECT_EQ(r.EndPos, 70);
    ASSERT_TRUE(SetRangeEnd(r, 10));
    EXPECT_EQ(r.BeginPos, 10);
    EXPECT_FALSE(SetRangeBegin(r, 0));
}

TEST(ListPrintEditors, MarginTextsAndNumberSteps) {
    // Values are held in tenths: 12.5 is 125, and the limit 500 is 50.0, so 50.1 fails by one.
    // Under this rule a second decimal is refused, not rounded, while a trailing point as in "7."
    // is accepted.
    struct Case {
        const char* text;
        std::optional<int> want;
    } const cases[] = {{"12", 120}, {"7.", 70}, {"12.5", 125}, {"0", 0}, {"3.25", std::nullopt}, {"50.1", std::nullopt},
                       {"123", std::nullopt}, {"", std::nullopt}, {".", std::nullopt}, {"1.2.", std::nullopt},
                       {"a1", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseDecimalText(c.text, 0, 500, TDecimalRule::OneDecimal, TRangeRule::Refuse, 4), c.want) << c.text;
    // The rounding rule of the layout dialogs keeps values in range instead.
    EXPECT_EQ(ParseDecimalText("3.25", 0, 500, TDecimalRule::Rounded, TRangeRule::Refuse, 6), 33);
    // 60 is 600 tenths and is clamped to 500. 9999 would be 99990 tenths; although the limit given
    // is 40000, the result stops at 32767, the largest signed 16-bit number.
    EXPECT_EQ(ParseDecimalText("60", 0, 500, TDecimalRule::Rounded, TRangeRule::Clamp, 6), 500);
    EXPECT_EQ(ParseDecimalText("9999", 0, 40000, TDecimalRule::Rounded, TRangeRule::Clamp, 6), 32767);
    EXPECT_EQ(FormatTenths(125), "12.5");
    // A step past the limit leaves the value where it was under Refuse, so 95 plus 10 stays 95;
    // Clamp moves it to the limit 100. A step that stays inside, to 85, is taken in full.
    EXPECT_EQ(StepValue(95, 10, 1, 100, TRangeRule::Refuse), 95);
    EXPECT_EQ(StepValue(95, 10, 1, 100, TRangeRule::Clamp), 100);
    EXPECT_EQ(StepValue(95, -10, 1, 100, TRangeRule::Refuse), 85);
    EXPECT_FALSE(ParseNumberText("0", 1, 100, TRangeRule::Refuse));
    EXPECT_EQ(ParseNumberText("0", 1, 100, TRangeRule::Clamp), 1);
    EXPECT_FALSE(ParseNumberText("1 2", 1, 100, TRangeRule::Refuse));
}

TEST(ListPrintLines, ButtonsWithAChosenType) {
    // The buttons are pressed in turn on a copy of the starting lines, all with the same chosen
    // type; lines and types are compared after the last press.
    struct Case {
        const char* what;
        TRuledLines before;
        std::vector<TLineButton> presses;
        int type;
        std::array<bool, 6> lines;
        std::array<int, 6> types;
        // What PressLineButton returned: true for the buttons that concern the top or bottom line,
        // the "none" and outer buttons among them, and false for the left and inner ones.
        bool topOrBottom;  // of the last press
    };
    const TRuledLines none{};
    const TRuledLines all{{true, true, true, true, true, true}, {1, 1, 1, 1, 1, 1}};
    // The outer button works on entries 0, 2, 3 and 5, the inner one on 1 and 4. Pressing a line
    // that is on switches it off if the chosen type is the one it has; with another type it stays
    // on and changes type. Switching off leaves the stored type as it was, which is why the types
    // stay 2 or 1 in rows whose lines are all off.
    const Case cases[] = {
        {"なし", all, {TLineButton::None}, 0, {}, {1, 1, 1, 1, 1, 1}, true},
        {"外枠 on", none, {TLineButton::Outer}, 2, {true, false, true, true, false, true}, {2, 0, 2, 2, 0, 2}, true},
        {"外枠 twice", none, {TLineButton::Outer, TLineButton::Outer}, 2, {}, {2, 0, 2, 2, 0, 2}, true},
        {"外枠 with another type", all, {TLineButton::Outer}, 3, {true, true, true, true, true, true}, {3, 1, 3, 3, 1, 3}, true},
        {"内側", none, {TLineButton::Inner}, 1, {false, true, false, false, true, false}, {0, 1, 0, 0, 1, 0}, false},
        {"a line on with another type", all, {TLineButton::Left}, 4, {true, true, true, true, true, true}, {1, 1, 1, 4, 1, 1}, false},
        {"a line on with its type", all, {TLineButton::Bottom}, 1, {true, true, false, true, true, true}, {1, 1, 1, 1, 1, 1}, true},
        {"top on", none, {TLineButton::Top}, 5, {true, false, false, false, false, false}, {5, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        TRuledLines l = c.before;
        bool tb = false;
        for (TLineButton b : c.presses) tb = PressLineButton(l, b, c.type);
        EXPECT_EQ(l.Lines, c.lines) << c.what;
        EXPECT_EQ(l.Types, c.types) << c.what;
        EXPECT_EQ(tb, c.topOrBottom) << c.what;
    }
}

TEST(ListPrintGate, ColumnsAndProtectedItems) {
    const TListPrintColumns plain = {{1, 4, 0}, {16, 20, 0}};
    const TListPrintColumns myNumber = {{16, 20, 0}, {kItemMyNumber, 13, 0}};
    // The two flags say whether an administrator password is set and whether administrator mode is
    // on. A protected column is refused just in the one combination of password set and mode off;
    // without a password it prints freely.
    struct Case {
        TListPrintColumns columns;
        bool password, admin;
        TPrintGate want;
    } const cases[] = {{{}, false, false, TPrintGate::NoColumn},       {plain, true, false, TPrintGate::Ok},
                       {myNumber, false, false, TPrintGate::Ok},        {myNumber, true, true, TPrintGate::Ok},
                       {myNumber, true, false, TPrintGate::ProtectedColumn},
                       {{{kItemProtectNote, 10, 0}}, true, false, TPrintGate::ProtectedColumn}};
    for (const Case& c : cases) EXPECT_EQ(CheckPrintGate(c.columns, c.password, c.admin), c.want);
}

// ---- the preview's arithmetic ----

TEST(ListPrintPreviewPages, PagesStartsAndZoom) {
    // 25 records at 10 a page need 3 pages. Zero records per page must give 0 pages and not a
    // division by zero, because a layout with no room reaches this function too.
    EXPECT_EQ(PreviewPageCount(25, 10), 3);
    EXPECT_EQ(PreviewPageCount(25, 0), 0);
    EXPECT_EQ(PreviewPageCount(0, 10), 0);
    FakeRows rows = FakeRows::Numbered(25);
    TLayoutInfo layout = TestLayout();
    const TListPrintRange all = PrintRange(layout, rows, 0, 0);
    // Page 3 at 10 a page begins at row index 20, counted from 0.
    EXPECT_EQ(PreviewPageStart(layout, rows, all, 10, 3), 20);
    layout.DataSelect = 0;
    rows.selected = {0, 4, 8, 12};
    const TListPrintRange sel = PrintRange(layout, rows, 0, 0);
    // With selected rows the start is the row's own index in the list: page 2 at two a page begins
    // with the third selected row, which is row 8 and not row 2.
    EXPECT_EQ(PreviewPageStart(layout, rows, sel, 2, 2), 8);

    // Zoom entry 7 is 50%: 794 becomes 397, and 1123 becomes 561.5, rounded up to 562. The 100 by
    // 100 view plays no part at a fixed zoom.
    EXPECT_EQ(PreviewPanelSize({794, 1123}, PreviewZoomScale(7, {794, 1123}, {100, 100})), QSize(397, 562));
    EXPECT_EQ(PreviewZoomText(0.5), QStringLiteral("  表示： 50%"));
    // The whole-page zoom keeps 44 pixels free in each direction of a 600 by 500 view and takes
    // the smaller ratio, here the height's 0.406 over the width's 0.700, so that both sides fit.
    EXPECT_DOUBLE_EQ(PreviewZoomScale(0, {794, 1123}, {600, 500}), std::min(556.0 / 794, 456.0 / 1123));
    EXPECT_EQ(PreviewZoomCaption(0), QStringLiteral("用紙全体"));
    EXPECT_EQ(PreviewZoomCaption(1), QStringLiteral("200%"));
}

// ---- the window's model ----

// A model over n numbered rows with the stored settings s; rows: the fake rows it reads.
std::unique_ptr<TListPrintModel> Model(int n, const TListPrintSettings& s, FakeRows** rows = nullptr) {
    // The model takes ownership of the rows. The pointer handed out is taken before the move and
    // is good as long as the model lives; tests change selection and entries through it behind the
    // model's back.
    auto r = std::make_unique<FakeRows>(FakeRows::Numbered(n));
    if (rows) *rows = r.get();
    return std::make_unique<TListPrintModel>(std::move(r), std::vector<int>{1, 16}, s, 0);
}

// Follows one model through the changes a user makes. Count is called again after a change of
// range, selection or choice, because the totals are read from the last count.
TEST(ListPrintModel, CountsSheetsAndPrintFollowTheRecordsChosen) {
    TListPrintSettings s;
    s.Layout = TestLayout();
    s.Layout.DataSelect = 1;
    s.BeginPos = 5;
    s.EndPos = 3;
    FakeRows* rows = nullptr;
    auto m = Model(100, s, &rows);
    EXPECT_EQ(m->Range().BeginPos, 1) << "stored positions are fitted before anything counts";
    EXPECT_EQ(m->Range().EndPos, 3);
    FixedTextMetrics metrics;
    // FitPage returns the fit and also leaves it in the model, where SheetCount and the Print
    // button take it from. It therefore has to run before the first Count.
    const int perPage = m->FitPage(m->Layout(), TestDevice(), metrics).RecordsPerPage;
    ASSERT_GT(perPage, 0);
    // Fewer than 40 a page makes sure that the 40 records typed below need more than one sheet.
    ASSERT_LT(perPage, 40);
    m->Count();
    EXPECT_EQ(m->RecordCount(), 3);
    EXPECT_EQ(m->SheetCount(), 1);
    EXPECT_FALSE(m->ColumnButtons(0).Print) << "no column yet";

    // The flag names the side: false is the end, true the begin. The result says whether the
    // change affects the count, so the caller knows when to count again.
    EXPECT_TRUE(m->TypeRange(false, 40)) << "a typed range counts while the range is chosen";
    m->Count();
    EXPECT_EQ(m->RecordCount(), 40);
    // Division rounded up: at 39 a page, 40 records give 78 / 39 = 2 sheets.
    EXPECT_EQ(m->SheetCount(), (40 + perPage - 1) / perPage);

    rows->selected = {2, 7};
    // Choice 0 is the selected rows. A begin typed now is kept in the range, as the check for 10
    // shows, but it does not alter the count of 2.
    m->SetDataSelect(0);
    EXPECT_FALSE(m->TypeRange(true, 10)) << "the range waits while selected rows are chosen";
    m->Count();
    EXPECT_EQ(m->RecordCount(), 2);
    EXPECT_EQ(m->Range().BeginPos, 10);

    // The range is fitted again just when the number of rows has changed; otherwise what the user
    // typed would be lost on each refresh. Shrinking from 100 to 20 rows cuts the end from 40 to
    // 20.
    EXPECT_FALSE(m->RefitRange()) << "the same rows keep the typed range";
    rows->entries.resize(20);
    EXPECT_TRUE(m->RefitRange());
    EXPECT_EQ(m->Range().EndMax, 20);
    EXPECT_EQ(m->Range().EndPos, 20);

    // Page room, records and a column are all needed to print.
    m->Editor().Add(16, 0, m->Formats());
    // Added at position 0 and so placed before item 16. The two columns are now 1 and 16, and
    // index 1 is the last one, which can go up but not down.
    m->Editor().Add(1, 0, m->Formats());
    const TColumnButtons two = m->ColumnButtons(1);
    EXPECT_TRUE(two.Up && !two.Down && two.Remove && two.Clear && two.Save && two.SaveTemplate && two.Print);
    EXPECT_TRUE(m->ColumnButtons(0).Down && !m->ColumnButtons(0).Up);
    EXPECT_FALSE(m->ColumnButtons(2).Up || m->ColumnButtons(2).Down) << "the end row moves nowhere";
    // Takes away the records while columns and page room remain, so the Print button can be off
    // for this reason alone.
    rows->selected.clear();
    m->Count();
    EXPECT_FALSE(m->ColumnButtons(1).Print);
    TLayoutInfo full = m->Layout();
    // An offset larger than the page leaves room for no record. The 20 records and two columns are
    // there again below, so the page fit is all that keeps Print off.
    full.OffsetY = 20000;
    EXPECT_EQ(m->FitPage(full, TestDevice(), metrics).RecordsPerPage, 0);
    m->SetDataSelect(2);
    m->Count();
    EXPECT_EQ(m->RecordCount(), 20);
    EXPECT_FALSE(m->ColumnButtons(1).Print) << "not a record fits the page";
}

TEST(ListPrintModel, TheFontListKeepsAStoredFaceThisMachineLacks) {
    // The two symbol fonts are missing from the expected lists unless one of them is the stored
    // face.
    const std::vector<FontListEntry> installed = {
        {"Arial", kAnsiCharset}, {"Symbol", kSymbolCharset}, {Sjis("ＭＳ ゴシック"), kShiftJisCharset}, {"Wingdings", 2}};
    // A stored face that the usable list lacks goes in front of it with its own character set and
    // is the chosen row 0; one that is there keeps its place, and the row points at it.
    struct Case {
        std::string stored;
        int charset;
        std::vector<std::string> faces;
        int row;
    } const cases[] = {
        {Sjis("ＭＳ ゴシック"), kShiftJisCharset, {"Arial", Sjis("ＭＳ ゴシック")}, 1},
        {"Arial", kAnsiCharset, {"Arial", Sjis("ＭＳ ゴシック")}, 0},
        {Sjis("ＭＳ 明朝"), kShiftJisCharset, {Sjis("ＭＳ 明朝"), "Arial", Sjis("ＭＳ ゴシック")}, 0},
        {"Symbol", kSymbolCharset, {"Symbol", "Arial", Sjis("ＭＳ ゴシック")}, 0},
    };
    for (const Case& c : cases) {
        // Starts at a value that is no row, so the number compared below must have come from the
        // call.
        int row = -1;
        const std::vector<FontListEntry> faces = ListPrintFaces(installed, c.stored, c.charset, row);
        std::vector<std::string> names;
        for (const FontListEntry& f : faces) names.push_back(f.name);
        EXPECT_EQ(names, c.faces) << c.stored;
        EXPECT_EQ(row, c.row) << c.stored;
        EXPECT_EQ(faces[std::size_t(row)].charset, c.charset) << c.stored;
    }
    int row = -1;
    const auto none = ListPrintFaces({}, "Arial", kAnsiCharset, row);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(row, 0);
}

// Calls the colours by position: adding returns where the new colour went, deleting returns which
// one is chosen next. The window can pass these results straight to its list.
TEST(ListPrintModel, ColoursGoAfterTheChosenOneAndTheLayoutKeepsTheModelsParts) {
    auto m = Model(5, {});
    EXPECT_EQ(m->ColorToStart(false, 0), kWhite);
    // The second argument is the chosen colour, with -1 for none. The list grows from one colour
    // to two, and the third goes to index 1, between them, because colour 0 was chosen.
    EXPECT_EQ(m->AddColor(TColor(0x0000FF), -1), 0);
    EXPECT_EQ(m->AddColor(TColor(0x00FF00), 0), 1) << "after the last colour: at the end";
    EXPECT_EQ(m->AddColor(TColor(0xFF0000), 0), 1) << "after the chosen colour";
    EXPECT_EQ(m->Layout().Colors, (std::vector<TColor>{TColor(0x0000FF), TColor(0xFF0000), TColor(0x00FF00)}));
    EXPECT_EQ(m->ColorToStart(false, 2), TColor(0x00FF00));
    // Index 3 is past the three colours and gives no value, which differs from -1: that means the
    // delete worked and the list is now empty.
    EXPECT_EQ(m->DeleteColor(3), std::nullopt);
    EXPECT_EQ(m->DeleteColor(2), 1) << "the last deleted: the one before it is chosen";
    EXPECT_EQ(m->DeleteColor(0), 0);
    EXPECT_EQ(m->DeleteColor(0), -1) << "none left to choose";
    // Fills the emptied list to its limit; one more colour must then be refused, so the button for
    // it can be switched off.
    for (int i = 0; i < kListPrintMaxColors; ++i) m->AddColor(kWhite, -1);
    EXPECT_FALSE(m->CanAddColor());

    // The result tells whether there was a colour to clear, and without one the colour picker
    // starts at white.
    EXPECT_FALSE(m->ClearHeaderColor());
    m->SetHeaderColor(TColor(0x123456));
    EXPECT_EQ(m->ColorToStart(true, 0), TColor(0x123456));
    EXPECT_TRUE(m->ClearHeaderColor());
    EXPECT_EQ(m->ColorToStart(true, 0), kWhite);

    // What the controls give is joined with the lines, colours and choice of records the model holds.
    PressLineButton(m->Lines(), TLineButton::Top, 2);
    m->SetDataSelect(0);
    TLayoutInfo controls = TestLayout();
    controls.Title = "T";
    // Deliberately differs from the 0 set in the model. The joined layout must come back with 0:
    // the model's choice of records wins over whatever the controls carry.
    controls.DataSelect = 2;
    const TLayoutInfo l = m->WithKeptParts(controls);
    EXPECT_EQ(l.Title, "T");
    EXPECT_TRUE(l.Lines[kLineTop]);
    EXPECT_EQ(l.LineTypes[kLineTop], 2);
    EXPECT_EQ(l.Colors.size(), std::size_t(kListPrintMaxColors));
    EXPECT_EQ(l.DataSelect, 0);
}

// The flag selects the kind of template: true for the user's own, false for the shipped ones.
// Entry 0 of the user's own is the list layout, built from the shown columns given to the model.
TEST(ListPrintModel, TemplatesGiveTheirColumnsAndOnlyOwnOnesAreDeleted) {
    TempDir tmp;
    ScriptedMessageBox box;
    auto m = Model(5, {});
    // The folder is empty, so the list layout is all there is to load.
    m->LoadTemplates(tmp.path(), tmp.path(), {});
    ASSERT_EQ(m->TemplateList(true).size(), 1u) << "the list layout alone";
    // There is no entry 1. A failed choice returns false and leaves the columns as they were, here
    // still empty.
    EXPECT_FALSE(m->ChooseTemplate(true, 1));
    EXPECT_TRUE(m->Columns().empty());
    ASSERT_TRUE(m->ChooseTemplate(true, 0));
    ASSERT_EQ(m->Columns().size(), 2u);
    EXPECT_EQ(m->Columns()[1].Item, 16);
    EXPECT_FALSE(m->CanDeleteTemplate(true, 0)) << "the list layout is reserved";
    EXPECT_FALSE(m->CanDeleteTemplate(false, 3)) << "shipped templates stay";
    EXPECT_TRUE(m->CanDeleteTemplate(true, 1));
    // The list now shows three columns. The template is chosen again before the columns are
    // counted, and the empty message box shows that the update raised no error.
    EXPECT_EQ(m->UpdateListLayout({1, 16, 11}), 0);
    ASSERT_TRUE(m->ChooseTemplate(true, 0));
    EXPECT_EQ(m->Columns().size(), 3u);
    EXPECT_EQ(box.Count(), 0u);
}

// ---- the window ----

class ListPrintWindow : public ::testing::Test {
protected:
    // The order of these members matters at the end of a test: the scope is destroyed before the
    // service it was made on, and the folder last of all.
    TempDir tmp;
    ScriptedMessageBox box;
    // Belongs to the service and is kept here so that tests can set papers and read the jobs. It
    // is no longer valid once a test replaces the service.
    FakePrinterDevice* device = nullptr;
    std::unique_ptr<PrinterService> service;
    std::unique_ptr<ScopedPrinterService> scope;
    // Belongs to the window made by the last Open and is valid as long as that window lives.
    FakeRows* rows = nullptr;

    void SetUp() override {
        // The globals are shared by the whole process, so settings left by another test are
        // cleared before the paths are set, and again in TearDown.
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gExePath = (tmp.path() / "exe").string() + "/";
        g.gDataPath = (tmp.path() / "data").string() + "/";
        // The user, program and data folders are separate, so a test can tell by the path which
        // kind of file was written.
        for (const auto& p : {g.gUserPath, g.gExePath, g.gDataPath}) fs::create_directories(p);
        auto d = std::make_unique<FakePrinterDevice>();
        d->dpiX = d->dpiY = 96;
        // Taken before the device is moved into the service, after which the local pointer is
        // empty.
        device = d.get();
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(d));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        scope = std::make_unique<ScopedPrinterService>(*service);
    }
    void TearDown() override { ResetGlobals(); }

    // Writes the settings file in Shift-JIS, replacing what was there. Call it before Open if the
    // window is to start from these values.
    void Settings(const std::string& utf8) { tmp.WriteFile("user/Quvarn215.ini", Sjis(utf8)); }

    std::unique_ptr<TListPrint> Open(int rowCount, std::set<int> selected = {}) {
        auto r = std::make_unique<FakeRows>(FakeRows::Numbered(rowCount));
        r->selected = std::move(selected);
        rows = r.get();
        auto w = std::make_unique<TListPrint>(nullptr, std::move(r), std::vector<int>{1, 16});
        // The window is owned by the returned pointer. If closing deleted it as well, it would be
        // destroyed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // Reads the file afresh at each call, so a check sees what has been written to disk and not
    // what a window still holds.
    IniFile Ini() const { return IniFile(tmp.path() / "user/Quvarn215.ini"); }
};

TEST_F(ListPrintWindow, OpensWithTheListLayoutAndFittedRange) {
    // The stored range runs backwards and is fitted to 1 to 3, which the record label and the
    // Print button must already reflect when the window opens.
    Settings("[LIST PRINT]\r\nBeginPos=5\r\nEndPos=3\r\nDataSelect=1\r\n");
    auto w = Open(100);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("一覧表の印刷"));
    EXPECT_EQ(w->Columns().size(), 2u);  // the list layout: running number and company
    EXPECT_EQ(w->Range().BeginPos, 1);
    EXPECT_EQ(w->Range().EndPos, 3);
    EXPECT_EQ(w->RecordCount(), 3);
    EXPECT_EQ(w->findChild<QLabel*>("lblRecordCount")->text(), QStringLiteral("3 件"));
    EXPECT_TRUE(w->findChild<QPushButton*>("bbtnPrint")->isEnabled());
    EXPECT_EQ(w->findChild<QPushButton*>("bbtnPreview")->text(), QStringLiteral("プレビューを開く"));
}

TEST_F(ListPrintWindow, NumberBoxesTakeNoInputMethod) {
    auto w = Open(100);
    // Names a field, the full-width digits given to it and the half-width digits expected from it.
    ExpectSingleByteFields(*w, {{"edCopies", "２０", "20"}, {"edBegin", "５", "5"}});
}

// The range boxes hold a count of up to six digits: as wide as six digits in the font with the
// frame, not as wide as the page.
TEST_F(ListPrintWindow, TheRangeBoxesAreAsWideAsTheirNumbers) {
    auto w = Open(100);
    // Widths are settled once the page is shown and its events have run; measured earlier, the
    // boxes would not have their final size.
    w->ShowPage(3);  // 範囲・プリンター
    w->show();
    QApplication::processEvents();
    for (const char* name : {"edBegin", "edEnd"}) {
        SCOPED_TRACE(name);
        // The named widget is the number editor; the text field whose width counts is its child.
        auto* edit = w->findChild<QWidget*>(name)->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // The lower bound keeps six digits readable and the upper one, with frame and 12 pixels
        // added, stops the box from stretching. Both come from the font in use, so they hold on
        // machines with other fonts.
        const int digits = edit->fontMetrics().horizontalAdvance(QStringLiteral("000000"));
        const int frame = 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        EXPECT_GE(edit->contentsRect().width(), digits) << "six digits show whole";
        EXPECT_LE(edit->width(), digits + frame + 12) << "the margins and the caret besides";
    }
    if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR"))  // to look at, under Xvfb
        w->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/shot-fields-range.png"));
}

TEST_F(ListPrintWindow, SelectionChangesCountAtOnce) {
    Settings("[LIST PRINT]\r\nDataSelect=0\r\n");
    auto w = Open(10, {1});
    EXPECT_EQ(w->RecordCount(), 1);
    // The fake rows announce nothing when they change. UpdateDataRange is the call that makes the
    // window read the selection and count again.
    rows->selected = {1, 2, 3};
    w->UpdateDataRange();
    EXPECT_EQ(w->findChild<QLabel*>("lblRecordCount")->text(), QStringLiteral("3 件"));
    rows->selected.clear();
    w->UpdateDataRange();
    EXPECT_FALSE(w->findChild<QPushButton*>("bbtnPrint")->isEnabled());
}

TEST_F(ListPrintWindow, RangeEditorRefusesAValueAboveTheRows) {
    Settings("[LIST PRINT]\r\nDataSelect=1\r\n");
    auto w = Open(100);
    auto* end = w->findChild<TPrtNumberEdit*>("edEnd");
    end->Editor()->setText("150");
    // Refusing puts the last valid number back in the box, here 100, the end taken from the row
    // count because none was stored. With 40 accepted the range is 1 to 40.
    EXPECT_FALSE(end->ApplyText());
    EXPECT_EQ(end->Text(), "100");
    end->Editor()->setText("40");
    EXPECT_TRUE(end->ApplyText());
    EXPECT_EQ(w->RecordCount(), 40);
}

TEST_F(ListPrintWindow, NoRecordFitsAPage) {
    // Font index 23 is 30 points and row index 2 is three lines a record; with the offset and the
    // small paper no record has room. The paper has to be set before the window opens and reads
    // it.
    Settings("[LIST PRINT LAYOUT]\r\nOffsetY=500\r\nFontSize=23\r\niRowCount=2\r\n");
    device->papers = {{9, "small", 1000, 600}};
    auto w = Open(10);
    EXPECT_EQ(w->RecordsPerPage(), 0);
    EXPECT_EQ(w->findChild<QLabel*>("lblRecordsPerPage")->text(), QStringLiteral("0 件"));
    EXPECT_FALSE(w->findChild<QPushButton*>("bbtnPrint")->isEnabled());
    w->TogglePreview();
    ASSERT_TRUE(w->Preview());
    // The preview still opens, with no pages, and must not offer to move to a next or last one.
    EXPECT_EQ(w->Preview()->PageCount(), 0);
    EXPECT_FALSE(w->Preview()->findChild<QToolButton*>("sbtnNext")->isEnabled());
    EXPECT_FALSE(w->Preview()->findChild<QToolButton*>("sbtnLast")->isEnabled());
    w->Preview()->close();
    QApplication::processEvents();
}

TEST_F(ListPrintWindow, ClosingWithoutSavingWritesOnlyThePosition) {
    Settings("[LIST PRINT LAYOUT]\r\nTitle=old\r\n");
    {
        auto w = Open(5);
        // Changes the title on screen and nothing else; the file must keep the old one because no
        // save button is pressed.
        w->findChild<QLineEdit*>("edTitle")->setText("new");
        w->close();
    }
    const IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString("LIST PRINT LAYOUT", "Title", ""), "old");
    // One key in the layout section shows that no defaults were written beside the title on
    // closing. The other section holds just the window's position.
    EXPECT_EQ(ini.ReadSection("LIST PRINT LAYOUT").size(), 1u);
    EXPECT_EQ(ini.ReadSection("LIST PRINT"), (std::vector<std::string>{"Left", "Top"}));
    // 設定保存 writes the layout.
    {
        auto w = Open(5);
        w->findChild<QLineEdit*>("edTitle")->setText("new");
        // The same change, now saved by the button. The window is gone before the file is read.
        w->findChild<QPushButton*>("bbtnSaveSettings")->click();
    }
    EXPECT_EQ(Ini().ReadString("LIST PRINT LAYOUT", "Title", ""), "new");
}

TEST_F(ListPrintWindow, PrintGateMessages) {
    Settings("[LIST PRINT]\r\nDataSelect=2\r\n");
    auto w = Open(5);
    // Messages are numbered in the order shown, through the whole test: 0 is the missing column, 1
    // the protected one, 2 the question answered No, 3 the question answered Yes and 4 the
    // completion.
    box.QueueAnswers({IDOK, IDOK});
    // No column.
    w->findChild<QToolButton*>("bbtnAllDelete")->click();
    EXPECT_EQ(w->PrintList(), 0);
    EXPECT_TRUE(box.TextIs(0, "印刷する項目をセットしてください  "));
    EXPECT_TRUE(box.FlagsAre(0, MB_ICONINFORMATION));
    // A protected column with a password and outside administrator mode: refused before the question.
    w->SelectTemplate(0);
    G().gAdminPassword = "hash";
    // The item is found by the number stored with its entry, so the test does not depend on the
    // order or the wording of the list.
    auto* items = w->findChild<QListWidget*>("lbxSrc");
    for (int i = 0; i < items->count(); ++i)
        if (items->item(i)->data(Qt::UserRole).toInt() == kItemMyNumber) items->setCurrentRow(i);
    w->findChild<QToolButton*>("bbtnSet")->click();
    EXPECT_EQ(w->PrintList(), 0);
    EXPECT_TRUE(box.TextIs(1, "管理者モードでなければマイナンバー項目や  \r\n保護メモ項目などを印刷できません  "));
    EXPECT_TRUE(box.FlagsAre(1, MB_ICONWARNING));
    // In administrator mode: the question, "No" stops.
    G().gAdminMode = true;
    box.QueueAnswer(IDNO);
    EXPECT_EQ(w->PrintList(), 0);
    EXPECT_TRUE(box.TextIs(2, "アドレス帳の一覧表を印刷します  \r\nよろしいですか？  "));
    EXPECT_TRUE(box.FlagsAre(2, MB_YESNO | MB_ICONQUESTION));
    // No job may exist after three stopped attempts, so the single job counted below comes from
    // the last one.
    EXPECT_TRUE(device->jobs.empty());
    // Without a password the column prints: "Yes", one page on the printer and the completion.
    G().gAdminMode = false;
    G().gAdminPassword.clear();
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(w->PrintList(), 1);
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_TRUE(box.TextIs(4, "一覧表の印刷が完了しました  "));
    EXPECT_TRUE(box.FlagsAre(4, MB_ICONINFORMATION));
    // Printing wrote the settings.
    EXPECT_FALSE(Ini().ReadString("LIST PRINT LAYOUT", "ItemNo", "").empty());
}

// On a first start after postcards were printed the list starts from the printer's own paper (across,
// as a list printer never set up does), and a postcard chosen by a print editor while the window is
// open does not reach the list's job.
TEST_F(ListPrintWindow, PrintsOnItsOwnPaperWhateverAPrintEditorLeft) {
    Settings("[LIST PRINT]\r\nDataSelect=2\r\n");
    // Plays the part of a print editor: it sets a postcard on the current printer and then saves
    // that state to the editor's own file. The paper must be set first, because ReadCurrentPrinter
    // takes what the printer has at that moment.
    auto postcards = [&] {
        TPrinterInfo layout(tmp.path() / "user/Layout.pi");
        SetPrinterPaper(DMPAPER_JAPANESE_POSTCARD, devmode::DMORIENT_PORTRAIT, 1000, 1480);
        layout.ReadCurrentPrinter();
        layout.Save();
    };
    postcards();
    auto w = Open(3);
    EXPECT_EQ(w->findChild<QLabel*>("pnlPaper")->text(), QStringLiteral("A4"));
    // The printer is changed while the window is open. The window already has its own settings,
    // and the job must be printed with those.
    postcards();
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(w->PrintList(), 1);
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_EQ(devmode::GetShort(device->jobs[0].settings, devmode::kPaperSize), DMPAPER_A4);
    // The expected page is worked out from the device's defaults turned to landscape. The width
    // check makes sure the turn had an effect; without it a portrait page could pass unnoticed.
    DevModeRecord across = device->Defaults();
    devmode::SetShort(across, devmode::kOrientation, devmode::DMORIENT_LANDSCAPE);
    const PageGeometry a4 = device->Geometry(across);
    EXPECT_GT(a4.pageWidth, a4.pageHeight);
    EXPECT_EQ(device->jobs[0].pages[0].Size(), QSize(a4.pageWidth, a4.pageHeight));
    // The list and the editor keep separate files, and printing the list must leave the editor's
    // postcard alone.
    EXPECT_EQ(PaperCodeOfFile(tmp.path() / "user/LstPrint.pi"), DMPAPER_A4);
    EXPECT_EQ(PaperCodeOfFile(tmp.path() / "user/Layout.pi"), DMPAPER_JAPANESE_POSTCARD);
}

// Columns wider than the page: said before printing, naming the first column cut, with "No" the
// default; printed anyway, the completion does not claim the columns left out.
TEST_F(ListPrintWindow, ColumnsWiderThanThePageAreToldBeforePrinting) {
    Settings("[LIST PRINT LAYOUT]\r\nItemNo=1,16,11,21\r\nItemSize=4,20,120,120\r\nItemAlign=0,0,0,0\r\n"
             "[LIST PRINT]\r\nDataSelect=2\r\n");
    auto w = Open(3);
    // With No as the answer there is one message and no job: the width warning takes the place of
    // the plain question and does not come in addition to it.
    box.QueueAnswer(IDNO);
    EXPECT_EQ(w->PrintList(), 0);
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_TRUE(box.TextIs(0, "印刷する項目が用紙の幅に収まりません  \r\n「名前」から右の項目は途中で切れるか印刷されません  \r\n\r\n"
                              "項目の幅、フォントのサイズ、余白、用紙サイズ  \r\nまたは印刷方向を見直してください  \r\n\r\n"
                              "このまま印刷しますか？  "))
        << box.TextUtf8(0);
    EXPECT_TRUE(box.FlagsAre(0, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_TRUE(device->jobs.empty());
    // The same window is printed again: message 1 is the repeated warning, answered Yes, and
    // message 2 the completion that mentions the columns left out.
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(w->PrintList(), 1);
    EXPECT_EQ(device->jobs.size(), 1u);
    EXPECT_TRUE(box.TextIs(2, "一覧表の印刷が完了しました  \r\n用紙の幅に収まらない項目は印刷されていません  "));
    // Narrowed to fit: the plain question and completion.
    Settings("[LIST PRINT LAYOUT]\r\nItemNo=1,16,11\r\nItemSize=4,20,40\r\nItemAlign=0,0,0\r\n[LIST PRINT]\r\nDataSelect=2\r\n");
    // A new window is needed to pick up the narrower columns, since the settings are read on
    // opening. Its messages continue the count at 3 and 4.
    auto narrow = Open(3);
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(narrow->PrintList(), 1);
    EXPECT_TRUE(box.TextIs(3, "アドレス帳の一覧表を印刷します  \r\nよろしいですか？  "));
    EXPECT_TRUE(box.TextIs(4, "一覧表の印刷が完了しました  "));
}

// A printer file that cannot be written after printing: its message, and no completion message.
TEST_F(ListPrintWindow, AFailedSaveAfterPrintingIsToldNotCompleted) {
    Settings("[LIST PRINT]\r\nDataSelect=2\r\n");
    auto w = Open(3);
    // A folder of that name makes the write fail without depending on file permissions, which
    // would not stop a privileged user.
    fs::create_directories(tmp.path() / "user/LstPrint.pi");  // a folder where the file goes
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(w->PrintList(), 1);
    // The question and the error, and no third message. The pages are already out, so PrintList
    // still returns 1 and the job exists.
    ASSERT_EQ(box.Count(), 2u);
    EXPECT_TRUE(box.FlagsAre(1, MB_ICONERROR));
    EXPECT_NE(box.TextUtf8(1).find("LstPrint.pi"), std::string::npos);
    EXPECT_EQ(device->jobs.size(), 1u);
}

TEST_F(ListPrintWindow, TemplatesAreSavedAndDeletedByName) {
    auto w = Open(5);
    // The type box chooses between shipped and own templates, and the editable name box is both
    // the choice and the name to save under.
    auto* type = w->findChild<QComboBox*>("cbxTemplateType");
    auto* name = w->findChild<QComboBox*>("cbxTemplateName");
    ASSERT_EQ(type->count(), 2);  // オリジナル and カスタム: the list layout is always there
    EXPECT_EQ(type->currentText(), QStringLiteral("カスタム"));
    EXPECT_EQ(name->currentText(), QStringLiteral("アドレス帳一覧のレイアウト"));
    EXPECT_FALSE(w->findChild<QToolButton*>("bbtnDeleteTemplate")->isEnabled());
    // A reserved name is refused with its message.
    box.QueueAnswers({IDOK});
    // The name still showing is that of the list layout, which belongs to the program, so saving
    // under it must be refused before anything is written.
    w->findChild<QToolButton*>("bbtnSaveTemplate")->click();
    EXPECT_TRUE(box.TextIs(0, "その名称はアプリケーションで使われています  \r\n別の名称で保存してください  "));
    name->setEditText(QStringLiteral("得意先"));
    w->findChild<QToolButton*>("bbtnSaveTemplate")->click();
    EXPECT_EQ(name->currentText(), QStringLiteral("得意先"));
    EXPECT_TRUE(w->findChild<QToolButton*>("bbtnDeleteTemplate")->isEnabled());
    // The columns are in the template file at once, without the window being closed or its
    // settings saved.
    EXPECT_NE(IniFile(tmp.path() / "data/LPCustom.tpl").ReadString(Sjis("得意先"), "ItemNo", ""), "");
    // Deleting asks first. After Yes the template must be gone from both the file and the name
    // box.
    box.QueueAnswers({IDYES});
    w->findChild<QToolButton*>("bbtnDeleteTemplate")->click();
    EXPECT_FALSE(IniFile(tmp.path() / "data/LPCustom.tpl").SectionExists(Sjis("得意先")));
    EXPECT_EQ(name->findText(QStringLiteral("得意先")), -1);
}

TEST_F(ListPrintWindow, ATitleOrTemplateNameTheFilesCannotHoldIsSaidAndNothingIsWritten) {
    Settings("[LIST PRINT LAYOUT]\r\nTitle=old\r\n");
    // Three ways to write text to a file, checked alike: one message that names the field and the
    // character, no job, and files as they were.
    const struct {
        const char* title;
        const char* field;  // the edit typed into
        std::function<void(TListPrint&)> press;
        const char* message;
    } cases[] = {
        {"title, settings saved", "edTitle", [](TListPrint& w) { w.findChild<QPushButton*>("bbtnSaveSettings")->click(); },
         "「タイトル」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  "},
        {"title, printed", "edTitle", [](TListPrint& w) { EXPECT_EQ(w.PrintList(), 0); },
         "「タイトル」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  "},
        {"template name", "cbxTemplateName",
         [](TListPrint& w) { w.findChild<QToolButton*>("bbtnSaveTemplate")->click(); },
         "「テンプレート名」の3文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto w = Open(5);
        QWidget* field = w->findChild<QWidget*>(c.field);
        ASSERT_NE(field, nullptr);
        // The four bytes are one character outside Shift-JIS, U+1F600. It follows two ordinary
        // characters, so the message must call it the third.
        if (auto* combo = qobject_cast<QComboBox*>(field)) combo->setEditText(QString::fromUtf8("名簿\xF0\x9F\x98\x80"));
        else static_cast<QLineEdit*>(field)->setText(QString::fromUtf8("名簿\xF0\x9F\x98\x80"));
        // The message box is shared by the three cases and keeps counting, so each round checks
        // the message that follows those already there.
        const std::size_t before = box.Count();
        box.QueueAnswer(IDOK);
        c.press(*w);
        // Exactly one new message also means that printing stopped before its question: the title
        // is checked first.
        ASSERT_EQ(box.Count(), before + 1);
        EXPECT_TRUE(box.TextIs(before, c.message));
        EXPECT_TRUE(device->jobs.empty());
        EXPECT_EQ(Ini().ReadString("LIST PRINT LAYOUT", "Title", ""), "old");
        EXPECT_FALSE(std::filesystem::exists(tmp.path() / "data/LPCustom.tpl"));
    }
}

TEST_F(ListPrintWindow, PreviewPagesNumbersAndMasks) {
    Settings("[LIST PRINT LAYOUT]\r\nViewPage=1\r\nPageType=3\r\n[LIST PRINT]\r\nDataSelect=2\r\n");
    auto w = Open(250);
    w->TogglePreview();
    TListPrintPreview* p = w->Preview();
    ASSERT_TRUE(p);
    EXPECT_EQ(w->findChild<QPushButton*>("bbtnPreview")->text(), QStringLiteral("プレビューを閉じる"));
    const int perPage = w->RecordsPerPage();
    ASSERT_GT(perPage, 0);
    // Pages are rounded up, so a last page that is partly filled counts as well.
    ASSERT_EQ(p->PageCount(), (250 + perPage - 1) / perPage);
    ASSERT_GT(p->PageCount(), 1);
    p->GoToPage(p->PageCount());
    const Recording last(p->PageContents());
    EXPECT_TRUE(last.Find("250"));
    EXPECT_TRUE(last.Find("社250"));
    // Find compares whole texts, so this looks for the first row itself and not for names that
    // begin the same way.
    EXPECT_FALSE(last.Find("社1"));
    EXPECT_TRUE(last.Find(QStringLiteral("Page. %1 / %1").arg(p->PageCount()).toStdString()));
    EXPECT_FALSE(p->findChild<QToolButton*>("sbtnNext")->isEnabled());
    EXPECT_TRUE(p->findChild<QToolButton*>("sbtnPrev")->isEnabled());
    // A setting change goes back to page 1.
    w->findChild<QLineEdit*>("edTitle")->setText("T");
    // Setting the text from code does not send textEdited, the signal for typing by a user, so the
    // test sends it.
    emit w->findChild<QLineEdit*>("edTitle")->textEdited("T");
    EXPECT_EQ(p->CurrentPage(), 1);
    EXPECT_TRUE(Recording(p->PageContents()).Find("T"));
    p->close();
    // Lets the closing run to its end; the window must then have forgotten its preview and offer
    // to open one again.
    QApplication::processEvents();
    EXPECT_FALSE(w->Preview());
    EXPECT_EQ(w->findChild<QPushButton*>("bbtnPreview")->text(), QStringLiteral("プレビューを開く"));
}

TEST_F(ListPrintWindow, PreviewOfSelectedRowsAndMaskedCells) {
    Settings("[LIST PRINT LAYOUT]\r\nItemNo=1,15\r\nItemSize=4,14\r\nItemAlign=0,0\r\n[LIST PRINT]\r\nDataSelect=0\r\n");
    auto w = Open(12, {0, 4, 8});
    // Changed after the window has opened, which is early enough because the rows are read when
    // the preview draws them. The number is stored encrypted, as the protected field expects.
    for (TAdrsRecord& r : rows->entries) r.MyNumber = EncryptStr("123456789012", ProtectKey());
    w->SelectTemplate(0);  // the last layout
    ASSERT_EQ(w->Columns().size(), 2u);
    // A password without administrator mode is the state in which the protected item must be
    // hidden.
    G().gAdminPassword = "hash";
    w->TogglePreview();
    TListPrintPreview* p = w->Preview();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PageCount(), 1);
    const Recording page(p->PageContents());
    // The number column counts the printed records: rows 0, 4 and 8 appear as 1, 2 and 3, not
    // under their places in the list.
    for (const char* n : {"1", "2", "3"}) EXPECT_TRUE(page.Find(n)) << n;
    EXPECT_FALSE(page.Find("4"));
    // One asterisk for each of the twelve digits, and the digits themselves nowhere on the page.
    EXPECT_TRUE(page.Find("************"));
    EXPECT_FALSE(page.Find("123456789012"));
    p->close();
    QApplication::processEvents();
}



// Stands in for the file dialog of the PDF printer: whatever path is suggested, it returns the one
// fixed at construction, so printing runs without a user.
class FixedPdfFile : public qv::IPdfFileChooser {
public:
    explicit FixedPdfFile(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> Choose(const fs::path&) override { return file_; }

private:
    fs::path file_;
};

// The window prints on the PDF printer: as many pages as the preview shows, with its texts.
TEST_F(ListPrintWindow, PrintsToThePdfPrinterThePreviewsPages) {
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext not found: install the Debian package poppler-utils";
    const fs::path file = tmp.path() / "list.pdf";
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::make_unique<PdfPrinterDevice>(std::make_unique<FixedPdfFile>(file)));
    // Takes the place of the fixture's printer until the end of the test. The window is made after
    // it and is therefore destroyed before it.
    PrinterService pdf(std::move(devices), 0);
    ScopedPrinterService use(pdf);
    Settings("[LIST PRINT LAYOUT]\r\nTitle=得意先一覧\r\nViewPage=1\r\nPageType=3\r\nLine1=1\r\nLine2=1\r\nLine3=1\r\n"
             "ColorCount=2\r\nColor1=15658734\r\nColor2=16777215\r\nFontSize=8\r\n[LIST PRINT]\r\nDataSelect=2\r\n");
    auto w = Open(120);
    w->TogglePreview();
    ASSERT_TRUE(w->Preview());
    const int pages = w->Preview()->PageCount();
    ASSERT_GT(pages, 1);
    w->Preview()->GoToPage(pages);
    // Copied out of the preview before printing, so the comparison below does not depend on what
    // printing does to the window.
    const Recording last(w->Preview()->PageContents());
    box.QueueAnswers({IDYES, IDOK});
    EXPECT_EQ(w->PrintList(), pages);
    ASSERT_TRUE(fs::exists(file));
    QProcess p;
    p.start(pdftotext, {"-layout", QString::fromStdString(file.string()), "-"});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so their number is the number of pages in the
    // file.
    EXPECT_EQ(text.count(QChar('\f')), pages);
    EXPECT_TRUE(text.contains(QStringLiteral("得意先一覧")));
    EXPECT_TRUE(text.contains(QStringLiteral("社120")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page. %1 / %1").arg(pages)));
    EXPECT_TRUE(last.Find(QStringLiteral("Page. %1 / %1").arg(pages).toStdString()));
    EXPECT_TRUE(last.Find("社120"));
    w->Preview()->close();
    QApplication::processEvents();
}



class ListPrintFromTheListWindow : public qv::list_window_testing::ListWindow {};

// The program's factory makes the window on the list window's rows and shown columns.
TEST_F(ListPrintFromTheListWindow, TheFactoryMakesTheWindowOnTheListsRows) {
    auto device = std::make_unique<FakePrinterDevice>();
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    devices.push_back(std::move(device));
    PrinterService printers(std::move(devices), 0);
    ScopedPrinterService use(printers);
    TAddressList& list = Open();
    RegisterListPrintForms();
    ASSERT_TRUE(ProgramFormFactory().Has(FormKind::ListPrint));
    // Declared after the list, and so destroyed before the list whose rows it reads.
    std::unique_ptr<QWidget> made(ProgramFormFactory().Create(FormKind::ListPrint, &list));
    made->setAttribute(Qt::WA_DeleteOnClose, false);
    auto* print = dynamic_cast<TListPrint*>(made.get());
    ASSERT_TRUE(print);
    EXPECT_TRUE(dynamic_cast<IListPrint*>(made.get()));
    // The address-list layout: one column per shown list column.
    EXPECT_EQ(int(print->Columns().size()), list.GetColumnCount());
    // The third choice is all records, which makes the count independent of what is selected in
    // the list.
    print->findChild<QRadioButton*>("rbSelect2")->click();
    EXPECT_EQ(print->RecordCount(), list.GetRecordCount());
}


// ---- keys, drags, help contexts and pictures ----


void Press(QWidget* w, int key) {
    // Sends the key straight to the widget and waits for it to be handled. The widget need not
    // have the focus, and no release follows.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}


TEST_F(ListPrintWindow, InsertAddsTheItemAndDeleteRemovesTheColumn) {
    auto w = Open(10);
    auto* items = w->findChild<QListWidget*>("lbxSrc");
    auto* columns = w->findChild<QTableWidget*>("lbxDest");
    const std::size_t before = w->Columns().size();
    items->setCurrentRow(1);
    const int item = items->currentItem()->data(Qt::UserRole).toInt();
    // Insert puts the item before the current column, so with row 0 current it becomes the first
    // one. Delete below works on the current column too and removes the same one again.
    columns->setCurrentCell(0, 0);
    Press(items, Qt::Key_Insert);
    ASSERT_EQ(w->Columns().size(), before + 1);
    EXPECT_EQ(w->Columns()[0].Item, item);
    columns->setCurrentCell(0, 0);
    Press(columns, Qt::Key_Delete);
    EXPECT_EQ(w->Columns().size(), before);
}

TEST_F(ListPrintWindow, AnItemDroppedOnTheColumnListGoesBeforeTheRowUnderTheMouse) {
    auto w = Open(10);
    // Row positions in the viewport are needed for the drop point, so the table must be shown
    // first.
    w->show();
    auto* items = w->findChild<QListWidget*>("lbxSrc");
    auto* columns = w->findChild<QTableWidget*>("lbxDest");
    ASSERT_GE(columns->rowCount(), 2);
    const int item = items->item(2)->data(Qt::UserRole).toInt();
    QMimeData data;
    // The item travels as its number in decimal text under the program's own data type; this type
    // is what the column list recognises a drag by.
    data.setData("application/x-quvarn-listprint-item", QByteArray::number(item));
    // Two pixels below the top of row 1, well inside it. The move must make that row current, and
    // the dropped item must land at index 1, pushing the old column down.
    const QPoint at(5, columns->rowViewportPosition(1) + 2);
    // The drag enters first: the application hands the moves and the drop to the widget that took it.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(columns->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(columns->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(columns->currentRow(), 1);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(columns->viewport(), &drop);
    ASSERT_GE(w->Columns().size(), 3u);
    EXPECT_EQ(w->Columns()[1].Item, item);
    // Anything else dropped there is refused.
    QMimeData text;
    text.setText("x");
    QDropEvent other(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    const std::size_t count = w->Columns().size();
    QApplication::sendEvent(columns->viewport(), &other);
    EXPECT_EQ(w->Columns().size(), count);
}

TEST_F(ListPrintWindow, EnterGoesWhereTheTableSays) {
    auto w = Open(10);
    w->show();
    // Without an active window Qt reports no focus widget, and the checks below would have nothing
    // to look at.
    w->activateWindow();
    QApplication::setActiveWindow(w.get());
    struct Case {
        const char* from;
        std::function<void(TListPrint&)> before;
        const char* to;  // the focused control's name, or the page shown ("page1")
    } const cases[] = {
        {"cbxAlign", nullptr, "lbxSrc"},
        {"chkDate", [](TListPrint& l) { l.findChild<QCheckBox*>("chkDate")->setChecked(true); }, "dtpDate"},
        {"chkDate", [](TListPrint& l) { l.findChild<QCheckBox*>("chkDate")->setChecked(false); }, "chkPage"},
        {"chkPage", [](TListPrint& l) { l.findChild<QCheckBox*>("chkPage")->setChecked(true); }, "cbPageType"},
        {"chkPage", [](TListPrint& l) { l.findChild<QCheckBox*>("chkPage")->setChecked(false); }, "page1"},
        {"cbPagePosY", nullptr, "page1"},
        {"rbSelect0", [](TListPrint& l) { l.ShowPage(3); }, "edCopies"},
        {"cbxTemplateName", nullptr, "lbxDest"},
    };
    for (const Case& c : cases) {
        // Starts each case from the first page, since a case before it may have left another one
        // showing; the preparation step can then choose its own page.
        w->ShowPage(0);
        if (c.before) c.before(*w);
        QWidget* from = w->findChild<QWidget*>(c.from);
        ASSERT_NE(from, nullptr) << c.from;
        from->setFocus();
        Press(from, Qt::Key_Return);
        // At the end of a page Enter turns to the next one. The page is recognised by its help
        // context, 136 being that of page 1.
        if (std::string(c.to) == "page1") {
            EXPECT_EQ(w->property("helpContext").toInt(), 136) << c.from;
            continue;
        }
        // The focus may lie on an unnamed inner editor, as in a number box, so the search climbs
        // to the nearest parent with a name.
        QWidget* focus = QApplication::focusWidget();
        while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
        ASSERT_NE(focus, nullptr) << c.from;
        EXPECT_EQ(focus->objectName().toStdString(), c.to) << c.from;
    }
}

// A queue whose description differs from its name is shown by its description, as the printer
// set-up lists it; the copies box is as wide as a number, 「部」 beside it.
TEST_F(ListPrintWindow, ChosenPrinterShowsItsDescriptionAndCopiesFitANumber) {
    // The scope was made on the old service and must go before that service is replaced. From here
    // on the fixture's device pointer is not used.
    scope.reset();
    DescribedQueue office = ServiceWithDescribedQueue();
    service = std::move(office.service);
    scope = std::make_unique<ScopedPrinterService>(*service);
    ScriptedPrintSetupDialog setup;
    // The dialog is set for the whole program and lives in this test, so it is taken out again
    // right after the click that uses it.
    SetPrintSetupDialog(&setup);
    setup.answers.push_back(office.choice);

    auto w = Open(10);
    w->ShowPage(3);
    w->resize(1000, 700);
    w->show();
    QApplication::processEvents();
    w->findChild<QPushButton*>("bbtnPrinterSetup")->click();
    SetPrintSetupDialog(nullptr);
    EXPECT_EQ(setup.shown, 1);
    EXPECT_EQ(w->findChild<QLabel*>("pnlPrinter")->text(), QStringLiteral("総務部 複合機"));

    QApplication::processEvents();
    auto* copies = w->findChild<TPrtNumberEdit*>("edCopies");
    ASSERT_NE(copies, nullptr);
    EXPECT_LE(copies->width(), 100);
    QLabel* unit = nullptr;
    // The unit label has no name to search for, so it is found by its text among the labels beside
    // the box. The gap is measured from the box's right edge.
    for (QLabel* l : copies->parentWidget()->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("部")) unit = l;
    ASSERT_NE(unit, nullptr);
    EXPECT_LE(unit->x() - copies->geometry().right(), 20) << "「部」 stands beside the box";
}

TEST_F(ListPrintWindow, EachPageHasItsHelpAndTheButtonsTheirPictures) {
    auto w = Open(10);
    // Indexed by page. Entry 1 is the 136 that the Enter test uses to recognise the second page.
    const int contexts[] = {134, 136, 137, 138};
    for (int page = 0; page < 4; ++page) {
        w->ShowPage(page);
        EXPECT_EQ(w->property("helpContext").toInt(), contexts[page]);
        // With QV_SHOT_DIR set, a picture of each page is left there to be looked at.
        if (const QByteArray dir = qgetenv("QV_SHOT_DIR"); !dir.isEmpty()) {
            w->show();
            QApplication::processEvents();
            w->grab().save(QString::fromUtf8(dir) + QStringLiteral("/list-print-%1.png").arg(page));
        }
    }
    // A sample of buttons from the different pages. A picture that fails to load leaves an empty
    // icon and no other sign, so it is checked here.
    for (const char* name : {"bbtnSaveTemplate", "bbtnSet", "bbtnUp", "sbtnLineTop", "sbtnLineOuter", "sbtnColorDel",
                             "bbtnPrinterSetup"}) {
        auto* b = w->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
}

}  // namespace
