/*
 * Maps stored face names to the families that draw them, and edits a font's name and angles for
 * vertical, horizontal or upside-down text. DrawFamily caches what the substitute table and the
 * installed fonts yield; InstallFontSubstitutes hands the same table to Qt. The stored name
 * changes only by its leading "@".
 */
#include "platform/draw/DrawFont.h"

#include <mutex>

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

#include "platform/QtText.h"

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

// The direction turned by 180 degrees, kept within 0-3599.
int Turned180(int tenths) { return tenths >= 1800 ? tenths - 1800 : tenths + 1800; }

QString ResolveFamily(const QString& face) {
    const QStringList installed = QFontDatabase::families();
    // The table comes before the installed check, so a listed Windows face resolves to an IPA
    // family even where the Windows face itself is installed.
    for (const FaceSubstitute& f : kFaceSubstitutes) {
        if (face != QString::fromUtf8(f.windowsFace)) continue;
        for (const QString& s : f.substitutes)
            if (installed.contains(s)) return s;
        // With none installed the last entry is still returned: IPAMincho for ＭＳ Ｐ明朝.
        return f.substitutes.back();
    }
    if (installed.contains(face)) return face;
    const bool gothic = face.contains(QString::fromUtf8("ゴシック")) || face.contains(QLatin1String("Gothic"), Qt::CaseInsensitive);
    return gothic ? QStringLiteral("IPAGothic") : QStringLiteral("IPAMincho");
}

}  // namespace

std::string FaceName(const AppFont& font) { return ToCp932(font.font.family()); }

bool IsVerticalFace(const AppFont& font) { return font.font.family().startsWith(kVerticalMark); }

// The "@" and plain names share one cache entry. Entries are never dropped, so a font installed
// after the first request does not change the answer.
QString DrawFamily(const QString& storedFace) {
    static std::mutex lock;
    static QHash<QString, QString> cache;
    const QString face = storedFace.startsWith(kVerticalMark) ? storedFace.mid(1) : storedFace;
    std::lock_guard guard(lock);
    auto it = cache.constFind(face);
    if (it != cache.constEnd()) return *it;
    const QString family = ResolveFamily(face);
    cache.insert(face, family);
    return family;
}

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

// Qt always resolves a font, substituting a face it lacks, so neither direction needs the
// fallback to a known face that font creation on Windows could call for.
void MakeVerticalFont(AppFont& font) {
    InstallFontSubstitutes();
    // The IsVerticalFace test keeps a repeated call from adding a second "@"; other character sets
    // keep their name and only turn.
    if (font.charset == kShiftJisCharset && !IsVerticalFace(font)) font.font.setFamily(kVerticalMark + font.font.family());
    font.escapement = 2700;
    font.orientation = 2700;
}

void MakeHorizontalFont(AppFont& font) {
    if (IsVerticalFace(font)) font.font.setFamily(font.font.family().mid(1));
    font.escapement = 0;
    font.orientation = 0;
}

// Both angles must already lie within 0-3599: 2700 becomes 900 and 900 becomes 2700, so a second
// call undoes the first.
void RotateFont180(AppFont& font) {
    font.escapement = Turned180(font.escapement);
    font.orientation = Turned180(font.orientation);
}

}  // namespace qv
