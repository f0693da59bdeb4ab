// The stand-in map: a widget that draws a latitude/longitude grid around its centre at a scale
// (milliseconds of arc per pixel), with the centre's position written in its corner, and converts
// pixels and positions both ways. It stands in for the outside map controls and for the map
// window of the stand-in map programs. Positions are ms, Tokyo datum; north is up, and a pixel
// spans the same ms both ways.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QWidget>

namespace qv::standin {

struct MapPosition {
    std::int64_t latitude = 0;
    std::int64_t longitude = 0;
    bool operator==(const MapPosition&) const = default;
};

class StandInMap : public QWidget {
public:
    explicit StandInMap(QWidget* parent = nullptr);

    MapPosition Centre() const { return centre_; }
    void SetCentre(MapPosition centre);
    double MsPerPixel() const { return msPerPixel_; }
    void SetMsPerPixel(double msPerPixel);

    // The position at a client point and the client point of a position (rounded).
    MapPosition PositionAt(QPoint point) const;
    QPoint PointOf(MapPosition position) const;

    // A mark drawn by the map itself (a blue ring); none when empty.
    void SetMark(std::optional<MapPosition> mark);
    // Closed figures drawn in the line colour and width.
    void AddFigure(std::vector<MapPosition> points);
    void ClearFigures();
    void SetLine(QColor color, int width);

    // Whether the map follows a drag of the left button.
    void SetDraggable(bool draggable) { draggable_ = draggable; }
    bool Draggable() const { return draggable_; }
    // Whether the spot symbols (the town names) are drawn.
    void SetShowSpots(bool show);
    // Towns drawn as spots: name (UTF-8) and position.
    void SetSpots(std::vector<std::pair<QString, MapPosition>> spots);

    // What the owner of the map hears; the point is in client coordinates.
    std::function<void(QMouseEvent*)> onMouseDown, onMouseMove, onMouseUp;
    std::function<void(QPoint)> onDoubleClick, onContextMenu;
    std::function<void()> onScroll;                // the centre moved by a drag
    std::function<void(QPainter&)> onPaint;        // after the map has drawn itself

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    MapPosition centre_{128'412'345, 503'000'000};
    double msPerPixel_ = 1000.0;
    std::optional<MapPosition> mark_;
    std::vector<std::vector<MapPosition>> figures_;
    QColor lineColor_{Qt::blue};
    int lineWidth_ = 2;
    bool draggable_ = true;
    bool showSpots_ = true;
    std::vector<std::pair<QString, MapPosition>> spots_;
    std::optional<QPoint> dragFrom_;
    MapPosition dragCentre_;
};

// The text of a position as the stand-ins write it: "北緯 35.670096 東経 139.722222".
QString PositionCaption(MapPosition position);

}  // namespace qv::standin
