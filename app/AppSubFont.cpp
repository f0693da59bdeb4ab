#include "AppSubFont.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include "QtText.h"

namespace qv {
namespace {

// Windows faces of the stored layouts and the IPA fonts (Debian's fonts-ipafont-*) that draw them.
struct FaceSubstitute {
    const char* windowsFace;  // UTF-8
    QStringList substitutes;
};
const FaceSubstitute kFaceSubstitutes[] = {
    {"ＭＳ 明朝", {"IPAMincho"}},
    {"ＭＳ Ｐ明朝", {"IPAPMincho", "IPAMincho"}},
    {"ＭＳ ゴシック", {"IPAGothic"}},
    {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPAGothic"}},
};

const QString kVerticalMark = QStringLiteral("@");

struct StyleBit {
    unsigned bit;
    bool (QFont::*get)() const;
    void (QFont::*set)(bool);
};
const StyleBit kStyleBits[] = {
    {kFontBold, &QFont::bold, &QFont::setBold},
    {kFontItalic, &QFont::italic, &QFont::setItalic},
    {kFontUnderline, &QFont::underline, &QFont::setUnderline},
    {kFontStrikeOut, &QFont::strikeOut, &QFont::setStrikeOut},
};

// The direction turned by 180 degrees, kept within 0-3599.
int Turned180(int tenths) { return tenths >= 1800 ? tenths - 1800 : tenths + 1800; }

// Japanese faces pair half-width Latin with full-width kana and kanji, a spacing the font database
// does not call fixed pitch; a face whose narrow and wide letters advance alike is fixed pitch for
// the program, as ＭＳ ゴシック was.
bool IsFixedPitch(const QString& family) {
    if (QFontDatabase::isFixedPitch(family)) return true;
    const QFontMetrics m(QFont(family, 12));
    return m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('W'));
}

}  // namespace

std::string FaceName(const AppFont& font) { return ToCp932(font.font.family()); }

bool IsVerticalFace(const AppFont& font) { return font.font.family().startsWith(kVerticalMark); }

void InstallFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const FaceSubstitute& f : kFaceSubstitutes) {
            const QString face = QString::fromUtf8(f.windowsFace);
            QFont::insertSubstitutions(face, f.substitutes);
            QFont::insertSubstitutions(kVerticalMark + face, f.substitutes);
        }
    });
}

int SetFontAttrs(AppFont* font, int charset, std::string_view name, int size, unsigned styleBits) {
    if (!font) return 0;
    InstallFontSubstitutes();
    font->charset = charset;
    font->font.setFamily(FromCp932(name));
    if (size > 0) font->font.setPointSize(size);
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
        if (family.startsWith(kVerticalMark) || !QFontDatabase::isSmoothlyScalable(family)) continue;
        if (fixedPitchOnly && !IsFixedPitch(family)) continue;
        const auto systems = QFontDatabase::writingSystems(family);
        int charset = -1;
        if (systems.contains(QFontDatabase::Japanese)) charset = kShiftJisCharset;
        else if (systems.contains(QFontDatabase::Latin)) charset = kAnsiCharset;
        else if (withSymbol && systems.contains(QFontDatabase::Symbol)) charset = kSymbolCharset;
        std::string name;
        if (charset < 0 || !TryToCp932(family, name)) continue;
        list.push_back({std::move(name), charset});
    }
    std::sort(list.begin(), list.end(), [](const FontListEntry& a, const FontListEntry& b) { return a.name < b.name; });
    return list;
}

// Qt always resolves a font, substituting a face it lacks, so neither direction needs the
// fallback to a known face that font creation on Windows could call for.
void MakeVerticalFont(AppFont& font) {
    InstallFontSubstitutes();
    if (font.charset == kShiftJisCharset && !IsVerticalFace(font)) font.font.setFamily(kVerticalMark + font.font.family());
    font.escapement = 2700;
    font.orientation = 2700;
}

void MakeHorizontalFont(AppFont& font) {
    if (IsVerticalFace(font)) font.font.setFamily(font.font.family().mid(1));
    font.escapement = 0;
    font.orientation = 0;
}

void SetFontWidthRatio(AppFont& font, double ratio, const QPaintDevice* device) {
    if (ratio == 0 || ratio == 1) {
        font.font.setStretch(QFont::AnyStretch);
        return;
    }
    // QFont holds a width as a stretch in percent of the face's own width.
    const int stretch = font.font.stretch() > 0 ? font.font.stretch() : int(QFont::Unstretched);
    const int average = QFontMetrics(font.font, device).averageCharWidth();
    if (average <= 0) return;
    const int width = static_cast<int>(std::trunc(ratio * average + 0.5));
    const long percent = std::lround(static_cast<double>(stretch) * width / average);
    font.font.setStretch(static_cast<int>(std::clamp<long>(percent, 1, 4000)));
}

void RotateFont180(AppFont& font) {
    font.escapement = Turned180(font.escapement);
    font.orientation = Turned180(font.orientation);
}

}  // namespace qv
