// The ProAtlas 2002 map control, hosted by the program's ProAtlas window: its properties, its
// area, layer, menu and address-search objects and its methods, by name. Positions are ms; points
// are the control's client coordinates. Made through the AutomationFactory by its class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "outside/mapprograms/AutomationFactory.h"

class QMouseEvent;
class QPainter;
class QWidget;

namespace qv {

inline constexpr const char* kProAtlasControlClass = "{82CDC803-8597-11D2-9F9D-00A0C93D6D15}";

class IProAtlasControl : public AutomationObject {
public:
    // The control's window, to be placed in the hosting form.
    virtual QWidget* Widget() = 0;

    // Properties.
    virtual QString AreaCode() = 0;
    virtual void SetAreaCode(const QString& code) = 0;
    virtual int LayerScale() = 0;  // smaller is more detailed
    virtual void SetLayerScale(int scale) = 0;
    virtual void SetMouseScroll(bool scroll) = 0;
    virtual std::int16_t LayerID() = 0;
    virtual void SetLayerID(std::int16_t id) = 0;

    // The areas.
    virtual int AreaCount() = 0;
    virtual QString AreaTitle(int index) = 0;
    virtual QString AreaCodeOf(int index) = 0;
    virtual bool AreaInclude(int index, int latitude, int longitude) = 0;
    // The layers of the current area.
    virtual int LayerCount() = 0;
    virtual QString LayerTitle(int index) = 0;
    virtual int LayerScaleOf(int index) = 0;
    virtual std::int16_t LayerIDOf(int index) = 0;

    // The pop-up menu: an entry at the top (flags 2048: a separator); commands go to notify.
    virtual void AddMenuTop(int flags, int command, const QString& text) = 0;
    virtual void SetNotify(std::function<void(int command)> notify) = 0;

    // The address search.
    virtual void SearchClear() = 0;
    virtual void SetSearchKind(int kind) = 0;
    virtual void SetSearchAddress(const std::string& addressCp932) = 0;
    virtual void SetSearchVisibleResult(bool visible) = 0;
    virtual int Search() = 0;  // 0 or 7: found
    virtual void SearchMoveTo(int index) = 0;

    // Centre on a position (mode 3 positioning, 4 re-centring).
    virtual void MoveCenter(int latitude, int longitude, int mode) = 0;
    virtual void MousePosition(int& latitude, int& longitude) = 0;  // under the mouse
    virtual QPoint MousePoint() = 0;
    virtual QPoint PointOf(int latitude, int longitude) = 0;
    virtual void PositionAt(QPoint point, int& latitude, int& longitude) = 0;
    // The map drawn in a rectangle of the client area (the whole map for an empty rectangle).
    virtual QImage Grab(const QRect& rect) = 0;
    virtual void ShowLayer(int scale, std::int16_t id) = 0;
    virtual void Repaint() = 0;

    // Events.
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
    std::function<void()> OnDblClick, OnLayerChanged, OnMapScroll;
    std::function<void(QPainter&)> OnPaint;
};

}  // namespace qv
