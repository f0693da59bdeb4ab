// The editors' view settings, the card's place and scale on screen, and the widgets that show it.
#include "editors/EditorCanvas.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>

#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "editors/EditGeometry.h"
#include "editors/EditorActions.h"
#include "platform/draw/Canvas.h"
#include "editors/EditorWindow.h"
#include "printmodel/ImageUtils.h"
#include "platform/IniFile.h"
#include "printmodel/LimitedScrollBox.h"
#include "printdialogs/core/LytPrtRules.h"
#include "app/widgets/PaintPanel.h"
#include "platform/QtText.h"
#include "printmodel/Resample.h"
#include "editors/ViewRectList.h"
#include "platform/WaitCursor.h"
#include "app/shared/FormNames.h"

namespace qv {

// Lays out and paints the card of a print editor and keeps its zoom, grid and frame choices in
// step with the window's actions. LayOut passes widget sizes and the document's zoom to
// LayOutCard, stores the resulting zoom in the document, prepares the objects at it and places
// spacer, card and scroll bars. Render then paints the card's back buffer from the state LayOut
// left, so a layout has to come first. Menu, combo box and settings changes end in the same few
// members, and the document calls back through its hooks. The flags resizing_ and syncing_ stop
// the widgets' own signals from re-entering.
const std::array<const char*, 8> kRatioCaptions = {"用紙全体", "200%", "175%", "150%", "125%", "100%", "75%", "50%"};

namespace {

using ::qv::forms::U;

// The application workspace around the card.
const QColor kWorkspace(171, 171, 171);

// A value out of range becomes 0, not the nearest end: Clamped(9, 7) is 0, which as a zoom choice
// means the whole paper.
int Clamped(int value, int high) { return value < 0 || value > high ? 0 : value; }

}  // namespace

// ---- view settings ----

ViewSettings ReadViewSettings(const IniFile& ini, EditorIdentity id) {
    ViewSettings s;
    const char* view = ViewSection(id);
    s.ratio = Clamped(ini.ReadInteger(SettingsSection(id), "Ratio", 0), 7);
    s.printRange = ini.ReadBool(view, "PrintRange", true);
    s.grid = Clamped(ini.ReadInteger(view, "Grid", 0), 3);
    s.adjustGrid = ini.ReadBool(view, "AdjustGrid", false);
    return s;
}

void WriteViewSettings(IniFile& ini, EditorIdentity id, const ViewSettings& s) {
    // The keys and sections must match those of ReadViewSettings, or a saved choice reads back as
    // its default.
    const char* view = ViewSection(id);
    ini.WriteInteger(SettingsSection(id), "Ratio", s.ratio);
    ini.WriteBool(view, "PrintRange", s.printRange);
    ini.WriteInteger(view, "Grid", s.grid);
    ini.WriteBool(view, "AdjustGrid", s.adjustGrid);
}

// ---- laying out the card ----

CardLayout LayOutCard(const CardLayoutInput& in) {
    CardLayout out;
    // A paper of no size never reaches the division: such a document shows nothing.
    if (in.page.width() <= 0 || in.page.height() <= 0) return out;
    // Four pixels come off the outer size in each direction to get the client area without scroll
    // bars.
    int w = in.box.width() - 4, h = in.box.height() - 4;
    const int index = Clamped(in.ratioIndex, 7);
    const double r = ZoomRatioTable[std::size_t(index)];
    QSize spacer = in.spacer;
    // The whole-paper choice depends on the box and is worked out every time. A fixed ratio that
    // equals the present zoom keeps the spacer size passed in.
    if (r == 0 || r != in.zoom) {
        // The smaller of the two fits wins. With w = 800, h = 640 and a page of 400 x 600 they are
        // 760 / 400 = 1.9 and 600 / 600 = 1.0, so the zoom is 1.0.
        out.zoom = r != 0 ? r : std::min((w - 40) / double(in.page.width()), (h - 40) / double(in.page.height()));
        // A box too small for the margins leaves nothing to show.
        if (out.zoom <= 0) return out;
        const int cw = int(RoundHalfEven(in.page.width() * (long double)out.zoom));
        const int ch = int(RoundHalfEven(in.page.height() * (long double)out.zoom));
        // The spacer is the card with a margin of 20 pixels on each side, the same 20 and 40 that
        // place the card below.
        spacer = QSize(cw + 40, ch + 40);
    } else {
        out.zoom = in.zoom;
    }
    // The whole paper is fitted inside the client area, so it gets no scroll bars.
    if (index != 0) {
        if (spacer.width() > w) {
            h -= in.hBarHeight;
            out.hScroll = true;
        }
        if (spacer.height() > h) {
            w -= in.vBarWidth;
            out.vScroll = true;
            // The vertical bar may take the width the spacer needed. With w = 800, h = 640, bars
            // of 17 and a spacer of 790 x 700, the width fits at first, but 790 > 783 once the
            // vertical bar is there, so both bars show.
            if (spacer.width() > w && !out.hScroll) {
                h -= in.hBarHeight;
                out.hScroll = true;
            }
        }
    }
    // A direction with a scroll bar starts at 0 and moves with the scroll position; one without is
    // centred. A spacer of 440 in a width of 800 starts at 179, and its card at 199.
    const int left = (out.hScroll ? 0 : (w - spacer.width()) / 2 - 1) - in.scroll.x();
    const int top = (out.vScroll ? 0 : (h - spacer.height()) / 2 - 1) - in.scroll.y();
    out.spacer = QRect(left, top, spacer.width(), spacer.height());
    out.card = QRect(left + 20, top + 20, spacer.width() - 40, spacer.height() - 40);
    out.client = QSize(w, h);
    // Set last, so each early return leaves it false; the caller must test it before using the
    // zoom, which may then be zero or negative.
    out.shown = true;
    return out;
}

QSize PrinterPageSize(int deviceWidth, int deviceHeight, int dpiX, int dpiY) {
    // Without a resolution the size is an invalid QSize, which LayOutCard treats as a page of no
    // size.
    if (dpiX <= 0 || dpiY <= 0) return {};
    // Device pixels are divided by the device pixels per layout unit: at 600 dpi that is 6.25, so
    // 4960 pixels become 793.6, rounded to 794.
    return QSize(int(RoundHalfAway(deviceWidth / (dpiX / 96.0L))), int(RoundHalfAway(deviceHeight / (dpiY / 96.0L))));
}

std::string ZoomStatusText(double zoom) {
    return "  表示： " + std::to_string(RoundHalfAway(zoom * 100.0L)) + "%";
}

GridSteps GridFor(int kind, QSize card) {
    if (kind < 1 || kind > 3) return {};
    const int pitch = GridPitchTable[std::size_t(kind)];
    // Only whole cells count: kind 2 has a pitch of 25, so a card of 410 x 600 has 16 columns and
    // 24 rows. An unset card size of -1 counts as 0.
    return {pitch, std::max(0, card.width()) / pitch, std::max(0, card.height()) / pitch};
}

TRect PrintableScreenRect(const TRect& p, double zoom) {
    // The cast drops the fraction, so 10 at 75 % gives 7, where LayoutToScreen would round 7.5 to
    // 8.
    auto t = [zoom](std::int32_t v) { return std::int32_t(v * zoom); };
    return {t(p.Left), t(p.Top), t(p.Right), t(p.Bottom)};
}

std::array<QRect, 8> HandleRects(const TRect& s) {
    const int l = s.Left, t = s.Top, r = s.Right, b = s.Bottom;
    const int midY = (b - t) / 2 + t - 3, midX = (r - l) / 2 + l - 3;
    // Right and Bottom lie one past the last pixel, hence 4 there and 3 at the left and top: with
    // Right = 110 the handle covers 106 to 112, centred on pixel 109.
    const QPoint corners[8] = {{l - 3, t - 3}, {l - 3, midY},  {l - 3, b - 4}, {midX, t - 3},
                               {r - 4, t - 3}, {r - 4, midY}, {r - 4, b - 4}, {midX, b - 4}};
    std::array<QRect, 8> out;
    for (std::size_t i = 0; i < 8; ++i) out[i] = QRect(corners[i], QSize(7, 7));
    return out;
}

bool HasHollowHandles(EditorKind editor, const TDrawRect& object) {
    // The kind is compared by its low seven bits; the top bit of the byte is ignored.
    const int kind = object.GetKind() & 0x7F;
    if (editor == EditorKind::Design) return kind == dkQRCode;
    return kind == dkBarcode || kind == dkQRCode;
}

// ---- the widgets ----

TEditorCanvas::TEditorCanvas(TEditorWindow& window) : QObject(&window), window_(window), doc_(window.Document()) {
    // CanvasOf finds the canvas by this name among the window's direct children, so the two must
    // agree.
    setObjectName("EditorCanvas");
    FindOrMakeControls();
    InstallHooks();
}

void TEditorCanvas::FindOrMakeControls() {
    // The box, the spacer and the card are used without a null check and must exist before the
    // canvas is made; the combo boxes and the status label may be missing.
    box_ = window_.findChild<TLimitedScrollBox*>("sbxPreview");
    spacer_ = window_.findChild<QFrame*>("bvSpacer");
    card_ = window_.findChild<TPaintPanel*>("pnlCard");
    box_->installEventFilter(this);
    card_->installEventFilter(this);
    for (QScrollBar* bar : {box_->horizontalScrollBar(), box_->verticalScrollBar()}) {
        bar->setSingleStep(20);
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            // Scroll bars moved by the layout itself, by HideCard or by ChooseRatio must not start
            // another layout.
            if (!resizing_) LayOut();
        });
    }

    cbxRatio_ = window_.findChild<QComboBox*>("cbxRatio");
    if (cbxRatio_) {
        if (cbxRatio_->count() == 0)
            for (const char* caption : kRatioCaptions) cbxRatio_->addItem(U(caption));
        // The activated signal comes from the user's choice only, so setting the index in
        // SetRatioChecks does not come back here.
        connect(cbxRatio_, &QComboBox::activated, this, [this](int index) { ChooseRatio(index); });
    }
    // The print preview's zoom box offers the same choices and drives the main one.
    cbxRatio2_ = window_.findChild<QComboBox*>("cbxRatio2");
    if (cbxRatio2_ && cbxRatio2_->count() == 0)
        for (const char* caption : kRatioCaptions) cbxRatio2_->addItem(U(caption));
    cbxViewRect_ = window_.findChild<QComboBox*>("cbxViewRect");
    if (cbxViewRect_)
        connect(cbxViewRect_, &QComboBox::activated, this, [this](int index) {
            if (!syncing_) ViewRectClick(index);
        });
    status_ = window_.findChild<QLabel*>("StatusPanel1");
    if (status_) status_->hide();

    // The zoom items, the grid choices and the view switches are the window's actions; the
    // canvas gives them their commands and check marks.
    using C = TEditorWindow::EditorCommand;
    // One index serves the item names, the captions and ZoomRatioTable, so these must keep the
    // same order.
    for (int i = 0; i < 8; ++i) {
        ratioItems_[std::size_t(i)] = window_.Action(kZoomItemNames[i]);
        window_.SetCommand(kZoomItemNames[i], C{[this, i] {
                                                    if (cbxRatio_) cbxRatio_->setCurrentIndex(i);
                                                    ChooseRatio(i);
                                                },
                                                {},
                                                [this, i] { return ratioIndex_ == i; },
                                                {}});
    }
    for (int i = 0; i < 4; ++i) {
        gridItems_[std::size_t(i)] = window_.Action(kGridActionNames[i]);
        window_.SetCommand(kGridActionNames[i], C{[this, i] { ChooseGrid(i); }, {}, [this, i] { return gridKind_ == i; }, {}});
    }
    actGrid_ = window_.Action("actGrid");
    if (actGrid_) window_.SetCommand("actGrid", C{{}, {}, [this] { return gridKind_ != 0; }, {}});
    actPrintRange_ = window_.Action("actPrintRange");
    actAdjustGrid_ = window_.Action("actAdjustGrid");
    // These two actions keep their own check marks, which PrintRangeShown and SnapToGrid read
    // directly; the command just has the card painted again.
    for (const char* name : {"actPrintRange", "actAdjustGrid"})
        window_.SetCommand(name, C{[this] { InvalidateCard(); }, {}, {}, {}});
    // Comes after the actions are looked up, since it sets their check marks, and after card_ is
    // found, since ChooseGrid invalidates it.
    ApplySettings(ViewSettings());
}

void TEditorCanvas::InstallHooks() {
    doc_.Hooks.rebuildViewRectList = [this](PrintDocument&) { RebuildViewRectList(); };
    doc_.Hooks.updateObjectActions = [this](PrintDocument&) {
        // Emptying the document and adding an object come through here: the list shows the
        // document's entries with the current object chosen.
        RebuildViewRectListWidget();
        // Must follow the rebuild, which leaves the first entry chosen.
        SyncViewRect();
        QueueRefresh();
    };
    doc_.Hooks.layoutView = [this](PrintDocument&) { LayOut(); };
    if (doc_.Kind() == EditorKind::Address) doc_.Hooks.turnLayout180 = [](PrintDocument& doc) { TurnLayout180(doc); };
    doc_.Hooks.placeFixedFrames = [this](PrintDocument& doc, const FrameRefs& oldSet) {
        PlaceFixedFrames(doc, oldSet);
        InvalidateCard();
    };
}

// Several requests before the event loop runs become one. The check waits until then, so a
// document that is emptied and set up again in one go does not lose its card.
void TEditorCanvas::QueueRefresh() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            if (!doc_.LayoutReady) HideCard();
        },
        Qt::QueuedConnection);
}

void TEditorCanvas::HideCard() {
    card_->hide();
    card_->setGeometry(0, 0, 0, 0);
    // An empty size makes Render return at once, so nothing is painted until the next layout.
    cardSize_ = QSize();
    resizing_ = true;
    box_->horizontalScrollBar()->setValue(0);
    box_->verticalScrollBar()->setValue(0);
    resizing_ = false;
    if (status_) status_->hide();
}

ViewSettings TEditorCanvas::Settings() const {
    ViewSettings s;
    s.ratio = ratioIndex_;
    s.printRange = PrintRangeShown();
    s.grid = gridKind_;
    s.adjustGrid = actAdjustGrid_ && actAdjustGrid_->isChecked();
    return s;
}

// Sets choices and check marks without laying out; a changed ratio takes effect at the next
// LayOut.
void TEditorCanvas::ApplySettings(const ViewSettings& s) {
    ratioIndex_ = Clamped(s.ratio, 7);
    SetRatioChecks(ratioIndex_);
    if (actPrintRange_) actPrintRange_->setChecked(s.printRange);
    if (actAdjustGrid_) actAdjustGrid_->setChecked(s.adjustGrid);
    gridKind_ = -1;
    ChooseGrid(Clamped(s.grid, 3));
}

void TEditorCanvas::SetRatioChecks(int index) {
    for (int i = 0; i < 8; ++i)
        if (QAction* a = ratioItems_[std::size_t(i)]) a->setChecked(i == index);
    if (cbxRatio_) cbxRatio_->setCurrentIndex(index);
    if (cbxRatio2_) cbxRatio2_->setCurrentIndex(index);
}

bool TEditorCanvas::SnapToGrid() const { return gridKind_ != 0 && actAdjustGrid_ && actAdjustGrid_->isChecked(); }

bool TEditorCanvas::PrintRangeShown() const { return actPrintRange_ && actPrintRange_->isChecked(); }

void TEditorCanvas::ChooseRatio(int index) {
    // Choosing the checked item again may have toggled its mark off, so the marks are put back
    // even though the zoom stays.
    if (index < 0 || index > 7 || index == ratioIndex_) {
        SetRatioChecks(ratioIndex_);
        return;
    }
    WaitCursor wait;
    ratioIndex_ = index;
    SetRatioChecks(index);
    // Both bars go to 0 with their signals ignored, so the card is laid out once, at the new
    // ratio, and not once per bar.
    resizing_ = true;
    box_->horizontalScrollBar()->setValue(0);
    box_->verticalScrollBar()->setValue(0);
    resizing_ = false;
    LayOut();
}

void TEditorCanvas::ChooseGrid(int kind) {
    kind = Clamped(kind, 3);
    if (actGrid_) actGrid_->setChecked(kind != 0);
    for (int i = 0; i < 4; ++i)
        if (QAction* a = gridItems_[std::size_t(i)]) a->setChecked(i == kind);
    gridKind_ = kind;
    // The cell counts depend on the card's size, so without a ready layout there is no grid yet;
    // LayOut works it out again from gridKind_.
    grid_ = doc_.LayoutReady ? GridFor(kind, cardSize_) : GridSteps();
    InvalidateCard();
}

void TEditorCanvas::UpdateZoomStatus() {
    if (!status_) return;
    const QString text = QString::fromStdString(ZoomStatusText(doc_.Zoom));
    // Its design width, or with a larger font what the text needs beside the panel's frame and
    // indent (as wide as the widest choice's, 200 %, so that it does not change with each zoom).
    const QMargins m = status_->contentsMargins();
    const int room = m.left() + m.right() + 2 * status_->margin() + status_->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    int needed = 0;
    for (const QString& t : {text, QString::fromStdString(ZoomStatusText(ZoomRatioTable[1]))})
        needed = std::max(needed, status_->fontMetrics().horizontalAdvance(t) + room);
    status_->setFixedWidth(std::max(ScaleByDpi(90, true), needed));
    status_->setText(text);
    status_->show();
}

void TEditorCanvas::LayOut() {
    if (!doc_.LayoutReady) {
        if (status_) status_->hide();
        return;
    }
    // Changing scroll bars and geometry below can send resize events and value changes that lead
    // back here.
    if (resizing_) return;
    resizing_ = true;
    // Clears the flag on every way out, including the early return for a card that is not shown.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{resizing_};

    // The design editor is laid out by its paper even when a preview metafile exists. Without
    // printer information the preview uses the paper size too.
    const bool preview = doc_.PreviewMetafile && doc_.Kind() != EditorKind::Design;
    QSize page(doc_.PaperPixelWidth, doc_.PaperPixelHeight);
    if (preview && doc_.PrinterInfo)
        page = PrinterPageSize(doc_.PrinterInfo->PhysicalWidth, doc_.PrinterInfo->PhysicalHeight, doc_.PrinterInfo->DpiX,
                               doc_.PrinterInfo->DpiY);
    QScrollBar* hBar = box_->horizontalScrollBar();
    QScrollBar* vBar = box_->verticalScrollBar();
    CardLayoutInput in;
    in.box = box_->size();
    in.ratioIndex = ratioIndex_;
    in.zoom = doc_.Zoom;
    in.page = page;
    in.spacer = spacer_->size();
    in.hBarHeight = box_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, hBar);
    in.vBarWidth = box_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vBar);
    in.scroll = QPoint(hBar->value(), vBar->value());
    CardLayout l = qv::LayOutCard(in);
    // The document keeps its old zoom, and the empty card size stops Render.
    if (!l.shown) {
        card_->hide();
        cardSize_ = QSize();
        return;
    }
    // Stored before the status text, the objects and the printable rectangle, which are all worked
    // out from it.
    doc_.Zoom = l.zoom;
    UpdateZoomStatus();
    cardSize_ = l.card.size();
    grid_ = gridKind_ != 0 ? GridFor(gridKind_, cardSize_) : GridSteps();
    if (!preview) {
        if (doc_.Kind() == EditorKind::Design && doc_.BackImage) {
            doc_.BackImage->SetZoom(doc_.Zoom);
            doc_.BackImage->Prepare(false);
        }
        // Objects hold their own zoom and must be prepared again before the card is painted; while
        // the preview shows they are left as they are.
        for (TDrawRect* o : doc_.ZOrderList) {
            o->SetZoom(doc_.Zoom);
            o->Prepare(false);
        }
    }
    printableScreen_ = PrintableScreenRect(doc_.PrintableRect, doc_.Zoom);

    // The scroll bars the layout asked for, with the ranges of the spacer beyond the client area.
    box_->setHorizontalScrollBarPolicy(l.hScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box_->setVerticalScrollBarPolicy(l.vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The range is the hidden part: a spacer of 840 in a client width of 783 scrolls from 0 to 57.
    // Qt moves a value beyond the new range back into it.
    hBar->setRange(0, l.hScroll ? std::max(0, l.spacer.width() - l.client.width()) : 0);
    hBar->setPageStep(std::max(1, l.client.width()));
    vBar->setRange(0, l.vScroll ? std::max(0, l.spacer.height() - l.client.height()) : 0);
    vBar->setPageStep(std::max(1, l.client.height()));
    // The second pass places the card by the scroll positions as the new ranges left them. Had the
    // bar stood at 80 in that example, the first pass would have put the card 23 pixels too far
    // left.
    in.zoom = doc_.Zoom;
    in.spacer = l.spacer.size();
    in.scroll = QPoint(hBar->value(), vBar->value());
    l = qv::LayOutCard(in);

    spacer_->setGeometry(l.spacer);
    card_->setGeometry(l.card);
    if (!l.card.isEmpty()) {
        card_->show();
        if (doc_.Kind() == EditorKind::Address && !preview) UpdatePaperPicture(cardSize_);
    }
    QImage& buffer = card_->Image();
    if (buffer.size() != cardSize_) buffer = QImage(cardSize_, QImage::Format_RGB32);
    // The whole card is painted again, so single marked rectangles no longer matter.
    dirty_ = QRegion();
    card_->update();
}

void TEditorCanvas::UpdatePaperPicture(QSize card) {
    if (!doc_.PaperImage || doc_.PaperImage->IsEmpty()) {
        // The size is forgotten too, so that a picture set later is resampled even for a card of
        // the same size.
        paperPicture_ = QImage();
        paperPictureFor_ = QSize();
        return;
    }
    // Resampled only when the card's size changed: scrolling keeps the picture.
    if (paperPictureFor_ == card && !paperPicture_.isNull() && doc_.PaperScreenImage &&
        doc_.PaperScreenImage->width == card.width() && doc_.PaperScreenImage->height == card.height())
        return;
    // ResampleBitmap takes its source through a non-const pointer, so it gets a copy and not the
    // document's picture.
    Dib source = *doc_.PaperImage;
    Dib screen = Dib::Make(card.width(), card.height(), 24);
    ResampleBitmap(&source, &screen, card.width(), ResampleMode::Bilinear, card.height());
    paperPicture_ = ToQImage(screen);
    // The bitmap is moved into the document only after ToQImage has read it. Clearing
    // PaperScreenImage forces a new resampling at the next layout.
    doc_.PaperScreenImage = std::move(screen);
    paperPictureFor_ = card;
}

double TEditorCanvas::Zoom() const { return doc_.Zoom; }

QPoint TEditorCanvas::LayoutToScreen(TPoint p) const {
    const long double z = doc_.Zoom;
    return QPoint(int(RoundHalfAway(p.X * z)), int(RoundHalfAway(p.Y * z)));
}

QRect TEditorCanvas::LayoutToScreen(const TRect& r) const {
    // QRect includes its last pixel while Right and Bottom lie one past it: 0 to 100 at 150 %
    // gives pixels 0 to 149, a width of 150.
    return QRect(LayoutToScreen(TPoint{r.Left, r.Top}), LayoutToScreen(TPoint{r.Right, r.Bottom}) - QPoint(1, 1));
}

void TEditorCanvas::InvalidateRect(const QRect& screen) {
    if (screen.isEmpty()) return;
    // The mark is kept for RepaintChanged, and the widget is told as well, so the area is painted
    // even if nobody calls that.
    dirty_ += screen;
    card_->update(screen);
}

void TEditorCanvas::InvalidateObject(const TDrawRect& object) {
    // The handles reach 3 pixels beyond the rectangle on each side.
    const TRect r = object.GetScreenRect();
    InvalidateRect(QRect(QPoint(r.Left - 4, r.Top - 4), QPoint(r.Right + 4, r.Bottom + 4)));
}

void TEditorCanvas::InvalidateCard() {
    // Earlier marks are covered by the full update; a RepaintChanged right after this finds
    // nothing to do.
    dirty_ = QRegion();
    card_->update();
}

void TEditorCanvas::RepaintChanged() {
    if (dirty_.isEmpty()) return;
    const QRegion region = dirty_;
    dirty_ = QRegion();
    // A visible card paints at once, and its paint event reaches Render through the event filter.
    // A hidden one gets no paint event, so the back buffer is brought up to date directly.
    if (card_->isVisible())
        card_->repaint(region);
    else
        Render(region);
}

void TEditorCanvas::SetOutlines(std::vector<TRect> outlines) {
    // A one-pixel pen draws up to the right and bottom edges.
    auto mark = [this](const std::vector<TRect>& rects) {
        for (const TRect& o : rects) {
            // A rubber band drawn up or to the left has its sides swapped; without this its area
            // would be empty and stay unmarked.
            const TRect r = Normalized(o);
            InvalidateRect(QRect(QPoint(r.Left - 1, r.Top - 1), QPoint(r.Right + 1, r.Bottom + 1)));
        }
    };
    // The old outlines are marked before they are replaced, so that their pixels are painted over.
    mark(outlines_);
    outlines_ = std::move(outlines);
    mark(outlines_);
}

const QImage& TEditorCanvas::BackBuffer() const { return card_->Image(); }

void TEditorCanvas::Render(const QRegion& region) {
    // Nothing is painted in the middle of a layout, during a print run with a printer, or before a
    // card size is known; the buffer then keeps its last picture.
    if (resizing_ || (printing_ && doc_.PrinterInfo) || !doc_.LayoutReady || cardSize_.isEmpty()) return;
    QImage& buffer = card_->Image();
    if (buffer.size() != cardSize_) buffer = QImage(cardSize_, QImage::Format_RGB32);
    QPainter painter(&buffer);
    // The drawing covers the whole card, but only the region asked for changes in the buffer.
    painter.setClipRegion(region);
    painter.fillRect(buffer.rect(), Qt::white);
    PainterCanvas canvas(painter);
    CardPaint paint;
    paint.card = cardSize_;
    paint.grid = gridKind_ != 0 ? grid_ : GridSteps();
    paint.printRange = PrintRangeShown() && doc_.PrinterInfo != nullptr;
    paint.printableScreen = printableScreen_;
    paint.paperPicture = paperPicture_.isNull() ? nullptr : &paperPicture_;
    paint.outlines = outlines_.empty() ? nullptr : &outlines_;
    PaintCard(canvas.Canvas(), doc_, paint);
}

bool TEditorCanvas::eventFilter(QObject* watched, QEvent* e) {
    if (watched == card_ && e->type() == QEvent::Paint) {
        // The filter runs before the panel handles the event, so the buffer is fresh when the
        // panel paints. The event is passed on, not swallowed.
        Render(static_cast<QPaintEvent*>(e)->region());
    } else if (watched == box_ && e->type() == QEvent::Resize) {
        LayOut();
    }
    return QObject::eventFilter(watched, e);
}

// ---- the frame-choice list ----

void TEditorCanvas::RebuildViewRectListWidget() {
    if (!cbxViewRect_) return;
    // Changes made while filling the list must not count as the user choosing a frame.
    syncing_ = true;
    cbxViewRect_->clear();
    // Entries go in by list order, so an index in the combo box is also an index into
    // ViewRectList.
    for (const auto& entry : doc_.ViewRectList) cbxViewRect_->addItem(FromCp932(entry.caption));
    cbxViewRect_->setCurrentIndex(0);
    syncing_ = false;
}

void TEditorCanvas::RebuildViewRectList() {
    // The qv:: is needed: the plain name would find this member function, which takes no document.
    qv::RebuildViewRectList(doc_);
    RebuildViewRectListWidget();
}

void TEditorCanvas::SyncViewRect() {
    if (cbxViewRect_) {
        syncing_ = true;
        cbxViewRect_->setCurrentIndex(ViewRectIndexOf(doc_));
        syncing_ = false;
    }
    // Stands outside the test, so the object commands follow the selection even in a window
    // without the list.
    UpdateObjectActions();
}

void TEditorCanvas::ViewRectClick(int index) {
    // The document's choice changes first, because the object actions are then shown or hidden by
    // its new state.
    ChooseViewRect(doc_, index);
    UpdateObjectActions();
    InvalidateCard();
}

void TEditorCanvas::UpdateObjectActions() {
    // Only visibility is set here; names the window has no action for are skipped.
    for (const ObjectActionState& s : ObjectActionStates(doc_))
        if (QAction* a = window_.Action(s.name)) a->setVisible(s.visible);
}

// ---- installing ----

TEditorCanvas* InstallCanvas(TEditorWindow& window) {
    // A second call returns the canvas already there, so the settings readers and writers are
    // added once.
    if (TEditorCanvas* existing = CanvasOf(window)) return existing;
    auto* canvas = new TEditorCanvas(window);
    // The callbacks keep the bare canvas pointer; the canvas is a child of the window and must
    // live as long as the window may run them.
    window.SettingsReaders.push_back([&window, canvas](const IniFile& ini) {
        canvas->ApplySettings(ReadViewSettings(ini, window.Identity()));
    });
    window.SettingsWriters.push_back(
        [&window, canvas](IniFile& ini) { WriteViewSettings(ini, window.Identity(), canvas->Settings()); });
    return canvas;
}

TEditorCanvas* CanvasOf(const TEditorWindow& window) {
    return window.findChild<TEditorCanvas*>("EditorCanvas", Qt::FindDirectChildrenOnly);
}

}  // namespace qv
