/*
 * Wraps a painter callback in an icon engine that runs the callback again whenever a picture is
 * wanted. Painting and scaled requests both end in the same pixmap method, which scales the
 * painter so that the callback can work in design units at any device size.
 */
#include "app/widgets/DrawnIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace qv {

namespace {

class DrawnIconEngine final : public QIconEngine {
public:
    DrawnIconEngine(int designSize, std::function<void(QPainter&)> draw) : design_(designSize), draw_(std::move(draw)) {}

    // size is in the pixels of the device the picture is for.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is handed to the style or
            // returned.
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            // With a design size of 16 and a request for 24 x 24 the factor is 1.5, so the
            // callback's point (8, 8) lands on pixel (12, 12).
            p.scale(size.width() / qreal(design_), size.height() / qreal(design_));
            draw_(p);
        }
        if (mode == QIcon::Disabled && qApp) {
            QStyleOption option;
            pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
        }
        return pixmap;
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // A 16 x 16 rectangle at ratio 1.5 is drawn with 24 x 24 pixels; setting the ratio on the
        // result makes it cover 16 x 16 logical units again.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QIconEngine* clone() const override { return new DrawnIconEngine(design_, draw_); }

private:
    int design_;
    std::function<void(QPainter&)> draw_;
};

}  // namespace

QIcon DrawnIcon(int designSize, std::function<void(QPainter&)> draw) {
    return QIcon(new DrawnIconEngine(designSize, std::move(draw)));
}

}  // namespace qv
