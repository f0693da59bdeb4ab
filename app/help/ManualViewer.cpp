#include "app/help/ManualViewer.h"

#include <QApplication>
#include <QIODevice>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPdfLink>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WindowPlaces.h"
#include "app/help/ManualChannel.h"
#include "app/shared/WindowRules.h"
#include "app/shared/WorkArea.h"
#include "app/shared/FormNames.h"
#include "app/widgets/ProgramIcon.h"
#include "platform/FileOpen.h"
#include "platform/InputMethod.h"
#include "platform/QvApplication.h"
#include "platform/tempfiles/FdIo.h"

namespace qv {

namespace {

using ::qv::forms::U;

// The size the window asks for before its screen has a say: the outline and a page beside it.
constexpr QSize kWantedSize{1040, 900};
constexpr int kOutlineWidth = 220;
// Where an outline entry keeps its page.
constexpr int kPageRole = Qt::UserRole + 1;

// The view of the pages, which also paints the mark of a match over them and passes a click (a
// press and release without a drag) and the pointer's moves to the window.
class ManualPdfView final : public QPdfView {
public:
    using QPdfView::QPdfView;
    std::function<void(QPainter&)> paintOver;
    std::function<bool(const QPoint&)> click;  // true when taken
    std::function<void(const QPoint&)> hover;

    void Forget() {
        paintOver = nullptr;
        click = nullptr;
        hover = nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPdfView::paintEvent(event);
        if (paintOver) {
            QPainter painter(viewport());
            paintOver(painter);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        pressedAt_ = event->position().toPoint();
        QPdfView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint at = event->position().toPoint();
        if (event->button() == Qt::LeftButton && (at - pressedAt_).manhattanLength() <= QApplication::startDragDistance() &&
            click && click(at))
            return;
        QPdfView::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (hover) hover(event->position().toPoint());
        QPdfView::mouseMoveEvent(event);
    }

private:
    QPoint pressedAt_{-1000, -1000};
};

// The checked file as the document reads it: at offsets, through the descriptor checked, and no
// further than the size it was checked at, so that what is added to the file afterwards is never
// read and the bound on its size holds.
class CheckedFile final : public QIODevice {
public:
    CheckedFile(int fd, qint64 size, QObject* parent) : QIODevice(parent), file_(fd, size) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_.Size(); }

protected:
    qint64 readData(char* data, qint64 most) override { return file_.ReadInto(data, pos(), most); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    pdf::PdfFile file_;
};

// What a window manager adds round the client area before it says so itself: a border and the
// title bar (WindowFrameAllowance, shared out).
QMargins FrameAllowance() {
    const QSize allowance = WindowFrameAllowance();
    const int side = allowance.width() / 2;
    return {side, allowance.height() - side, side, side};
}

}  // namespace

QRect ManualViewerGeometry(const QSize& wanted, const QRect& opener, const QRect& available, const QMargins& frame) {
    const QSize most = available.size().shrunkBy(frame);
    const QSize client = wanted.boundedTo(most).expandedTo(QSize(1, 1));
    const QSize outer = client.grownBy(frame);
    const QRect over = opener.isEmpty() ? available : opener;
    // In 64 bits: the opener may lie anywhere an int reaches, and half a step past it must not wrap.
    using I = std::int64_t;
    I x = over.x() + (I(over.width()) - outer.width()) / 2;
    I y = over.y() + (I(over.height()) - outer.height()) / 2;
    // Within the free area: the top-left corner wins where the window is larger than it.
    x = std::max<I>(available.left(), std::min<I>(x, I(available.right()) + 1 - outer.width()));
    y = std::max<I>(available.top(), std::min<I>(y, I(available.bottom()) + 1 - outer.height()));
    return QRect(QPoint(int(x), int(y)) + QPoint(frame.left(), frame.top()), client);
}

ManualMatch NextManualMatch(int pageCount, ManualMatch from, bool backwards,
                            const std::function<int(int page)>& matchesOn) {
    if (pageCount <= 0) return {};
    const bool fromMatch = from.page >= 0 && from.page < pageCount;
    const int first = fromMatch ? from.page : (backwards ? pageCount - 1 : 0);
    const int step = backwards ? -1 : 1;
    // A round over every page, and with a match to start from once more onto its page, for the
    // matches on the other side of it.
    const int rounds = fromMatch ? pageCount + 1 : pageCount;
    for (int i = 0; i < rounds; ++i) {
        const int page = ((first + step * i) % pageCount + pageCount) % pageCount;
        const int n = matchesOn(page);
        if (n <= 0) continue;
        if (fromMatch && i == 0) {
            const int next = backwards ? std::min(from.index - 1, n - 1) : from.index + 1;
            if (next >= 0 && next < n) return {page, next};
            continue;
        }
        return {page, backwards ? n - 1 : 0};
    }
    return {};
}

ComeForward HowToComeForward(QStringView platformName) {
    return platformName.startsWith(u"wayland") ? ComeForward::ShowAnew : ComeForward::RaiseAndActivate;
}

TManualViewer::TManualViewer(QWidget* parent, ComeForward forward)
    : QWidget(parent, Qt::Window), manual_(manualviewer::ProgramManual()), forward_(forward) {
    setObjectName(QStringLiteral("ManualViewer"));
    document = new QPdfDocument(this);
    search_ = new QPdfSearchModel(this);
    search_->setDocument(document);

    auto tool = [this](const char* name, const char* caption, const char* tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(U(caption));
        b->setToolTip(U(tip));
        b->setAutoRaise(true);
        return b;
    };
    tbtnPrior = tool("tbtnPrior", "前のページ", "前のページを表示します");
    tbtnNext = tool("tbtnNext", "次のページ", "次のページを表示します");
    // A number box as the program's others: the input method off, full-width digits taken.
    spnPage = new NumberSpinBox(this);
    spnPage->setObjectName(QStringLiteral("spnPage"));
    spnPage->setAccessibleName(QString::fromUtf8("ページ番号"));
    spnPage->setToolTip(U("表示するページの番号"));
    spnPage->setRange(1, 1);
    spnPage->setKeyboardTracking(false);
    lblPageCount = new QLabel(U("/ 0 ページ"), this);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    tbtnFitWidth = tool("tbtnFitWidth", "幅に合わせる", "ページの幅をウィンドウに合わせます");
    tbtnFitPage = tool("tbtnFitPage", "ページ全体", "ページ全体をウィンドウに収めます");
    tbtnFitWidth->setCheckable(true);
    tbtnFitPage->setCheckable(true);
    auto* findLabel = new QLabel(U("検索："), this);
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(U("検索する文字"));
    edtFind->setClearButtonEnabled(true);
    findLabel->setBuddy(edtFind);
    tbtnFindPrior = tool("tbtnFindPrior", "前を検索", "前の一致箇所を表示します");
    tbtnFindNext = tool("tbtnFindNext", "次を検索", "次の一致箇所を表示します");

    auto* view = new ManualPdfView(this);
    pdfView = view;
    pdfView->setObjectName(QStringLiteral("pdfView"));
    pdfView->setAccessibleName(QString::fromUtf8("マニュアル"));
    pdfView->setDocument(document);
    pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdfView->viewport()->setMouseTracking(true);
    view->paintOver = [this](QPainter& painter) { PaintMark(painter); };
    view->click = [this](const QPoint& at) { return FollowLinkAt(at); };
    view->hover = [this](const QPoint& at) {
        if (LinkAt(at)) pdfView->viewport()->setCursor(Qt::PointingHandCursor);
        else pdfView->viewport()->unsetCursor();
    };

    outline_ = new QStandardItemModel(this);
    tvOutline = new QTreeView(this);
    tvOutline->setObjectName(QStringLiteral("tvOutline"));
    tvOutline->setAccessibleName(QString::fromUtf8("目次"));
    tvOutline->setModel(outline_);
    tvOutline->setHeaderHidden(true);
    tvOutline->setUniformRowHeights(true);
    tvOutline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvOutline->setToolTip(U("目次：クリックするとそのページを表示します"));
    const auto showOutlined = [this](const QModelIndex& index) {
        const int page = index.isValid() ? index.data(kPageRole).toInt() : -1;
        if (page >= 0) SetPage(page);
    };
    connect(tvOutline, &QTreeView::clicked, this, showOutlined);
    connect(tvOutline, &QTreeView::activated, this, showOutlined);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(tvOutline);
    split->addWidget(pdfView);
    split->setStretchFactor(1, 1);
    split->setSizes({kOutlineWidth, kWantedSize.width() - kOutlineWidth});
    // The outline's place is kept while the outline is read (the manual has one): the pages are not
    // laid out anew, narrower, just after they are shown.
    lblFind = new QLabel(this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    // Its line is kept when it says nothing: a view that grew and shrank with it would go back to
    // the top of the page shown, away from the match it has just shown.
    QSizePolicy keepLine = lblFind->sizePolicy();
    keepLine.setRetainSizeWhenHidden(true);
    lblFind->setSizePolicy(keepLine);
    lblFind->hide();

    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    for (QWidget* w : std::initializer_list<QWidget*>{tbtnPrior, tbtnNext, spnPage, lblPageCount})
        row->addWidget(w);
    row->addSpacing(12);
    row->addWidget(tbtnFitWidth);
    row->addWidget(tbtnFitPage);
    row->addStretch();
    row->addWidget(findLabel);
    row->addWidget(edtFind, 1);
    row->addWidget(tbtnFindPrior);
    row->addWidget(tbtnFindNext);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(row);
    layout->addWidget(split, 1);
    layout->addWidget(lblFind);

    connect(tbtnPrior, &QToolButton::clicked, this, &TManualViewer::PriorPage);
    connect(tbtnNext, &QToolButton::clicked, this, &TManualViewer::NextPage);
    connect(spnPage, &QSpinBox::valueChanged, this, [this](int number) {
        if (number - 1 != Page()) SetPage(number - 1);
    });
    connect(pdfView->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &TManualViewer::PageShown);
    // The user's own scrolling, or a jump elsewhere, ends the wait for the window's size.
    pdfView->viewport()->installEventFilter(this);
    pdfView->installEventFilter(this);
    connect(pdfView->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { pendingPage_ = -1; });
    connect(pdfView->pageNavigator(), &QPdfPageNavigator::jumped, this, [this](const QPdfLink& link) {
        if (link.page() != pendingPage_) pendingPage_ = -1;
    });
    connect(tbtnFitWidth, &QToolButton::clicked, this, &TManualViewer::ZoomToWidth);
    connect(tbtnFitPage, &QToolButton::clicked, this, &TManualViewer::ZoomToPage);
    connect(edtFind, &QLineEdit::returnPressed, this, [this] { Find(edtFind->text()); });
    connect(tbtnFindNext, &QToolButton::clicked, this, [this] { Find(edtFind->text()); });
    connect(tbtnFindPrior, &QToolButton::clicked, this, [this] { Find(edtFind->text(), true); });
    connect(edtFind, &QLineEdit::textChanged, this, [this] {
        lblFind->hide();
        ClearMark();
    });
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] {
        edtFind->setFocus();
        edtFind->selectAll();
    });
    auto* again = new QShortcut(QKeySequence::FindNext, this);
    connect(again, &QShortcut::activated, this, [this] { Find(edtFind->text()); });
    auto* back = new QShortcut(QKeySequence::FindPrevious, this);
    connect(back, &QShortcut::activated, this, [this] { Find(edtFind->text(), true); });

    UpdateZoomButtons();
    PageShown(0);
    resize(QSize(std::max(kWantedSize.width(), sizeHint().width()), kWantedSize.height()));
}

TManualViewer::~TManualViewer() {
    StopGuide();
    // The children go after this window's own part is gone, and closing the document tells the
    // view and its navigator, whose signals come here: nothing of theirs may reach it by then.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    static_cast<ManualPdfView*>(pdfView)->Forget();
    DropDocument();
}

namespace {

// A file's identity: the same device and inode are the same file, whatever name reaches it; a copy
// is another.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

enum class ManualOpen { Opened, Missing, NotTheManual, Unreadable };

// Opens file for reading when it is the manual, and nothing else ever: any program of the user may
// name the file, and change what the name names at any moment. The name is first taken as a place
// alone (O_PATH), which opens nothing: not a named pipe, whose writer would see a reader, nor a
// device, whose driver would act, nor a file that blocks. Only the file that place holds, proved
// the manual, is opened for reading, through the place and not by the name again. Where there is no
// /proc to do that through, the name is opened once more without following a link and without
// blocking, and what it opened proved again. fd and st: the file opened, as it is.
ManualOpen OpenManual(const std::string& file, const struct stat* manual, UniqueFd& fd, struct stat& st) {
    const auto isManual = [manual, &st](int held) {
        return manual && ::fstat(held, &st) == 0 && S_ISREG(st.st_mode) && SameFile(st, *manual);
    };
    const UniqueFd place(FileOpener::Current().Open(file, O_PATH | O_CLOEXEC, 0));
    if (!place.Valid()) return errno == ENOENT || errno == ENOTDIR ? ManualOpen::Missing : ManualOpen::NotTheManual;
    if (!isManual(place.Get())) return ManualOpen::NotTheManual;
    constexpr int kRead = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    fd.Reset(FileOpener::Current().Open("/proc/self/fd/" + std::to_string(place.Get()), kRead, 0));
    if (!fd.Valid() && errno == ENOENT) fd.Reset(FileOpener::Current().Open(file, kRead | O_NOFOLLOW, 0));
    if (!fd.Valid()) return ManualOpen::Unreadable;
    return isManual(fd.Get()) ? ManualOpen::Opened : ManualOpen::NotTheManual;
}

}  // namespace

TManualViewer::LoadResult TManualViewer::LoadFile(const std::string& file) {
    // The manual alone is read: its identity is taken first, and the file named must be it before
    // it is opened for reading. All of it is read through the descriptor proved, never by the name
    // again, which may name another file by then. What the window shows stays as it was for any
    // other file.
    struct stat manual {};
    const bool known = ::stat(manual_.c_str(), &manual) == 0 && S_ISREG(manual.st_mode);
    UniqueFd fd;
    struct stat st {};
    switch (OpenManual(file, known ? &manual : nullptr, fd, st)) {
        case ManualOpen::Opened: break;
        case ManualOpen::Missing: return {QPdfDocument::Error::FileNotFound};
        case ManualOpen::NotTheManual: return {QPdfDocument::Error::Unknown, false, pdf::PageTreeFault::None, true};
        case ManualOpen::Unreadable: return {QPdfDocument::Error::InvalidFileFormat};
    }
    CloseFile();
    loaded_ = st;
    if (st.st_size > kMostBytes) return {QPdfDocument::Error::Unknown, true};
    UniqueFd guideFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!guideFd.Valid()) return {QPdfDocument::Error::Unknown};
    guideSource_ = std::make_shared<pdf::PdfFile>(guideFd.Release(), qint64(st.st_size));
    if (const pdf::PageTreeFault tree = pdf::JudgePageTree(pdf::PageTreeOf(guideSource_)); tree != pdf::PageTreeFault::None) {
        guideSource_.reset();
        return {QPdfDocument::Error::Unknown, false, tree};
    }
    source_ = new CheckedFile(fd.Release(), qint64(st.st_size), this);
    document->load(source_);
    const QPdfDocument::Error error =
        document->status() == QPdfDocument::Status::Ready ? QPdfDocument::Error::None : document->error();
    if (error != QPdfDocument::Error::None) {
        guideSource_.reset();
        DropDocument();
        return {error};
    }
    file_ = file;
    setWindowTitle(document->metaData(QPdfDocument::MetaDataField::Title).toString());
    // Read once, before any page is drawn: the drawing thread holds the library's lock while it
    // draws, and the window's thread, asking the library for a size as the pointer moves or a mark
    // is painted, would wait for it, and every request the viewer answers with it.
    pageSizes_.clear();
    for (int page = 0; page < document->pageCount(); ++page) pageSizes_.push_back(document->pagePointSize(page));
    PageShown(0);
    ReadGuide();
    return {};
}

void TManualViewer::DropDocument() {
    pageSizes_.clear();
    document->close();
    delete source_;
    source_ = nullptr;
}

void TManualViewer::CloseFile() {
    StopGuide();
    ++loads_;
    DropDocument();
    file_.clear();
    links_.clear();
    outline_->clear();
    match_ = {};
    matchText_.clear();
    lblFind->hide();
    ClearMark();
    PageShown(0);
}

void TManualViewer::ReadGuide() {
    if (!guideSource_ || guideReader_.joinable()) return;
    const unsigned load = loads_;
    guideReader_ = std::thread([this, load, source = std::shared_ptr<const pdf::PdfSource>(guideSource_)] {
        // Below the page's drawing (the document's renderer has a thread of its own), which the
        // help request waits for and the links are not wanted before; not far below, so that on a
        // busy machine they still come within a moment. On Linux, nice changes the calling
        // thread's priority alone.
        (void)!::nice(10);
        pdf::PdfGuide guide = pdf::ReadGuide(source);
        // The window waits for this thread before it goes, or reads another file.
        QMetaObject::invokeMethod(
            this, [this, load, guide = std::move(guide)]() mutable { GuideArrived(load, std::move(guide)); },
            Qt::QueuedConnection);
    });
}

void TManualViewer::GuideArrived(unsigned load, pdf::PdfGuide guide) {
    if (load != loads_) return;
    if (guideReader_.joinable()) guideReader_.join();
    guideSource_.reset();
    links_ = std::move(guide.links);
    links_.resize(std::size_t(PageCount()));
    // The tree in its order, level by level.
    std::vector<std::pair<const std::vector<pdf::OutlineEntry>*, QStandardItem*>> todo{{&guide.outline, outline_->invisibleRootItem()}};
    while (!todo.empty()) {
        const auto [entries, parent] = todo.back();
        todo.pop_back();
        for (const pdf::OutlineEntry& entry : *entries) {
            auto* item = new QStandardItem(entry.title);
            item->setEditable(false);
            item->setData(entry.page < PageCount() ? entry.page : -1, kPageRole);
            parent->appendRow(item);
            if (!entry.children.empty()) todo.emplace_back(&entry.children, item);
        }
    }
    tvOutline->setVisible(outline_->rowCount() > 0);
}

void TManualViewer::StopGuide() {
    if (guideSource_) guideSource_->Stop();
    if (guideReader_.joinable()) guideReader_.join();
    guideSource_.reset();
}

bool TManualViewer::Ready() const { return document->status() == QPdfDocument::Status::Ready; }

bool TManualViewer::Holds(const std::string& file) const {
    struct stat now {};
    return Ready() && file == file_ && ::stat(file.c_str(), &now) == 0 && SameFile(now, loaded_) &&
           now.st_size == loaded_.st_size && now.st_mtim.tv_sec == loaded_.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == loaded_.st_mtim.tv_nsec;
}

int TManualViewer::PageCount() const { return Ready() ? document->pageCount() : 0; }

QSizeF TManualViewer::PagePoints(int page) const {
    return page >= 0 && page < int(pageSizes_.size()) ? pageSizes_[std::size_t(page)] : QSizeF();
}

int TManualViewer::Page() const { return pdfView->pageNavigator()->currentPage(); }

void TManualViewer::ShowPage(int page, const QRect& opener) {
    if (!placed_) opener_ = opener;
    if (forward_ == ComeForward::ShowAnew && isVisible() && !isActiveWindow()) hide();
    show();
    raise();
    activateWindow();
    pendingPage_ = std::clamp(page, 0, std::max(PageCount() - 1, 0));
    JumpToPending();
}

void TManualViewer::SetPage(int page) {
    pendingPage_ = -1;
    Jump(std::clamp(page, 0, std::max(PageCount() - 1, 0)));
}

void TManualViewer::Jump(int page, QPointF location) {
    QPdfPageNavigator* navigator = pdfView->pageNavigator();
    {
        // The navigator may hold the page while the view shows another place (a new size, the
        // user's scrolling), and a fresh history holds the first page: quietly start it on
        // another page, so that the jump is a change for the first page too.
        const QSignalBlocker quiet(navigator);
        navigator->clear();
        if (page == navigator->currentPage()) navigator->update(page + 1, {}, navigator->currentZoom());
    }
    navigator->jump(page, location, 0);
}

void TManualViewer::JumpToPending() {
    if (pendingPage_ >= 0) Jump(pendingPage_);
}

bool TManualViewer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            // The view keeps its offset in pixels across a new size, at which the pages are laid
            // out anew: the page that was shown is shown again, once the new layout is made. The
            // page is taken at the first of a run of sizes, before the layout moves it.
            if (watched == pdfView->viewport() && PageCount() > 0 && resizedFrom_ < 0) {
                resizedFrom_ = Page();
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        const int page = resizedFrom_;
                        resizedFrom_ = -1;
                        if (pendingPage_ >= 0) JumpToPending();
                        else if (page >= 0 && page < PageCount()) Jump(page);
                    },
                    Qt::QueuedConnection);
            }
            break;
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress: pendingPage_ = -1; break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void TManualViewer::PriorPage() { SetPage(Page() - 1); }
void TManualViewer::NextPage() { SetPage(Page() + 1); }

void TManualViewer::ZoomToWidth() { Zoom(true); }

void TManualViewer::ZoomToPage() { Zoom(false); }

void TManualViewer::Zoom(bool toWidth) {
    // The view keeps its scroll offset in pixels across a new zoom, which shows another page:
    // the page that was shown is shown again.
    const int page = Page();
    pdfView->setZoomMode(toWidth ? QPdfView::ZoomMode::FitToWidth : QPdfView::ZoomMode::FitInView);
    UpdateZoomButtons();
    if (PageCount() > 0) SetPage(page);
}

void TManualViewer::UpdateZoomButtons() {
    tbtnFitWidth->setChecked(pdfView->zoomMode() == QPdfView::ZoomMode::FitToWidth);
    tbtnFitPage->setChecked(pdfView->zoomMode() == QPdfView::ZoomMode::FitInView);
}

void TManualViewer::PageShown(int page) {
    const int count = PageCount();
    const QSignalBlocker quiet(spnPage);
    spnPage->setRange(count > 0 ? 1 : 0, std::max(count, 0));
    spnPage->setValue(count > 0 ? page + 1 : 0);
    spnPage->setEnabled(count > 1);
    lblPageCount->setText(U("/ %1 ページ").arg(count));
    tbtnPrior->setEnabled(count > 0 && page > 0);
    tbtnNext->setEnabled(count > 0 && page < count - 1);
    for (QWidget* w : std::initializer_list<QWidget*>{tbtnFitWidth, tbtnFitPage, edtFind, tbtnFindPrior, tbtnFindNext})
        w->setEnabled(count > 0);
}

bool TManualViewer::Find(const QString& text, bool backwards) {
    const QString wanted = text.trimmed();
    if (wanted.isEmpty() || PageCount() == 0) return false;
    if (wanted != matchText_) {
        search_->setSearchString(wanted);
        matchText_ = wanted;
        match_ = {};
    }
    // A new search starts on the page shown; a repeated one after the match it showed.
    ManualMatch from = match_;
    if (from.page < 0) from = {Page(), backwards ? std::numeric_limits<int>::max() : -1};
    const ManualMatch found = NextManualMatch(PageCount(), from, backwards,
                                              [this](int page) { return int(search_->resultsOnPage(page).size()); });
    if (found.page < 0) {
        lblFind->setText(U("「%1」は見つかりませんでした").arg(wanted));
        lblFind->show();
        return false;
    }
    match_ = found;
    const QList<QPdfLink> links = search_->resultsOnPage(found.page);
    pendingPage_ = -1;
    Jump(found.page, links.at(found.index).location());
    mark_ = links.at(found.index).rectangles();
    markPage_ = found.page;
    lblFind->setText(U("「%1」：%2 ページ").arg(wanted).arg(found.page + 1));
    lblFind->show();
    // The view goes to the top of the page: the match goes up to a third of the view's height,
    // where the view still counts its page as the one shown.
    const QRectF area = MarkedArea();
    if (!area.isEmpty()) {
        QScrollBar* bar = pdfView->verticalScrollBar();
        bar->setValue(bar->value() + int(area.top()) - pdfView->viewport()->height() / 3);
    }
    pdfView->viewport()->update();
    return true;
}

QRect TManualViewer::PageRect(int page) const {
    if (page < 0 || page >= PageCount()) return {};
    // As QPdfView computes its layout: sizes at the screen's resolution, scaled to the zoom.
    const qreal resolution = QGuiApplication::primaryScreen()->logicalDotsPerInch() / 72.0;
    const QMargins margins = pdfView->documentMargins();
    const QSize port = pdfView->viewport()->size();
    auto sizeOf = [&](int p) {
        const QSizeF points = PagePoints(p);
        switch (pdfView->zoomMode()) {
            case QPdfView::ZoomMode::Custom: return QSizeF(points * resolution * pdfView->zoomFactor()).toSize();
            case QPdfView::ZoomMode::FitToWidth: {
                const QSize size = QSizeF(points * resolution).toSize();
                return size * (qreal(port.width() - margins.left() - margins.right()) / qreal(size.width()));
            }
            case QPdfView::ZoomMode::FitInView:
                return QSizeF(points * resolution)
                    .toSize()
                    .scaled(port + QSize(-margins.left() - margins.right(), -pdfView->pageSpacing()), Qt::KeepAspectRatio);
        }
        return QSize();
    };
    int widest = 0, y = margins.top();
    QSize size;
    for (int p = 0; p < PageCount(); ++p) {
        const QSize s = sizeOf(p);
        widest = std::max(widest, s.width());
        if (p < page) y += s.height() + pdfView->pageSpacing();
        if (p == page) size = s;
    }
    const int total = widest + margins.left() + margins.right();
    const int x = (std::max(total, port.width()) - size.width()) / 2;
    return QRect(QPoint(x - pdfView->horizontalScrollBar()->value(), y - pdfView->verticalScrollBar()->value()), size);
}

QRectF TManualViewer::ViewArea(int page, const QRectF& points) const {
    const QRect rect = PageRect(page);
    const QSizeF size = rect.isEmpty() ? QSizeF() : PagePoints(page);
    if (size.isEmpty()) return {};
    const qreal sx = rect.width() / size.width(), sy = rect.height() / size.height();
    return QRectF(rect.x() + points.x() * sx, rect.y() + points.y() * sy, points.width() * sx, points.height() * sy);
}

std::pair<int, QPointF> TManualViewer::PagePointAt(const QPoint& pos) const {
    const int shown = Page();
    // The page shown and its neighbours are the ones the viewport can hold at a time.
    for (int page = std::max(0, shown - 2); page < std::min(PageCount(), shown + 3); ++page) {
        const QRect rect = PageRect(page);
        if (!rect.contains(pos)) continue;
        const QSizeF size = PagePoints(page);
        return {page, QPointF((pos.x() - rect.x()) * size.width() / rect.width(), (pos.y() - rect.y()) * size.height() / rect.height())};
    }
    return {-1, {}};
}

const pdf::PageLink* TManualViewer::LinkAt(const QPoint& pos) const {
    const auto [page, point] = PagePointAt(pos);
    if (page < 0 || page >= int(links_.size())) return nullptr;
    for (const pdf::PageLink& link : links_[std::size_t(page)])
        if (link.area.contains(point)) return &link;
    return nullptr;
}

bool TManualViewer::FollowLinkAt(const QPoint& pos) {
    const pdf::PageLink* link = LinkAt(pos);
    if (!link) return false;
    SetPage(link->target);
    return true;
}

QRectF TManualViewer::MarkedArea() const {
    QRectF area;
    for (const QRectF& r : mark_) area |= ViewArea(markPage_, r);
    return area;
}

void TManualViewer::PaintMark(QPainter& painter) const {
    if (markPage_ < 0) return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QRectF& r : mark_) {
        const QRectF area = ViewArea(markPage_, r).adjusted(-2, -2, 2, 2);
        painter.fillRect(area, QColor(255, 200, 0, 90));
        painter.setPen(QPen(QColor(230, 120, 0), 2));
        painter.drawRect(area);
    }
}

void TManualViewer::ClearMark() {
    mark_.clear();
    markPage_ = -1;
    if (pdfView) pdfView->viewport()->update();
}

void TManualViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (placed_) return;
    placed_ = true;
    Place();
}

bool TManualViewer::event(QEvent* event) {
    // Placed first with an allowance for the frame; once the window manager has framed the window,
    // once more with the frame it has (its title bar and borders shared out otherwise).
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::WindowActivate) && placed_ && !framed_ && isVisible() &&
        frameGeometry() != geometry()) {
        framed_ = true;
        QMetaObject::invokeMethod(this, [this] { Place(); }, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void TManualViewer::Place() {
    QScreen* on = opener_.isEmpty() ? nullptr : QGuiApplication::screenAt(opener_.center());
    if (!on) on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on) return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // A window manager that has framed the window says how; before that, the allowance.
    const QMargins margins = frame != client ? QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                                        frame.right() - client.right(), frame.bottom() - client.bottom())
                                             : FrameAllowance();
    const QSize wanted(std::max(kWantedSize.width(), sizeHint().width()), kWantedSize.height());
    setGeometry(ManualViewerGeometry(wanted, opener_, WindowWorkArea(on), margins));
}

// ----- The window as the viewer program serves requests with it ------------------------------------

ManualWindowViewer::~ManualWindowViewer() { delete window_.data(); }

int ManualWindowViewer::Show(const std::string& file, int page, const QRect& opener, int* detail) {
    if (!window_) {
        window_ = new TManualViewer;
        window_->SetManual(manual_);
    }
    TManualViewer& w = *window_;
    if (!w.Holds(file)) {
        const TManualViewer::LoadResult load = w.LoadFile(file);
        if (!load.Loaded()) {
            // The channel's numbers for a file the document never read lie above its own errors.
            if (detail) *detail = load.notTheManual                               ? manualviewer::kNotTheManual
                                  : load.tooLarge                                 ? manualviewer::kFileTooLarge
                                  : load.pageTree != pdf::PageTreeFault::None ? manualviewer::PageTreeError(load.pageTree)
                                                                              : static_cast<int>(load.error);
            return 303;
        }
    }
    w.ShowPage(page, opener);
    return 0;
}

void ManualWindowViewer::Close(const std::string&) {
    if (!window_) return;
    window_->hide();
    window_->CloseFile();
}

std::unique_ptr<IPdfViewer> MakeQtPdfViewer(const std::filesystem::path& manual) {
    return std::make_unique<ManualWindowViewer>(manual);
}

void PrepareManualViewerProgram(QApplication& app) {
    InstallQtTranslation(app);
    InstallProgramIcon();
    InstallWindowRules();
}

}  // namespace qv
