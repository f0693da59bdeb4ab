/*
 * Drives the print command of a real layout window and checks what happens around the job: other
 * windows are disabled, the card is not painted, and the preview takes over the window until Esc.
 * Ready gives the window a printable document with a probe figure in it, whose onPrint callback
 * lets a test look at the program in the middle of a job. The scripted print dialog supplies the
 * label count and the choice between printing and preview, so it has to be filled in before the
 * action is triggered.
 */
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "editors/EditorCanvas.h"
#include "editors/LayoutForm.h"
#include "app/widgets/PaintPanel.h"
#include "tests/editors/PrintJobFixture.h"

namespace {

using namespace qv;
using namespace qv::printtest;

struct PrintCommands : PrintFixture {
    EditorServices Services() {
        EditorServices s;
        s.dialogs = &host.dialogs;
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        return s;
    }
    // A postcard sheet of 1 x 2 printing its layout as it is.
    ProbeFigure& Ready(TLayoutForm& form) {
        PrintDocument& doc = form.Document();
        doc.PaperFormat.Kind = pkPostcard;
        doc.PaperFormat.Width = 1000;
        doc.PaperFormat.Height = 1480;
        doc.PaperFormat.GridNo = 1;
        // One column and two rows per sheet, so two labels fill a page and a third starts the
        // next.
        doc.PaperGrid = {2100, 2970, 1, 2, 50, 50, 0, 0};
        doc.DisplaySides = 2;
        doc.LayoutReady = true;
        ProbeFigure& probe = Place(doc, {96, 48, 192, 96});
        // The fields above were set directly, so the print actions learn of the finished layout
        // here; without this call they would keep their old state.
        form.UpdateActions();
        return probe;
    }
};

TEST_F(PrintCommands, PrintRunsTheJobWithTheOtherWindowsDisabled) {
    TLayoutForm form(Services());
    QWidget other;
    other.show();
    form.show();
    EXPECT_FALSE(form.Action("actPrint")->isEnabled());
    ProbeFigure& probe = Ready(form);
    ASSERT_TRUE(form.Action("actPrint")->isEnabled());
    ASSERT_TRUE(form.Action("actPrintSet")->isEnabled());
    // Sampled from inside the job, once for each printing of the probe: three labels give three
    // entries, spread over two pages.
    std::vector<bool> otherEnabled;
    probe.onPrint = [&] { otherEnabled.push_back(other.isEnabled()); };
    host.dialogs.layoutPrint.labelCount = 3;
    form.Action("actPrint")->trigger();
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_EQ(device->jobs[0].pages.size(), 2u);
    EXPECT_EQ(otherEnabled, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(other.isEnabled());
}

TEST_F(PrintCommands, TheCardPaintsNothingWhileTheJobRuns) {
    TLayoutForm form(Services());
    form.resize(700, 600);
    form.show();
    ProbeFigure& probe = Ready(form);
    form.Document().PaperPixelWidth = 378;
    form.Document().PaperPixelHeight = 559;
    TEditorCanvas* canvas = CanvasOf(form);
    // The card needs a paper size and a layout pass before it has a back buffer to look at.
    canvas->LayOut();
    ASSERT_FALSE(canvas->BackBuffer().isNull());
    ASSERT_NE(form.Document().PrinterInfo, nullptr);
    const QRegion whole(QRect(QPoint(0, 0), canvas->Card()->size()));
    // Fills the card's image with red and renders: if pixel (1, 1) of the back buffer is still
    // red, Render drew nothing.
    auto paintedOver = [&] {
        canvas->Card()->Image().fill(Qt::red);
        canvas->Render(whole);
        return canvas->BackBuffer().pixelColor(1, 1) != QColor(Qt::red);
    };
    // Shows that rendering does paint outside a job, without which the false recorded below would
    // prove nothing.
    ASSERT_TRUE(paintedOver());
    std::vector<bool> painted;
    probe.onPrint = [&] { painted.push_back(paintedOver()); };
    host.dialogs.layoutPrint.labelCount = 1;
    form.Action("actPrint")->trigger();
    ASSERT_EQ(device->jobs.size(), 1u);
    EXPECT_EQ(painted, (std::vector<bool>{false}));
    EXPECT_TRUE(paintedOver());
}

TEST_F(PrintCommands, ThePreviewTakesOverTheWindowUntilEscReopensTheWizard) {
    TLayoutForm form(Services());
    form.show();
    Ready(form);
    host.dialogs.layoutPrint.labelCount = 3;
    host.dialogs.layoutPrint.previewRequested = true;
    form.Action("actPrint")->trigger();
    const PrintDocument& doc = form.Document();
    ASSERT_EQ(doc.State(), DocumentState::Preview);
    auto* toolBar = form.findChild<QToolBar*>("PreviewToolBar");
    ASSERT_NE(toolBar, nullptr);
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_FALSE(form.menuBar()->isVisible());
    EXPECT_EQ(form.property("helpContext").toInt(), 81);
    // Three labels at two per sheet make two pages, so after one click the last page is reached
    // and the two buttons swap states.
    EXPECT_EQ(doc.PreviewPageCount, 2);
    auto* next = form.findChild<QToolButton*>("tbtnNextPreview");
    auto* prior = form.findChild<QToolButton*>("tbtnPriorPreview");
    EXPECT_TRUE(next->isEnabled());
    EXPECT_FALSE(prior->isEnabled());
    next->click();
    EXPECT_EQ(doc.PreviewPage, 1);
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(prior->isEnabled());

    host.dialogs.log->clear();
    // The wizard that opens again after Esc is cancelled, so no job may follow.
    host.dialogs.layoutPrint.result = kModalCancel;
    form.Action("actEscape")->trigger();
    EXPECT_NE(doc.State(), DocumentState::Preview);
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_TRUE(form.menuBar()->isVisible());
    EXPECT_TRUE(form.isVisible());  // Esc left the preview, not the editor
    // The wizard's return is looked for after the pending events have run, not straight after the
    // trigger.
    QApplication::processEvents();
    EXPECT_NE(std::find(host.dialogs.log->begin(), host.dialogs.log->end(), "SetAfterPreview 1"), host.dialogs.log->end());
    EXPECT_TRUE(device->jobs.empty());
}

}  // namespace
