// What the printing tests share: a fake printer at 600 dpi with unequal physical offsets as the
// program's printer, a probe object that draws a black box and logs where it was drawn, a host
// double, and documents with a label sheet, a postcard and an envelope.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "printdialogs/DsnPrt.h"
#include "editors/testing/EditorDoubles.h"
#include "platform/testing/FakePrinter.h"
#include "printmodel/FigureRect.h"
#include "editors/LayoutPrintJob.h"
#include "printmodel/MetaRect.h"
#include "editors/document/PrintDocument.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"

namespace qv::printtest {

// A figure that draws its rectangle as a black box and logs each print's position and the entry
// it shows.
struct ProbeFigure : TFigureRect {
    struct Draw {
        std::int32_t entry;
        int page, dx, dy;
        TRect rect;
    };
    std::int32_t entry = 0;
    std::vector<Draw>* log = nullptr;
    PrinterService* printer = nullptr;
    std::function<void()> onPrint;

    static void Box(TCanvas& c, const TRect& r, int dx, int dy) {
        c.Pen() = TPen{};
        c.Brush() = TBrush{kBlack, BrushStyle::Solid};
        c.Rectangle(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
    }
    void DrawScreen(TCanvas& c, int dx, int dy) override { Box(c, GetScreenRect(), dx, dy); }
    void DrawPrinter(TCanvas& c, int dx, int dy) override {
        Box(c, PrinterRect(), dx, dy);
        if (log) log->push_back({entry, printer ? printer->PageNumber() : 0, dx, dy, PrinterRect()});
        if (onPrint) onPrint();
    }
};

class TestHost final : public IPrintJobHost {
public:
    ScriptedEditorDialogs dialogs;
    ScriptedAddressList list;
    bool hasPrinter = true;
    bool setupResult = true;
    std::function<std::unique_ptr<IDesignPrintDialog>()> designDialog;
    std::vector<std::string> calls;

    bool HasPrinter() const override { return hasPrinter; }
    IEditorDialogs& Dialogs() override { return dialogs; }
    std::unique_ptr<IDesignPrintDialog> DesignPrintDialog() override { return designDialog(); }
    int ListRecordCount() const override { return list.GetRecordCount(); }
    bool PrinterSetup() override {
        calls.push_back("PrinterSetup");
        return setupResult;
    }
    void Repaint() override { calls.push_back("Repaint"); }
    void BeginJobWindows() override { calls.push_back("BeginJobWindows"); }
    void EndJobWindows() override { calls.push_back("EndJobWindows"); }
    void StartPreview() override { calls.push_back("StartPreview"); }
};

struct PrintFixture : ::testing::Test {
    PrintFixture() {
        ResetGlobals();
        G().gUserPath = folder.path().string() + "/";
        auto d = std::make_unique<FakePrinterDevice>();
        d->dpiX = d->dpiY = 600;
        d->offsetX = 30;
        d->offsetY = 50;
        device = d.get();
        std::vector<std::unique_ptr<IPrinterDevice>> devices;
        devices.push_back(std::move(d));
        service = std::make_unique<PrinterService>(std::move(devices), 0);
        scope = std::make_unique<ScopedPrinterService>(*service);
        service->SetJobTextMetrics(&metrics);
    }
    ~PrintFixture() override { ResetGlobals(); }

    TempDir folder;
    ScriptedMessageBox boxes;
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FakePrinterDevice* device = nullptr;
    std::unique_ptr<PrinterService> service;
    std::unique_ptr<ScopedPrinterService> scope;
    TestHost host;
    std::vector<ProbeFigure::Draw> draws;

    // A probe placed on the document at rect (1/96 inch).
    ProbeFigure& Place(PrintDocument& doc, TRect rect) {
        auto probe = std::make_unique<ProbeFigure>();
        probe->SetLayoutRect(rect);
        probe->log = &draws;
        probe->printer = service.get();
        ProbeFigure& p = *probe;
        doc.FigureList.push_back(std::move(probe));
        doc.ZOrderList.insert(doc.ZOrderList.begin(), &p);
        return p;
    }

    // The label editor's document on a 2 x 5 sheet of 91 x 55 mm labels (margins 14.0 / 11.0 mm,
    // gaps 2.0 / 5.0 mm), filling the probe with the RecNo of each entry.
    std::unique_ptr<PrintDocument> LabelSheet(ProbeFigure*& probe) {
        auto doc = std::make_unique<PrintDocument>(EditorKind::Label);
        doc->SetLabelMode(kLabelModeLabel);
        doc->CreateFixedFrames();
        doc->PaperFormat.Kind = pkLabel;
        doc->PaperFormat.Width = 910;
        doc->PaperFormat.Height = 550;
        doc->PaperFormat.GridNo = 1;
        doc->PaperGrid = {2100, 2970, 2, 5, 140, 110, 20, 50};
        doc->DisplaySides = 1;
        probe = &Place(*doc, {96, 48, 192, 96});
        doc->Hooks.fillAddressFrames = [probe](PrintDocument&, std::int32_t recNo) { probe->entry = recNo; };
        return doc;
    }

    // The address editor on a single paper of kind (no grid) printing the layout as it is.
    std::unique_ptr<PrintDocument> Single(std::uint8_t kind, ProbeFigure*& probe) {
        auto doc = std::make_unique<PrintDocument>(EditorKind::Address);
        doc->PaperFormat.Kind = kind;
        doc->PaperFormat.Width = 1000;
        doc->PaperFormat.Height = 1480;
        doc->DisplaySides = 2;
        probe = &Place(*doc, {96, 48, 192, 96});
        return doc;
    }

    // The ShapeOps of a recorded page with a black brush (the probes' boxes).
    static std::vector<QRect> Boxes(const DisplayList& page) {
        std::vector<QRect> out;
        for (const DrawOp& op : page.Ops())
            if (const auto* s = std::get_if<ShapeOp>(&op); s && s->brush.style == BrushStyle::Solid && s->brush.color == kBlack)
                out.push_back(s->rect);
        return out;
    }
};

}  // namespace qv::printtest
