// The preview of the object settings dialogs: the working copy drawn at the panel's origin and,
// when the object draws no line or background of its own, a dotted grey rectangle that shows where
// it lies.
#pragma once

#include <functional>

#include <QWidget>

#include "platform/stream/LayoutStream.h"

class QPainter;

namespace qv {

class TDrawRect;

class TObjPreview : public QWidget {
    Q_OBJECT
public:
    explicit TObjPreview(QWidget* parent = nullptr);

    // The object drawn (not owned) and whether it shows its own outline.
    void SetObject(TDrawRect* object) { object_ = object; }
    std::function<bool()> HasOutline;
    // Drawn over the object (the picture dialog's mask rectangle).
    std::function<void(QPainter&)> PaintOver;
    std::function<void(QMouseEvent*)> OnMousePress, OnMouseMove, OnMouseRelease;
    QColor Background = Qt::white;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TDrawRect* object_ = nullptr;
};

// The dotted grey 1-pixel rectangle around r.
void DrawDottedOutline(QPainter& painter, const TRect& r);

}  // namespace qv
