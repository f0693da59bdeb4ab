/*
 * Draws a map of grid lines, town spots, figures, a mark and a position caption, and lets the left
 * button drag it. Every conversion between pixels and positions rests on the centre and the scale,
 * so changing either moves all that is drawn at the next paint. The setters store their value and
 * ask for a repaint. The mouse handlers do the map's own work first and then call the owner's
 * callback, if one is set.
 */
#include "outside/mapcontrols/StandInMap.h"

#include <cmath>

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qv::standin {

namespace {

// Grid steps in ms, the first that leaves at least 60 pixels between lines is drawn.
constexpr std::int64_t kGridSteps[] = {1'000, 5'000, 10'000, 30'000, 60'000, 300'000, 600'000, 1'800'000,
                                       3'600'000, 18'000'000, 36'000'000};

// Whole degrees, minutes and seconds; the rest of the second is dropped. 128'412'345 ms gives 35,
// 40 and 12, written 35°40′12″.
QString DmsLabel(std::int64_t ms) {
    const std::int64_t d = ms / 3'600'000, m = ms % 3'600'000 / 60'000, s = ms % 60'000 / 1000;
    return QStringLiteral("%1°%2′%3″").arg(d).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

// Rounds down to a multiple of step, also below zero, where plain division would round up towards
// zero: -1 with step 1000 gives -1000. The grid loops thus start at or before the edge of the map.
std::int64_t FloorTo(std::int64_t v, std::int64_t step) { return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step; }

}  // namespace

QString PositionCaption(MapPosition p) {
    return QStringLiteral("北緯 %1 東経 %2")
        .arg(static_cast<double>(p.latitude) / 3'600'000.0, 0, 'f', 6)
        .arg(static_cast<double>(p.longitude) / 3'600'000.0, 0, 'f', 6);
}

StandInMap::StandInMap(QWidget* parent) : QWidget(parent) {
    setMinimumSize(200, 150);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void StandInMap::SetCentre(MapPosition centre) {
    centre_ = centre;
    update();
}

void StandInMap::SetMsPerPixel(double msPerPixel) {
    // Zero or less is ignored and the old scale stays, because PointOf and the choice of grid step
    // divide by it.
    if (msPerPixel > 0) msPerPixel_ = msPerPixel;
    update();
}

MapPosition StandInMap::PositionAt(QPoint point) const {
    const double dx = point.x() - width() / 2.0;
    const double dy = point.y() - height() / 2.0;
    // Pixels count downwards but latitude grows upwards, hence the minus. On a 200 by 150 map at
    // 1000 ms per pixel, point (0, 0) lies 75,000 ms north and 100,000 ms west of the centre.
    return {centre_.latitude - std::llround(dy * msPerPixel_), centre_.longitude + std::llround(dx * msPerPixel_)};
}

QPoint StandInMap::PointOf(MapPosition p) const {
    const double x = width() / 2.0 + static_cast<double>(p.longitude - centre_.longitude) / msPerPixel_;
    const double y = height() / 2.0 - static_cast<double>(p.latitude - centre_.latitude) / msPerPixel_;
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

void StandInMap::SetMark(std::optional<MapPosition> mark) {
    mark_ = mark;
    update();
}

void StandInMap::AddFigure(std::vector<MapPosition> points) {
    figures_.push_back(std::move(points));
    update();
}

void StandInMap::ClearFigures() {
    figures_.clear();
    update();
}

// One colour and width serve all figures and are read when painting, so figures added earlier
// change too.
void StandInMap::SetLine(QColor color, int width) {
    lineColor_ = color;
    lineWidth_ = width;
    update();
}

void StandInMap::SetShowSpots(bool show) {
    showSpots_ = show;
    update();
}

void StandInMap::SetSpots(std::vector<std::pair<QString, MapPosition>> spots) {
    spots_ = std::move(spots);
    update();
}

void StandInMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xf4, 0xf1, 0xe4));
    const MapPosition topLeft = PositionAt({0, 0});
    const MapPosition bottomRight = PositionAt({width(), height()});
    // The coarsest step is kept when none reaches 60 pixels. At 1000 ms per pixel, 30'000 gives 30
    // pixels and 60'000 gives 60, so a line is drawn at each minute.
    std::int64_t step = kGridSteps[std::size(kGridSteps) - 1];
    for (std::int64_t s : kGridSteps)
        if (s / msPerPixel_ >= 60) {
            step = s;
            break;
        }
    p.setPen(QPen(QColor(0xb8, 0xc4, 0xd0), 1));
    QFont small = font();
    small.setPixelSize(10);
    p.setFont(small);
    for (std::int64_t lon = FloorTo(topLeft.longitude, step); lon <= bottomRight.longitude; lon += step) {
        const int x = PointOf({centre_.latitude, lon}).x();
        p.drawLine(x, 0, x, height());
        p.drawText(x + 2, 12, DmsLabel(lon));
    }
    // Latitudes run from the bottom edge up, as the bottom right corner has the smallest one.
    for (std::int64_t lat = FloorTo(bottomRight.latitude, step); lat <= topLeft.latitude; lat += step) {
        const int y = PointOf({lat, centre_.longitude}).y();
        p.drawLine(0, y, width(), y);
        p.drawText(2, y - 2, DmsLabel(lat));
    }
    if (showSpots_) {
        p.setPen(QColor(0x40, 0x40, 0x40));
        for (const auto& [name, at] : spots_) {
            const QPoint pt = PointOf(at);
            // A spot is left out with its name when its point lies outside the widget, even if the
            // name would reach into view.
            if (!rect().contains(pt)) continue;
            p.setBrush(QColor(0x60, 0x90, 0x60));
            p.drawEllipse(pt, 3, 3);
            p.drawText(pt + QPoint(5, -3), name);
        }
        // Without this reset the figures and the ring of the mark would be filled with the spots'
        // green.
        p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(lineColor_, lineWidth_));
    for (const auto& figure : figures_) {
        QPolygon polygon;
        for (const MapPosition& at : figure) polygon << PointOf(at);
        p.drawPolygon(polygon);
    }
    if (mark_) {
        p.setPen(QPen(Qt::blue, 2));
        p.drawEllipse(PointOf(*mark_), 7, 7);
    }
    // The centre, as a small cross, and its position in the corner.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    const QPoint c(width() / 2, height() / 2);
    p.drawLine(c - QPoint(4, 0), c + QPoint(4, 0));
    p.drawLine(c - QPoint(0, 4), c + QPoint(0, 4));
    QFont normal = font();
    p.setFont(normal);
    const QString caption = QStringLiteral("中心 ") + PositionCaption(centre_);
    // Only the size of this rectangle is used; the next one places it 4 pixels from the left and
    // bottom edges.
    const QRect box = p.fontMetrics().boundingRect(caption).adjusted(-4, -2, 4, 2);
    const QRect at(4, height() - box.height() - 4, box.width(), box.height());
    p.fillRect(at, QColor(255, 255, 255, 200));
    p.setPen(Qt::black);
    p.drawText(at, Qt::AlignCenter, caption);
    // Qt allows one active painter on a widget, so this one must end before the owner's begins.
    // The new painter also starts from default settings, not from the pens and fonts used above.
    p.end();
    if (onPaint) {
        QPainter over(this);
        onPaint(over);
    }
}

void StandInMap::mousePressEvent(QMouseEvent* e) {
    if (draggable_ && e->button() == Qt::LeftButton) {
        // The start point and the centre at that moment are kept together; each move is worked out
        // from both.
        dragFrom_ = e->position().toPoint();
        dragCentre_ = centre_;
    }
    if (onMouseDown) onMouseDown(e);
}

void StandInMap::mouseMoveEvent(QMouseEvent* e) {
    if (dragFrom_ && draggable_ && (e->buttons() & Qt::LeftButton)) {
        const QPoint d = e->position().toPoint() - *dragFrom_;
        // Counted from the centre at the press, not from the last move, so rounding does not add
        // up over a drag. Moving the mouse 10 pixels right at 1000 ms per pixel takes 10,000 ms
        // off the longitude, which keeps the map under the pointer.
        centre_ = {dragCentre_.latitude + std::llround(d.y() * msPerPixel_),
                   dragCentre_.longitude - std::llround(d.x() * msPerPixel_)};
        update();
        // The centre is already moved here, so both this callback and onMouseMove below see the
        // new position.
        if (onScroll) onScroll();
    }
    if (onMouseMove) onMouseMove(e);
}

void StandInMap::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing another button leaves a drag with the left one running.
    if (e->button() == Qt::LeftButton) dragFrom_.reset();
    if (onMouseUp) onMouseUp(e);
}

void StandInMap::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt sends the second press of a double click here instead of to mousePressEvent, so it
    // neither starts a drag nor calls onMouseDown.
    dragFrom_.reset();
    if (onDoubleClick) onDoubleClick(e->position().toPoint());
}

void StandInMap::contextMenuEvent(QContextMenuEvent* e) {
    if (onContextMenu) onContextMenu(e->pos());
}

}  // namespace qv::standin
