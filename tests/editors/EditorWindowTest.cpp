/*
 * Checks the print editors for addresses, labels, cards and designs, from plain rules such as
 * window placement up to whole windows driven by Qt events. SettingsFolder points the program-wide
 * values at a temporary folder, and EditorWindows adds scripted dialogs, message boxes and
 * in-memory print files. Window tests script the answers, build a window from Services and often
 * pump the event queue, because the start menu and the refresh of the actions are queued. Results
 * are read from the document, the actions, the recorded calls and the settings file.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>

#include "editors/DesignForm.h"
#include "printmodel/DrawRect.h"
#include "editors/testing/EditorDoubles.h"
#include "editors/EditorPopup.h"
#include "editors/document/EditorSettings.h"
#include "platform/IniFile.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "app/listwindow/ListWindowForms.h"
#include "platform/MessageBoxService.h"
#include "printmodel/MetaRect.h"
#include "platform/draw/PrinterMetrics.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/draw/TextMetrics.h"
#include "printmodel/WordRect.h"
#include "editors/EditorActions.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;

// ---- rules without a window ----

// At the first start the window is as wide as its tool rows need, so that no button hides behind
// the tool bar's arrow; a kept size stays the user's, and the screen bounds the widening.
TEST(EditorPlacement, FirstStartSmallWorkAreaToolRowsAndMinimumSizes) {
    const EditorIdentity address{EditorKind::Address}, label{EditorKind::Label}, design{EditorKind::Design};
    // The card editor has no kind of its own: it is the label kind with a mode, and shares the
    // label's minimum width.
    const EditorIdentity card{EditorKind::Label, kLabelModeCard};
    StoredGeometry none;
    StoredGeometry small;
    // Both sizes lie below the minimum, so the cases expect them raised to 529 or 498 by 500 while
    // the stored position 10, 20 stays.
    small.left = 10, small.top = 20, small.width = 400, small.height = 100;
    StoredGeometry kept;
    kept.left = 10, kept.top = 20, kept.width = 600, kept.height = 560;
    struct Case {
        const char* what;
        StoredGeometry stored;
        EditorIdentity id;
        int rows;  // the width the tool rows need
        QRect work;
        QPoint pos;
        QSize size;
    };
    // Without a stored size the window is centred: 690 by 680 in 1000 by 800 gives x = (1000 -
    // 690) / 2 = 155 and y = (800 - 680) / 2 = 60. If either side does not fit, the height falls
    // to 550, so a work area of 600 by 900 gives y = (900 - 550) / 2 = 175. Tool rows of 820 widen
    // the window to 820 at x = 273, and rows of 1500 stop at 1358, which is 8 less than the
    // screen.
    const Case cases[] = {
        {"nothing stored", none, address, 0, {0, 0, 1000, 800}, {155, 60}, {690, 680}},
        {"680 does not fit", none, label, 0, {0, 0, 1000, 600}, {155, 25}, {690, 550}},
        // Wider than the work area: at its left edge, so that the title bar and the left side stay on it.
        {"too narrow for 690", none, design, 0, {0, 0, 600, 900}, {0, 175}, {690, 550}},
        {"width 400, address", small, address, 0, {0, 0, 1000, 800}, {10, 20}, {529, 500}},
        {"width 400, design", small, design, 0, {0, 0, 1000, 800}, {10, 20}, {529, 500}},
        {"width 400, label", small, label, 0, {0, 0, 1000, 800}, {10, 20}, {498, 500}},
        {"width 400, card", small, card, 0, {0, 0, 1000, 800}, {10, 20}, {498, 500}},
        {"rows narrower than 690", none, address, 500, {0, 0, 1366, 728}, {338, 24}, {690, 680}},
        {"rows of 820", none, address, 820, {0, 0, 1366, 728}, {273, 24}, {820, 680}},
        {"rows wider than the screen", none, address, 1500, {0, 0, 1366, 728}, {4, 24}, {1358, 680}},
        {"a kept size", kept, address, 820, {0, 0, 1366, 728}, {10, 20}, {600, 560}},
    };
    for (const Case& c : cases) {
        const WindowPlacement p = PlaceEditorWindow(c.stored, c.id, c.work, 96.0, c.rows);
        EXPECT_EQ(p.clientSize, c.size) << c.what;
        EXPECT_EQ(p.pos, c.pos) << c.what;
    }
}

// Gives each test fresh program-wide values over its own data folder. The folder is a member, so
// it exists before the constructor body uses its path, and it is destroyed only after the
// destructor body has reset the globals that point into it.
struct SettingsFolder : ::testing::Test {
    SettingsFolder() {
        ResetGlobals();
        SetDataPath(folder.path().string());
    }
    ~SettingsFolder() override { ResetGlobals(); }
    TempDir folder;
};

TEST_F(SettingsFolder, HistoryKeepsTheEditorsFolderAndStopsAtAnEmptyKey) {
    const std::string layout = G().gLayoutPath;
    // History2 lies in the label folder, so reading the layout history skips it and goes on: a, c,
    // D and e remain, with c at index 1 and e at index 3. D.GPL counts in spite of its upper-case
    // extension.
    IniFile ini(folder.path() / "a.ini",
                "[LAYOUT]\r\nHistory1=" + layout + "a.gpl\r\nHistory2=" + G().gLabelPath +
                    "b.gpa\r\nHistory3=" + layout + "c.gpl\r\nHistory4=" + layout + "D.GPL\r\nHistory5=" + layout +
                    "e.gpl\r\n[CARD]\r\nHistory1=" + G().gCardPath + "x.gpc\r\nHistory2=\r\nHistory3=" +
                    G().gCardPath + "y.gpc\r\n");
    const auto files = ReadHistory(ini, "LAYOUT", PrintDataFolder(PrintDataKind::Layout));
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[1], fs::path(layout + "c.gpl"));
    EXPECT_EQ(files[3], fs::path(layout + "e.gpl"));
    // An empty key ends the reading instead of being skipped, so x.gpc is returned and y.gpc under
    // History3 is not.
    EXPECT_EQ(ReadHistory(ini, "CARD", PrintDataFolder(PrintDataKind::Card)).size(), 1u);

    // A file opened twice is listed once; keys past the list go.
    std::vector<fs::path> recent = {layout + "c.gpl", layout + "a.gpl", layout + "C.gpl"};
    // The list is changed in place. C.gpl equals c.gpl because case is ignored, and the earlier
    // entry keeps its position, so History1 is c.gpl and History2 is a.gpl.
    WriteHistory(ini, "LAYOUT", recent);
    EXPECT_EQ(recent.size(), 2u);
    EXPECT_EQ(ini.ReadString("LAYOUT", "History2", ""), layout + "a.gpl");
    for (const char* gone : {"History3", "History4", "History5"}) EXPECT_FALSE(ini.ValueExists("LAYOUT", gone)) << gone;
}

// ---- the windows ----

// Print-data files kept in memory: a save writes the title into the list, a load succeeds for a
// listed file.
class MemoryFiles final : public IPrintDataIO {
public:
    // Set to false to make the next saves fail; tests change it while a window is already open.
    bool saveResult = true;
    std::vector<fs::path> saved;
    std::vector<fs::path> loaded;
    // Accepts whatever path it is given and never reads the disk, so a test may open a file whose
    // content is just "x". LayoutReady is set here because no real loader fills the document.
    bool LoadFromFile(PrintDocument& doc, const fs::path& file) override {
        loaded.push_back(file);
        doc.LayoutReady = true;
        return true;
    }
    // A refused save is not recorded, so the list holds successful saves only. The document is
    // left alone: a new FileName and a cleared Modified seen after a save do not come from here.
    bool SaveToFile(PrintDocument&, const fs::path& file, bool) override {
        if (saveResult) saved.push_back(file);
        return saveResult;
    }
};

// The setting for tests that open windows. The base class has already reset the globals and made
// the folder when this constructor runs, so the paths set here are not wiped again. gDefaultSender
// is put back to 0 at both ends, so a value set in one test does not reach the next.
struct EditorWindows : SettingsFolder {
    EditorWindows() {
        gDefaultSender = 0;
        G().gUserPath = folder.path().string() + "/";
        G().gExePath = folder.path().string() + "/";
    }
    ~EditorWindows() override { gDefaultSender = 0; }

    // Builds the services for one window. The dialogs go in as a pointer and the files as a shared
    // object, so a test can still change their script after the window is built. The fixed work
    // area of 1280 by 1024 keeps the placement independent of the real screen.
    EditorServices Services() {
        EditorServices s;
        s.dialogs = &dialogs;
        s.files = files;
        s.settingsFile = SettingsFile();
        s.workArea = [] { return QRect(0, 0, 1280, 1024); };
        s.hasPrinter = [] { return false; };
        return s;
    }
    fs::path SettingsFile() const { return folder.path() / "Quvarn215.ini"; }
    // Opens the file anew on each call, so a test sees what was written to disk and not what a
    // window holds in memory.
    IniFile Ini() const { return IniFile(SettingsFile()); }

    // A postcard paper with three auto areas.
    void ScriptPapers() {
        TPaperFormat paper{};
        paper.Kind = 0;
        paper.Width = 1000;
        paper.Height = 1480;
        paper.AutoAreaCount = 3;
        dialogs.newLayout.choice.PaperFormat = paper;
        dialogs.newLayout.choice.FormatId = 1;
        // The label paper is a copy that differs in Kind only, 2 instead of 0.
        TPaperFormat label = paper;
        label.Kind = 2;
        dialogs.newLabel.choice.PaperFormat = label;
    }

    // The order of the members matters: each scoped override is built from the metrics declared
    // just before it, and since destruction runs backwards, the override ends before those metrics
    // go.
    ScopedLayoutGlobals layoutGlobals{0, 0};
    FixedTextMetrics metrics;
    ScopedMetaRectMetrics useMetrics{metrics};
    FixedPrinterMetrics printer;
    ScopedPrinterMetrics usePrinter{printer};
    ScriptedMessageBox boxes;
    ScriptedEditorDialogs dialogs;
    std::shared_ptr<MemoryFiles> files = std::make_shared<MemoryFiles>();
};

QString U(const char* s) { return QString::fromUtf8(s); }

TEST_F(EditorWindows, StartMenuThenNewLayoutThenCloseWithoutSaving) {
    ScriptPapers();
    // Choice 0 leads to a new layout, whose paper comes from ScriptPapers.
    dialogs.printMenu.choice = 0;
    int firstWidth = 0;  // 690, or wider for the tool rows
    {
        // Allocated with new because WA_DeleteOnClose makes the window delete itself once it is
        // closed.
        auto* form = new TLayoutForm(Services());
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        QApplication::processEvents();  // the start menu is queued after the first show
        EXPECT_EQ(form->windowTitle(), U("宛名印刷 - 新規"));
        EXPECT_TRUE(form->Document().LayoutReady);
        EXPECT_TRUE(form->Document().Modified);
        ASSERT_GE(dialogs.log->size(), 3u);
        EXPECT_EQ((*dialogs.log)[0], "SetKind 0");
        form->move(40, 50);
        // With nothing stored yet, the width follows the first-start rule: 690 unless the tool
        // rows need more.
        firstWidth = std::max(690, form->ToolRowWidth());
        EXPECT_EQ(form->width(), firstWidth);
        // The first answer declines saving, the second confirms that the new layout may be thrown
        // away. Both are needed, since declining alone does not close the window.
        boxes.QueueAnswers({IDNO, IDYES});
        EXPECT_TRUE(form->close());
    }
    EXPECT_EQ(boxes.Count(), 2u);
    const IniFile ini = Ini();
    // The geometry is kept even though the layout was discarded. The defaults 0 and false differ
    // from the expected values, so a missing key would fail the test.
    EXPECT_EQ(ini.ReadInteger("LAYOUT", "Width", 0), firstWidth);
    EXPECT_TRUE(ini.ValueExists("LAYOUT", "Left"));
    EXPECT_TRUE(ini.ReadBool("LAYOUT", "ToolBar", false));
}

TEST_F(EditorWindows, QuerySaveTextsAndAnswers) {
    // One run of QuerySave. named tells whether the document has a file, which picks the second
    // question: a named one returns to its earlier state, a new one is thrown away. A null second
    // means that the second box is not checked.
    struct Case {
        const char* what;
        EditorKind kind;
        bool card;
        bool named;
        std::vector<int> answers;
        bool result;
        std::size_t saves;
        const char* first;
        const char* second;
    };
    // Yes on a named document saves once and answers true. Yes on a new one needs a title first,
    // and as the save dialog is cancelled, nothing is saved and the answer is false. No leads to
    // the second question, where yes lets the change go and no keeps the window.
    const Case cases[] = {
        {"address, yes saves", EditorKind::Address, false, true, {IDYES}, true, 1,
         "宛名印刷のレイアウトの変更を保存しますか？  ", nullptr},
        {"address named, no no", EditorKind::Address, false, true, {IDNO, IDNO}, false, 0,
         "宛名印刷のレイアウトの変更を保存しますか？  ", "宛名印刷のレイアウトは変更前の状態に戻ります  \r\n本当によろしいですか？"},
        {"address new, no yes", EditorKind::Address, false, false, {IDNO, IDYES}, true, 0,
         "宛名印刷のレイアウトの変更を保存しますか？  ", "作成した宛名印刷のレイアウトは破棄されます  \r\n本当によろしいですか？"},
        {"label new, no no", EditorKind::Label, false, false, {IDNO, IDNO}, false, 0,
         "ラベル印刷のレイアウトの変更を保存しますか？  ", "作成したラベル印刷のレイアウトは破棄されます  \r\n本当によろしいですか？"},
        {"card named, no no", EditorKind::Label, true, true, {IDNO, IDNO}, false, 0,
         "名刺印刷のレイアウトの変更を保存しますか？  ", "名刺印刷のレイアウトは変更前の状態に戻ります  \r\n本当によろしいですか？"},
        {"design named, no no", EditorKind::Design, false, true, {IDNO, IDNO}, false, 0,
         "文面印刷のデザインの変更を保存しますか？  ", "文面印刷のデザインは変更前の状態に戻ります  \r\n本当によろしいですか？"},
        {"design new, no no", EditorKind::Design, false, false, {IDNO, IDNO}, false, 0,
         "文面印刷のデザインの変更を保存しますか？  ", "作成した文面印刷のデザインは破棄されます  \r\n本当によろしいですか？"},
        {"address new, yes, save as cancelled", EditorKind::Address, false, false, {IDYES}, false, 0,
         "宛名印刷のレイアウトの変更を保存しますか？  ", nullptr},
        {"cancel", EditorKind::Design, false, false, {IDCANCEL}, false, 0, "文面印刷のデザインの変更を保存しますか？  ",
         nullptr},
    };
    for (const Case& c : cases) {
        // A new scripted box for each case takes over from the fixture's, so the first question is
        // always number 0 and the second number 1.
        ScriptedMessageBox local;
        files->saved.clear();
        std::unique_ptr<TEditorWindow> form;
        if (c.kind == EditorKind::Address) form = std::make_unique<TLayoutForm>(Services());
        if (c.kind == EditorKind::Design) form = std::make_unique<TDesignForm>(Services());
        if (c.kind == EditorKind::Label) {
            auto label = std::make_unique<TLabelForm>(Services());
            // The mode comes before Prepare, because the captions and hints that Prepare sets
            // depend on it. The window is not shown in this test, so Prepare is called by hand.
            label->SetCardMode(c.card);
            label->Prepare();
            form = std::move(label);
        }
        form->Document().Modified = true;
        // The same name serves every kind of editor. It only has to be non-empty, since
        // MemoryFiles looks at neither the extension nor the disk.
        if (c.named) form->Document().FileName = folder.path() / "Layout" / "a.gpl";
        for (int a : c.answers) local.QueueAnswer(a);
        // Reached only when an unnamed document is to be saved; a named one goes straight to its
        // file.
        dialogs.save.result = kModalCancel;
        EXPECT_EQ(form->QuerySave(), c.result) << c.what;
        EXPECT_EQ(files->saved.size(), c.saves) << c.what;
        EXPECT_TRUE(local.TextIs(0, c.first)) << c.what;
        EXPECT_TRUE(local.FlagsAre(0, MB_YESNOCANCEL | MB_ICONQUESTION)) << c.what;
        if (c.second) {
            EXPECT_TRUE(local.TextIs(1, c.second)) << c.what;
            // MB_DEFBUTTON2 makes No the preselected button, so a hasty Enter does not discard the
            // work.
            EXPECT_TRUE(local.FlagsAre(1, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)) << c.what;
        }
        // The flag stays set exactly when QuerySave refuses. It is cleared after a save and also
        // after a confirmed discard.
        EXPECT_EQ(form->Document().Modified, !c.result) << c.what;
    }
}

TEST_F(EditorWindows, CancelKeepsTheWindowAndAFailedSaveKeepsTheName) {
    TLayoutForm form(Services());
    form.show();
    // Still in time after show, because the start menu waits in the event queue until the next
    // line runs it.
    dialogs.printMenu.result = kModalCancel;
    QApplication::processEvents();
    // The cancelled menu made no layout, so the state of a changed document is set by hand.
    form.Document().Modified = true;
    form.Document().LayoutReady = true;
    // Cancel on the first question stops the close at once, without a second box.
    boxes.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());

    // Save As whose write fails: name, flag and title as they were.
    form.Document().FileName = fs::path(G().gLayoutPath) / "old.gpl";
    const QString title = form.windowTitle();
    dialogs.save.title = "new";
    files->saveResult = false;
    form.SaveLayoutAs();
    EXPECT_EQ(form.Document().FileName, fs::path(G().gLayoutPath) / "old.gpl");
    EXPECT_TRUE(form.Document().Modified);
    EXPECT_EQ(form.windowTitle(), title);

    // A title with a forbidden character is refused before a path is built of it.
    files->saveResult = true;
    dialogs.save.title = "../x";
    boxes.QueueAnswer(IDOK);
    form.SaveLayoutAs();
    // Neither the failed write nor the refused title left a saved file.
    EXPECT_TRUE(files->saved.empty());
    // The two boxes are the question on closing and the refusal of the title; the failed write in
    // between showed none through this service.
    EXPECT_EQ(boxes.Count(), 2u);

    dialogs.save.title = "new";
    form.SaveLayoutAs();
    EXPECT_EQ(form.Document().FileName, fs::path(G().gLayoutPath) / "new.gpl");
    EXPECT_FALSE(form.Document().Modified);
    EXPECT_EQ(form.windowTitle(), U("宛名印刷 - new"));
    // Asserted, not just expected, because front() on an empty vector is undefined.
    ASSERT_FALSE(form.Document().RecentFiles.empty());
    EXPECT_EQ(form.Document().RecentFiles.front(), fs::path(G().gLayoutPath) / "new.gpl");

    // The recent item of the open file does nothing, wherever it stands in the list.
    form.Document().RecentFiles.insert(form.Document().RecentFiles.begin(), fs::path(G().gLayoutPath) / "other.gpl");
    // After the insertion the list is other.gpl, new.gpl, so index 1 is the open file and index 0
    // a different one. The save cleared Modified, so opening the other file needs no answer to a
    // save question.
    form.OpenRecent(1);
    EXPECT_TRUE(files->loaded.empty());
    form.OpenRecent(0);
    ASSERT_EQ(files->loaded.size(), 1u);
    EXPECT_EQ(files->loaded[0], fs::path(G().gLayoutPath) / "other.gpl");
}

TEST_F(EditorWindows, SettingsWrittenMeanwhileSurviveTheClose) {
    dialogs.printMenu.result = kModalCancel;
    {
        auto* form = new TDesignForm(Services());
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        QApplication::processEvents();
        // The text settings dialog writes its key while the editor is open.
        IniFile other(SettingsFile());
        other.WriteString("DESIGN", "WordSet", "abc");
        ASSERT_TRUE(other.UpdateFile());
        // Unchecking the menu item hides the panel at once; the close below then stores the
        // switch.
        form->findChild<QAction*>("mmiToolBar")->setChecked(false);
        EXPECT_FALSE(form->findChild<QWidget*>("pnlToolBar")->isVisible());
        form->close();
    }
    const IniFile ini = Ini();
    // This key would be lost if the editor wrote back a copy of the settings taken when it opened.
    // The close has to change its own keys and leave the others as they are on disk.
    EXPECT_EQ(ini.ReadString("DESIGN", "WordSet", ""), "abc");
    EXPECT_TRUE(ini.ValueExists("DESIGN", "Width"));
    // The design editor's tool bar switch is the address editor's.
    EXPECT_FALSE(ini.ReadBool("LAYOUT", "ToolBar", true));
    // A second window of another kind reads the stored switch: its menu item is unchecked and its
    // panel hidden, though nothing was switched in this window.
    TLayoutForm again(Services());
    again.show();
    QApplication::processEvents();
    EXPECT_FALSE(again.findChild<QAction*>("mmiToolBar")->isChecked());
    EXPECT_FALSE(again.findChild<QWidget*>("pnlToolBar")->isVisible());
}

TEST_F(EditorWindows, CardModeAndTheLabelEditorGivingWay) {
    TModelessWindows windows;
    dialogs.printMenu.result = kModalCancel;
    auto* label = new TLabelForm(Services());
    // Registered under its kind so that ClosePrintEditors can find it; afterwards Get has to
    // answer null for that kind.
    windows.Set(FormKind::LabelForm, label);
    label->show();
    QApplication::processEvents();
    EXPECT_EQ(label->windowTitle(), U("ラベル印刷"));
    EXPECT_EQ(label->HelpContext(), 87);

    // Opening the card editor closes the label editor first.
    EXPECT_TRUE(windows.ClosePrintEditors(TModelessWindows::kKeepCard));
    QApplication::processEvents();
    EXPECT_EQ(windows.Get(FormKind::LabelForm), nullptr);

    // This window is never shown, so Prepare is called by hand, after the mode it depends on.
    TLabelForm card(Services());
    card.SetCardMode(true);
    card.Prepare();
    EXPECT_TRUE(card.IsCardMode());
    EXPECT_EQ(card.windowTitle(), U("名刺印刷"));
    EXPECT_EQ(card.HelpContext(), 95);
    // Card mode changes the long hint to speak of cards, while the short tool tip stays the
    // general one.
    EXPECT_EQ(card.Action("actNew")->statusTip(), U("新しく名刺のレイアウトを作成します"));
    EXPECT_EQ(card.Action("actNew")->toolTip(), U("新規作成"));
    EXPECT_EQ(card.minimumWidth(), 498);
}

TEST_F(EditorWindows, ViewToolBarFollowsTheWidthAndModalDialogsStayInFront) {
    dialogs.printMenu.result = kModalCancel;
    TLayoutForm form(Services());
    form.show();
    QApplication::processEvents();
    auto* view = form.findChild<QToolBar*>("ViewToolBar");
    // The same minimum of 529 by 500 that PlaceEditorWindow applies to a stored size that is too
    // small.
    EXPECT_EQ(form.minimumWidth(), 529);
    EXPECT_EQ(form.minimumHeight(), 500);
    // Narrower than the tool bars need (below the window's own minimum, which the buttons fit in).
    form.setMinimumSize(0, 0);
    // Qt would hold this resize at the minimum width had it not been lifted first. At 300 the view
    // tool bar hides, and at 1400 it has room and returns.
    form.resize(300, 600);
    QApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    form.resize(1400, 600);
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());

    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QApplication::processEvents();
    // The rest of the test means something only if Qt regards the dialog as the active modal one.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    // The activation is sent straight to the editor, as if it came forward while the dialog is
    // open. After the queued work has run, the dialog must still be the active window.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&form, &activate);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    dialog.close();
}

TEST_F(EditorWindows, StatusPanelShowsTheLongHint) {
    TDesignForm form(Services());
    // A hint of blanks only leaves the panel empty.
    QStatusTipEvent tip(U("  "));
    QApplication::sendEvent(&form, &tip);
    auto* panel = form.findChild<QLabel*>("StatusPanel0");
    EXPECT_TRUE(panel->text().isEmpty());
    // The hint is taken from the action and sent as an event, so neither a visible window nor a
    // mouse over the menu is needed.
    QStatusTipEvent hint(form.Action("actSave")->statusTip());
    QApplication::sendEvent(&form, &hint);
    EXPECT_EQ(panel->text(), U("編集中の文面デザインを保存します"));
}

}  // namespace

namespace {

using namespace qv;

TEST(EditorPopup, ItemsFollowTheCurrentObject) {
    const EditorIdentity address{EditorKind::Address}, label{EditorKind::Label}, design{EditorKind::Design};
    // kind is the kind of the current object, or kNoCurrentObject for empty paper. shown and
    // hidden name only the items worth checking, not the whole menu. A null viewSet means that the
    // kind has no settings command.
    struct Case {
        EditorIdentity id;
        int kind;
        std::vector<const char*> shown, hidden;
        const char* viewSet;
    };
    // The result depends on both the editor and the object. An illustration shows pmiIllust in the
    // address editor but hides it in the design editor, and both show pmiIllustDef. pmiSender
    // appears on empty paper in the address and design editors, while the label editor hides it
    // for kind 0.
    const Case cases[] = {
        // A text: its settings, not the fixed frames' font, detail and data format.
        {address, kPopupWord, {"pmiViewSet", "pmiCopy"}, {"pmiFont", "pmiDetail", "pmiDataForm", "pmiIllust"}, "actWordSet"},
        // Empty paper: the fixed frames' items.
        {address, kNoCurrentObject, {"pmiFont", "pmiDetail", "pmiDataForm", "pmiSender", "pmiBarcode"},
         {"pmiViewSet", "pmiIllust", "pmiAddition"}, nullptr},
        {address, kPopupIllust, {"pmiIllust", "pmiIllustDef", "pmiViewSet"}, {"pmiFont"}, "actIllustSet"},
        {label, 0, {"pmiAddition", "pmiFont", "pmiEditData"}, {"pmiSender", "pmiBarcode", "pmiViewSet"}, nullptr},
        {label, kPopupQRCode, {"pmiViewSet"}, {"pmiAddition", "pmiDataForm"}, "actQRCodeSet"},
        {design, kNoCurrentObject, {"pmiBackImage", "pmiBackClear", "pmiWord", "pmiSender"},
         {"pmiViewSet", "pmiDetail", "pmiSenderDef"}, nullptr},
        {design, kPopupSender, {"pmiViewSet", "pmiSenderDef", "pmiDetail", "pmiDataForm", "pmiSenderEdit"},
         {"pmiBackImage", "pmiIllustDef"}, "actSenderSet"},
        {design, kPopupIllust, {"pmiViewSet", "pmiIllustDef"}, {"pmiIllust", "pmiDetail"}, "actIllustSet"},
    };
    for (const Case& c : cases) {
        for (const char* item : c.shown) EXPECT_TRUE(PopupItemVisible(c.id, c.kind, item)) << item << " kind " << c.kind;
        for (const char* item : c.hidden) EXPECT_FALSE(PopupItemVisible(c.id, c.kind, item)) << item << " kind " << c.kind;
        // The settings command depends on the object's kind alone, so the editor is not passed.
        // EXPECT_STREQ takes two null pointers as equal, which covers the kinds without a command.
        EXPECT_STREQ(ViewSetAction(c.kind), c.viewSet) << c.kind;
    }
}

}  // namespace

namespace {

TEST_F(EditorWindows, WithoutTheMenuTheLastFileOpensAndEscLeaves) {
    const fs::path last = fs::path(G().gLabelPath) / "last.gpa";
    // The folder has to exist before the file is written into it, and the file has to exist on
    // disk although MemoryFiles never reads it.
    fs::create_directories(last.parent_path());
    folder.WriteFile("Label/last.gpa", "x");
    {
        IniFile ini(SettingsFile());
        // With Menu off, the editor skips its start menu and opens History1. Both keys must be on
        // disk before the window is built.
        ini.WriteString("LABEL", "History1", last.string());
        ini.WriteBool("LABEL", "Menu", false);
        ASSERT_TRUE(ini.UpdateFile());
    }
    auto* form = new TLabelForm(Services());
    // Turns null when the window is destroyed, so the test can check the deletion without touching
    // a dead pointer.
    QPointer<TLabelForm> alive(form);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.log->empty());  // no menu, no paper dialog
    ASSERT_EQ(files->loaded.size(), 1u);
    EXPECT_EQ(files->loaded[0], last);
    EXPECT_EQ(form->windowTitle(), U("ラベル印刷 - last"));

    form->findChild<QAction*>("actEscape")->trigger();
    // WA_DeleteOnClose deletes through a deferred event, which processEvents called outside an
    // event loop may leave waiting, so it is delivered explicitly.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // The read defaults to true, so false shows that the switch kept its value in the file when
    // the window closed.
    EXPECT_FALSE(Ini().ReadBool("LABEL", "Menu", true));
}

}  // namespace

namespace {

TEST_F(EditorWindows, RecentFilesMenu) {
    const fs::path there = folder.WriteFile("Design/春の案内.gpd", "x");
    const fs::path gone = fs::path(G().gDesignPath) / "gone.gpd";
    TDesignForm form(Services());
    // The first file exists, the second does not, and the third is the first with an upper-case
    // extension.
    form.Document().RecentFiles = {there, gone, fs::path(G().gDesignPath) / "春の案内.GPD"};
    // Rebuilds the recent menu from the list; setting RecentFiles alone does not touch the menu.
    form.UpdateActions();
    auto* menu = form.findChild<QMenu*>("mmiRecent");
    const QList<QAction*> items = menu->actions();
    // Asserted because the checks below index items 0 and 1.
    ASSERT_EQ(items.size(), 2);  // the same file twice is listed once
    EXPECT_EQ(items[0]->text(), U("&1 春の案内"));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[1]->text(), U("&2 gone"));
    // A file that is gone keeps its place and number in the menu but cannot be chosen.
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_EQ(items[1]->statusTip(), U("最近開いた文面デザインを開きます"));
    EXPECT_TRUE(menu->menuAction()->isEnabled());
}

}  // namespace

namespace {

TEST_F(EditorWindows, EveryEditorHasItsActionsWithTheirShortcuts) {
    TLayoutForm address(Services());
    TDesignForm design(Services());
    TLabelForm label(Services());
    // The label window is put in card mode here so that the last check can read the card hint from
    // it.
    label.SetCardMode(true);
    label.Prepare();
    struct Shortcut {
        const char* action;
        const char* keys;
    };
    const Shortcut shortcuts[] = {{"actNew", "Ctrl+N"},       {"actOpen", "Ctrl+O"},     {"actClose", "Ctrl+F4"},
                                  {"actSave", "Ctrl+S"},      {"actSaveAs", "Ctrl+Shift+S"}, {"actUndo", "Ctrl+Z"},
                                  {"actRedo", "Ctrl+Shift+Z"}, {"actCopy", "Ctrl+C"},    {"actPaste", "Ctrl+V"},
                                  {"actAdrsList", "F6"},      {"actAdrsView", "F7"},     {"mmiToolBar", "Ctrl+T"}};
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (TEditorWindow* w : {static_cast<TEditorWindow*>(&address), static_cast<TEditorWindow*>(&label),
                             static_cast<TEditorWindow*>(&design)}) {
        for (const Shortcut& s : shortcuts) {
            // Ends the test on a missing action, which the next line would otherwise dereference.
            ASSERT_NE(w->Action(s.action), nullptr) << s.action;
            EXPECT_EQ(w->Action(s.action)->shortcut(), QKeySequence(QString::fromLatin1(s.keys))) << s.action;
        }
        // Compared both ways: an action the definitions grant must be there, and one they do not
        // grant to this editor must be absent.
        for (const EditorActionDef& def : EditorActionDefs())
            EXPECT_EQ(w->Action(def.name) != nullptr, EditorHasAction(def, w->Identity())) << def.name;
        // A command nobody has hooked up cannot be chosen.
        EXPECT_FALSE(w->Action("actTop")->isEnabled());
        EXPECT_TRUE(w->Action("actPrintRange")->isChecked());
    }
    // What belongs to one editor only.
    EXPECT_EQ(address.Action("actBackImage"), nullptr);
    // The label editor has additions where the address editor has a barcode, and neither first nor
    // last checks need a window on screen.
    EXPECT_EQ(label.Action("actBarcodeSet"), nullptr);
    EXPECT_NE(label.Action("actAdditionSet"), nullptr);
    EXPECT_EQ(design.Action("actFirst"), nullptr);
    EXPECT_EQ(address.Action("actSenderEdit")->text(), U("差出人の編集(&N)..."));
    // The card editor speaks of business cards in its file hints.
    EXPECT_EQ(label.Action("actNew")->statusTip(), U("新しく名刺のレイアウトを作成します"));
}

TEST_F(EditorWindows, HookedCommandsFollowTheirRulesAndThePopupBindsTheCurrentObject) {
    TLayoutForm form(Services());
    PrintDocument& doc = form.Document();
    int wordSet = 0, fonts = 0;
    bool ready = false;
    // The first function runs the command, the second is its enabling rule and the last its
    // visibility rule; the third is left empty. Here enabling follows ready, and the action is
    // visible only while a text is the current object.
    form.SetCommand("actWordSet", {[&] { ++wordSet; }, [&] { return ready; }, {}, [&] {
                                       return form.CurrentObjectKind() == dkWord;
                                   }});
    // Without an enabling rule, a command is available as soon as it is hooked up.
    form.SetCommand("actFont", {[&] { ++fonts; }, {}, {}, {}});
    form.UpdateActions();
    EXPECT_FALSE(form.Action("actWordSet")->isEnabled());
    EXPECT_TRUE(form.Action("actFont")->isEnabled());
    ready = true;
    form.UpdateActions();
    // Hidden while no text is current, and so not to be chosen either.
    EXPECT_FALSE(form.Action("actWordSet")->isVisible());
    EXPECT_FALSE(form.Action("actWordSet")->isEnabled());

    QMenu* popup = form.CardPopupMenu();
    // Finds an item of the pop-up by its object name, or null if there is none. The cast on the
    // last return is needed because both returns of a lambda must have the same type.
    auto item = [popup](const char* name) {
        for (QAction* a : popup->actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return static_cast<QAction*>(nullptr);
    };
    // Right click on a text: its own settings under "表示の設定", no fixed-frame items.
    TWordRect word;
    // Selection holds a plain pointer to the local word, and the index has to name its place in
    // the list. Both together make it the current object; the selection is cleared again further
    // down, while the word still exists.
    doc.Selection = {&word};
    doc.SelectionIndex = 0;
    // PreparePopup runs the rules again itself, so actWordSet becomes enabled without a call to
    // UpdateActions.
    form.PreparePopup();
    EXPECT_TRUE(form.Action("actWordSet")->isEnabled());
    ASSERT_NE(item("pmiViewSet"), nullptr);
    EXPECT_TRUE(item("pmiViewSet")->isVisible());
    EXPECT_EQ(item("pmiViewSet")->text(), U("表示の設定"));
    EXPECT_FALSE(item("pmiFont")->isVisible());
    EXPECT_FALSE(item("pmiDetail")->isVisible());
    EXPECT_FALSE(item("pmiDataForm")->isVisible());
    // For a text, the item stands for actWordSet, so triggering it runs the counter hooked up
    // above.
    item("pmiViewSet")->trigger();
    EXPECT_EQ(wordSet, 1);
    // The command tool bar's settings button runs the same command.
    form.UpdateActions();
    auto* viewSet = form.findChild<QToolButton*>("tbtnViewSet");
    ASSERT_NE(viewSet, nullptr);
    EXPECT_TRUE(viewSet->isEnabled());
    viewSet->click();
    EXPECT_EQ(wordSet, 2);

    // Empty paper: the fixed frames' items, with the pop-up's own caption of the data format.
    doc.Selection.clear();
    // Minus one goes with the empty selection: there is no current object, so the pop-up turns to
    // the items for empty paper.
    doc.SelectionIndex = -1;
    form.PreparePopup();
    EXPECT_FALSE(item("pmiViewSet")->isVisible());
    EXPECT_TRUE(item("pmiFont")->isVisible());
    EXPECT_EQ(item("pmiDataForm")->text(), U("書式の設定(&F)..."));
    item("pmiFont")->trigger();
    EXPECT_EQ(fonts, 1);
    form.UpdateActions();
    // Empty paper has no settings command, so the button has nothing to run and is disabled.
    EXPECT_FALSE(viewSet->isEnabled());
}

}  // namespace

namespace {

TEST_F(EditorWindows, EnablingFollowsACommandAndAClickInAnyControl) {
    TLayoutForm form(Services());
    bool canUndo = false;
    // The rule reads canUndo at the moment it is run, so a change of the variable shows only after
    // the next refresh.
    form.SetCommand("actUndo", {[] {}, [&] { return canUndo; }, {}, {}});
    form.SetCommand("actFont", {[&] { canUndo = true; }, {}, {}, {}});
    EXPECT_FALSE(form.Action("actUndo")->isEnabled());
    // A command that changes what others can do: the rules run once it is over.
    form.Action("actFont")->trigger();
    // The refresh is queued behind the command, so the events must run before the new state can be
    // seen.
    QApplication::processEvents();
    EXPECT_TRUE(form.Action("actUndo")->isEnabled());
    // A click in a control of the window does the same.
    canUndo = false;
    auto* viewRect = form.findChild<QWidget*>("cbxViewRect");
    ASSERT_NE(viewRect, nullptr);
    // A release of the left button with no button still held, as at the end of a click.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    // The event goes to the child control and not to the window, which therefore has to notice
    // clicks in its children to refresh the actions.
    QApplication::sendEvent(viewRect, &release);
    QApplication::processEvents();
    EXPECT_FALSE(form.Action("actUndo")->isEnabled());
}

}  // namespace
