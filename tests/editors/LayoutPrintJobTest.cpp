/*
 * Tests printing from the layout editors, from the checks before the wizard to the ink on the
 * page. Each test builds a small document with a ProbeFigure in it, scripts the wizard's answers
 * through host.dialogs and calls LayoutPrintExecute or PrintSetExecute. The results are read from
 * the fixture's shared state: the recorded jobs of the fake printer, the list of draws, the log of
 * wizard calls and the order of host calls. The PdfJob tests put a PDF printer in the place of the
 * fake one, and the last of them compares the two by their ink.
 */
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include "platform/testing/InkBoxes.h"
#include "platform/printer/PdfPrinter.h"
#include "tests/editors/PrintJobFixture.h"
#include "printmodel/PrtInfo.h"
#include "platform/QtText.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using namespace qv::printtest;

using LayoutPrintJob = PrintFixture;

// Job titles arrive in code page 932; they are turned into UTF-8 to be compared with the literals
// in this source.
std::string JobU8(const std::string& cp932) { return FromCp932(cp932).toStdString(); }

// Two labels for each of four entries make eight. The sheet has 2 x 5 cells counted from 1 along
// the rows, so starting at cell 4 puts seven labels on page 1 and the eighth in the first cell of
// page 2.
TEST_F(LayoutPrintJob, LabelsFillTheCellsFromTheStartCellAtThePrintersOrigin) {
    ProbeFigure* probe = nullptr;
    auto doc = LabelSheet(probe);
    int refills = 0;
    doc->Hooks.fillFrames = [&](PrintDocument&) { ++refills; };
    host.list.recNos = {11, 12, 13, 14};
    host.dialogs.layoutPrint.dataList = {11, 12, 13, 14};
    host.dialogs.layoutPrint.labelStart = 4;
    host.dialogs.layoutPrint.labelCount = 2;

    ASSERT_TRUE(LayoutPrintExecute(*doc, host));

    EXPECT_EQ(*host.dialogs.log, (CallLog{"SetDataPage 1", "SetPaperKind 2", "SetLabelsPerSheet 10",
                                          "SetContentRect 149 90 597 1046", "SetAfterPreview 0", "Execute"}));
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_EQ(JobU8(device->jobs[0].title), "ラベル印刷");
    ASSERT_EQ(device->jobs[0].pages.size(), 2u);
    // At 600 dpi: cells 2150 x 1299 with gaps 47 / 118 from (331 - 30, 260 - 50).
    struct Cell {
        std::int32_t entry;
        int page, x, y;
    };
    // One step is 2150 + 47 = 2197 across and 1299 + 118 = 1417 down. Cell 4 is the second column
    // of the second row: 301 + 2197 = 2498 and 210 + 1417 = 1627.
    const Cell expected[] = {{11, 1, 2498, 1627}, {11, 1, 301, 3044}, {12, 1, 2498, 3044}, {12, 1, 301, 4461},
                             {13, 1, 2498, 4461}, {13, 1, 301, 5878}, {14, 1, 2498, 5878}, {14, 2, 301, 210}};
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draws[i].entry, expected[i].entry);
        EXPECT_EQ(draws[i].page, expected[i].page);
        EXPECT_EQ(draws[i].dx, expected[i].x);
        EXPECT_EQ(draws[i].dy, expected[i].y);
    }
    // With a grid the physical offset is taken off the grid, not off the objects.
    EXPECT_EQ(probe->PrinterRect(), (TRect{600, 300, 1200, 600}));
    const std::vector<QRect> page1 = Boxes(device->jobs[0].pages[0]);
    ASSERT_EQ(page1.size(), 7u);
    EXPECT_EQ(page1[0].topLeft(), QPoint(600 + 2498, 300 + 1627));
    // This order holds for a job that runs through, one cancelled at the file choice and one that
    // throws: the job's windows are opened and closed in a pair, with a repaint on either side.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Repaint", "BeginJobWindows", "EndJobWindows", "Repaint"}));
    EXPECT_EQ(refills, 1);  // back on the list's entry afterwards
}

// Columns and rows change places when Direction and Horizontal are both 1; Horizontal alone leaves
// the grid at 2 x 5.
TEST_F(LayoutPrintJob, OnlyALandscapeSheetRecordTurnsTheGrid) {
    struct Case {
        std::int32_t direction;
        std::uint8_t horizontal;
        int columns, rows;
    } cases[] = {{0, 0, 2, 5}, {0, 1, 2, 5}, {1, 1, 5, 2}};
    for (const Case& c : cases) {
        ProbeFigure* probe = nullptr;
        auto doc = LabelSheet(probe);
        doc->PaperFormat.Direction = c.direction;
        doc->Horizontal = c.horizontal;
        TCellGrid g;
        ASSERT_TRUE(DocumentGridToDevice(*doc, g, 96, 96));
        EXPECT_EQ(g.Columns, c.columns) << c.direction << " " << int(c.horizontal);
        EXPECT_EQ(g.Rows, c.rows) << c.direction << " " << int(c.horizontal);
    }
}

// Offsets and flap are in tenths of a millimetre, and 1 mm is 600 / 25.4 = 23.6 printer pixels.
// The postcard's 10 and -20 therefore move it 24 to the right and 47 up: 570 + 24 = 594 and 250 -
// 47 = 203. Its flap of 150 is ignored, as that setting counts for envelopes.
TEST_F(LayoutPrintJob, OffsetsAndTheEnvelopeFlapMoveThePrint) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        int offsetX, offsetY, flap;
        TRect printed;  // 600 dpi, physical offsets 30 / 50 taken off
    } cases[] = {
        {"no offset", pkPostcard, 0, 0, 0, {570, 250, 1170, 550}},
        // 15.0 mm flap and -2.0 mm offset: 13.0 mm (307 px) lower.
        {"envelope flap", pkEnvelope, 0, -20, 150, {570, 557, 1170, 857}},
        {"postcards have no flap", pkPostcard, 10, -20, 150, {594, 203, 1194, 503}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeFigure* probe = nullptr;
        auto doc = Single(c.kind, probe);
        host.dialogs.layoutPrint.offsetX = c.offsetX;
        host.dialogs.layoutPrint.offsetY = c.offsetY;
        host.dialogs.layoutPrint.flap = c.flap;
        // The device keeps its jobs from one case to the next; cleared, the count of 1 below
        // speaks for this case alone.
        device->jobs.clear();
        ASSERT_TRUE(LayoutPrintExecute(*doc, host));
        EXPECT_EQ(probe->PrinterRect(), c.printed);
        ASSERT_EQ(device->jobs.size(), 1u);
        EXPECT_EQ(device->jobs[0].pages.size(), 1u);
        EXPECT_EQ(JobU8(device->jobs[0].title), "宛名印刷");
    }
}

TEST_F(LayoutPrintJob, UpsideDownPrintsTheTurnedLayoutAndTurnsItBack) {
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkEnvelope, probe);
    int turns = 0;
    // A half turn on paper of 400 x 600 layout pixels. Left and right change roles, as do top and
    // bottom, so the rectangle stays well ordered: 96 to 192 becomes 208 to 304. Done twice it
    // gives the starting rectangle again, and that is how the job restores the layout.
    doc->Hooks.turnLayout180 = [&](PrintDocument& d) {
        ++turns;
        for (TDrawRect* o : d.ZOrderList) {
            const TRect r = o->GetLayoutRect();
            o->SetLayoutRect({400 - r.Right, 600 - r.Bottom, 400 - r.Left, 600 - r.Top});
        }
    };
    host.dialogs.layoutPrint.reverse = true;
    ASSERT_TRUE(LayoutPrintExecute(*doc, host));
    EXPECT_EQ(turns, 2);
    // Turned to (208, 504)-(304, 552): 1300, 3150 at 600 dpi, less the physical offsets.
    EXPECT_EQ(probe->PrinterRect(), (TRect{1270, 3100, 1870, 3400}));
    // The layout is back in place while PrinterRect still holds the turned position, so the
    // rectangle was worked out between the two turns.
    EXPECT_EQ(probe->GetLayoutRect(), (TRect{96, 48, 192, 96}));
}

// A refused print shows one box and never touches the wizard, whose log stays empty. The case
// without a message is the counterpart: there the wizard must open.
TEST_F(LayoutPrintJob, NothingToPrintOrNoPrinterIsToldAndNothingElseHappens) {
    const std::string nothing = "印刷するデータがありません  ";
    struct Case {
        const char* name;
        EditorKind kind;
        int sides;
        bool rows, placed, printer;
        std::int32_t senderAfterRefill;
        const char* message;  // nullptr: the wizard opens
    } cases[] = {
        {"label side without entries", EditorKind::Label, 1, false, true, true, 0, nothing.c_str()},
        {"label sender side without sender", EditorKind::Label, 2, true, true, true, 0, nothing.c_str()},
        {"label sender side, sender found by the refill", EditorKind::Label, 2, true, true, true, 3, nullptr},
        {"address editor without entries", EditorKind::Address, 0, false, true, true, 0, nothing.c_str()},
        {"nothing placed", EditorKind::Address, 2, true, false, true, 0, nothing.c_str()},
        {"no printer", EditorKind::Address, 2, true, true, false, 0, "プリンターがインストールされていません  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintDocument doc(c.kind);
        if (c.kind == EditorKind::Label) doc.CreateFixedFrames();
        doc.DisplaySides = std::uint8_t(c.sides);
        if (c.placed) Place(doc, {96, 48, 192, 96});
        // The sender starts at 0 and gets its number from fillFrames alone. The case with sender 3
        // therefore passes only if the frames are refilled before the sender is asked for.
        std::int32_t sender = 0;
        doc.Hooks.fillFrames = [&](PrintDocument&) { sender = c.senderAfterRefill; };
        doc.Hooks.senderNo = [&](const PrintDocument&) { return sender; };
        host.list.recNos = c.rows ? std::vector<std::int32_t>{5} : std::vector<std::int32_t>{};
        host.hasPrinter = c.printer;
        host.dialogs.log->clear();
        // Cancelling keeps the case that does open the wizard from printing, so LayoutPrintExecute
        // returns false in every row and no job is left at the end.
        host.dialogs.layoutPrint.result = kModalCancel;
        // Boxes add up over the cases, so each case looks at the one that follows those already
        // counted.
        const std::size_t before = boxes.Count();
        if (c.message) boxes.QueueAnswer(IDOK);
        EXPECT_FALSE(LayoutPrintExecute(doc, host));
        if (c.message) {
            ASSERT_EQ(boxes.Count(), before + 1);
            EXPECT_TRUE(boxes.TextIs(before, c.message));
            EXPECT_TRUE(boxes.FlagsAre(before, MB_OK | MB_ICONINFORMATION));
            EXPECT_TRUE(host.dialogs.log->empty());
        } else {
            EXPECT_EQ(boxes.Count(), before);
            EXPECT_FALSE(host.dialogs.log->empty());
        }
    }
    EXPECT_TRUE(device->jobs.empty());
}

// LayoutPrintExecute returns false both for a cancelled wizard and for one that asked for the
// preview: true means that the way to the printer was taken.
TEST_F(LayoutPrintJob, WizardOutcomes) {
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkPostcard, probe);
    doc->PrinterInfo = std::make_unique<TPrinterInfo>(folder.path() / "Layout.pi");
    int printableUpdates = 0;
    doc->Hooks.updatePrintableRect = [&](PrintDocument&) { ++printableUpdates; };

    // Cancelled after a printer change: the printable area follows the printer all the same.
    host.dialogs.layoutPrint.result = kModalCancel;
    host.dialogs.layoutPrint.printerChanged = true;
    EXPECT_FALSE(LayoutPrintExecute(*doc, host));
    EXPECT_EQ(printableUpdates, 1);
    EXPECT_TRUE(device->jobs.empty());

    // The preview instead of the print; the wizard reopens after it on its last page.
    host.dialogs.layoutPrint.result = kModalOk;
    host.dialogs.layoutPrint.printerChanged = false;
    host.dialogs.layoutPrint.previewRequested = true;
    EXPECT_FALSE(LayoutPrintExecute(*doc, host));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartPreview"}));
    EXPECT_TRUE(device->jobs.empty());
    // The flag is good for one opening: the wizard is told of it with SetAfterPreview 1, and it is
    // cleared even though this wizard is cancelled.
    doc->ReopenPrintWizard = true;
    // The earlier calls logged their own SetAfterPreview lines; cleared, the log shows what this
    // opening passed on.
    host.dialogs.log->clear();
    host.dialogs.layoutPrint.result = kModalCancel;
    LayoutPrintExecute(*doc, host);
    EXPECT_NE(std::find(host.dialogs.log->begin(), host.dialogs.log->end(), "SetAfterPreview 1"), host.dialogs.log->end());
    EXPECT_FALSE(doc->ReopenPrintWizard);
}

TEST_F(LayoutPrintJob, PrinterSetUp) {
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkPostcard, probe);
    doc->PaperPixelWidth = 378;
    doc->PaperPixelHeight = 559;
    host.hasPrinter = false;
    PrintSetExecute(*doc, host);
    // Without a printer there are no margins to ask for, so the whole paper counts as printable:
    // 378 x 559 here.
    EXPECT_EQ(doc->PrintableRect, (TRect{0, 0, 378, 559}));
    EXPECT_TRUE(host.calls.empty());

    PrintDocument design(EditorKind::Design);
    design.PaperPixelWidth = 100;
    design.PaperPixelHeight = 200;
    boxes.QueueAnswer(IDOK);
    PrintSetExecute(design, host);
    // Index 0 is the first box of the test, so the layout document before it was handled without a
    // word; the design editor is the one that tells the user. Its text says プリンタ, where the print
    // command says プリンター.
    EXPECT_TRUE(boxes.TextIs(0, "プリンタがインストールされていません  "));
    EXPECT_EQ(design.PrintableRect, (TRect{0, 0, 100, 200}));

    host.hasPrinter = true;
    doc->PrinterInfo = std::make_unique<TPrinterInfo>(folder.path() / "Layout.pi");
    int updates = 0;
    doc->Hooks.updatePrintableRect = [&](PrintDocument&) { ++updates; };
    PrintSetExecute(*doc, host);
    EXPECT_EQ(updates, 1);
    // With a printer present the setup dialog comes first and the repaint follows it, so that the
    // window shows the new printable area.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"PrinterSetup", "Repaint"}));
}

// The figure throws while it is being drawn, in the middle of an open job. The exception still
// reaches the caller, but the layout is turned back, the job's windows are closed and the printer
// is free again first.
TEST_F(LayoutPrintJob, AnErrorInsideTheJobStillEndsIt) {
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkEnvelope, probe);
    int turns = 0;
    doc->Hooks.turnLayout180 = [&](PrintDocument&) { ++turns; };
    host.dialogs.layoutPrint.reverse = true;
    probe->onPrint = [] { throw std::runtime_error("drawing failed"); };
    EXPECT_THROW(LayoutPrintExecute(*doc, host), std::runtime_error);
    EXPECT_EQ(turns, 2);  // turned back
    EXPECT_FALSE(service->Printing());
    EXPECT_TRUE(device->jobs.empty());  // the half-drawn job is dropped
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Repaint", "BeginJobWindows", "EndJobWindows", "Repaint"}));
}

// The PDF printer's file choice, answered by the test.
struct FixedChooser final : IPdfFileChooser {
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> Choose(const std::filesystem::path&) override { return answer; }
};

// The scope refers to the service, so it is declared after it: members are destroyed in reverse
// order, and the scope ends while the service still exists.
struct PdfJob : PrintFixture {
    std::unique_ptr<PrinterService> pdf;
    std::unique_ptr<ScopedPrinterService> pdfScope;
    void UsePdf(std::optional<std::filesystem::path> file) {
        auto chooser = std::make_unique<FixedChooser>();
        chooser->answer = std::move(file);
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::make_unique<PdfPrinterDevice>(std::move(chooser)));
        pdf = std::make_unique<PrinterService>(std::move(devices), 0);
        // From here on the print code finds the PDF printer instead of the fixture's fake one.
        pdfScope = std::make_unique<ScopedPrinterService>(*pdf);
        // The PDF job measures text with the fixture's own metrics.
        pdf->SetJobTextMetrics(&metrics);
    }
};

// The choice of a file comes up when the job begins, after the windows have been prepared.
// Cancelling it still counts as a completed command, so the result is true and the closing steps
// run, but nothing is drawn and no box is shown.
TEST_F(PdfJob, ACancelledFileChoiceGoesStraightToTheEndWithoutAWord) {
    UsePdf(std::nullopt);
    ProbeFigure* probe = nullptr;
    auto doc = LabelSheet(probe);
    int turns = 0, refills = 0;
    doc->Hooks.turnLayout180 = [&](PrintDocument&) { ++turns; };
    doc->Hooks.fillFrames = [&](PrintDocument&) { ++refills; };
    host.list.recNos = {1};
    host.dialogs.layoutPrint.dataList = {1};
    EXPECT_TRUE(LayoutPrintExecute(*doc, host));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(draws.empty());
    EXPECT_FALSE(pdf->Printing());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Repaint", "BeginJobWindows", "EndJobWindows", "Repaint"}));
    EXPECT_EQ(refills, 1);
    EXPECT_EQ(turns, 0);
}

TEST_F(PdfJob, AFileThatCannotBeWrittenIsToldOnceTheWindowsAreBack) {
    // The folders above the file do not exist, so it cannot be created. The failure is told in an
    // error box, while the command itself still returns true.
    UsePdf(folder.path() / "missing" / "folder" / "out.pdf");
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkPostcard, probe);
    boxes.QueueAnswer(IDOK);
    EXPECT_TRUE(LayoutPrintExecute(*doc, host));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    EXPECT_FALSE(pdf->Printing());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Repaint", "BeginJobWindows", "EndJobWindows", "Repaint"}));
}

// A postcard job to the PDF printer, rendered by pdftoppm, puts its ink where the recording of the
// same job does.
TEST_F(PdfJob, PostcardsToPdfAgreeWithTheRecordingByInkBoxes) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    ASSERT_FALSE(tool.isEmpty()) << "pdftoppm not found: install the Debian package poppler-utils";
    ProbeFigure* probe = nullptr;
    auto doc = Single(pkPostcard, probe);
    doc->DisplaySides = 0;  // prints the entries
    Place(*doc, {200, 300, 260, 420});
    doc->Hooks.fillAddressFrames = [probe](PrintDocument&, std::int32_t recNo) {
        // Each entry moves the first box down by its number, as an address would change the frame.
        probe->SetLayoutRect({96, 48 + 10 * recNo, 192, 96 + 10 * recNo});
        // The printer rectangle is derived from the layout rectangle; without this call the figure
        // would be printed where the entry before it stood.
        probe->CalcPrinterRect({}, false);
    };
    host.list.recNos = {1, 2, 3};
    host.dialogs.layoutPrint.dataList = {1, 2, 3};

    // The recording on a fake printer with the PDF printer's page: 600 dpi, no margins.
    device->offsetX = device->offsetY = 0;
    ASSERT_TRUE(LayoutPrintExecute(*doc, host));
    ASSERT_EQ(device->jobs.size(), 1u);
    // The recording has to be made first, as UsePdf then puts the other printer in its place.
    const std::vector<DisplayList> recorded = device->jobs[0].pages;
    ASSERT_EQ(recorded.size(), 3u);

    const std::filesystem::path file = folder.path() / "postcards.pdf";
    UsePdf(file);
    ASSERT_TRUE(LayoutPrintExecute(*doc, host));
    ASSERT_TRUE(std::filesystem::exists(file));

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        const QString out = QString::fromStdString((folder.path() / ("page" + std::to_string(page))).string());
        QProcess p;
        // -f and -l pick the single page, and -singlefile keeps the page number out of the output
        // name, so the file is found as out plus .pgm. At 300 dpi the picture has half the
        // resolution of the recording.
        p.start(tool, {"-r", "300", "-gray", "-singlefile", "-f", QString::number(page), "-l", QString::number(page),
                       QString::fromStdString(file.string()), out});
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0);
        const QImage pdfImage = QImage(out + ".pgm").convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(pdfImage.isNull());
        const DisplayList& list = recorded[std::size_t(page - 1)];
        QImage played(pdfImage.size(), QImage::Format_Grayscale8);
        played.fill(Qt::white);
        {
            QPainter painter(&played);
            painter.scale(0.5, 0.5);
            list.Play(painter, QPoint(0, 0));
        }
        const std::vector<QRect> boxes600 = Boxes(list);
        ASSERT_EQ(boxes600.size(), 2u);
        for (const QRect& b : boxes600) {
            // The box is halved to 300 dpi and widened by 4 pixels on every side, so ink that lies
            // slightly off is still found and measured instead of being cut at the box's edge.
            const QRect area(b.left() / 2 - 4, b.top() / 2 - 4, b.width() / 2 + 8, b.height() / 2 + 8);
            const std::optional<QRect> a = InkBox(pdfImage, area), r = InkBox(played, area);
            ASSERT_TRUE(a && r);
            // One pixel of difference is allowed, since the two renderers may round the edge of a
            // shape differently.
            EXPECT_LE(std::abs(a->left() - r->left()), 1);
            EXPECT_LE(std::abs(a->top() - r->top()), 1);
            EXPECT_LE(std::abs(a->right() - r->right()), 1);
            EXPECT_LE(std::abs(a->bottom() - r->bottom()), 1);
        }
    }
    // Each page carries its own entry.
    EXPECT_EQ(Boxes(recorded[2])[0].top(), 488);  // 78 layout pixels at 600 dpi
}

}  // namespace
