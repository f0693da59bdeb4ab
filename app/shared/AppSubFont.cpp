/*
 * Applies stored font settings to an AppFont, reads a QFont's style back as bits, and builds and
 * searches the list of faces offered for choice. Setting and reading the style walk one table of
 * bits, so the two directions agree. ListFontNames narrows the system's families by a list kept in
 * a static, so SetListedFontFamilies affects only the lists built after it. FontListRowFor works
 * on the entries it is given and does not consult that static.
 */
#include "app/shared/AppSubFont.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QListWidget>
#include <QStringList>

#include "platform/QtText.h"

namespace qv {
namespace {

struct StyleBit {
    unsigned bit;
    bool (QFont::*get)() const;
    void (QFont::*set)(bool);
};
// With bits 5, SetFontAttrs turns bold and underline on and the other two off, and
// GetFontStyleBits reads 5 back. A new style needs its row here to work both ways.
const StyleBit kStyleBits[] = {
    {kFontBold, &QFont::bold, &QFont::setBold},
    {kFontItalic, &QFont::italic, &QFont::setItalic},
    {kFontUnderline, &QFont::underline, &QFont::setUnderline},
    {kFontStrikeOut, &QFont::strikeOut, &QFont::setStrikeOut},
};

// Japanese faces pair half-width Latin with full-width kana and kanji, a spacing the font database
// does not call fixed pitch; a face whose narrow and wide letters advance alike is fixed pitch for
// the program, as ＭＳ ゴシック was.
bool IsFixedPitch(const QString& family) {
    if (QFontDatabase::isFixedPitch(family)) return true;
    const QFontMetrics m(QFont(family, 12));
    return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'));
}

// nullopt sets no limit, while a list that is present but empty lets no family through.
std::optional<QStringList>& ListedFamilies() {
    static std::optional<QStringList> families;
    return families;
}

}  // namespace

void SetListedFontFamilies(std::optional<QStringList> families) { ListedFamilies() = std::move(families); }

int SetFontAttrs(AppFont* font, int charset, std::string_view name, int size, unsigned styleBits) {
    if (!font) return 0;
    InstallFontSubstitutes();
    font->charset = charset;
    font->font.setFamily(FromCp932(name));
    // A size of 0 or less keeps the font's present point size and height.
    if (size > 0) {
        font->font.setPointSize(size);
        font->height = 0;  // the canvas that takes the font converts the size at its resolution
    }
    // Every style is written, so one whose bit is missing is cleared rather than left from before.
    for (const StyleBit& s : kStyleBits) (font->font.*s.set)((styleBits & s.bit) != 0);
    return 1;
}

unsigned GetFontStyleBits(const QFont& font) {
    unsigned bits = 0;
    for (const StyleBit& s : kStyleBits)
        if ((font.*s.get)()) bits |= s.bit;
    return bits;
}

std::vector<FontListEntry> ListFontNames(bool fixedPitchOnly, bool withSymbol) {
    std::vector<FontListEntry> list;
    for (const QString& family : QFontDatabase::families()) {
        if (ListedFamilies() && !ListedFamilies()->contains(family)) continue;
        if (family.startsWith(QLatin1Char('@')) || !QFontDatabase::isSmoothlyScalable(family)) continue;
        if (fixedPitchOnly && !IsFixedPitch(family)) continue;
        const auto systems = QFontDatabase::writingSystems(family);
        // The order of the tests decides: a face with both Japanese and Latin is listed as
        // Shift-JIS, and -1 left standing drops the face.
        int charset = -1;
        if (systems.contains(QFontDatabase::Japanese)) charset = kShiftJisCharset;
        else if (systems.contains(QFontDatabase::Latin)) charset = kAnsiCharset;
        else if (withSymbol && systems.contains(QFontDatabase::Symbol)) charset = kSymbolCharset;
        std::string name;
        if (charset < 0 || !TryToCp932(family, name)) continue;
        list.push_back({std::move(name), charset});
    }
    // Names compare by their CP932 bytes, so those starting with an ASCII letter come before those
    // starting with kana or kanji.
    std::sort(list.begin(), list.end(), [](const FontListEntry& a, const FontListEntry& b) { return a.name < b.name; });
    return list;
}

int FontListRowFor(const QStringList& entries, const QString& storedFace) {
    if (entries.isEmpty()) return -1;
    const QString face = storedFace.startsWith(QLatin1Char('@')) ? storedFace.mid(1) : storedFace;
    int row = int(entries.indexOf(face));
    if (row < 0) row = int(entries.indexOf(DrawFamily(face)));
    // Row 0 can mean a match or none at all, so the result does not tell a caller whether the face
    // was found.
    return row < 0 ? 0 : row;
}

int FontListRowFor(const QListWidget& list, const QString& storedFace) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) entries << list.item(i)->text();
    return FontListRowFor(entries, storedFace);
}

}  // namespace qv
