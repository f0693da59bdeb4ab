/*
 * Runs the paper and new-layout commands of two editor windows against scripted dialogs and
 * message boxes, then checks the document and title they leave. The fixture hands its dialogs and
 * temporary folder to the editor in a services record, so a test fills in the dialog results and
 * queues box answers first and calls the command after. One test changes the paper of a filled
 * layout; the other makes a design with a listed paper and then with an empty record.
 */
#include <gtest/gtest.h>

#include <QAction>

#include "app/shared/AppSubText.h"
#include "editors/DesignForm.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/LayoutForm.h"
#include "tests/editors/PaperFixture.h"
#include "platform/QtText.h"

namespace {

using namespace qv;
using namespace qv::papertest;

struct PaperWindow : PaperContext {
    PaperWindow() { G().gUserPath = folder.path().string() + "/"; }
    EditorServices Services() {
        EditorServices s;
        s.dialogs = &dialogs;
        s.settingsFile = folder.path() / "Quvarn215.ini";
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        return s;
    }
    ScriptedEditorDialogs dialogs;
};

// A postcard chosen, two texts placed, the layout saved; then the paper command to an envelope,
// Yes to the question: the texts are scaled onto the envelope and the title says the layout changed.
TEST_F(PaperWindow, ChangingAPostcardLayoutToAnEnvelope) {
    TLayoutForm form(Services());
    dialogs.newLayout.choice.FormatId = 4;
    dialogs.newLayout.choice.PaperFormat = Paper(pkPostcard, 1000, 1480);
    form.NewLayout();
    PrintDocument& doc = form.Document();
    ASSERT_TRUE(doc.LayoutReady);
    std::vector<TWordRect*> texts;
    for (const TRect& r : {TRect{40, 60, 140, 90}, TRect{200, 400, 330, 520}}) {
        // WordList owns the texts; ZOrderList and texts hold plain pointers, which stay valid when
        // the vector of owners grows.
        doc.WordList.push_back(std::make_unique<TWordRect>());
        texts.push_back(doc.WordList.back().get());
        texts.back()->SetLayoutRect(r);
        doc.ZOrderList.push_back(texts.back());
    }
    // The name is set by hand for the title checked below, and Modified is cleared so that the
    // paper command has to raise it.
    doc.FileName = folder.path() / "Layout" / "年賀状.gpl";
    doc.Modified = false;

    dialogs.log->clear();
    dialogs.newLayout.choice.FormatId = 12;
    dialogs.newLayout.choice.PaperFormat = Paper(pkEnvelope, 1050, 2410);
    boxes.QueueAnswer(IDYES);
    QAction* action = form.Action("actFormat");
    ASSERT_NE(action, nullptr);
    action->trigger();

    EXPECT_TRUE(boxes.TextIs(0, "配置されている枠を、新しい用紙にあわせて拡大/縮小しますか？　"));
    EXPECT_EQ(doc.PaperId, 12);
    // A new edge is the old one times the paper ratio, rounded half away from zero: 330 x 1.05 =
    // 346.5 gives 347, and 60 x 2410 / 1480 = 97.7 gives 98.
    const auto scaled = [](int v, double f) { return int(RoundHalfAway(v * f)); };
    const double fx = 1.05, fy = 2410.0 / 1480;
    EXPECT_EQ(texts[0]->GetLayoutRect(), (TRect{42, scaled(60, fy), 147, scaled(90, fy)}));
    EXPECT_EQ(texts[1]->GetLayoutRect(), (TRect{210, scaled(400, fy), scaled(330, fx), scaled(520, fy)}));
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(form.windowTitle().endsWith(QString::fromUtf8(" (更新)"))) << form.windowTitle().toStdString();
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("宛名印刷 - 年賀状 (更新)"));
}

TEST_F(PaperWindow, TheDesignEditorsNewTakesThePaperChosen) {
    TDesignForm form(Services());
    dialogs.newDesign.paperIndex = 3;
    dialogs.newDesign.paper = LoadDesignPapers(files.design).papers[3];
    form.NewLayout();
    // A fresh document offers index 0 before the dialog runs; index 3 is what the dialog hands
    // back.
    EXPECT_EQ(*dialogs.log, CallLog({"SetPaperIndex 0", "Execute"}));
    PrintDocument& doc = form.Document();
    EXPECT_TRUE(doc.LayoutReady);
    EXPECT_EQ(doc.PaperId, 3);
    EXPECT_EQ(doc.PaperPixelWidth, PieceExtent(2970));
    EXPECT_EQ(doc.BackImage->PaperSize().X, 2970);

    // A record without a size (no papers to choose from) makes no document.
    TDesignForm empty(Services());
    dialogs.newDesign.paper = TDesignPaper{};
    boxes.QueueAnswer(IDOK);
    empty.NewLayout();
    EXPECT_TRUE(boxes.TextIs(0, "用紙情報ファイルが見つかりません  "));
    EXPECT_FALSE(empty.Document().LayoutReady);
}

}  // namespace
