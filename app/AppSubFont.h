// Fonts of the print texts: the face name is kept as stored (the Windows names the layouts were
// made with, "ＭＳ 明朝", and "@ＭＳ 明朝" for a vertical face) and is written back unchanged.
// Drawing finds the IPA fonts through Qt's font substitution (InstallFontSubstitutes), and a face
// whose name begins with "@" is the vertical flag that the text drawing reads.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QFont>

class QPaintDevice;

namespace qv {

// Character sets as the layouts store them.
enum : int { kAnsiCharset = 0, kDefaultCharset = 1, kSymbolCharset = 2, kShiftJisCharset = 128 };

// Style bits.
enum : unsigned { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

// A font and what a Windows font carried that QFont does not.
struct AppFont {
    QFont font;  // family = the face name as stored
    int charset = kShiftJisCharset;
    int escapement = 0;  // direction of the text, tenths of a degree counter-clockwise
    int orientation = 0;  // direction of each character, the same unit
};

// The face name as stored (CP932).
std::string FaceName(const AppFont& font);
// True when the face is a vertical one (its name begins with "@").
bool IsVerticalFace(const AppFont& font);

// Makes the Windows Japanese faces, also as vertical "@" faces, draw with the IPA fonts. Called by
// the routines below; idempotent.
void InstallFontSubstitutes();

// Sets character set, face name (CP932), point size and style; 0 when font is null, else 1.
int SetFontAttrs(AppFont* font, int charset, std::string_view name, int size, unsigned styleBits);
// The style of font as kFont* bits.
unsigned GetFontStyleBits(const QFont& font);

struct FontListEntry {
    std::string name;  // CP932
    int charset;
};
// The scalable fonts of the system that hold Japanese (Shift-JIS) or Latin (ANSI) characters, and
// symbol fonts when withSymbol; fixed-pitch ones only when fixedPitchOnly. Faces whose names
// begin with "@" or cannot be written in CP932 are left out. Sorted by name.
std::vector<FontListEntry> ListFontNames(bool fixedPitchOnly, bool withSymbol);

// Turns a Shift-JIS font into its vertical face (name with "@") running downward (2700).
void MakeVerticalFont(AppFont& font);
// Turns a font into its horizontal face (no "@") running left to right.
void MakeHorizontalFont(AppFont& font);
// Sets the character width to ratio times the current average width on device (rounded half up);
// a ratio of 0 or 1 restores the face's own width.
void SetFontWidthRatio(AppFont& font, double ratio, const QPaintDevice* device = nullptr);
// Turns text and characters by 180 degrees.
void RotateFont180(AppFont& font);

}  // namespace qv
