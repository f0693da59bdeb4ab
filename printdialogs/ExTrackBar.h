// A slider of the layout dialogs: the down key can be set to move it left, a move is reported once
// it is finished (the end of a drag or of a key press), and a click on its channel beside the thumb
// is reported to the dialog instead of paging the thumb.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSlider>

namespace qv {

class TExTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TExTrackBar(QWidget* parent = nullptr);

    // With true the down (and right-hand page) keys move the thumb left; by default down moves it
    // right, as the up key moves it left.
    bool DownIsLeft() const { return downIsLeft_; }
    void SetDownIsLeft(bool on) { downIsLeft_ = on; }
    // The channel the thumb runs in, and the thumb, in the slider's coordinates.
    QRect ChannelRect() const;
    QRect ThumbRect() const;

signals:
    // A move has ended.
    void changed();
    // A left click beside the thumb; the slider has taken the focus and not moved.
    void channelClicked(QPoint at, Qt::KeyboardModifiers modifiers);

protected:
    virtual void Changed();
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    bool downIsLeft_ = false;
};

// The step a click at x on a channel from left to right selects, on a slider from minimum to
// maximum: at or left of the left end the minimum, at or beyond the right end the maximum, else the
// nearest step (halves away from the left end).
int TrackPositionAt(int x, int left, int right, int minimum, int maximum);

}  // namespace qv
