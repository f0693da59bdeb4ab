/*
 * Tests the design print dialog by itself and then the print command that opens it. The dialog
 * tests write stored settings, build the real dialog, work its scroll bars, copy field and print
 * button, and read back the labels, offsets and saved entries. The job tests give the host a
 * scripted dialog and follow DesignPrintExecute to a recording device, where they check the jobs,
 * the drawing order and the printer rectangles. Settings have to be written before a dialog is
 * built, and the script has to be set before the command runs.
 */
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "printmodel/BackImage.h"
#include "platform/IniFile.h"
#include "tests/editors/PrintJobFixture.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using namespace qv::printtest;

struct DesignPrint : PrintFixture {
    // The body needs its own line ends, as it is placed right after the section line. A failed
    // ASSERT leaves only this helper and not the test that called it.
    void Settings(const std::string& body) {
        IniFile ini(SettingsFilePath(), text::Sjis("[DESIGN PRINT]\r\n" + body));
        ASSERT_TRUE(ini.UpdateFile());
    }
    // The name must be the object name of an existing label: findChild returns null for an unknown
    // one, and the result is used at once.
    static std::string Text(const TDesignPrintDialog& d, const char* name) {
        return d.findChild<QLabel*>(name)->text().toStdString();
    }
    static QScrollBar* Bar(const TDesignPrintDialog& d, const char* name) { return d.findChild<QScrollBar*>(name); }
};

TEST_F(DesignPrint, TheCopiesTakeNoInputMethod) {
    TDesignPrintDialog d(nullptr);
    ExpectSingleByteFields(d, {{"edCopy", "３", "3"}});
}

TEST_F(DesignPrint, OffsetsShowTheirSideAndAmount) {
    TDesignPrintDialog d(nullptr);
    EXPECT_EQ(d.windowTitle().toStdString(), "文面印刷");
    EXPECT_EQ(d.property("helpContext").toInt(), 107);
    // The middle position is 500, and the offset is the position less 500 in tenths of a
    // millimetre: 488 gives -12, shown as 上 or 左 with 1.2 mm. The amount has no sign because the
    // side label carries it. Zero takes the labels of the negative side.
    struct Case {
        int position;
        const char* vertical;
        const char* horizontal;
        const char* amount;
        int offset;
    } cases[] = {
        {500, "上：", "左：", "0.0 mm", 0},
        {488, "上：", "左：", "1.2 mm", -12},
        {512, "下：", "右：", "1.2 mm", 12},
        {0, "上：", "左：", "50.0 mm", -500},
        {1000, "下：", "右：", "50.0 mm", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        Bar(d, "scbVert")->setValue(c.position);
        Bar(d, "scbHorz")->setValue(c.position);
        EXPECT_EQ(Text(d, "lblVert"), c.vertical);
        EXPECT_EQ(Text(d, "lblHorz"), c.horizontal);
        EXPECT_EQ(Text(d, "lblOffsetV"), c.amount);
        EXPECT_EQ(Text(d, "lblOffsetH"), c.amount);
        int x = 0, y = 0;
        d.GetOffset(x, y);
        EXPECT_EQ(x, c.offset);
        EXPECT_EQ(y, c.offset);
    }
}

// Offsets outside 0 to 1000 are moved to the nearer end, -20 to 0 and 5000 to 1000. A stored copy
// count out of range is not: 0 and 1001 both give 1, and so does a missing entry.
TEST_F(DesignPrint, StoredSettingsAreTakenIntoTheirRanges) {
    struct Case {
        const char* body;
        int offsetX, offsetY, copies;
        bool limited;
    } cases[] = {
        {"", 500, 500, 1, false},
        {"OffsetX=488\r\nOffsetY=512\r\nCopy=7\r\nLimitedPrinter=1\r\n", 488, 512, 7, true},
        {"Copy=0\r\n", 500, 500, 1, false},
        {"Copy=1001\r\n", 500, 500, 1, false},
        {"OffsetX=-20\r\nOffsetY=5000\r\n", 0, 1000, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Settings(c.body);
        TDesignPrintDialog d(nullptr);
        EXPECT_EQ(Bar(d, "scbHorz")->value(), c.offsetX);
        EXPECT_EQ(Bar(d, "scbVert")->value(), c.offsetY);
        EXPECT_EQ(d.Copies(), c.copies);
        EXPECT_EQ(Text(d, "lblCopy"), std::to_string(c.copies) + " 枚");
        EXPECT_EQ(service->Copies(), c.copies);  // the printer makes the copies
        EXPECT_EQ(d.GetLimitedPrinter(), c.limited);
    }
}

// The cases share one dialog, so each starts from the count the last one left and their order
// matters. A typed 5000 is cut to 1000, unlike a stored value that is too high. The -3 after it is
// refused and leaves 1000 standing.
TEST_F(DesignPrint, CopiesTypedOrSteppedStayWithinRange) {
    TDesignPrintDialog d(nullptr);
    auto* edit = d.findChild<QLineEdit*>("edCopy");
    struct Case {
        const char* typed;
        int copies;
    } cases[] = {{"12", 12}, {"0", 1}, {"abc", 1}, {"5000", 1000}, {"-3", 1000}, {"7", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->setText(QString::fromUtf8(c.typed));
        d.CommitCopyText();
        EXPECT_EQ(d.Copies(), c.copies);
        // The field is rewritten with the accepted count, so a refused entry does not stay on
        // show.
        EXPECT_EQ(edit->text().toInt(), c.copies);
    }
    // Starts from the 7 typed last. The page keys step by 10 and the arrows by 1: 7 + 10 = 17, 17
    // - 1 = 16, 16 - 10 = 6, 6 + 1 = 7.
    for (auto [key, copies] : {std::pair{Qt::Key_PageUp, 17}, {Qt::Key_Down, 16}, {Qt::Key_PageDown, 6}, {Qt::Key_Up, 7}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &press);
        EXPECT_EQ(d.Copies(), copies);
    }
    EXPECT_EQ(service->Copies(), 7);
}

TEST_F(DesignPrint, TheAreaWarningFollowsTheOffsets) {
    TDesignPrintDialog d(nullptr);
    auto* warning = d.findChild<QLabel*>("lblRangeInfo");
    EXPECT_TRUE(warning->isHidden());
    // At 600 dpi the printable area starts at (30, 50): 10 layout pixels in (63, 63) fits.
    d.SetContentRect({10, 10, 100, 100});
    EXPECT_TRUE(warning->isHidden());
    // The left edge lands at 63 - 47 = 16, before the 30 where the printable area starts.
    Bar(d, "scbHorz")->setValue(480);  // 2.0 mm to the left: 47 px, beyond the area
    EXPECT_FALSE(warning->isHidden());
    Bar(d, "scbHorz")->setValue(500);
    EXPECT_TRUE(warning->isHidden());
    // The bars are back in the middle, so this time the contents alone cause the warning: a left
    // edge at 0 lies before 30.
    d.SetContentRect({0, 10, 100, 100});
    EXPECT_FALSE(warning->isHidden());
}

TEST_F(DesignPrint, PrintAsksAndKeepsTheChoices) {
    {
        TDesignPrintDialog d(nullptr);
        Bar(d, "scbVert")->setValue(488);
        d.SetCopies(3);
        // The answer is queued before the click, because the question is asked and answered within
        // it.
        boxes.QueueAnswer(IDNO);
        d.btnPrintClick();
        EXPECT_TRUE(boxes.TextIs(0, "文面デザインを印刷します  \r\nよろしいですか？"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(d.result(), 0);  // stays open
        boxes.QueueAnswer(IDYES);
        d.btnPrintClick();
        EXPECT_EQ(d.result(), kModalOk);
    }
    const IniFile ini(SettingsFilePath());
    // The fallback of 0 differs from all three expected values, so an entry that was never written
    // fails here. OffsetX was not touched and is stored all the same.
    EXPECT_EQ(ini.ReadInteger("DESIGN PRINT", "OffsetY", 0), 488);
    EXPECT_EQ(ini.ReadInteger("DESIGN PRINT", "OffsetX", 0), 500);
    EXPECT_EQ(ini.ReadInteger("DESIGN PRINT", "Copy", 0), 3);
}

// The design dialog as the editor sees it, answered by the test.
struct ScriptedDesignDialog final : IDesignPrintDialog {
    int result = kModalOk;
    int x = 0, y = 0;
    bool limited = false, printerChanged = false;
    // Belongs to the fixture and must be set before the dialog is used, as Execute and
    // SetContentRect write to it unchecked. The log has to live outside because the dialog object
    // is handed over and does not outlast the command.
    std::vector<std::string>* log = nullptr;
    int Execute() override {
        log->push_back("Execute");
        return result;
    }
    void SetContentRect(const TContentRect& r) override {
        log->push_back("SetContentRect " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
                       " " + std::to_string(r.bottom));
    }
    void GetOffset(int& ox, int& oy) const override {
        ox = x;
        oy = y;
    }
    bool GetLimitedPrinter() const override { return limited; }
    bool IsPrinterChanged() const override { return printerChanged; }
};

struct DesignJob : DesignPrint {
    std::vector<std::string> dialogLog;
    ScriptedDesignDialog script;
    // The host makes its dialog when the command asks for one, and the script is copied at that
    // moment. A test therefore sets script before DesignPrintExecute and can change it between two
    // runs.
    DesignJob() {
        host.designDialog = [this] {
            auto d = std::make_unique<ScriptedDesignDialog>(script);
            d->log = &dialogLog;
            return d;
        };
    }
};

TEST_F(DesignJob, PrintsTheBackgroundThenTheObjectsMovedByTheOffset) {
    PrintDocument doc(EditorKind::Design);
    // At 600 dpi one layout pixel is 6.25 dots, and the printer's physical offset is (30, 50). The
    // left edge becomes 96 * 6.25 - 30 = 570 and the top 48 * 6.25 - 28 - 50 = 222.
    ProbeFigure& back = Place(doc, {96, 48, 192, 96});
    ProbeFigure& front = Place(doc, {100, 50, 110, 60});
    back.entry = 1;
    front.entry = 2;
    script.y = -12;  // position 488: 1.2 mm higher
    ASSERT_TRUE(DesignPrintExecute(doc, host));
    // The front figure lies inside the back one, so the area around both equals the rectangle of
    // the back figure.
    EXPECT_EQ(dialogLog, (std::vector<std::string>{"SetContentRect 96 48 192 96", "Execute"}));
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_EQ(FromCp932(device->jobs[0].title).toStdString(), "文面印刷");
    EXPECT_EQ(device->jobs[0].pages.size(), 1u);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].entry, 1);  // back to front
    // 28 px (1.2 mm at 600 dpi) higher, less the physical offsets.
    EXPECT_EQ(back.PrinterRect(), (TRect{570, 300 - 28 - 50, 1170, 600 - 28 - 50}));
    // The document keeps the offset as the dialog gave it, in tenths of a millimetre and not in
    // dots.
    EXPECT_EQ(doc.PrintOffset, (TPoint{0, -12}));
}

TEST_F(DesignJob, ABackgroundAlonePrintsAndNothingAtAllIsTold) {
    PrintDocument doc(EditorKind::Design);
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(DesignPrintExecute(doc, host));
    EXPECT_TRUE(boxes.TextIs(0, "印刷するデータがありません  "));
    // An empty design is turned away before the dialog is opened.
    EXPECT_TRUE(dialogLog.empty());

    doc.BackImage->SetPaperSize({1000, 1480});
    doc.BackImage->SetKind(kBackColor);
    doc.BackImage->SetColor1(0x0000FF);
    ASSERT_FALSE(doc.BackImage->IsEmpty());
    EXPECT_TRUE(DesignPrintExecute(doc, host));
    EXPECT_EQ(dialogLog, (std::vector<std::string>{"Execute"}));  // no objects: no area to check
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_FALSE(device->jobs[0].pages[0].IsEmpty());

    // The design can be printed by now, so the refusal comes from the missing printer alone. Its
    // message has index 1, after the one about missing data.
    host.hasPrinter = false;
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(DesignPrintExecute(doc, host));
    EXPECT_TRUE(boxes.TextIs(1, "プリンターがインストールされていません  "));

    // Cancelled after a printer change: the printable area is recomputed all the same.
    host.hasPrinter = true;
    doc.PrinterInfo = std::make_unique<TPrinterInfo>(folder.path() / "Design.pi");
    int updates = 0;
    // Stands in for the real calculation with a rectangle that is easy to recognise, so the check
    // of the background's area below shows that the new value was passed on.
    doc.Hooks.updatePrintableRect = [&](PrintDocument& d) {
        ++updates;
        d.PrintableRect = {5, 6, 300, 400};
    };
    script.result = kModalCancel;
    script.printerChanged = true;
    EXPECT_FALSE(DesignPrintExecute(doc, host));
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(doc.BackImage->Area(), (TRect{5, 6, 300, 400}));
    // Still the one job from before: the cancelled run sent nothing to the device.
    EXPECT_EQ(device->jobs.size(), 1u);
}

}  // namespace
