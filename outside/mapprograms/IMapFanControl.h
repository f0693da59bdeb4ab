// The MapFan IV/V controls hosted by the program's MapFan window: the map control and the
// invisible address-lookup control, by name. Positions are 1/256 second of arc; points are the
// map control's client coordinates. Made through the AutomationFactory by their classes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include "outside/mapprograms/AutomationFactory.h"

class QMouseEvent;
class QWidget;

namespace qv {

inline constexpr const char* kMapFanMapClass = "{35F8BEAB-F1E6-11CF-B92C-008029E4B5DD}";
inline constexpr const char* kMapFanAdrsClass = "{495043C3-17B2-11D0-B9E8-00C04FD62D80}";

class IMapFanControl : public AutomationObject {
public:
    virtual QWidget* Widget() = 0;

    // The mark shown, as the control's position texts.
    virtual void SetMarkLatitude(const std::string& text) = 0;
    virtual void SetMarkLongitude(const std::string& text) = 0;
    virtual void SetNoMove(bool noMove) = 0;
    virtual void SetDispSpot(bool show) = 0;
    virtual void SetLineWidth(int width) = 0;
    virtual void SetLineColor(QColor color) = 0;
    virtual void SetContainerMenu(bool container) = 0;

    virtual int LongitudeFromText(const std::string& text) = 0;
    virtual int LatitudeFromText(const std::string& text) = 0;
    virtual std::string LongitudeText(int longitude) = 0;
    virtual std::string LatitudeText(int latitude) = 0;
    // A figure of (longitude, latitude) points.
    virtual void DrawFigure(const std::vector<std::pair<int, int>>& points, bool closed) = 0;
    virtual void ClearFigures() = 0;
    virtual void DoubleClickedPosition(int& longitude, int& latitude) = 0;
    virtual void MoveCenter(int longitude, int latitude) = 0;
    virtual std::uint32_t AvailableScales() = 0;  // scale bits
    virtual void ShowScale(std::uint32_t scaleBit) = 0;
    virtual void Prepare() = 0;
    virtual void Refresh() = 0;
    virtual QImage Grab(const QRect& rect) = 0;  // the whole map for an empty rectangle

    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnDblClick;
    std::function<void(const std::string& longitude, const std::string& latitude)> OnMousePosition;
    std::function<void(QPoint)> OnContextMenu;
};

class IMapFanAdrs : public AutomationObject {
public:
    virtual void Refresh() = 0;
    virtual void SetAddress(const std::string& addressCp932) = 0;
    virtual int Longitude() = 0;
    virtual int Latitude() = 0;
};

}  // namespace qv
