/*
 * Opens a PDF manual at a given page and reports failures as CP932 message texts with a numeric
 * code. TPDFHelp holds the file name, page offset and last error, and hands the display to an
 * IPdfViewer; the Qt viewer here keeps one window and reuses it between calls. The window
 * remembers the wanted page and returns to it on each new size until the user moves.
 */
#include "PdfHelp.h"

#include <QEvent>
#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <filesystem>
#include <system_error>

#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "SjisLiteral.h"

namespace qv {

// Only 303 uses detail, the viewer's own error number: code 303 with detail 3 ends in "303 / 3".
// An unknown code gives an empty text.
std::string PdfHelpErrorText(int code, const std::string& title, int detail) {
    using text::Sjis;
    switch (code) {
        case 101: return Sjis("Adobe Reader がインストールされていません  ");
        case 102:
            return Sjis("インストールされている Adobe Reader には対応していません  \r\nVer.") + "9" +
                   Sjis(" 以降の Adobe Reader をインストールしてください  ");
        case 201: return Sjis("『") + title + Sjis("』が見つかりません  ");
        case 301:
        case 302: return Sjis("PDFファイルの呼び出しができませんでした  \r\nRC = ") + std::to_string(code) + "  ";
        case 303:
            return Sjis("PDFファイルの呼び出しができませんでした  \r\nRC = ") + "303 / " + std::to_string(detail) + "  ";
        default: return {};
    }
}

TPDFHelp::TPDFHelp(std::unique_ptr<IPdfViewer> viewer) : viewer_(std::move(viewer)) {}

void TPDFHelp::LocateReader() {
    const int code = viewer_ ? viewer_->Locate() : 101;
    if (code != 0) {
        errorCode_ = code;
        errorText_ = PdfHelpErrorText(code, title_);
        return;
    }
    // Cleared only on success; CloseDocument does nothing while this flag is set.
    notReady_ = false;
    errorCode_ = 0;
    errorText_.clear();
}

void TPDFHelp::SetFileName(const std::string& path) {
    std::error_code ec;
    // A path that is not a regular file is stored as empty, which OpenDocument later reports as
    // 201.
    fileName_ = std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

// The offset applies to positive pages only: with an offset of 4, page 3 opens 7, but page 0 stays
// 0.
void TPDFHelp::ShowPage(int page) { OpenDocument(useOffset_ && page > 0 ? page + pageOffset_ : page); }

void TPDFHelp::OpenDocument(int page) {
    std::error_code ec;
    // Checked again here because the file may have gone since SetFileName accepted it.
    if (fileName_.empty() || !std::filesystem::is_regular_file(fileName_, ec)) {
        errorCode_ = 201;
        errorText_ = PdfHelpErrorText(201, title_);
        ShowMsgBoxPos(nullptr, errorText_, kProductTitle, MB_ICONERROR, kMsgBoxCenter);
        return;
    }
    int detail = 0;
    const int code = viewer_->Open(fileName_, page, &detail);
    if (code == 0) return;
    errorCode_ = code;
    errorText_ = PdfHelpErrorText(code, title_, detail);
    // A file the viewer cannot read would otherwise fail without a word.
    if (code == 303) ShowMsgBoxPos(nullptr, errorText_, kProductTitle, MB_ICONERROR, kMsgBoxCenter);
}

void TPDFHelp::CloseDocument() {
    if (notReady_ || !viewer_) return;
    viewer_->Close(fileName_);
}

// ----- The viewer window ---------------------------------------------------------------------------

namespace {

class ManualWindow : public QWidget {
public:
    ManualWindow() : QWidget(nullptr, Qt::Window) {
        setObjectName(QStringLiteral("ManualViewer"));
        // Closing the window only hides it, so the viewer's next Open can show the same one again.
        setAttribute(Qt::WA_DeleteOnClose, false);
        document = new QPdfDocument(this);
        view = new QPdfView(this);
        view->setObjectName(QStringLiteral("pdfView"));
        view->setDocument(document);
        view->setPageMode(QPdfView::PageMode::MultiPage);
        view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        resize(820, 900);
        // Mouse, wheel and size events arrive at the viewport but key presses at the view itself,
        // so both are watched.
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
        // The user's own scrolling, or a jump elsewhere, ends the wait for the window's size.
        connect(view->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { pendingPage_ = -1; });
        // JumpToPending's own jump also lands here; its page equals pendingPage_, so the wait goes
        // on. A jump to another page ends it.
        connect(view->pageNavigator(), &QPdfPageNavigator::jumped, this, [this](const QPdfLink& link) {
            if (link.page() != pendingPage_) pendingPage_ = -1;
        });
    }

    // Shows the window at page. A page's place depends on the width the pages are laid out at,
    // which a new window learns only once it is shown and sized (and again when the desktop gives
    // it another size): until the user moves, every new size goes back to the page.
    void ShowPage(int page) {
        show();
        raise();
        activateWindow();
        pendingPage_ = page;
        JumpToPending();
    }

    QPdfDocument* document;
    QPdfView* view;
    std::string file;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Resize:
                // Queued, so that the view has finished laying out its pages at the new width
                // before the jump is computed.
                if (watched == view->viewport() && pendingPage_ >= 0)
                    QMetaObject::invokeMethod(this, [this] { JumpToPending(); }, Qt::QueuedConnection);
                break;
            case QEvent::Wheel:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress: pendingPage_ = -1; break;
            default: break;
        }
        // Events are only observed: the base class returns false and they go on to their widget.
        return QWidget::eventFilter(watched, event);
    }

private:
    void JumpToPending() {
        // A queued call can run after the user has moved and cleared the page, so it is tested
        // again.
        if (pendingPage_ < 0) return;
        // The view scrolls only when the navigator's page changes: from a fresh history it does.
        QPdfPageNavigator* navigator = view->pageNavigator();
        navigator->clear();
        navigator->jump(pendingPage_, {}, 0);
    }

    // Zero-based page to return to after a resize; -1 when there is none.
    int pendingPage_ = -1;
};

class QtPdfViewer final : public IPdfViewer {
public:
    // The QPointer is null if the window is already gone, and deleting null does nothing.
    ~QtPdfViewer() override { delete window_.data(); }
    int Locate() override { return 0; }
    int Open(const std::string& file, int page, int* detail) override {
        if (!window_) window_ = new ManualWindow;
        ManualWindow& w = *window_;
        // The loaded document is kept when the same file is asked for again, so only the page
        // changes. After Close or a failed load it is not Ready and is loaded afresh.
        if (w.file != file || w.document->status() != QPdfDocument::Status::Ready) {
            const QPdfDocument::Error error = w.document->load(QString::fromStdString(file));
            if (error != QPdfDocument::Error::None) {
                w.file.clear();
                // The Qt error number goes out as detail and ends up in the text for 303. A window
                // made by this call has not been shown yet.
                if (detail) *detail = static_cast<int>(error);
                return 303;
            }
            w.file = file;
            w.setWindowTitle(w.document->metaData(QPdfDocument::MetaDataField::Title).toString());
        }
        const int last = w.document->pageCount() - 1;
        // With 10 pages last is 9, so page 25 opens 9 and -1 opens 0. For a document without pages
        // last is -1; max keeps the upper bound from falling below the lower, which std::clamp
        // does not allow.
        w.ShowPage(std::clamp(page, 0, std::max(last, 0)));
        return 0;
    }
    // Closes whatever document is loaded, regardless of the name passed. The window itself stays
    // for the next Open.
    void Close(const std::string&) override {
        if (!window_) return;
        window_->hide();
        window_->document->close();
        window_->file.clear();
    }
    // The window, for tests.
    QPointer<ManualWindow> window_;
};

}  // namespace

std::unique_ptr<IPdfViewer> MakeQtPdfViewer() { return std::make_unique<QtPdfViewer>(); }

}  // namespace qv
