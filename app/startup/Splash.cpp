/*
 * Shows a frameless picture in the middle of the primary screen for kShowMs, then closes and
 * deletes itself. ShowSplash() creates the window, showing it starts the timer, and the timer
 * closes it. gSplashForm is set on construction and cleared on closing, which is what the main
 * form's wait on SplashForm() depends on.
 */
#include "app/startup/Splash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "platform/AppInfo.h"

namespace qv {
namespace {

QPointer<TSplashForm> gSplashForm;

// The product picture, drawn rather than shipped as a file.
QPixmap SplashPicture() {
    QPixmap picture(TSplashForm::kWidth, TSplashForm::kHeight);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, TSplashForm::kHeight);
    sky.setColorAt(0, QColor(0x1d, 0x4e, 0x89));
    sky.setColorAt(1, QColor(0x8f, 0xc1, 0xe9));
    // A new QPixmap holds undefined pixels, so the gradient has to cover all of it.
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 120, TSplashForm::kWidth, 60), Qt::AlignCenter, QString::fromLatin1(kProductTitle));
    QFont sub = p.font();
    sub.setPixelSize(18);
    sub.setBold(false);
    p.setFont(sub);
    p.drawText(QRect(0, 190, TSplashForm::kWidth, 40), Qt::AlignCenter, QString::fromUtf8("電話帳・住所録"));
    return picture;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("SplashForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    imgSplash = new QLabel(this);
    imgSplash->setObjectName("imgSplash");
    imgSplash->setGeometry(0, 0, kWidth, kHeight);
    imgSplash->setPixmap(SplashPicture());
    tmrSplash = new QTimer(this);
    tmrSplash->setObjectName("tmrSplash");
    tmrSplash->setSingleShot(true);
    tmrSplash->setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5% early
    tmrSplash->setInterval(kShowMs);
    connect(tmrSplash, &QTimer::timeout, this, &QWidget::close);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - QPoint(kWidth / 2, kHeight / 2));
    gSplashForm = this;
}

TSplashForm::~TSplashForm() {
    if (gSplashForm == this) gSplashForm = nullptr;
}

void TSplashForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tmrSplash->start();
}

void TSplashForm::closeEvent(QCloseEvent* event) {
    // WA_DeleteOnClose deletes the window later, from the event loop; cleared here, SplashForm()
    // is null at once and the wait can end.
    gSplashForm = nullptr;
    QWidget::closeEvent(event);
}

TSplashForm* SplashForm() { return gSplashForm.data(); }

// The window deletes itself on closing, so the returned pointer must not be used after that.
TSplashForm* ShowSplash() {
    auto* splash = new TSplashForm();
    splash->show();
    // The start goes on before the event loop runs, so the picture is painted now instead of by a
    // queued paint event.
    splash->repaint();
    return splash;
}

}  // namespace qv
