#include <gtest/gtest.h>

#include "editors/testing/EditorDoubles.h"
#include "platform/testing/FakePrinter.h"
#include "tests/editors/PaperFixture.h"
#include "editors/PrintableRect.h"
#include "editors/ProgramServices.h"
#include "printmodel/PrtInfo.h"
#include "app/shared/AppSubText.h"

namespace {

using namespace qv;
using namespace qv::papertest;

TEST(PrinterPaper, ByKindOfDocument) {
    TPaperGrid grid{2100, 2970, 2, 5, 140, 110, 0, 0};
    auto paper = [](std::uint8_t kind, int w, int h, int direction, int gridNo) {
        TPaperFormat f = Paper(kind, w, h, 0, 0, direction);
        f.GridNo = gridNo;
        return f;
    };
    struct Case {
        const char* what;
        EditorKind kind;
        TPaperFormat format;
        PrinterPaperRequest expected;
    };
    const Case cases[] = {
        {"postcard", EditorKind::Address, paper(pkPostcard, 1000, 1480, 0, 0), {0, 1, 1000, 1480}},
        {"postcards on a sheet", EditorKind::Address, paper(pkPostcard, 1000, 1480, 0, 1), {0, 1, 2100, 2970}},
        {"envelope upright", EditorKind::Address, paper(pkEnvelope, 1200, 2350, 1, 0), {0, 1, 1200, 2350}},
        {"envelope lying", EditorKind::Address, paper(pkEnvelope, 2350, 1200, 2, 0), {0, 2, 1200, 2350}},
        {"label sheet portrait", EditorKind::Label, paper(pkLabel, 700, 400, 0, 1), {0, 1, 2100, 2970}},
        {"label sheet landscape", EditorKind::Label, paper(pkLabel, 400, 700, 1, 1), {0, 2, 2100, 2970}},
        {"label without a grid", EditorKind::Label, paper(pkLabel, 400, 700, 1, 0), {0, 2, 400, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintDocument doc(c.kind);
        doc.PaperFormat = c.format;
        doc.PaperGrid = grid;
        EXPECT_EQ(PrinterPaperFor(doc), c.expected);
    }

    PrintDocument design(EditorKind::Design);
    design.DesignPaper = MakeDesignPaper(kDesignPostcard, "", 0, 1000, 1480);
    EXPECT_EQ(PrinterPaperFor(design), (PrinterPaperRequest{43, 1, 1000, 1480}));
    design.DesignPaper = MakeDesignPaper(kDesignPlain, "", 1, 2970, 2100);
    EXPECT_EQ(PrinterPaperFor(design), (PrinterPaperRequest{0, 2, 2100, 2970}));
}

TEST(PrintableRect, FromOffsetsAndPageAtUnequalResolutions) {
    struct Case {
        PrinterPage page;
        TRect expected;
    };
    const Case cases[] = {
        // 600 dpi: 6.25 device pixels a layout unit.
        {{600, 600, 100, 53, 4800, 7000}, {16, 8, 16 + 768, 8 + 1120}},
        // 360 x 180 dpi: 3.75 across, 1.875 down; 33 / 1.875 = 17.6 and 2837 / 3.75 = 756.53.
        {{360, 180, 16, 33, 2837, 1755}, {4, 18, 4 + 757, 18 + 936}},
    };
    for (const Case& c : cases) EXPECT_EQ(PrintableRectOn(c.page), c.expected);
}

TEST(PrintableRect, AMultiUpLabelIsRelativeToItsFirstLabel) {
    PrintDocument doc(EditorKind::Label);
    doc.CreateFixedFrames();
    doc.PaperFormat = Paper(pkLabel, 700, 400, 0, 0, 0);
    doc.PaperFormat.GridNo = 1;
    doc.PaperGrid = {2100, 2970, 3, 7, 254, 127, 0, 0};  // 25.4 mm and 12.7 mm: 96 and 48 units
    const TRect printable{10, 12, 710, 1012};
    EXPECT_EQ(RelativeToFirstLabel(printable, doc), (TRect{10 - 96, 12 - 48, 710 - 96, 1012 - 48}));

    // Landscape: the top margin runs across; down, what is left of the sheet's width beside the
    // labels' columns and the left margin: 2100 - 3 x 600 - 2 x 20 - 5 = 255 (0.1 mm) = 96 units.
    doc.PaperFormat = Paper(pkLabel, 400, 600, 0, 0, 1);
    doc.PaperFormat.GridNo = 1;
    doc.PaperGrid = {2100, 2970, 3, 4, 5, 127, 20, 0};
    EXPECT_EQ(RelativeToFirstLabel(printable, doc), (TRect{10 - 48, 12 - 96, 710 - 48, 1012 - 96}));

    doc.PaperFormat.GridNo = 0;
    EXPECT_EQ(RelativeToFirstLabel(printable, doc), printable);
}

// Through the program's printer object over a fake printer: the paper goes to the printer and
// the area comes from the printer's state afterwards.
TEST_F(PaperContext, UpdateTellsThePrinterAndReadsItsArea) {
    std::vector<std::unique_ptr<IPrinterDevice>> devices;
    auto device = std::make_unique<FakePrinterDevice>();
    device->dpiX = 360;
    device->dpiY = 180;
    device->offsetX = 30;
    device->offsetY = 40;
    devices.push_back(std::move(device));
    PrinterService service(std::move(devices), 0);
    ScopedPrinterService use(service);
    ProgramPrinter program;

    PrintDocument doc(EditorKind::Design);
    doc.PrinterInfo = std::make_unique<TPrinterInfo>(folder.path() / "none.prn");
    doc.DesignPaper = MakeDesignPaper(kDesignPostcard, "", 0, 1000, 1480);
    UpdatePrintableRect(doc, program);
    // The postcard is the printer's paper now: its page less the offsets.
    const PrinterPage page = PageOf(*doc.PrinterInfo);
    EXPECT_EQ(doc.PrinterInfo->PhysicalWidth, int(RoundHalfAway(1000 / 254.0L * 360)));
    EXPECT_EQ(doc.PrintableRect, PrintableRectOn(page));
    EXPECT_EQ(doc.PrintableRect.Left, 8);   // 30 / 3.75
    EXPECT_EQ(doc.PrintableRect.Top, 21);   // 40 / 1.875 = 21.3

    // The recording printer shows what was asked; a label sheet printed portrait moves by the margins.
    RecordingPrinter recording;
    PrintDocument label(EditorKind::Label);
    label.CreateFixedFrames();
    label.PrinterInfo = std::make_unique<TPrinterInfo>(folder.path() / "none.prn");
    label.PaperFormat = Paper(pkLabel, 700, 400, 0, 0, 0);
    label.PaperFormat.GridNo = 1;
    label.PaperGrid = {2100, 2970, 3, 7, 254, 127, 0, 0};
    UpdatePrintableRect(label, recording);
    EXPECT_EQ(recording.log, CallLog({"SetPrinterPaper 0 1 2100 2970"}));
    const TRect plain = PrintableRectOn(PageOf(*label.PrinterInfo));
    EXPECT_EQ(label.PrintableRect, (TRect{plain.Left - 96, plain.Top - 48, plain.Right - 96, plain.Bottom - 48}));

    // Without printer settings the area is the whole paper and the printer is not touched.
    PrintDocument bare(EditorKind::Design);
    bare.PaperPixelWidth = 378;
    bare.PaperPixelHeight = 559;
    RecordingPrinter untouched;
    UpdatePrintableRect(bare, untouched);
    EXPECT_EQ(bare.PrintableRect, (TRect{0, 0, 378, 559}));
    EXPECT_TRUE(untouched.log.empty());
}

}  // namespace
