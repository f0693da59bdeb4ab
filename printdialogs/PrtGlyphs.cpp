/*
 * Draws the small pictures of the print dialogs' buttons with QPainter instead of loading image
 * files. A table built on first use pairs a name with a drawing function; the pictures share
 * helpers for lines, crosses, arrows, sheets and cells. PrintGlyph looks the name up, runs its
 * function on a transparent pixmap and wraps the result in an icon. SetPrintGlyph puts that icon
 * on a button and, for a tool button, also adjusts the style and the minimum width.
 */
#include "printdialogs/PrtGlyphs.h"

#include <algorithm>
#include <functional>

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace qv {

namespace {

using Draw = std::function<void(QPainter&)>;

// The coordinates in the drawing functions are plain pixel numbers meant for this square, so
// changing the size alone would crop the pictures or leave them in a corner.
constexpr int kSize = 16;

// A ruled-line picture: a grey 2 x 2 table with the lines in mask drawn black.
// Bits: 1 top, 2 inner horizontal, 4 bottom, 8 left, 16 inner vertical, 32 right.
Draw Lines(int mask) {
    // The mask is captured by value because the function is stored in the table and runs long
    // after Lines has returned.
    return [mask](QPainter& p) {
        const int a = 2, m = 8, b = 13;
        p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
        for (int v : {a, m, b}) {
            p.drawLine(a, v, b, v);
            p.drawLine(v, a, v, b);
        }
        // The black pen comes after the grey grid so that chosen lines cover the dotted ones. Mask
        // 18 (2 | 16), for example, blackens the inner cross and leaves the frame grey.
        p.setPen(QPen(Qt::black, 2));
        if (mask & 1) p.drawLine(a, a, b, a);
        if (mask & 2) p.drawLine(a, m, b, m);
        if (mask & 4) p.drawLine(a, b, b, b);
        if (mask & 8) p.drawLine(a, a, a, b);
        if (mask & 16) p.drawLine(m, a, m, b);
        if (mask & 32) p.drawLine(b, a, b, b);
    };
}

// The corners come from a QRectF, whose bottom right is the origin plus the size: QRectF(8, 8, 7,
// 7) gives strokes between 8 and 15, still inside the 16 pixel square.
void Cross(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

void Arrow(QPainter& p, bool up) {
    QPainterPath path;
    if (up) {
        path.moveTo(8, 2), path.lineTo(14, 9), path.lineTo(10, 9), path.lineTo(10, 14), path.lineTo(6, 14),
            path.lineTo(6, 9), path.lineTo(2, 9);
    } else {
        // The down arrow is the up arrow mirrored by y = 16 - y, so the tip at 2 becomes 14 and
        // the shoulder at 9 becomes 7. Change both outlines together.
        path.moveTo(8, 14), path.lineTo(14, 7), path.lineTo(10, 7), path.lineTo(10, 2), path.lineTo(6, 2),
            path.lineTo(6, 7), path.lineTo(2, 7);
    }
    path.closeSubpath();
    p.setPen(QColor(0, 70, 160));
    p.setBrush(QColor(60, 130, 220));
    p.drawPath(path);
}

void Sheet(QPainter& p) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 9, 13);
    p.setPen(QColor(150, 150, 150));
    for (int y = 4; y <= 11; y += 3) p.drawLine(5, y, 10, y);
}

void Cells(QPainter& p) {
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(1, 3, 9, 10);
    p.drawLine(1, 8, 10, 8);
    p.drawLine(5, 3, 5, 13);
}

void Swatch(QPainter& p) {
    const QColor colors[] = {QColor(230, 60, 60), QColor(60, 170, 60), QColor(60, 90, 220), QColor(240, 200, 40)};
    // The remainder picks the column and the quotient the row: index 3 lands at 7, 7, the lower
    // right square.
    for (int i = 0; i < 4; ++i) p.fillRect(1 + (i % 2) * 6, 1 + (i / 2) * 6, 6, 6, colors[i]);
    p.setPen(QColor(90, 90, 90));
    // With a brush set, the frame's rectangle would be filled and cover the four colours.
    p.setBrush(Qt::NoBrush);
    p.drawRect(1, 1, 12, 12);
}

struct Glyph {
    std::string_view name;
    Draw draw;
};

const std::vector<Glyph>& Glyphs() {
    // The table is not changed after it is built, which keeps the pointers that Find hands out
    // valid.
    static const std::vector<Glyph> glyphs = {
        {"SAVE",
         [](QPainter& p) {
             p.setPen(QColor(40, 40, 90));
             p.setBrush(QColor(70, 90, 170));
             p.drawRect(1, 1, 13, 13);
             p.fillRect(4, 2, 7, 5, Qt::white);
             p.fillRect(4, 10, 7, 4, QColor(200, 200, 200));
         }},
        {"DELETE", [](QPainter& p) { Cross(p, QRectF(3, 3, 10, 10)); }},
        {"CELLSET",
         [](QPainter& p) {
             Cells(p);
             p.setPen(QPen(QColor(0, 130, 0), 2));
             p.drawLine(9, 11, 15, 11), p.drawLine(12, 8, 12, 14);
         }},
        {"CELLDEL",
         [](QPainter& p) {
             Cells(p);
             Cross(p, QRectF(9, 9, 6, 6));
         }},
        {"CELLALLCLEAR",
         [](QPainter& p) {
             Cells(p);
             Cross(p, QRectF(1, 3, 9, 10));
         }},
        {"UP", [](QPainter& p) { Arrow(p, true); }},
        {"DOWN", [](QPainter& p) { Arrow(p, false); }},
        {"LINETOP", Lines(1)},
        {"LINEHORZCENTER", Lines(2)},
        {"LINEBOTTOM", Lines(4)},
        {"LINELEFT", Lines(8)},
        {"LINEVERTCENTER", Lines(16)},
        {"LINERIGHT", Lines(32)},
        {"LINENONE", Lines(0)},
        {"LINEOUTER", Lines(1 | 4 | 8 | 32)},
        {"LINEINNER", Lines(2 | 16)},
        {"COLORSET", [](QPainter& p) { Swatch(p); }},
        {"COLORDELETE",
         [](QPainter& p) {
             Swatch(p);
             Cross(p, QRectF(7, 7, 8, 8));
         }},
        {"PRINTER",
         [](QPainter& p) {
             p.setPen(QColor(70, 70, 70));
             p.setBrush(Qt::white);
             p.drawRect(4, 1, 8, 5);
             p.setBrush(QColor(150, 150, 150));
             p.drawRect(1, 6, 14, 6);
             p.setBrush(Qt::white);
             p.drawRect(4, 10, 8, 5);
         }},
        {"DELETEPRINT",
         [](QPainter& p) {
             Sheet(p);
             Cross(p, QRectF(8, 8, 7, 7));
         }},
        {"RENAMEPRINT",
         [](QPainter& p) {
             Sheet(p);
             p.setPen(QPen(QColor(200, 120, 0), 2));
             p.drawLine(8, 15, 15, 8);
         }},
    };
    return glyphs;
}

// Compares names exactly, including case, and returns null when none matches.
const Glyph* Find(std::string_view name) {
    for (const Glyph& g : Glyphs())
        if (g.name == name) return &g;
    return nullptr;
}

}  // namespace

QIcon PrintGlyph(std::string_view name) {
    const Glyph* g = Find(name);
    if (!g) return {};
    QPixmap pixmap(kSize, kSize);
    // A new pixmap holds undefined pixels until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    g->draw(p);
    // Painting must be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

void SetPrintGlyph(QAbstractButton* button, std::string_view name) {
    const QIcon icon = PrintGlyph(name);
    // An unknown name leaves the button as it was, with its style and width untouched.
    if (icon.isNull()) return;
    button->setIcon(icon);
    auto* tool = qobject_cast<QToolButton*>(button);
    if (!tool) return;
    tool->setToolButtonStyle(tool->text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // The caption keeps its whole width beside the picture.
    const int room = tool->fontMetrics().horizontalAdvance(tool->text()) + tool->iconSize().width() + 20;
    // An already larger minimum is kept. A 60 pixel caption with a 16 pixel icon asks for 60 + 16
    // + 20 = 96 pixels.
    tool->setMinimumWidth(std::max(tool->minimumWidth(), room));
}

}  // namespace qv
