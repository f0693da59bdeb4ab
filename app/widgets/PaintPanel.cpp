/*
 * Lays out and paints the panel from the outside inwards: background, outer bevel, border, inner
 * bevel, then picture, owner's painting and caption in the space left. The setters store a value
 * and request a repaint, so several changes in a row can share one paint. The picture is optional,
 * and after its pixels change ImageChanged must be called to fit the panel and show the result.
 */
#include "app/widgets/PaintPanel.h"

#include <QKeyEvent>
#include <QPainter>

namespace qv {

TPanelBlit PanelBlit(QSize pictureSize, QRect rect, bool center) {
    // Offsets into the picture: negative when the picture is the smaller one.
    const int dx = center ? (pictureSize.width() - rect.width()) / 2 : 0;
    const int dy = center ? (pictureSize.height() - rect.height()) / 2 : 0;
    // Picture and rectangle are compared in picture coordinates. Centred, a picture 100 wide in a
    // rectangle 60 wide gives dx = 20 and shows columns 20 to 79; one 40 wide gives dx = -10, and
    // the clipping leaves columns 0 to 39.
    const QRect wanted(dx, dy, rect.width(), rect.height());
    const QRect source = wanted.intersected(QRect(QPoint(0, 0), pictureSize));
    if (source.isEmpty()) return {};
    // What was clipped off at the left or top moves the target by the same amount: with dx = -10
    // the picture starts 10 pixels inside the rectangle.
    return {source, rect.topLeft() + (source.topLeft() - wanted.topLeft())};
}

TPaintPanel::TPaintPanel(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::Button)) {}

void TPaintPanel::SetColor(QColor c) {
    color_ = c;
    update();
}
void TPaintPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    update();
}
void TPaintPanel::SetBevelInner(TBevelCut b) {
    bevelInner_ = b;
    update();
}
void TPaintPanel::SetBevelWidth(int w) {
    // A bevel is taken away with bvNone, not with a width of 0.
    bevelWidth_ = std::max(w, 1);
    update();
}
void TPaintPanel::SetBorderWidth(int w) {
    borderWidth_ = std::max(w, 0);
    update();
}
void TPaintPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}
void TPaintPanel::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    update();
}
void TPaintPanel::SetAutoSize(bool on) {
    autoSize_ = on;
    // Switching on fits the panel to its picture at once; switching off leaves the size as it is.
    if (on) ImageChanged();
}

void TPaintPanel::SetCenter(bool value) {
    if (value == center_) return;
    center_ = value;
    update();
}

// The reference lasts until SetImage(nullptr) frees the picture. After a first call HasImage is
// true although the image is still null, so users of the picture test its size or isNull as well.
QImage& TPaintPanel::Image() {
    if (!image_) image_.emplace();
    return *image_;
}

void TPaintPanel::SetImage(const QImage* image) {
    if (image)
        image_ = *image;
    else
        image_.reset();
    ImageChanged();
}

int TPaintPanel::FrameWidth() const {
    int w = borderWidth_;
    if (bevelOuter_ != TBevelCut::bvNone) w += bevelWidth_;
    if (bevelInner_ != TBevelCut::bvNone) w += bevelWidth_;
    return w;
}

void TPaintPanel::ImageChanged() {
    // An image without pixels must not shrink the panel to its bare frame. With one bevel of width
    // 1 and a border of 2 the frame is 3, so a picture 200 wide makes the panel 206 wide.
    if (autoSize_ && image_ && image_->width() > 0 && image_->height() > 0)
        resize(image_->width() + 2 * FrameWidth(), image_->height() + 2 * FrameWidth());
    update();
}

std::optional<QSize> TPaintPanel::CanAutoSize() const {
    if (!image_) return std::nullopt;
    QSize s = size();
    if (align_ == TPanelAlign::alNone || align_ == TPanelAlign::alLeft || align_ == TPanelAlign::alRight)
        s.setWidth(image_->width());
    if (align_ == TPanelAlign::alNone || align_ == TPanelAlign::alTop || align_ == TPanelAlign::alBottom)
        s.setHeight(image_->height());
    return s;
}

QRect TPaintPanel::InnerRect() const {
    const int f = FrameWidth();
    return rect().adjusted(f, f, -f, -f);
}

namespace {

// A bevel bevelWidth wide along the inside of r: raised is light at top and left, dark at bottom
// and right; lowered the other way round.
void DrawBevel(QPainter& p, const QRect& r, TBevelCut cut, int width, const QPalette& pal) {
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark);
    const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
    const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
    for (int i = 0; i < width; ++i) {
        // Each pass draws a ring one pixel further in. The bottom and right lines come second, so
        // the corners shared with the left and top lines take their colour.
        const QRect e = r.adjusted(i, i, -i, -i);
        p.setPen(topLeft);
        p.drawLine(e.topLeft(), e.topRight());
        p.drawLine(e.topLeft(), e.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(e.bottomLeft(), e.bottomRight());
        p.drawLine(e.topRight(), e.bottomRight());
    }
}

}  // namespace

void TPaintPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, color_);
    if (bevelOuter_ != TBevelCut::bvNone) {
        DrawBevel(p, r, bevelOuter_, bevelWidth_, palette());
        r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    // These steps take off the same widths that FrameWidth adds up, so r ends equal to InnerRect;
    // a change to the frame has to be made in both places.
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);  // the border is the panel colour
    if (bevelInner_ != TBevelCut::bvNone) {
        DrawBevel(p, r, bevelInner_, bevelWidth_, palette());
        r.adjust(bevelWidth_, bevelWidth_, -bevelWidth_, -bevelWidth_);
    }
    if (image_ && !image_->isNull()) {
        const TPanelBlit b = PanelBlit(image_->size(), r, center_);
        if (!b.source.isEmpty()) p.drawImage(b.target, *image_, b.source);
    }
    // Called with or without a picture, so an owner can paint on a panel that has none.
    if (OnPaint) OnPaint(this, r);
    if (!caption_.isEmpty()) {
        // One line of the height of "W", centred vertically, tabs expanded.
        QString text = caption_;
        text.replace(u'\t', QStringLiteral("        "));
        const int h = fontMetrics().boundingRect(QStringLiteral("W")).height();
        const QRect line(r.left(), r.top() + (r.height() - h) / 2, r.width(), h);
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(Qt::NoBrush);
        p.drawText(line, static_cast<int>(alignment_ | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    }
}

bool TPaintPanel::event(QEvent* e) {
    // The arrow keys are the panel's, not a shortcut's or a focus move's.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the arrow as an ordinary key press instead of
        // matching it against shortcuts; other keys take the base class's way.
        switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down: e->accept(); return true;
            default: break;
        }
    }
    return QWidget::event(e);
}

}  // namespace qv
