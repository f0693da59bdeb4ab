/*
 * Turns the raw mouse and key events of a horizontal slider into two reports. A left press beside
 * the thumb ends in channelClicked and leaves the value alone; the end of a drag and the release
 * of a moving key both go through the virtual Changed, which emits changed. A free function maps a
 * click on the channel to a step.
 */
#include "printdialogs/ExTrackBar.h"

#include <algorithm>
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace qv {

TExTrackBar::TExTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QSlider::sliderReleased, this, [this] {
        Changed();
    });
}

void TExTrackBar::Changed() { emit changed(); }

QRect TExTrackBar::ChannelRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
}

QRect TExTrackBar::ThumbRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

void TExTrackBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || ThumbRect().contains(event->position().toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
    emit channelClicked(event->position().toPoint(), event->modifiers());
}

void TExTrackBar::keyPressEvent(QKeyEvent* event) {
    // Up and down follow the system trackbar: down moves right unless DownIsLeft.
    if (orientation() == Qt::Horizontal && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // The two flags are compared for inequality: down gives right by default and left with
        // downIsLeft_ set, and up gives the opposite.
        const bool right = (event->key() == Qt::Key_Down) != downIsLeft_;
        triggerAction(right ? SliderSingleStepAdd : SliderSingleStepSub);
        event->accept();
        return;
    }
    QSlider::keyPressEvent(event);
}

void TExTrackBar::keyReleaseEvent(QKeyEvent* event) {
    QSlider::keyReleaseEvent(event);
    switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        // Auto-repeat releases are skipped, so a held key reports once, when it is let go.
        if (!event->isAutoRepeat()) Changed();
        break;
    default:
        break;
    }
}

int TrackPositionAt(int x, int left, int right, int minimum, int maximum) {
    if (x <= left) return minimum;
    if (x >= right || maximum <= 1) return maximum;
    // A slider from 1 to 5 on a channel from 10 to 110 has steps of 25: x = 47 gives 2, x = 48
    // gives 3. The test above keeps maximum - 1 from being zero.
    const double step = double(right - left) / double(maximum - 1);
    // Halves round away from zero, and the distance is never negative here.
    const int position = static_cast<int>(std::floor(double(x - left) / step + 0.5)) + 1;
    return std::clamp(position, minimum, maximum);
}

}  // namespace qv
