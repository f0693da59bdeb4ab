/*
 * Previews a list print on screen, one page at a time, before it goes to the printer. The source
 * supplies the printer, layout, rows and record counts; RenderPage records the current page into
 * contents_ in printer units, and PagePanel plays that picture back scaled to its own size.
 * Changing the zoom therefore just resizes and repaints the panel, while changing the page records
 * it again. chosenZoom_ holds what the user picked and appliedZoom_ what the panel was last sized
 * for; ApplyZoom brings the two together once resizeOn_ is set. PreparePicture must come before
 * RenderPage, because it creates the picture that is drawn into.
 */
#include "printdialogs/LPPrevw.h"

#include <algorithm>
#include <cmath>

#include <QActionGroup>
#include <QCloseEvent>
#include <QStyle>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "platform/draw/Canvas.h"
#include "app/shared/EnterKey.h"
#include "platform/IniFile.h"
#include "printdialogs/PrinterListPrintJob.h"
#include "printmodel/PrtInfo.h"
#include "app/settings/Settings.h"
#include "platform/draw/TextMetrics.h"
#include "platform/WindowPlaces.h"

namespace qv {

namespace {

// Indexed by the same number as the zoom combo, the zoom menu and the stored "Zoom" value, so the
// order must stay in step with saved settings. Entry 0 is no percentage: it stands for fitting the
// whole page, and PreviewZoomScale computes that scale from the viewport.
constexpr int kZoomPercents[kPreviewZoomCount] = {0, 200, 175, 150, 125, 100, 75, 50};
constexpr std::string_view kPreviewSection = "LIST PRINT PREVIEW";

}  // namespace

// Rounds up, so a partly filled last page counts: 21 records at 10 per page give (21 + 9) / 10 =
// 3. No records, or no room for any, gives 0 pages, which the window shows as page 0.
int PreviewPageCount(int recordCount, int recordsPerPage) {
    if (recordsPerPage <= 0 || recordCount <= 0) return 0;
    return (recordCount + recordsPerPage - 1) / recordsPerPage;
}

// Finds the entry at which a page begins by skipping the records of the pages before it. A result
// of range.Last + 1 means the page lies past the end of the range.
int PreviewPageStart(const TLayoutInfo& layout, const IListPrintRows& rows, const TListPrintRange& range,
                     int recordsPerPage, int page) {
    // Widened before multiplying, so a high page number cannot overflow int.
    const long long skip = static_cast<long long>(std::max(0, page - 1)) * std::max(0, recordsPerPage);
    // With DataSelect nonzero each entry in the range counts, so the start is plain arithmetic:
    // Start 5, 10 per page, page 3 gives 5 + 20 = 25.
    if (layout.DataSelect != 0) return int(std::min<long long>(range.Start + skip, range.Last + 1LL));
    // Otherwise just the selected rows count and they have to be walked. With rows 2, 4 and 7
    // selected and 2 per page, page 2 skips two of them and starts at 7.
    long long counted = 0;
    for (int e = range.Start; e <= range.Last; ++e) {
        if (!rows.IsSelected(e)) continue;
        if (counted == skip) return e;
        ++counted;
    }
    return range.Last + 1;
}

QString PreviewZoomCaption(int index) {
    if (index <= 0 || index >= kPreviewZoomCount) return QStringLiteral("用紙全体");
    return QString::number(kZoomPercents[index]) + QStringLiteral("%");
}

double PreviewZoomScale(int index, QSize screenPage, QSize viewport) {
    if (index > 0 && index < kPreviewZoomCount) return kZoomPercents[index] / 100.0;
    if (screenPage.width() <= 0 || screenPage.height() <= 0) return 1.0;
    // The smaller ratio lets both sides fit. The 44 pixels cover the borders ApplyZoom puts around
    // the page, at least 20 on each side, with a little to spare so that no scroll bars are
    // needed. A page of 800 x 1200 in a viewport of 844 x 644 gives min(1.0, 0.5) = 0.5.
    return std::min(double(viewport.width() - 44) / screenPage.width(), double(viewport.height() - 44) / screenPage.height());
}

QSize PreviewPanelSize(QSize screenPage, double scale) {
    return {int(RoundHalfAway(static_cast<long double>(screenPage.width()) * scale)),
            int(RoundHalfAway(static_cast<long double>(screenPage.height()) * scale))};
}

QString PreviewZoomText(double scale) {
    return QStringLiteral("  表示： %1%").arg(RoundHalfAway(static_cast<long double>(scale) * 100));
}

// The white page: the printable area's dotted outline and the page picture stretched over it.
class TListPrintPreview::PagePanel : public QWidget {
public:
    // Keeps a reference to the window and reads its picture and page sizes at paint time, so after
    // a change an update() is enough.
    explicit PagePanel(TListPrintPreview& owner) : QWidget(nullptr), owner_(owner) {
        setObjectName("pnlPage");
        setAutoFillBackground(false);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QSize phys = owner_.physical_;
        // Both sizes are divisors below; without a physical page size just the white sheet and its
        // border are drawn.
        if (phys.width() > 0 && phys.height() > 0) {
            // Converts printer units to panel pixels. With a physical width of 4960 and a panel
            // 620 wide, sx is 0.125, so a left offset of 120 lands at pixel 15.
            const double sx = double(width()) / phys.width(), sy = double(height()) / phys.height();
            const QRect& a = owner_.printable_;
            const QRect dest(int(std::lround(a.left() * sx)), int(std::lround(a.top() * sy)),
                             int(std::lround(a.width() * sx)), int(std::lround(a.height() * sy)));
            QPen pen(QColor(192, 192, 192));
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            // A one-pixel outline drawn by drawRect reaches one pixel beyond the rectangle's width
            // and height, hence the reduction by 1.
            p.drawRect(dest.adjusted(0, 0, -1, -1));
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            owner_.contents_->Play(p, dest);
        }
        p.setPen(Qt::gray);
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    TListPrintPreview& owner_;
};

// Builds the controls, restores the saved settings, then loads and renders the first page. The
// panel gets its size later, when showEvent calls ApplyZoom.
TListPrintPreview::TListPrintPreview(IListPreviewSource& source, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      source_(source),
      contents_(std::make_unique<DisplayList>(QSize(1, 1))) {
    setObjectName("ListPrintPreview");
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QStringLiteral("プレビュー"));
    // Closing deletes the window, so it must be created with new, and the destructor then saves
    // the settings.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 4, 16, 4);
    // A step of -2 or 2 means the first or last page; -1 and 1 are relative to the current one.
    // The target is worked out at the click, so it follows later changes of pageCount_.
    auto tool = [&](const char* name, const QString& hint, Qt::ArrowType arrow, int step) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setArrowType(arrow);
        connect(b, &QToolButton::clicked, this, [this, step] {
            const int target = step == -2 ? 1 : step == 2 ? pageCount_ : currentPage_ + step;
            GoToPage(target);
        });
        top->addWidget(b);
        return b;
    };
    btnFirst_ = tool("sbtnFirst", QStringLiteral("先頭のデータ"), Qt::UpArrow, -2);
    btnFirst_->setText(QStringLiteral("|◀"));
    btnFirst_->setArrowType(Qt::NoArrow);
    btnPrev_ = tool("sbtnPrev", QStringLiteral("１つ前のデータ"), Qt::LeftArrow, -1);
    btnNext_ = tool("sbtnNext", QStringLiteral("次のデータ"), Qt::RightArrow, 1);
    btnLast_ = tool("sbtnLast", QStringLiteral("最後のデータ"), Qt::NoArrow, 2);
    btnLast_->setText(QStringLiteral("▶|"));
    lblPage_ = new QLabel(this);
    lblPage_->setObjectName("lblPage");
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName("lblPageCount");
    top->addSpacing(8);
    top->addWidget(lblPage_);
    top->addWidget(new QLabel(QStringLiteral("/"), this));
    top->addWidget(lblCount_);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("倍率："), this));
    top->addSpacing(8);
    cbZoom_ = new QComboBox(this);
    cbZoom_->setObjectName("cbZoom");
    for (int i = 0; i < kPreviewZoomCount; ++i) cbZoom_->addItem(PreviewZoomCaption(i));
    top->addWidget(cbZoom_);
    top->addSpacing(16);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName("bbtnClose");
    top->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("sbPreview");
    scroll_->setAccessibleName(QString::fromUtf8("プレビュー"));
    scroll_->setFocusPolicy(Qt::StrongFocus);
    scroll_->setBackgroundRole(QPalette::Dark);
    panel_ = new PagePanel(*this);
    auto* holder = new QWidget;
    holder->setObjectName("pnlSpacer");
    // The panel sits inside a larger holder, which is what the scroll area scrolls; that leaves
    // room for the margin around the page. The holder owns the panel, and the scroll area owns the
    // holder.
    panel_->setParent(holder);
    scroll_->setWidget(holder);
    // The viewport and the page share the mouse handling in eventFilter, so the zoom menu also
    // opens beside the page. The combo is filtered for the Enter key.
    scroll_->viewport()->installEventFilter(this);
    panel_->installEventFilter(this);
    cbZoom_->installEventFilter(this);

    auto* bar = new QStatusBar(this);
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        status_[i] = new QLabel(this);
        status_[i]->setObjectName(QStringLiteral("pnlStatus%1").arg(i));
        bar->addWidget(status_[i], i == 0 ? 1 : 0);
    }
    status_[1]->setMinimumWidth(ScaleByDpi(90, true));

    zoomMenu_ = new QMenu(QStringLiteral("倍率"), this);
    auto* group = new QActionGroup(zoomMenu_);
    for (int i = 0; i < kPreviewZoomCount; ++i) {
        QAction* a = zoomMenu_->addAction(PreviewZoomCaption(i));
        a->setCheckable(true);
        group->addAction(a);
        // The menu goes through the combo, whose change signal calls ChooseZoom, so both controls
        // stay on the same entry.
        connect(a, &QAction::triggered, this, [this, i] { cbZoom_->setCurrentIndex(i); });
    }

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(top);
    v->addWidget(scroll_, 1);
    v->addWidget(bar);

    // Read before the signal is connected, so that restoring the saved zoom in the combo does not
    // run ChooseZoom.
    ReadSettings();
    connect(cbZoom_, &QComboBox::currentIndexChanged, this, &TListPrintPreview::ChooseZoom);
    setMinimumSize(520, 260 + style()->pixelMetric(QStyle::PM_TitleBarHeight));

    const QPoint sp = source_.PreviewPrinter().GetScreenPageSize();
    screenPage_ = QSize(sp.x(), sp.y());
    PreparePicture();
    pageCount_ = PreviewPageCount(source_.PreviewRecordCount(), source_.PreviewRecordsPerPage());
    currentPage_ = pageCount_ > 0 ? 1 : 0;
    UpdatePageControls();
    RenderPage();
}

TListPrintPreview::~TListPrintPreview() { WriteSettings(); }

// Sizes and positions pass through ScaleByDpi with true here and with false in WriteSettings; the
// two must stay paired, or the window would change size from one session to the next on a scaled
// screen.
void TListPrintPreview::ReadSettings() {
    const IniFile ini(SettingsFilePath());
    const int w = ScaleByDpi(ini.ReadInteger(kPreviewSection, "Width", 960), true);
    const int h = ScaleByDpi(ini.ReadInteger(kPreviewSection, "Height", 720), true);
    ResizeWithinScreen(*this, QSize(std::max(w, 520), std::max(h, 260)));
    if (const std::optional<QPoint> place = ReadWindowPlace(ini, kPreviewSection))
        move(ScaleByDpi(place->x(), true), ScaleByDpi(place->y(), true));
    else CenterFormOnOwner(this, nullptr);
    int zoom = ini.ReadInteger(kPreviewSection, "Zoom", 0);
    // The stored number may be anything; one outside the table falls back to the whole page, so
    // the combo keeps a real entry.
    if (zoom < 0 || zoom >= kPreviewZoomCount) zoom = 0;
    chosenZoom_ = zoom;
    cbZoom_->setCurrentIndex(zoom);
}

void TListPrintPreview::WriteSettings() const {
    IniFile ini(SettingsFilePath());
    // While maximized or minimized, the restored geometry is saved instead of the temporary one.
    const QRect r = (isMaximized() || isMinimized()) ? normalGeometry() : geometry();
    WriteWindowPlace(ini, kPreviewSection, QPoint(ScaleByDpi(r.left(), false), ScaleByDpi(r.top(), false)));
    const QSize size = ChosenSize(*this, r.size());
    ini.WriteInteger(kPreviewSection, "Width", ScaleByDpi(size.width(), false));
    ini.WriteInteger(kPreviewSection, "Height", ScaleByDpi(size.height(), false));
    // appliedZoom_ is negative while no zoom has been applied, as Refresh leaves it for a moment;
    // the chosen one is saved then.
    ini.WriteInteger(kPreviewSection, "Zoom", appliedZoom_ >= 0 ? appliedZoom_ : chosenZoom_);
    ini.UpdateFile();
}

// Takes the page geometry from the printer and replaces contents_ with an empty picture the size
// of the printable area, so RenderPage has to follow.
void TListPrintPreview::PreparePicture() {
    const TPrinterInfo& p = source_.PreviewPrinter();
    physical_ = QSize(p.PhysicalWidth, p.PhysicalHeight);
    // Both corners are inclusive, and the right and bottom margins are taken to equal the left and
    // top ones. A width of 1000 with an offset of 50 spans 50 to 949, which is 900 units.
    printable_ = QRect(QPoint(p.PhysicalOffsetX, p.PhysicalOffsetY),
                       QPoint(p.PhysicalWidth - p.PhysicalOffsetX - 1, p.PhysicalHeight - p.PhysicalOffsetY - 1));
    contents_ = std::make_unique<DisplayList>(printable_.size());
}

void TListPrintPreview::RenderPage() {
    // Without this the new page would be recorded on top of the previous one.
    contents_->Clear();
    const TLayoutInfo& layout = source_.PreviewLayout();
    IListPrintRows& rows = source_.PreviewRows();
    TListPageRenderer renderer(layout, source_.PreviewColumns(), source_.PreviewFormats(),
                               PreviewDevice(source_.PreviewPrinter()), rows);
    renderer.RecordsPerPage = std::max(0, source_.PreviewRecordsPerPage());
    renderer.PageNo = currentPage_;
    renderer.PageCount = pageCount_;
    renderer.MaskProtected = source_.PreviewMasksProtected();
    const TPrinterInfo& p = source_.PreviewPrinter();
    // The canvas works at the printer's resolution, not the screen's, so the layout is measured as
    // for paper and scaled down when painted.
    TCanvas canvas(*contents_, QtMetrics(), DeviceCaps{p.DpiX, p.DpiY});
    const TListPrintRange range = PrintRange(layout, rows, source_.PreviewBeginPos(), source_.PreviewEndPos());
    // With no pages the start is set past the range and the end to -1, leaving no record to draw.
    int start = currentPage_ > 0 ? PreviewPageStart(layout, rows, range, renderer.RecordsPerPage, currentPage_)
                                 : range.Last + 1;
    renderer.DrawPage(canvas, start, currentPage_ > 0 ? range.Last : -1);
    panel_->update();
}

// On page 0 of 0 both comparisons fail, so all four buttons are disabled.
void TListPrintPreview::UpdatePageControls() {
    btnFirst_->setEnabled(currentPage_ > 1);
    btnPrev_->setEnabled(currentPage_ > 1);
    btnNext_->setEnabled(currentPage_ < pageCount_);
    btnLast_->setEnabled(currentPage_ < pageCount_);
    lblPage_->setText(QString::number(currentPage_));
    lblCount_->setText(QString::number(pageCount_));
}

// Out-of-range targets are clamped to the nearest page. The early return keeps page 0 when there
// are no pages, and std::clamp needs its upper bound not to be below 1.
void TListPrintPreview::GoToPage(int page) {
    if (pageCount_ <= 0) return;
    currentPage_ = std::clamp(page, 1, pageCount_);
    UpdatePageControls();
    RenderPage();
}

// Reloads everything from the source after its printer, layout or records have changed, and goes
// back to page 1.
void TListPrintPreview::Refresh() {
    // Holds off ApplyZoom while page size and picture are being replaced. Setting appliedZoom_ to
    // -1 makes the later call size the panel again even though the chosen zoom is the same.
    resizeOn_ = false;
    appliedZoom_ = -1;
    const QPoint sp = source_.PreviewPrinter().GetScreenPageSize();
    screenPage_ = QSize(sp.x(), sp.y());
    PreparePicture();
    pageCount_ = PreviewPageCount(source_.PreviewRecordCount(), source_.PreviewRecordsPerPage());
    currentPage_ = pageCount_ > 0 ? 1 : 0;
    UpdatePageControls();
    RenderPage();
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
    // Must precede ApplyZoom, which returns at once while this is false.
    resizeOn_ = true;
    ApplyZoom(false);
    panel_->update();
}

void TListPrintPreview::ChooseZoom(int index) {
    if (index == chosenZoom_ && appliedZoom_ >= 0) return;
    // Set before the combo is touched: setCurrentIndex signals back into this method, and the
    // nested call finds the index already chosen and the combo already on it, so the recursion
    // ends.
    chosenZoom_ = index;
    if (cbZoom_->currentIndex() != index) cbZoom_->setCurrentIndex(index);
    scroll_->horizontalScrollBar()->setValue(0);
    scroll_->verticalScrollBar()->setValue(0);
    ApplyZoom(false);
}

QSize TListPrintPreview::PanelSize() const { return panel_->size(); }
QString TListPrintPreview::StatusText() const { return status_[1]->text(); }

// Sizes the page for the zoom, then centres it in the view. It does nothing until resizeOn_ is
// set.
void TListPrintPreview::ApplyZoom(bool force) {
    if (!resizeOn_) return;
    // The whole-page fit depends on the viewport, so it is worked out again on each call; a fixed
    // percentage is recomputed when the choice changes or force is set.
    if (force || appliedZoom_ == 0 || appliedZoom_ != chosenZoom_) {
        appliedZoom_ = chosenZoom_;
        const double scale = PreviewZoomScale(chosenZoom_, screenPage_, scroll_->viewport()->size());
        panel_->resize(PreviewPanelSize(screenPage_, scale));
        status_[1]->setText(PreviewZoomText(scale));
    }
    const QSize view = scroll_->viewport()->size();
    // Centres a small page and keeps at least 20 pixels around a large one. In a view 1000 wide, a
    // 600 panel goes to x = 200 and the holder becomes 820, so it needs no scrolling; a 1200 panel
    // goes to x = 20 in a holder of 1240.
    const int x = std::max(20, (view.width() - panel_->width()) / 2);
    const int y = std::max(20, (view.height() - panel_->height()) / 2);
    panel_->move(x, y);
    scroll_->widget()->resize(x + panel_->width() + 20, y + panel_->height() + 20);
}

// The zoom is first applied here, when the viewport has its laid-out size; the whole-page fit
// would be wrong with an earlier one.
void TListPrintPreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    source_.PreviewShown(true);
    resizeOn_ = true;
    ApplyZoom(false);
}

void TListPrintPreview::closeEvent(QCloseEvent* event) {
    source_.PreviewShown(false);
    QWidget::closeEvent(event);
}

// In whole-page mode the page grows and shrinks with the window; at a fixed percentage it is just
// centred again.
void TListPrintPreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ApplyZoom(false);
}

bool TListPrintPreview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbZoom_) {
        // Enter in the zoom combo moves the focus to the close button and is swallowed; a second
        // press is then up to that button.
        if (IsEnterKey(event)) {
            findChild<QPushButton*>("bbtnClose")->setFocus();
            return true;
        }
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Gives the scroll area the focus, so the keyboard scrolls the page after a click.
            scroll_->setFocus();
            if (me->button() == Qt::RightButton) {
                const auto actions = zoomMenu_->actions();
                // The zoom may have been changed through the combo, so the check mark is brought
                // up to date before the menu opens. setChecked does not emit triggered, so no zoom
                // change follows.
                if (chosenZoom_ >= 0 && chosenZoom_ < actions.size()) actions[chosenZoom_]->setChecked(true);
                zoomMenu_->popup(me->globalPosition().toPoint());
                return true;
            }
            if (watched == panel_ && me->button() == Qt::LeftButton) {
                dragging_ = true;
                // Kept in the panel's own coordinates and not updated during the drag. Dragging
                // from x = 300 to 280 scrolls by 20, which moves the panel 20 to the left and puts
                // the pointer over 300 again.
                dragStart_ = me->position().toPoint();
                panel_->setCursor(Qt::ClosedHandCursor);
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (watched == panel_ && dragging_) {
                const QPoint now = static_cast<QMouseEvent*>(event)->position().toPoint();
                for (QScrollBar* bar : {scroll_->horizontalScrollBar(), scroll_->verticalScrollBar()}) {
                    const int d = bar->orientation() == Qt::Horizontal ? dragStart_.x() - now.x() : dragStart_.y() - now.y();
                    bar->setValue(std::clamp(bar->value() + d, bar->minimum(), bar->maximum()));
                }
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (watched == panel_ && dragging_) {
                dragging_ = false;
                panel_->setCursor(Qt::OpenHandCursor);
                return true;
            }
            break;
        default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace qv
