/*
 * Stands between the program's windows and the platform style, changing two answers and passing
 * the rest on to QProxyStyle. For the two extension buttons it hands out a QIcon whose engine
 * knows just the style and which picture is meant. The first call that needs the picture fetches
 * it from the style beneath and keeps it for later calls.
 */
#include "app/startup/ProgramStyle.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>

#include <optional>

namespace qv {

namespace {

// A standard picture of a style, asked of it when first needed.
class TDeferredIconEngine final : public QIconEngine {
public:
    TDeferredIconEngine(const QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
    TDeferredIconEngine(const TDeferredIconEngine&) = default;

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // QIcon::pixmap multiplies the size by the ratio, so the size is divided first: 48x48 at
        // scale 2 is asked for as 24x24 with ratio 2.
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Icon().availableSizes(mode, state);
    }
    void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
        Icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        Icon().addFile(fileName, size, mode, state);
    }
    // Asked by every bar that lays the button out: answered without making the picture (the
    // styles have a picture for both extension buttons).
    bool isNull() override { return icon_ ? icon_->isNull() : false; }
    QString key() const override { return QStringLiteral("QvDeferredStandardIcon"); }
    // A clone copies the kept icon too; one cloned before the first use fetches its own.
    QIconEngine* clone() const override { return new TDeferredIconEngine(*this); }

private:
    QIcon& Icon() {
        // If the style is destroyed before the first use, style_ is null by then: an empty icon is
        // kept, and isNull() answers true from there on.
        if (!icon_) icon_ = style_ ? style_->standardIcon(which_) : QIcon();
        return *icon_;
    }

    QPointer<const QStyle> style_;
    QStyle::StandardPixmap which_;
    std::optional<QIcon> icon_;
};

}  // namespace

int TProgramStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                             QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) return kToolTipPauseMs;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon TProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    // The engine gets baseStyle(), not this style, which would answer it with another deferred
    // icon and so recurse without end. The QIcon owns the engine.
    if (icon == SP_ToolBarHorizontalExtensionButton || icon == SP_ToolBarVerticalExtensionButton)
        return QIcon(new TDeferredIconEngine(baseStyle(), icon));
    return QProxyStyle::standardIcon(icon, option, widget);
}

}  // namespace qv
