/*
 * Draws the list window's button pictures with QPainter calls instead of loading image files. Each
 * picture is a plain function that paints on the painter it is given, in coordinates laid out for
 * a 32-unit square; the pencil uses a 16-unit one. ToolBarGlyph looks a button's object name up in
 * a constant table and hands the function found there to Drawn, which passes it on to DrawnIcon
 * with the size. Later shapes paint over earlier ones, so the order of the calls inside a function
 * is part of the picture.
 */
#include "app/listwindow/ToolGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "app/widgets/DrawnIcon.h"

namespace qv {

namespace {

using Draw = void (*)(QPainter&);

const QColor kOutline(60, 60, 60);
const QColor kLine(150, 150, 150);

QPen Outline(qreal width = 1.5) { return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// A white sheet with ruled lines, the base of the name search and the inquiry.
void Card(QPainter& p, const QRectF& r, qreal firstLine, qreal lineLeft) {
    p.setPen(Outline());
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(kLine, 1.5));
    // The last line stays more than 3 units above the bottom edge. In NameSearch the bottom is
    // 28.5, so lines fall at 9, 13.5, 18 and 22.5, and 27 is refused; Inquiry gets three, at 11,
    // 15.5 and 20.
    for (qreal y = firstLine; y < r.bottom() - 3; y += 4.5) p.drawLine(QPointF(lineLeft, y), QPointF(r.right() - 3, y));
}

// 名称検索: a magnifier over a card of names.
void NameSearch(QPainter& p) {
    Card(p, QRectF(3.5, 3.5, 19, 25), 9, 7);
    // The handle comes before the lens so that the lens's rim covers its round upper end.
    p.setPen(QPen(QColor(110, 75, 40), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24.5, 24.5), QPointF(28.5, 28.5));
    p.setPen(Outline(2));
    p.setBrush(QColor(190, 220, 250, 210));
    p.drawEllipse(QPointF(19.5, 19.5), 6.5, 6.5);
}

// ｶﾃｺﾞﾘ検索: a folder.
void CategorySearch(QPainter& p) {
    const QPen edge(QColor(150, 105, 20), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(QColor(225, 170, 50));
    QPainterPath back;
    back.moveTo(2.5, 27.5), back.lineTo(2.5, 6.5), back.lineTo(11.5, 6.5), back.lineTo(14.5, 9.5),
        back.lineTo(27.5, 9.5), back.lineTo(27.5, 27.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setPen(QPen(QColor(160, 160, 160), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 11.5, 19, 10));
    // The sheet changed pen and brush, so the folder's edge is set again before the front flap,
    // which is painted last to hide much of the sheet's lower part.
    p.setPen(edge);
    p.setBrush(QColor(250, 205, 90));
    const QPointF front[] = {{2.5, 27.5}, {6.5, 14.5}, {30.5, 14.5}, {27.5, 27.5}};
    p.drawPolygon(front, 4);
}

// 番号検索: a telephone's key pad and its display.
void NumberSearch(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(95, 100, 115));
    p.drawRoundedRect(QRectF(6.5, 2.5, 19, 27), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 235, 190));
    p.drawRect(QRectF(9.5, 5.5, 13, 5));
    p.setBrush(Qt::white);
    // Keys are 3.5 wide at a step of 4.5, so the three columns start at 9.5, 14 and 18.5 and end
    // at 22, just inside the display's right edge of 22.5.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) p.drawRect(QRectF(9.5 + column * 4.5, 13 + row * 4.5, 3.5, 3));
    p.setBrush(QColor(80, 200, 80));
    p.drawRect(QRectF(14, 26.5, 4, 1.5));
}

// 照会: an address card: a person beside the lines of the entry.
void Inquiry(QPainter& p) {
    Card(p, QRectF(2.5, 5.5, 27, 21), 11, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 120, 190));
    p.drawEllipse(QPointF(9.5, 12.5), 3, 3);
    QPainterPath body;
    body.moveTo(4.5, 22.5);
    body.cubicTo(4.5, 15.5, 14.5, 15.5, 14.5, 22.5);
    body.closeSubpath();
    p.drawPath(body);
}

// 削除: a waste bin.
void Delete(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(200, 205, 210));
    const QPointF body[] = {{7.5, 9.5}, {24.5, 9.5}, {22.5, 29.5}, {9.5, 29.5}};
    p.drawPolygon(body, 4);
    p.setPen(QPen(QColor(120, 125, 130), 1.5));
    for (qreal x : {12.5, 16.0, 19.5}) p.drawLine(QPointF(x, 13), QPointF(x, 26.5));
    p.setPen(Outline());
    p.setBrush(QColor(170, 175, 180));
    p.drawRect(QRectF(5.5, 5.5, 21, 4));
    p.drawRect(QRectF(13.5, 2.5, 5, 3));
}

// 絞り込み: a funnel, and the drops that pass it.
void NarrowDown(QPainter& p) {
    p.setPen(QPen(QColor(30, 70, 140), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(80, 140, 220));
    const QPointF funnel[] = {{3.5, 4.5}, {28.5, 4.5}, {18.5, 16.5}, {18.5, 25.5}, {13.5, 28.5}, {13.5, 16.5}};
    p.drawPolygon(funnel, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 215, 245));
    p.drawEllipse(QRectF(6, 5.5, 20, 3));
}

// 印刷: a printer with a sheet going in and one coming out.
void Print(QPainter& p) {
    p.setPen(Outline());
    // The body is painted over the lower end of this sheet, and the printed sheet over the body,
    // which makes the paper seem to pass through.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 3.5, 13, 10));  // the sheet going in
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(3.5, 12.5, 25, 11), 2, 2);  // the body
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 19.5, 15, 9));  // the printed sheet
    p.setPen(QPen(QColor(120, 120, 120), 1));
    for (int y : {22, 25}) p.drawLine(QPointF(11, y + 0.5), QPointF(21, y + 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 200, 80));
    p.drawEllipse(QPointF(24.5, 15.5), 1.3, 1.3);
}

// 終了: an open door and the way out.
void Exit(QPainter& p) {
    p.setPen(Outline());
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(3.5, 3.5, 15, 25));  // the frame
    p.setBrush(QColor(160, 100, 50));
    const QPointF door[] = {{3.5, 3.5}, {11.5, 6.5}, {11.5, 30.5}, {3.5, 28.5}};
    p.drawPolygon(door, 4);
    p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(15.5, 16), QPointF(28, 16));
    const QPointF head[] = {{23.5, 11.5}, {28.5, 16}, {23.5, 20.5}};
    p.drawPolyline(head, 3);
}

struct Glyph {
    std::string_view button;
    Draw draw;
};

// The button names do not always tell the picture: tbtnNew gets the key pad and tbtnAdrsSearch the
// funnel. A new button needs a row here, or ToolBarGlyph gives it a null icon.
constexpr Glyph kToolBar[] = {
    {"tbtnNameAdrsSearch", NameSearch},
    {"tbtnCategorySearch", CategorySearch},
    {"tbtnNew", NumberSearch},
    {"tbtnInquiry", Inquiry},
    {"tbtnDelete", Delete},
    {"tbtnAdrsSearch", NarrowDown},
    {"tbtnPrint", Print},
    {"tbtnExit", Exit},
};

QIcon Drawn(int size, Draw draw) { return DrawnIcon(size, draw); }

}  // namespace

QIcon ToolBarGlyph(std::string_view button) {
    for (const Glyph& glyph : kToolBar)
        if (glyph.button == button) return Drawn(32, glyph.draw);
    return QIcon();
}

QIcon EditGlyph() {
    // The lambda captures nothing, which lets it turn into the plain function pointer Draw;
    // kOutline is reachable because it stands at namespace scope.
    return Drawn(16, [](QPainter& p) {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(255, 200, 60));
        const QPointF body[] = {{3, 11}, {11, 3}, {13, 5}, {5, 13}};
        p.drawPolygon(body, 4);
        p.setBrush(kOutline);
        const QPointF tip[] = {{3, 11}, {5, 13}, {2, 14}};
        p.drawPolygon(tip, 3);
    });
}

}  // namespace qv
