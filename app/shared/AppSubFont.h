// Fonts of the print texts. The font itself, its face mapping, directions and the canvas that
// draws it live in the drawing layer (DrawFont.h, Canvas.h); here are the settings-side helpers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QStringList>

#include "platform/draw/Canvas.h"
#include "platform/draw/DrawFont.h"

class QListWidget;

namespace qv {

// Style bits.
enum : unsigned { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeOut = 8 };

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
// The families ListFontNames chooses from: all the system has (nullopt), or those of families that
// the system has, so that a picture of a font list shows no font of the machine it is taken on.
void SetListedFontFamilies(std::optional<QStringList> families);

// The entry of a font list (as shown, without "@") to mark for a stored face (with or without "@"):
// the face itself; where this machine lacks it, the installed face that draws it (so a layout in
// "ＭＳ Ｐゴシック" marks IPA P Gothic, not whatever font sorts first); else the first entry.
// -1 for an empty list.
int FontListRowFor(const QStringList& entries, const QString& storedFace);
int FontListRowFor(const QListWidget& list, const QString& storedFace);

}  // namespace qv
