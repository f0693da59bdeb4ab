/*
 * Connects an editor window's print and print-setup commands to one host object, through which a
 * print job reaches the window, its dialogs and the printer. Printing hands the host to the design
 * or layout job; the host's callbacks hold the other windows still during the job or turn the
 * window into a preview. In preview the page buttons render one page at a time into the document,
 * and closing it queues another print, so wizard and preview can alternate. The document's state
 * gates all this: Print does nothing during a preview, while paging and closing do nothing outside
 * one.
 */
#include "editors/PrintCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <exception>

#include "app/listwindow/AdrsList.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "printdialogs/DsnPrt.h"
#include "editors/EditorCanvas.h"
#include "editors/EditorWindow.h"
#include "editors/LayoutPrintJob.h"
#include "editors/PrintPreview.h"
#include "platform/printer/PrinterService.h"
#include "editors/ProgramServices.h"
#include "platform/SilentAbort.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using ::qv::forms::U;

// Lives as a QObject child of the window, which deletes it, so it holds the window by reference
// and must not be deleted by anyone else.
class WindowPrintHost final : public QObject, public IPrintJobHost {
public:
    explicit WindowPrintHost(TEditorWindow& window) : QObject(&window), window_(window) { BuildPreviewToolBar(); }

    bool HasPrinter() const override { return ProgramPrinter().HasPrinter(); }
    IEditorDialogs& Dialogs() override { return window_.Dialogs(); }
    std::unique_ptr<IDesignPrintDialog> DesignPrintDialog() override { return std::make_unique<TDesignPrintDialog>(&window_); }
    // The address list is a global that may be null; the job then sees zero records.
    int ListRecordCount() const override { return AddressList ? AddressList->GetRecordCount() : 0; }
    bool PrinterSetup() override { return ExecutePrintSetup(&window_); }
    void Repaint() override { window_.update(); }

    // Must be paired with EndJobWindows, which gives back exactly what is recorded here.
    void BeginJobWindows() override {
        // The layout is turned and filled for the printer while the job runs: the card must not
        // show it (the printer's file choice lets paints through).
        if (TEditorCanvas* canvas = CanvasOf(window_)) canvas->SetPrinting(true);
        // Taken before the loop because Qt moves or clears the focus when the window holding it is
        // disabled.
        focus_ = QApplication::focusWidget();
        disabled_.clear();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window_ && w->isVisible() && w->isEnabled()) {
                // Only windows that were visible and enabled are disabled and remembered, so one
                // that was already disabled for another reason stays so after the job.
                w->setEnabled(false);
                disabled_.push_back(w);
            }
        // The PDF printer's file dialog opens on the active window: the editor.
        window_.activateWindow();
    }
    void EndJobWindows() override {
        if (TEditorCanvas* canvas = CanvasOf(window_)) {
            canvas->SetPrinting(false);
            canvas->InvalidateCard();
        }
        // A window destroyed during the job has turned its QPointer null and is skipped.
        for (const QPointer<QWidget>& w : disabled_)
            if (w) w->setEnabled(true);
        disabled_.clear();
        window_.raise();
        window_.activateWindow();
        // Comes after the windows are enabled again, since a widget in a disabled window cannot
        // take the focus.
        if (focus_) focus_->setFocus();
    }

    void StartPreview() override {
        PrintDocument& doc = window_.Document();
        if (QMenuBar* bar = window_.menuBar()) bar->hide();
        if (QWidget* tools = window_.findChild<QWidget*>("pnlToolBar")) tools->hide();
        auto* main = window_.findChild<QComboBox*>("cbxRatio");
        // The index is below zero only until a zoom has been set here, so the first preview starts
        // from the main box's zoom and later ones keep the last choice.
        if (ratio2_->currentIndex() < 0 && main) ratio2_->setCurrentIndex(main->currentIndex());
        previewToolBar_->show();
        {
            WaitCursor wait;
            // The qualifier is needed: without it the name would find this method and call it
            // again.
            qv::StartPreview(doc);
        }
        window_.setProperty("helpContext", PreviewHelpContext(doc));
        // Reads the page and page count that the call above has just set, so it cannot move before
        // it.
        UpdatePageButtons();
        if (doc.Hooks.layoutView) doc.Hooks.layoutView(doc);
        window_.update();
    }

    // Runs the whole job for the document's kind. An ordinary exception ends here in a message
    // box.
    void Print() {
        PrintDocument& doc = window_.Document();
        if (doc.State() == DocumentState::Preview) return;
        // The job has already been ended and the windows given back when an error reaches here.
        try {
            if (doc.Kind() == EditorKind::Design) DesignPrintExecute(doc, *this);
            else LayoutPrintExecute(doc, *this);
        } catch (const SilentAbort&) {
            // Passed on to an outer handler, so a silent abort shows no message.
            throw;
        } catch (const std::exception& e) {
            ShowMsgBoxPos(&window_, e.what(), "", MB_OK | MB_ICONERROR);
        }
    }

    void ClosePreview() {
        PrintDocument& doc = window_.Document();
        if (doc.State() != DocumentState::Preview) return;
        EndPreview(doc);
        previewToolBar_->hide();
        if (QMenuBar* bar = window_.menuBar()) bar->show();
        if (QWidget* tools = window_.findChild<QWidget*>("pnlToolBar")) {
            // The tool bar returns only if its menu item is checked, or if there is no such item;
            // the menu bar returns regardless.
            QAction* toolBar = window_.Action("mmiToolBar");
            tools->setVisible(!toolBar || toolBar->isChecked());
        }
        window_.setProperty("helpContext", window_.HelpContext());
        if (doc.Hooks.layoutView) doc.Hooks.layoutView(doc);
        window_.update();
        // The wizard opens again on its last page, once this click is over.
        QTimer::singleShot(0, this, [this] { Print(); });
    }

    // Moves by step pages, counted from 0. With 3 pages, page 2 and step +1 give 3, which is out
    // of range, so nothing changes.
    void Page(int step) {
        PrintDocument& doc = window_.Document();
        if (doc.State() != DocumentState::Preview) return;
        const int page = doc.PreviewPage + step;
        if (page < 0 || page >= doc.PreviewPageCount) return;
        {
            WaitCursor wait;
            RenderPreviewPage(doc, page);
        }
        // RenderPreviewPage stores the new page number, so the buttons are updated only after it.
        UpdatePageButtons();
        window_.update();
    }

private:
    // Runs from the constructor, so the main zoom box and the print-range action must already
    // exist in the window. Without them the zoom box stays empty and the range button cannot be
    // checked.
    void BuildPreviewToolBar() {
        previewToolBar_ = new QToolBar(&window_);
        previewToolBar_->setObjectName("PreviewToolBar");
        previewToolBar_->setMovable(false);
        previewToolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        const auto button = [this](const char* name, const char* text) {
            auto* b = new QToolButton(previewToolBar_);
            b->setObjectName(name);
            b->setText(U(text));
            previewToolBar_->addWidget(b);
            return b;
        };
        prior_ = button("tbtnPriorPreview", "前ページ");
        next_ = button("tbtnNextPreview", "次ページ");
        ratio2_ = new QComboBox(previewToolBar_);
        ratio2_->setObjectName("cbxRatio2");
        // The texts are copied once in the same order, so an index means the same zoom in both
        // boxes; StartPreview and the connection below rely on this.
        if (auto* main = window_.findChild<QComboBox*>("cbxRatio"))
            for (int i = 0; i < main->count(); ++i) ratio2_->addItem(main->itemText(i));
        // Adding the first item made it current; -1 marks that no zoom has been chosen yet, which
        // StartPreview tests.
        ratio2_->setCurrentIndex(-1);
        previewToolBar_->addWidget(ratio2_);
        auto* range = button("tbtnPrintRange2", "印刷領域の表示");
        if (QAction* a = window_.Action("actPrintRange")) {
            range->setCheckable(true);
            range->setChecked(a->isChecked());
            // Button and action follow each other. This cannot loop, because setChecked emits
            // toggled only when the state really changes.
            connect(range, &QToolButton::toggled, a, &QAction::setChecked);
            connect(a, &QAction::toggled, range, &QToolButton::setChecked);
        }
        auto* close = button("tbtnPreviewClose", " 閉じる ");
        connect(prior_, &QToolButton::clicked, this, [this] { Page(-1); });
        connect(next_, &QToolButton::clicked, this, [this] { Page(+1); });
        connect(close, &QToolButton::clicked, this, [this] { ClosePreview(); });
        // The preview's zoom box drives the canvas as the main one does.
        if (auto* main = window_.findChild<QComboBox*>("cbxRatio"))
            connect(ratio2_, &QComboBox::activated, main, [main](int index) {
                main->setCurrentIndex(index);
                // setCurrentIndex does not emit activated, which Qt keeps for choices by the user,
                // so it is emitted by hand to reach the main box's listeners.
                emit main->activated(index);
            });
        window_.addToolBar(Qt::TopToolBarArea, previewToolBar_);
        previewToolBar_->hide();
    }

    void UpdatePageButtons() {
        const PrintDocument& doc = window_.Document();
        next_->setEnabled(PreviewNextEnabled(doc));
        prior_->setEnabled(PreviewPriorEnabled(doc));
    }

    TEditorWindow& window_;
    QToolBar* previewToolBar_ = nullptr;
    QToolButton* prior_ = nullptr;
    QToolButton* next_ = nullptr;
    QComboBox* ratio2_ = nullptr;
    QPointer<QWidget> focus_;
    // Windows disabled for the running job; empty between jobs.
    std::vector<QPointer<QWidget>> disabled_;
};

}  // namespace

// Call once the window has its actions, document and main zoom box. The commands keep a pointer to
// the host and a reference to the document, so both must live as long as the commands can run.
void InstallPrinting(TEditorWindow& window) {
    auto* host = new WindowPrintHost(window);
    PrintDocument& doc = window.Document();
    const auto ready = [&doc] { return doc.LayoutReady && doc.State() != DocumentState::Preview; };
    window.SetCommand("actPrint", {[host] { host->Print(); }, ready, {}, {}});
    window.SetCommand("actPrintSet", {[host, &window] { PrintSetExecute(window.Document(), *host); }, ready, {}, {}});
    // Esc closes the preview (and reopens the wizard) rather than the editor.
    if (QAction* esc = window.Action("actEscape")) {
        // Removes each connection from this action to the window, whatever the slot; otherwise the
        // window's earlier response to Esc would run as well.
        QObject::disconnect(esc, &QAction::triggered, &window, nullptr);
        QObject::connect(esc, &QAction::triggered, host, [host, &window] {
            if (window.Document().State() == DocumentState::Preview) host->ClosePreview();
            else window.close();
        });
    }
}

}  // namespace qv
