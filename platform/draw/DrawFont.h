// Fonts of the print texts: the face name is kept as stored (the Windows names the layouts were
// made with, "ＭＳ 明朝", and "@ＭＳ 明朝" for a vertical face) and is written back unchanged.
// Drawing resolves it to an installed face (DrawFamily): the Windows Japanese faces draw with the
// IPA fonts, and a face whose name begins with "@" is the vertical flag that the text drawing reads.
//
// Sizes follow the system's font model: Height in device pixels (negative = the character height,
// the em, without internal leading; positive = the whole cell height); a size in points becomes
// Height = -MulDiv(points, PixelsPerInch, 72) on the canvas that takes the font.
#pragma once

#include <string>

#include <QFont>
#include <QString>

#include "platform/draw/DrawTypes.h"

namespace qv {

// Character sets as the layouts store them.
enum : int { kAnsiCharset = 0, kDefaultCharset = 1, kSymbolCharset = 2, kShiftJisCharset = 128 };

// A font and what a Windows font carried that QFont does not.
struct AppFont {
    QFont font;  // family = the face name as stored; style; its point size is the size in points
    int charset = kShiftJisCharset;
    int escapement = 0;   // direction of the text, tenths of a degree counter-clockwise
    int orientation = 0;  // direction of each character, the same unit
    int height = 0;       // device pixels (see above); 0 = from the point size
    int pixelsPerInch = 0;  // for converting points; 0 = the device's vertical resolution
    int width = 0;        // average character width in device pixels; 0 = the face's own
    TColor color = kBlack;
};

// The face name as stored (CP932).
std::string FaceName(const AppFont& font);
// True when the face is a vertical one (its name begins with "@").
bool IsVerticalFace(const AppFont& font);
// The installed family that draws a stored face (with or without "@"): the Windows Japanese faces
// map to the IPA fonts; an installed face draws as itself; any other face draws with IPA Gothic
// when its name holds "ゴシック" or "Gothic", else with IPA Mincho.
QString DrawFamily(const QString& storedFace);

// Makes the Windows Japanese faces, also as vertical "@" faces, draw with the IPA fonts in widgets
// that show a stored face. Idempotent.
void InstallFontSubstitutes();

// Turns a Shift-JIS font into its vertical face (name with "@") running downward (2700).
void MakeVerticalFont(AppFont& font);
// Turns a font into its horizontal face (no "@") running left to right.
void MakeHorizontalFont(AppFont& font);
// Turns text and characters by 180 degrees.
void RotateFont180(AppFont& font);

}  // namespace qv
