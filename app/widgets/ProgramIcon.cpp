#include "app/widgets/ProgramIcon.h"

#include <algorithm>
#include <iterator>

#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "ProgramIconPixels.h"

namespace qv {

namespace {

// The sizes a window carries to the desktop: the title bar's and the task bar's, at up to twice
// their usual scale. The window system converts and copies every listed size each time a window
// is made, so the large ones (for a launcher or a file view) are made only when one is asked for.
constexpr int kWindowSizes[] = {16, 24, 32, 48, 64};

// Makes the picture of a size the first time that size is asked for.
class TProgramIconEngine final : public QIconEngine {
public:
    TProgramIconEngine() = default;
    TProgramIconEngine(const TProgramIconEngine&) = default;

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int side = std::min(size.width(), size.height());
        if (side <= 0) return QPixmap();
        QPixmap& normal = drawn_[side];
        if (normal.isNull()) normal = Draw(side);
        // The other modes (a disabled button's) as the style makes them from the plain picture.
        return mode == QIcon::Normal ? normal : QIcon(normal).pixmap(QSize(side, side), mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const QPixmap picture = pixmap(rect.size(), mode, state);
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, picture.size(), rect), picture);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> sizes;
        for (int side : kWindowSizes) sizes.append(QSize(side, side));
        return sizes;
    }

    QIconEngine* clone() const override { return new TProgramIconEngine(*this); }
    QString key() const override { return QStringLiteral("QvProgramIcon"); }

private:
    // The picture drawn for that size at build time, or else the nearest larger one scaled down to
    // it (above the largest size, the largest scaled up).
    static QPixmap Draw(int side) {
        const ProgramIconPicture* pick = nullptr;
        for (const ProgramIconPicture& p : kProgramIconPictures)
            if (p.size >= side && (!pick || p.size < pick->size)) pick = &p;
        if (!pick) pick = &kProgramIconPictures[std::size(kProgramIconPictures) - 1];
        const QImage picture(reinterpret_cast<const uchar*>(pick->pixels), pick->size, pick->size,
                             QImage::Format_ARGB32_Premultiplied);
        return QPixmap::fromImage(pick->size == side ? picture
                                                     : picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }

    QHash<int, QPixmap> drawn_;
};

}  // namespace

QIcon ProgramIcon() {
    static const QIcon icon(new TProgramIconEngine);
    return icon;
}

void InstallProgramIcon() { QGuiApplication::setWindowIcon(ProgramIcon()); }

}  // namespace qv
