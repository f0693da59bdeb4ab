/*
 * Paints one object on a plain background, then the dotted outline if needed, then whatever
 * PaintOver adds on top. Mouse events go to the callbacks that are set.
 */
#include "printdialogs/ObjPreview.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/draw/Canvas.h"
#include "printmodel/DrawRect.h"

namespace qv {

TObjPreview::TObjPreview(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the widget first, so paintEvent has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void DrawDottedOutline(QPainter& painter, const TRect& r) {
    painter.save();
    QPen pen(QColor(128, 128, 128));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen paints one pixel beyond the given size: Left 10 and width 20 cover pixels 10
    // to 29.
    painter.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
    painter.restore();
}

void TObjPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    if (!object_) return;
    {
        PainterCanvas canvas(painter);
        object_->DrawScreen(canvas.Canvas(), 0, 0);
    }
    // An unset HasOutline counts as no outline.
    if (!HasOutline || !HasOutline()) DrawDottedOutline(painter, object_->GetScreenRect());
    if (PaintOver) PaintOver(painter);
}

void TObjPreview::mousePressEvent(QMouseEvent* e) {
    if (OnMousePress) OnMousePress(e);
}
void TObjPreview::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
}
void TObjPreview::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseRelease) OnMouseRelease(e);
}

}  // namespace qv
