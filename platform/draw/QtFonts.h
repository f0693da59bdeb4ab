// The installed fonts as the drawing layer uses them: the QFont of a device font (pixel size from
// the height, never points), each character's glyph with Qt's fallback, and the face's vertical
// forms. Shared by the Qt metrics and the QPainter backend so both see the same glyphs.
#pragma once

#include <vector>

#include <QFont>
#include <QRawFont>

#include "platform/draw/DrawFont.h"

namespace qv {

struct GlyphInfo {
    QRawFont raw;           // the face that has the glyph, at the em size
    quint32 glyph = 0;
    quint32 vertGlyph = 0;  // its vertical form; 0 when the face has none
    int advance = 0;        // rounded to whole pixels
};

// The em of a device font: -height, or the em whose cell is the positive height.
int QtEmOf(const AppFont& font);
// The QFont that draws font at em pixels.
QFont QtDrawFont(const AppFont& font, int em);
// The glyph of c in font at em pixels (cached).
GlyphInfo QtGlyph(const AppFont& font, int em, char32_t c);
// The glyphs of several characters of one font.
std::vector<GlyphInfo> QtGlyphs(const AppFont& font, int em, const std::vector<char32_t>& chars);
// The vertical face (VertGlyphs.h) of the face of glyph, drawn at em as font draws it: the same
// outline under glyph.vertGlyph, which a PDF then reads as the character. Invalid when the glyph has
// no vertical form or the face could not be made (glyph.raw then draws the form). Made the first
// time a vertical form of the face is drawn.
QRawFont QtVerticalFace(const AppFont& font, int em, const GlyphInfo& glyph);

}  // namespace qv
