#include "app/settingsdialog/EnvGlyphs.h"

#include <array>

#include <QPainter>
#include <QPainterPath>

#include "app/widgets/DrawnIcon.h"

namespace qv {

namespace {

// Drawn on a 16-pixel square.
constexpr int kDesign = 16;

const QColor kOutline(60, 60, 60);

QPen Outline(qreal width = 1) { return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// 基本設定: a hard disk with its lamp.
void Disk(QPainter& p) {
    p.setPen(Outline());
    QLinearGradient body(0, 5, 0, 12);
    body.setColorAt(0, QColor(230, 230, 230));
    body.setColorAt(1, QColor(160, 160, 165));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
    p.setPen(QPen(QColor(110, 110, 115), 1));
    p.drawLine(QPointF(3, 9.5), QPointF(9, 9.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 60));
    p.drawEllipse(QPointF(12, 9.5), 1.2, 1.2);
}

// A screen on its stand, the screen in colour.
void Screen(QPainter& p, const QColor& glass) {
    p.setPen(Outline());
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(5.5, 12.5, 5, 1.5));
    p.drawLine(QPointF(8, 11.5), QPointF(8, 12.5));
    p.setBrush(QColor(90, 90, 95));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 10), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRect(QRectF(3, 3, 10, 7));
}

// 動作: a computer at work, a running line on its screen.
void Computer(QPainter& p) {
    Screen(p, QColor(40, 40, 45));
    p.setPen(QPen(QColor(90, 230, 90), 1));
    p.drawLine(QPointF(4, 5), QPointF(8, 5));
    p.drawLine(QPointF(4, 7), QPointF(11, 7));
}

// アドレス帳: an address card with lines of names.
void AddressBook(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 130, 200));
    p.drawEllipse(QPointF(5, 6.5), 1.8, 1.8);
    p.drawChord(QRectF(2.5, 8.5, 5, 4), 0, 180 * 16);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (qreal y : {5.5, 8.0, 10.5}) p.drawLine(QPointF(9, y), QPointF(13, y));
}

// 表示: a screen with a window on the desktop.
void Display(QPainter& p) {
    Screen(p, QColor(70, 140, 220));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5, 4, 6, 4));
    p.setBrush(QColor(30, 80, 160));
    p.drawRect(QRectF(5, 4, 6, 1));
}

// 連携ソフト・サービス: two chain links.
void Links(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(70, 110, 170), 2));
    p.save();
    p.translate(8, 8);
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-6.5, -2.5, 7.5, 5), 2.5, 2.5);
    p.setPen(QPen(QColor(200, 120, 40), 2));
    p.drawRoundedRect(QRectF(-1, -2.5, 7.5, 5), 2.5, 2.5);
    p.restore();
}

// An arrow's head at tip, pointing at angle degrees (0 to the right, counter-clockwise).
void ArrowHead(QPainter& p, QPointF tip, qreal angle, qreal size) {
    p.save();
    p.translate(tip);
    p.rotate(-angle);
    const QPointF head[] = {{0, 0}, {-size, -size * 0.8}, {-size, size * 0.8}};
    p.drawPolygon(head, 3);
    p.restore();
}

// アップデート: an arrow going round.
void Renew(QPainter& p) {
    const QColor green(40, 150, 60);
    p.setPen(QPen(green, 2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(3, 3, 10, 10), 100 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(green);
    // The arc ends at 30 degrees, on its way up.
    ArrowHead(p, QPointF(8 + 5 * 0.866 + 0.8, 8 - 5 * 0.5 - 2.2), 100, 3.5);
}

// マイナンバー: a card with a portrait and a number line, marked as information.
void MyNumber(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(250, 240, 210));
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 130));
    p.drawEllipse(QPointF(11, 6.5), 1.6, 1.6);
    p.drawChord(QRectF(8.5, 8.2, 5, 4), 0, 180 * 16);
    p.setPen(QPen(QColor(200, 60, 60), 1.2));
    p.drawLine(QPointF(3.5, 7), QPointF(7.5, 7));
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(3.5, 9.5), QPointF(7.5, 9.5));
}

using Draw = void (*)(QPainter&);
constexpr std::array<Draw, 7> kPages = {Disk, Computer, AddressBook, Display, Links, Renew, MyNumber};

}  // namespace

QIcon EnvPageGlyph(int page) {
    if (page < 0 || page >= int(kPages.size())) return QIcon();
    return DrawnIcon(kDesign, kPages[std::size_t(page)]);
}

QIcon UpdateCheckGlyph() {
    return DrawnIcon(kDesign, [](QPainter& p) {
        // The globe.
        p.setPen(QPen(QColor(30, 90, 160), 1));
        p.setBrush(QColor(120, 180, 235));
        p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(7, 7), 2.5, 5.5);
        p.drawLine(QPointF(1.5, 7), QPointF(12.5, 7));
        // The arrow down out of it.
        const QColor green(40, 150, 60);
        p.setPen(QPen(QColor(20, 90, 30), 1));
        p.setBrush(green);
        const QPointF arrow[] = {{11, 8}, {14, 8}, {14, 11}, {15.5, 11}, {12.5, 15}, {9.5, 11}, {11, 11}};
        p.drawPolygon(arrow, 7);
    });
}

}  // namespace qv
