// The address print wizard: the entries it chooses, the range bounds, the sheet count, the
// printable-area warning and the settings it keeps, on made-up rows and a fake printer.
#include "printdialogs/LytPrt.h"

#include <map>
#include <set>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "platform/testing/FakePrinter.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/core/PrtEdits.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using text::Sjis;
namespace fs = std::filesystem;

// Rows 0..n-1 with record numbers 101.. and print targets by record number.
class FakeWizardRows : public ILayoutPrintRows {
public:
    int count = 0;
    std::set<int> selected;
    // Keyed by record number, not by row; a record left out has target 0.
    std::map<std::int32_t, int> targets;
    int RecordCount() const override { return count; }
    bool IsSelected(int i) const override { return selected.count(i) > 0; }
    // The set is ordered, so this is the lowest selected row, or -1 when nothing is selected.
    int SelectedIndex() const override { return selected.empty() ? -1 : *selected.begin(); }
    // Starting at 101 keeps record numbers apart from row indexes, so mixing them up shows in the
    // results.
    std::int32_t RecNo(int i) const override { return 101 + i; }
    std::optional<int> PrintTarget(std::int32_t recNo) const override {
        auto it = targets.find(recNo);
        return it == targets.end() ? 0 : it->second;
    }
};

TEST(LayoutPrintRules, DataListByRangeAndLimit) {
    FakeWizardRows rows;
    // Rows 1, 3 and 4 are records 102, 104 and 105. Target 1 means print and 2 means excluded;
    // records 101 and 103 have neither, so "no excluded" keeps them and "print only" drops them.
    rows.count = 6;
    rows.selected = {1, 3, 4};
    rows.targets = {{102, 1}, {104, 2}, {105, 1}, {106, 2}};
    // The bounds count from 1 and include both ends: 2 to 4 takes rows 1 to 3, records 102 to 104.
    // They matter only for the range by numbers.
    struct Case {
        int range, limit, start, end;
        TDataList want;
    } const cases[] = {
        {kRangeShown, kLimitPrintOnly, 1, 6, {102}},  // the limit does not apply to the shown entry
        {kRangeSelected, kLimitNone, 1, 6, {102, 104, 105}},
        {kRangeSelected, kLimitPrintOnly, 1, 6, {102, 105}},
        {kRangeSelected, kLimitNoExcluded, 1, 6, {102, 105}},
        {kRangeNumbers, kLimitNone, 2, 4, {102, 103, 104}},
        {kRangeAll, kLimitNoExcluded, 1, 6, {101, 102, 103, 105}},
        {kRangeAll, kLimitPrintOnly, 1, 6, {102, 105}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildDataList(rows, c.range, c.limit, c.start, c.end), c.want) << c.range << "/" << c.limit;
    // Nothing selected: nothing to print, not an entry -1.
    rows.selected.clear();
    EXPECT_TRUE(BuildDataList(rows, kRangeShown, kLimitNone, 1, 6).empty());
}

TEST(LayoutPrintRules, RangeBoundsClampAndDragTheOther) {
    struct Case {
        bool start;
        TRangeBounds from;
        int typed;
        TRangeBounds want;
    } const cases[] = {
        {true, {3, 5}, 0, {1, 5}},     // 0 gives 1
        {true, {3, 5}, 50, {10, 10}},  // above the count gives the count and drags the end
        {true, {3, 5}, 7, {7, 7}},     // above the end raises the end
        {false, {3, 5}, 2, {2, 2}},    // below the start lowers the start
        {false, {3, 5}, 99, {3, 10}},
        {false, {3, 5}, 0, {1, 1}},
    };
    // The typed value is first clamped to 1..10, then the other bound is moved if the two have
    // crossed. Typing 0 as the end of 3-5 gives 1, which pulls the start down to 1 as well.
    for (const Case& c : cases) {
        const TRangeBounds got = c.start ? WithStart(c.from, c.typed, 10) : WithEnd(c.from, c.typed, 10);
        EXPECT_EQ(got, c.want) << (c.start ? "start " : "end ") << c.typed;
    }
    // In a stored pair the start wins: the end 3 is raised to 8. An end typed below the start
    // lowers the start instead.
    EXPECT_EQ(StoredBounds(8, 3, 10), (TRangeBounds{8, 8}));
    EXPECT_EQ(StoredBounds(20, 30, 10), (TRangeBounds{10, 10}));
    // With no rows the bounds still come out as 1 to 1, never as 0.
    EXPECT_EQ(StoredBounds(1, 0, 0), (TRangeBounds{1, 1}));
}

TEST(LayoutPrintRules, SheetCount) {
    // With several pieces to a sheet, the pieces before the start are counted as used: start 5
    // with 3 x 2 prints takes 4 + 6 = 10 pieces, one sheet, and start 6 takes 11, two sheets;
    // copies multiply that. Without pieces, the prints, start and piece numbers are ignored: 3
    // entries x 2 copies = 6. No entries give 0 sheets, even with a start piece set.
    struct Case {
        bool multiUp, dataPage;
        int entries, prints, start, pieces, copies, want;
    } const cases[] = {
        {true, true, 3, 2, 5, 10, 2, 2},   // ceil(10 / 10) x 2
        {true, true, 3, 2, 6, 10, 2, 4},   // one piece over the first sheet
        {true, false, 3, 4, 1, 10, 1, 1},  // a layout without entries prints once per piece count
        {false, true, 3, 2, 5, 10, 2, 6},
        {false, false, 3, 1, 1, 1, 3, 3},
        {true, true, 0, 1, 1, 10, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SheetCount(c.multiUp, c.dataPage, c.entries, c.prints, c.start, c.pieces, c.copies), c.want)
            << c.entries << "x" << c.prints << " from " << c.start;
}

TEST(LayoutPrintRules, ContentAgainstPrintableArea) {
    // 600 dpi, printable area from (100, 100), 4800 x 6800 pixels.
    const TPrintableArea area{600, 600, 100, 100, 4800, 6800};
    // Content is measured at 96 units to the inch, so at 600 dpi one unit is 6.25 pixels: 20 gives
    // 125 and 760 gives 4750. The printable area ends at 4900 across and 6900 down.
    const TContentRect inside{20, 20, 760, 1100};  // 125..4750 across, 125..6875 down
    EXPECT_TRUE(ContentFits(inside, 500, 500, 0, area));
    // Offsets are tenths of a millimetre around a centre of 500, so 480 is 2 mm to the left, about
    // 47 pixels at 600 dpi.
    EXPECT_FALSE(ContentFits(inside, 480, 500, 0, area));  // 2 mm left: 125 - 47 < 100
    EXPECT_TRUE(ContentFits(inside, 500, 510, 0, area));   // 1 mm down: 6899 of 6900
    EXPECT_FALSE(ContentFits(inside, 500, 520, 0, area));  // 2 mm down past the bottom
    // The flap pushes the content down like a vertical offset: 6875 + 47 = 6922, past 6900.
    EXPECT_FALSE(ContentFits(inside, 500, 500, 20, area));  // an envelope flap of 2 mm does too
    // Fails on both sides: the left edge at 0 lies before 100, and the right edge at 5000 lies
    // past 4900.
    EXPECT_FALSE(ContentFits({0, 0, 800, 100}, 500, 500, 0, area));
    // The caption gives the distance from 500 in millimetres: 500 - 485 = 15 tenths, shown as 1.5.
    // The centre itself is worded as left, 0.0.
    EXPECT_EQ(OffsetCaption(true, 485), "左：1.5 mm");
    EXPECT_EQ(OffsetCaption(true, 500), "左：0.0 mm");
    EXPECT_EQ(OffsetCaption(false, 620), "下：12.0 mm");
}

TEST(LayoutPrintRules, SettingsByPaperFamily) {
    struct Case {
        const char* stored;
        int kind;
        bool multiUp, afterPreview;
        TLayoutPrintSettings want;
    };
    // Builds the expected settings from the defaults, so that a case names only what differs from
    // them. The end is 10 because the reader is given 10 records and the default range reaches the
    // last one.
    auto with = [](auto f) {
        TLayoutPrintSettings s;
        s.EndRange = 10;
        f(s);
        return s;
    };
    // Kinds 0 and 1 share the layout section, while labels and cards have their own. Values out of
    // range are clamped: a start of 12 becomes 10 and raises the end 4 to 10, a label count of 300
    // becomes 100, and an offset of 1200 becomes 1000. A flap stored for labels is ignored, and
    // page and copies are taken up only after a preview.
    const Case cases[] = {
        {"", 0, false, false, with([](auto&) {})},
        // A stored limit goes with a stored range only.
        {"[LAYOUT PRINT]\r\nRange=0\r\nLimit=1\r\n", 0, false, false, with([](auto& s) { s.Limit = 0; })},
        {"[LAYOUT PRINT]\r\nRange=3\r\nLimit=1\r\n", 0, false, false, with([](auto& s) { s.Range = 3, s.Limit = 1; })},
        {"[LABEL PRINT]\r\nStartRange=12\r\nEndRange=4\r\nLabelStart=4\r\nLabelCount=300\r\nFlap=100\r\n", 2, true, false,
         with([](auto& s) { s.StartRange = 10, s.EndRange = 10, s.LabelStart = 4, s.LabelCount = 100; })},
        {"[LAYOUT PRINT]\r\nFlap=120\r\nReverse=1\r\nPage=1\r\nCopy=3\r\n", 1, false, true,
         with([](auto& s) { s.Flap = 120, s.Reverse = true, s.Page = 1, s.Copy = 3; })},
        {"[CARD PRINT]\r\nPage=1\r\nCopy=3\r\nOffsetX=1200\r\n", 3, false, false, with([](auto& s) { s.OffsetX = 1000; })},
    };
    for (const Case& c : cases) {
        TLayoutPrintSettings s;
        // The settings text is passed in directly, so the file name need not exist.
        ReadLayoutPrintSettings(IniFile("/nonexistent/q.ini", c.stored), c.kind, 10, c.multiUp, c.afterPreview, s);
        const TLayoutPrintSettings& w = c.want;
        EXPECT_EQ(std::tuple(s.Range, s.Limit, s.StartRange, s.EndRange, s.OffsetX, s.OffsetY, s.Flap, s.Reverse),
                  std::tuple(w.Range, w.Limit, w.StartRange, w.EndRange, w.OffsetX, w.OffsetY, w.Flap, w.Reverse))
            << c.stored;
        EXPECT_EQ(std::tuple(s.LabelStart, s.LabelCount, s.Page, s.Copy),
                  std::tuple(w.LabelStart, w.LabelCount, w.Page, w.Copy))
            << c.stored;
    }
    // Written only where they apply.
    IniFile ini("/nonexistent/q.ini", "");
    WriteLayoutPrintSettings(ini, kPaperCard, false, false, TLayoutPrintSettings{});
    // The default "-" comes back only when the key is absent, so it shows that nothing was
    // written.
    EXPECT_EQ(ini.ReadString("CARD PRINT", "Range", "-"), "-");
    EXPECT_EQ(ini.ReadString("CARD PRINT", "Flap", "-"), "-");
    EXPECT_EQ(ini.ReadString("CARD PRINT", "Copy", "-"), "1");
    // Labels have a wording of their own, while envelopes are asked about as address layouts.
    EXPECT_EQ(LayoutPrintQuestion(kPaperLabel), Sjis("ラベルレイアウトを印刷します  \r\nよろしいですか？"));
    EXPECT_EQ(LayoutPrintQuestion(kPaperEnvelope), Sjis("宛名レイアウトを印刷します  \r\nよろしいですか？"));
}

// ---- the dialog ----

class LayoutPrintWizard : public ::testing::Test {
protected:
    TempDir tmp;
    ScriptedMessageBox box;
    // Borrowed: the service owns the device, so this pointer is good only as long as that service
    // lives.
    FakePrinterDevice* device = nullptr;
    std::unique_ptr<PrinterService> service;
    // Must go before the service it was given; declared after it, it is destroyed first.
    std::unique_ptr<ScopedPrinterService> scope;
    // Borrowed from the wizard opened last, which owns the rows.
    FakeWizardRows* rows = nullptr;

    // Both folders have to exist before a wizard opens: the settings file goes into the user
    // folder.
    void SetUp() override {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        g.gDataPath = (tmp.path() / "data").string() + "/";
        for (const auto& p : {g.gUserPath, g.gDataPath}) fs::create_directories(p);
        auto d = std::make_unique<FakePrinterDevice>();
        // At 96 dpi one unit of the content rectangle is one device pixel, which keeps the warning
        // tests easy to work out.
        d->dpiX = d->dpiY = 96;
        d->offsetX = d->offsetY = 10;
        d->rightMargin = d->bottomMargin = 10;
        device = d.get();
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(d));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        scope = std::make_unique<ScopedPrinterService>(*service);
    }
    void TearDown() override { ResetGlobals(); }

    // Call it before Open(), because the wizard takes its stored settings while it is being
    // prepared. The text is written as CP932.
    void Settings(const std::string& utf8) { tmp.WriteFile("user/Quvarn215.ini", Sjis(utf8)); }
    // Opened anew at each call, so that a test sees what the wizard has written to the file.
    IniFile Ini() const { return IniFile(tmp.path() / "user/Quvarn215.ini"); }

    // Gives back a wizard ready for use. The rows move into the dialog, so a plain pointer to them
    // is kept first. The dialog has no parent, which leaves the returned pointer as its only
    // owner. With nothing selected, the shown-entry range is empty.
    std::unique_ptr<TLayoutPrintDialog> Open(int count, int kind, int pieces, bool afterPreview = false,
                                             std::set<int> selected = {}) {
        auto r = std::make_unique<FakeWizardRows>();
        r->count = count;
        r->selected = std::move(selected);
        rows = r.get();
        auto w = std::make_unique<TLayoutPrintDialog>(nullptr, std::move(r));
        w->SetDataPage(true);
        w->SetPaperKind(kind);
        w->SetLabelsPerSheet(pieces);
        w->SetContentRect({50, 50, 300, 1000});
        w->AfterPreview = afterPreview;
        w->Prepare();
        return w;
    }
    template <class T>
    static T* Child(QWidget& w, const char* name) {
        // A wrong name is reported together with that name; the null pointer is still returned to
        // the caller.
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

// A queue whose description differs from its name is shown by its description, as the printer
// set-up lists it.
TEST_F(LayoutPrintWizard, ChosenPrinterShowsItsDescription) {
    // The scope has to end before the assignment below destroys the service it belongs to.
    scope.reset();
    DescribedQueue office = ServiceWithDescribedQueue();
    service = std::move(office.service);
    scope = std::make_unique<ScopedPrinterService>(*service);
    ScriptedPrintSetupDialog setup;
    // The hook keeps a pointer to a local object, so it is set back to null as soon as the click
    // has been handled.
    SetPrintSetupDialog(&setup);
    setup.answers.push_back(office.choice);

    auto w = Open(20, kPaperEnvelope, 1);
    Child<QPushButton>(*w, "btnSetup")->click();
    SetPrintSetupDialog(nullptr);
    EXPECT_EQ(setup.shown, 1);
    EXPECT_EQ(Child<QLabel>(*w, "pnlPrinter")->text(), QStringLiteral("総務部 複合機"));
}

TEST_F(LayoutPrintWizard, CountsEntriesAndSheets) {
    // Entries 1 to 3 with two prints each take 6 pieces; starting at piece 5 they end exactly at
    // piece 10, which is one sheet, and two copies make 2.
    Settings("[LABEL PRINT]\r\nRange=2\r\nStartRange=1\r\nEndRange=3\r\nLabelStart=5\r\nLabelCount=2\r\n");
    auto w = Open(20, kPaperLabel, 10);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ラベル印刷"));
    EXPECT_EQ(w->property("helpContext").toInt(), 92);
    EXPECT_EQ(Child<QLabel>(*w, "lblCount")->text(), QStringLiteral("3 件"));
    Child<TPrtNumberEdit>(*w, "edCopy")->SetValue(2);
    // The signal is sent by hand so that the wizard recalculates without going through typed text.
    emit Child<TPrtNumberEdit>(*w, "edCopy")->valueChanged(2);
    EXPECT_EQ(w->SheetCountValue(), 2);
    EXPECT_EQ(Child<QLabel>(*w, "lblSheets")->text(), QStringLiteral("2 枚"));
    EXPECT_EQ(service->Copies(), 2);  // the copies reach the printer itself
    // The dialog is never shown here, so isVisible() would be false in any case; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_FALSE(Child<QPushButton>(*w, "btnPreview1")->isHidden());
}

// The wizard's number boxes take no input method; full-width digits pasted come out half-width.
TEST_F(LayoutPrintWizard, NumberBoxesTakeNoInputMethod) {
    auto w = Open(20, kPaperLabel, 10);
    // The three parts are the box's name, the full-width text put in and the half-width text
    // expected.
    ExpectSingleByteFields(*w, {{"edCopy", "１２", "12"}, {"edStartRange", "３", "3"}, {"edLabelCount", "２", "2"}});
}

TEST_F(LayoutPrintWizard, RangeEditsClampAndDrag) {
    Settings("[LAYOUT PRINT]\r\nRange=2\r\nStartRange=2\r\nEndRange=4\r\n");
    auto w = Open(10, kPaperPostcard, 1);
    auto* start = Child<TPrtNumberEdit>(*w, "edStartRange");
    auto* end = Child<TPrtNumberEdit>(*w, "edEndRange");
    ASSERT_TRUE(start->isEnabled());
    // Typing goes into the inner editor, and ApplyText() then clamps it and moves the other bound,
    // as WithStart() and WithEnd() do.
    start->Editor()->setText("0");
    start->ApplyText();
    EXPECT_EQ(start->Value(), 1);
    start->Editor()->setText("7");
    start->ApplyText();
    EXPECT_EQ(end->Value(), 7);  // the end follows a start above it
    end->Editor()->setText("25");
    end->ApplyText();
    EXPECT_EQ(end->Value(), 10);
    end->Editor()->setText("x");
    end->ApplyText();
    // Text that is no number is dropped and the last good value is shown again.
    EXPECT_EQ(end->Text(), "10");
    // The bounds are now 7 to 10, both included, which makes four entries.
    EXPECT_EQ(Child<QLabel>(*w, "lblCount")->text(), QStringLiteral("4 件"));
    w->ChooseRange(kRangeAll);
    // The bounds can be edited only while the range by numbers is chosen.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(w->DataList().size(), 10u);
}

TEST_F(LayoutPrintWizard, StoredLimitWithShownRangeOpensWithAll) {
    Settings("[LAYOUT PRINT]\r\nRange=0\r\nLimit=1\r\n");
    // Row 4 is the selected one, so the shown entry is record 105; the stored limit is left aside
    // because no limit applies to a single shown entry.
    auto w = Open(10, kPaperPostcard, 1, false, {4});
    EXPECT_TRUE(Child<QRadioButton>(*w, "rbLimit0")->isChecked());
    EXPECT_EQ(w->DataList(), TDataList{105});
}

TEST_F(LayoutPrintWizard, NoSelectedRowMeansNothingToPrint) {
    // With no stored settings the wizard starts on the shown entry, and without a selection there
    // is none.
    auto w = Open(10, kPaperPostcard, 1);
    EXPECT_EQ(Child<QLabel>(*w, "lblCount")->text(), QStringLiteral("0 件"));
    box.QueueAnswer(IDOK);
    // The wizard refuses to leave the first page with an empty data list: it tells the user and
    // stays on page 0.
    w->NextPage();
    EXPECT_EQ(w->Page(), 0);
    ASSERT_EQ(box.Count(), 1u);
    EXPECT_TRUE(box.TextIs(0, "印刷するデータがありません  "));
    EXPECT_TRUE(box.FlagsAre(0, MB_ICONINFORMATION));
}

TEST_F(LayoutPrintWizard, WarningFollowsTheOffset) {
    // The fake printer's page: printable from (10, 10), 96 dpi.
    auto w = Open(3, kPaperEnvelope, 1, false, {0});
    EXPECT_FALSE(w->WarningShown());
    auto* horz = Child<QScrollBar>(*w, "scbHorz");
    // At 96 dpi 20 mm is about 76 pixels, which takes the content's left edge from 50 to about
    // -26, outside the area that begins at 10.
    horz->setValue(300);  // 20 mm to the left: past the printable area
    EXPECT_TRUE(w->WarningShown());
    EXPECT_EQ(Child<QLabel>(*w, "lblHorz")->text(), QStringLiteral("左：20.0 mm"));
    horz->setValue(500);
    EXPECT_FALSE(w->WarningShown());
    auto* flap = Child<TPrtNumberEdit>(*w, "edFlap");
    flap->Editor()->setText("1000");  // kept inside 0-500 (50 mm down)
    flap->ApplyText();
    // The clamped flap of 500 still moves the content 50 mm down, enough to bring the warning back
    // although the offset is centred again.
    EXPECT_EQ(w->GetFlap(), 500);
    EXPECT_TRUE(w->WarningShown());
}

TEST_F(LayoutPrintWizard, PrintWritesSettingsAndReopensAfterPreview) {
    // Takes all the entries, so that the wizard can go on to its second page although no row is
    // selected.
    Settings("[LAYOUT PRINT]\r\nRange=3\r\n");
    {
        auto w = Open(5, kPaperPostcard, 4);
        // Four pieces to a sheet make even postcard paper count as a multi-up sheet.
        EXPECT_EQ(Child<QGroupBox>(*w, "gbSheet")->title(), QStringLiteral("面付用紙"));
        w->NextPage();
        ASSERT_EQ(w->Page(), 1);
        Child<TPrtNumberEdit>(*w, "edCopy")->Editor()->setText("3");
        Child<TPrtNumberEdit>(*w, "edCopy")->ApplyText();
        Child<QScrollBar>(*w, "scbVert")->setValue(520);
        w->PreviewClicked();
        EXPECT_TRUE(w->PreviewRequested);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        int x = 0, y = 0;
        w->GetOffset(x, y);
        // The caller gets the distance from the centre, 520 - 500 = 20, while the settings file
        // keeps the raw 520.
        EXPECT_EQ(y, 20);
    }
    EXPECT_EQ(Ini().ReadInteger("LAYOUT PRINT", "Page", -1), 1);
    EXPECT_EQ(Ini().ReadInteger("LAYOUT PRINT", "Copy", -1), 3);
    EXPECT_EQ(Ini().ReadInteger("LAYOUT PRINT", "OffsetY", -1), 520);
    // Puts the printer's own copy count back to 1, so the 3 found below can only come from the
    // stored settings.
    devmode::SetShort(service->Settings(), devmode::kCopies, 1);
    auto again = Open(5, kPaperPostcard, 4, true);
    EXPECT_EQ(again->Page(), 1);
    EXPECT_EQ(Child<TPrtNumberEdit>(*again, "edCopy")->Value(), 3);
    EXPECT_EQ(service->Copies(), 3);
    // Printing asks first; No keeps the dialog open.
    box.QueueAnswers({IDNO, IDYES});
    again->PrintClicked();
    EXPECT_NE(again->result(), QDialog::Accepted);
    again->PrintClicked();
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_TRUE(box.TextIs(0, "宛名レイアウトを印刷します  \r\nよろしいですか？"));
}

}  // namespace

namespace {

TEST_F(LayoutPrintWizard, EnterSkipsThePreviewAndSetupButtons) {
    // Nothing is selected, so a range over all the entries is needed for NextPage() to get past
    // the empty-list check.
    Settings("[LABEL PRINT]\r\nRange=3\r\nLimit=2\r\n");
    auto w = Open(5, kPaperLabel, 10);
    w->show();
    // Keyboard focus exists only in the active window; without this focusWidget() could be null.
    QApplication::setActiveWindow(w.get());
    // Presses Enter in the named widget and returns the name of the widget that then has the
    // focus.
    auto enter = [&](const char* from) {
        QWidget* f = w->findChild<QWidget*>(from);
        f->setFocus();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(f, &press);
        QWidget* now = QApplication::focusWidget();
        while (now && now->objectName().isEmpty()) now = now->parentWidget();
        // The focus can sit in an unnamed inner editor, so the name is taken from the nearest
        // parent that has one.
        return now ? now->objectName().toStdString() : std::string();
    };
    EXPECT_EQ(enter("rbLimit2"), "btnNext");  // not the preview button before it
    w->NextPage();
    EXPECT_EQ(enter("ckbLimitedPrinter"), "btnPrint");
    // An editor whose typed value changed keeps the focus.
    auto* copies = Child<TPrtNumberEdit>(*w, "edCopy");
    copies->Editor()->setFocus();
    copies->Editor()->setText("4");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(copies->Editor(), &press);
    // The first Enter takes the typed value over and stays in the box, so a number just typed is
    // not followed at once by a jump to the print button.
    EXPECT_EQ(copies->Value(), 4);
    EXPECT_EQ(QApplication::focusWidget(), copies->Editor());
}

}  // namespace
