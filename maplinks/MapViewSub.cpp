/*
 * Supplies the frame and the helpers the map windows are built on: coordinate text, clipboard,
 * printing, and a tool bar with a rubber-band selection. A derived constructor fills the tool row,
 * then calls AddButtons and PlaceMap in that order, because PlaceMap connects the buttons
 * AddButtons made. The first show calls the derived InitialPositioning. A selection goes through
 * BeginDrag, DragTo, EndDrag and FinishClip, called from the derived window's mouse handlers.
 */
#include "maplinks/MapViewSub.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMimeData>
#include <QRubberBand>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/MessageBoxService.h"
#include "platform/printer/PrinterService.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/WaitCursor.h"

namespace qv {

// Each unit is the remainder of the one above: 128412005 ms leaves 2412005 after 35 degrees and
// 12005 after 40 minutes, giving 35度40分12.005秒. Negative input shows as zero.
QString DmsKanjiText(std::int64_t ms) {
    if (ms < 0) ms = 0;
    return QStringLiteral("%1度%2分%3.%4秒")
        .arg(ms / 3'600'000)
        .arg(ms % 3'600'000 / 60'000, 2, 10, QLatin1Char('0'))
        .arg(ms % 60'000 / 1000, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QString MapCornerText(std::int64_t topLatitude, std::int64_t leftLongitude, std::int64_t bottomLatitude,
                      std::int64_t rightLongitude) {
    return QStringLiteral("左上 北緯 : ") + DmsKanjiText(topLatitude) + QStringLiteral("  東経 : ") +
           DmsKanjiText(leftLongitude) + QStringLiteral("\r\n右下 北緯 : ") + DmsKanjiText(bottomLatitude) +
           QStringLiteral("  東経 : ") + DmsKanjiText(rightLongitude) + QStringLiteral("\r\n");
}

// Works for a drag in any direction: from (50,80) to (20,100) gives left 20, top 80, width 30,
// height 20.
QRect SelectionRect(bool selected, QPoint start, QPoint end, QSize client) {
    if (!selected) return {QPoint(0, 0), client};
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()), std::abs(end.x() - start.x()),
            std::abs(end.y() - start.y())};
}

// The inner max keeps the upper bound from falling below 0 for an empty client, which std::clamp
// does not allow. In a width of 640, x 700 becomes 639.
QPoint ClampToClient(QPoint p, QSize client) {
    return {std::clamp(p.x(), 0, std::max(0, client.width() - 1)), std::clamp(p.y(), 0, std::max(0, client.height() - 1))};
}

void PutMapOnClipboard(const QImage& image, const QString& text) {
    auto* mime = new QMimeData;
    mime->setImageData(image);
    if (!text.isEmpty()) mime->setText(text);
    // The clipboard takes ownership of the mime object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

bool PrintMapImage(QWidget* owner, const QImage& image, int screenDpiX, int screenDpiY, const std::string& titleCp932) {
    PrinterService& printer = Printer();
    if (printer.Printers().empty()) {
        ShowMsgBoxPos(owner, text::Sjis("プリンターがインストールされていません"), kProductTitle, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!ExecutePrintSetup(owner)) return false;
    {
        WaitCursor hourglass;
        // The map goes straight to the printer: the user's clipboard is left as it was.
        try {
            printer.Title = titleCp932;
            printer.BeginDoc();
            try {
                // Keeps the size the map has on screen: 640 pixels at 96 dpi become 4000 at 600
                // dpi. Multiplying first avoids losing the fraction of the ratio, and the max
                // avoids dividing by zero.
                const int w = image.width() * printer.DpiX() / std::max(1, screenDpiX);
                const int h = image.height() * printer.DpiY() / std::max(1, screenDpiY);
                printer.Canvas().StretchDraw(QRect(0, 0, w, h), image);
                printer.EndDoc();
            } catch (...) {
                // A job still open is aborted before the outer handlers sort the error:
                // SilentAbort ends quietly, PrintError shows its text, and anything else goes on
                // to the caller.
                if (printer.Printing()) printer.Abort();
                throw;
            }
        } catch (const SilentAbort&) {
            return false;
        } catch (const PrintError& e) {
            ShowMsgBoxPos(owner, e.what(), kProductTitle, MB_OK | MB_ICONERROR);
            return false;
        }
    }
    ShowMsgBoxPos(nullptr, text::Sjis("印刷しました"), kProductTitle, MB_OK | MB_ICONINFORMATION, kMsgBoxSystem);
    return true;
}

// Only the ending counts, so the windows share icons whatever their prefix; an unknown ending
// gives an empty icon.
QIcon MapGlyph(const char* resourceName) {
    struct Glyph {
        const char* suffix;
        QStyle::StandardPixmap pixmap;
    };
    static const Glyph glyphs[] = {
        {"_CLIP", QStyle::SP_FileDialogDetailedView},
        {"_COPY", QStyle::SP_DialogSaveButton},
        {"_PRINT", QStyle::SP_FileDialogContentsView},
        {"_EXIT", QStyle::SP_DialogCloseButton},
    };
    const QString name = QString::fromLatin1(resourceName);
    for (const Glyph& g : glyphs)
        if (name.endsWith(QLatin1String(g.suffix))) return QApplication::style()->standardIcon(g.pixmap);
    return {};
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint, const char* glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(QString::fromUtf8(hint));
    b->setIcon(MapGlyph(glyph));
    b->setAutoRaise(true);
    return b;
}

TMapWindow::TMapWindow(QWidget* owner, const char* name, const QString& title) : QDialog(owner) {
    setObjectName(name);
    setWindowTitle(title);
    setSizeGripEnabled(true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    top_ = new QWidget(this);
    top_->setObjectName("pnlTop");
    row_ = new QHBoxLayout(top_);
}

void TMapWindow::AddButtons(const char* glyphPrefix) {
    const auto glyph = [glyphPrefix](const char* suffix) { return std::string(glyphPrefix) + suffix; };
    sbtnClip = SpeedButton(top_, "sbtnClip", "範囲選択", glyph("_CLIP").c_str());
    sbtnClip->setCheckable(true);
    sbtnCopy = SpeedButton(top_, "sbtnCopy", "コピー", glyph("_COPY").c_str());
    sbtnPrint = SpeedButton(top_, "sbtnPrint", "印刷", glyph("_PRINT").c_str());
    sbtnExit = SpeedButton(top_, "sbtnExit", "閉じる", glyph("_EXIT").c_str());
    for (QToolButton* b : {sbtnClip, sbtnCopy, sbtnPrint, sbtnExit}) row_->addWidget(b);
    row_->addStretch(1);
    layout_->addWidget(top_);

    actCopy = new QAction(QStringLiteral("コピー"), this);
    actCopy->setObjectName("actCopy");
    actCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    addAction(actCopy);
    // The default action gives the button its own icon and tool tip, so both are set again
    // afterwards. A click on the button now triggers actCopy, as Ctrl+C does.
    sbtnCopy->setDefaultAction(actCopy);
    sbtnCopy->setIcon(MapGlyph(glyph("_COPY").c_str()));
    sbtnCopy->setToolTip(QStringLiteral("コピー"));
}

// The band is a child of the map, so it is placed in map pixels; if the map widget goes first, the
// QPointer turns null. Without a map the stretch holds the tool bar at the top and the buttons
// still work.
void TMapWindow::PlaceMap(QWidget* map) {
    if (map) {
        map->setParent(this);
        layout_->addWidget(map, 1);
        band_ = new QRubberBand(QRubberBand::Rectangle, map);
    } else {
        layout_->addStretch(1);
    }
    connect(sbtnClip, &QToolButton::clicked, this, [this] { ClipClicked(); });
    connect(actCopy, &QAction::triggered, this, [this] { Copy(); });
    connect(sbtnPrint, &QToolButton::clicked, this, [this] { Print(); });
    connect(sbtnExit, &QToolButton::clicked, this, &QDialog::reject);
    resize(640, 520);
}

int TMapWindow::TakeSearchParams(const TMapSearchParams& params) {
    mode_ = params.Mode;
    latitude_ = params.Latitude;
    longitude_ = params.Longitude;
    address_ = params.Address;
    return ResolveLinkMode(mode_, HasPosition(), address_);
}

void TMapWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!positioned_) {
        // Set before the call, so a show event arriving during the positioning cannot start it
        // again; later shows keep the map as the user left it.
        positioned_ = true;
        InitialPositioning();
    }
}

void TMapWindow::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The selection is held in pixels and would no longer cover the same part of the map after a
    // resize.
    if (isVisible()) ClearSelection();
}

void TMapWindow::ClipClicked() {
    QWidget* map = MapWidget();
    if (!map) return;
    // clicked arrives after the button has changed, so this is the new state. Either way the old
    // selection goes.
    const bool pressed = sbtnClip->isChecked();
    SetMapNoMove(pressed);
    map->setCursor(pressed ? Qt::CrossCursor : Qt::ArrowCursor);
    ClearSelection();
}

void TMapWindow::BeginDrag(QPoint at) {
    // Selected from the first press on; EndDrag takes it back when the mouse has not moved.
    selected_ = dragging_ = true;
    start_ = end_ = at;
    if (band_) {
        band_->setGeometry(QRect(start_, QSize()));
        band_->show();
    }
}

void TMapWindow::DragTo(QPoint at) {
    end_ = ClampToClient(at, MapWidget()->size());
    if (band_) band_->setGeometry(QRect(start_, end_).normalized());
}

bool TMapWindow::EndDrag() {
    dragging_ = false;
    HideBand();
    if (end_ != start_) return true;
    selected_ = false;
    return false;
}

void TMapWindow::FinishClip() {
    MapWidget()->setCursor(Qt::ArrowCursor);
    // setChecked emits no clicked, so ClipClicked does not run and clear the fresh selection; that
    // is why the cursor and the map's movement are restored here by hand.
    sbtnClip->setChecked(false);
    SetMapNoMove(false);
}

void TMapWindow::HideBand() {
    if (band_) band_->hide();
}

QRect TMapWindow::SelectionRectangle() const {
    const QWidget* map = MapWidget();
    return SelectionRect(selected_, start_, end_, map ? map->size() : QSize());
}

}  // namespace qv
