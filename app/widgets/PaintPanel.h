// A panel that shows a picture and lets its owner paint on it: the drawing surface of the print
// previews and editors. It paints its bevels and border, copies the picture 1:1 into the rest
// (centred or from the top-left corner), raises OnPaint with that rectangle, and draws its caption
// on top. It asks for the arrow keys, so that an editor can move objects with them.
#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

namespace qv {

enum class TBevelCut { bvNone, bvLowered, bvRaised };
enum class TPanelAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Where the picture goes: source rectangle of the picture and the point it is copied to.
struct TPanelBlit {
    QRect source;
    QPoint target;
};

// The part of a picture of pictureSize that is copied 1:1 into rect: with center, the part whose
// centre meets the rectangle's centre (offsets (picture - rectangle) / 2, truncated toward zero),
// else the part from the picture's top-left corner; clipped to both. Empty when nothing shows.
TPanelBlit PanelBlit(QSize pictureSize, QRect rect, bool center);

class TPaintPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPaintPanel(QWidget* parent = nullptr);

    // --- Looks ---
    QColor Color() const { return color_; }
    void SetColor(QColor c);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);
    TBevelCut BevelInner() const { return bevelInner_; }
    void SetBevelInner(TBevelCut b);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int w);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Of the caption: Qt::AlignLeft, AlignHCenter or AlignRight.
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    TPanelAlign Align() const { return align_; }
    void SetAlign(TPanelAlign a) { align_ = a; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // --- The picture ---
    bool Center() const { return center_; }
    void SetCenter(bool value);
    // Made (empty) on first use. A picture does not tell when it changes: whoever paints on it
    // calls ImageChanged afterwards.
    QImage& Image();
    bool HasImage() const { return image_.has_value(); }
    // nullptr frees the picture; another is copied.
    void SetImage(const QImage* image);
    // Sizes the panel to the picture when AutoSize, and repaints.
    void ImageChanged();
    // The size AutoSize asks for: the picture's width (alignment none, left or right) and height
    // (none, top or bottom), the current size otherwise; nothing without a picture.
    std::optional<QSize> CanAutoSize() const;

    // The rectangle inside the bevels and the border.
    QRect InnerRect() const;

    std::function<void(TPaintPanel* sender, const QRect& rect)> OnPaint;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int FrameWidth() const;

    QColor color_;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
    TBevelCut bevelInner_ = TBevelCut::bvNone;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
    TPanelAlign align_ = TPanelAlign::alNone;
    bool autoSize_ = false;
    bool center_ = false;
    std::optional<QImage> image_;
};

}  // namespace qv
