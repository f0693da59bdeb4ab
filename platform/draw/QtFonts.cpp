#include "platform/draw/QtFonts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

#include "platform/QtText.h"
#include "platform/draw/TextMetrics.h"
#include "platform/draw/VertGlyphs.h"

namespace qv {
namespace {

std::mutex gLock;

// Qt's faces end at 65,535 pixels: above that a layout hands back a box font without a family,
// which ends the program when asked for its name. Half of it leaves room for the faces Qt falls
// back to and is still taller than the largest paper at 1,200 dpi (594 mm, 28,063 pixels). A font
// above it is never made: it has no glyphs and draws nothing.
constexpr int kLargestEm = 32767;

QString StyleKey(const AppFont& font, const QString& family) {
    return family + QLatin1Char('|') + QString::number(font.font.bold()) + QString::number(font.font.italic());
}

// Cell height per em of a face, for fonts given by their positive cell height.
double CellPerEm(const QFont& font) {
    static QHash<QString, double> cache;
    const QString key = font.family() + QString::number(font.bold()) + QString::number(font.italic());
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QFont f = font;
    f.setPixelSize(1000);
    const QFontMetricsF m(f);
    const double ratio = (m.ascent() + m.descent()) / 1000.0;
    cache.insert(key, ratio > 0 ? ratio : 1.0);
    return cache.value(key);
}

QFont MakeFont(const AppFont& font, int em) {
    QFont f(DrawFamily(font.font.family()));
    f.setPixelSize(std::clamp(em, 1, kLargestEm));
    f.setBold(font.font.bold());
    f.setItalic(font.font.italic());
    f.setUnderline(font.font.underline());
    f.setStrikeOut(font.font.strikeOut());
    f.setKerning(false);
    // Unhinted outlines scale linearly, so a picture recorded at the printer's resolution looks the
    // same stretched onto the screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const GlyphMap& VertMapOf(const QRawFont& raw) {
    static QHash<QString, GlyphMap> cache;
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName();
    auto it = cache.find(key);
    if (it == cache.end()) {
        const QByteArray gsub = raw.fontTable("GSUB");
        it = cache.insert(key, ReadVertSubstitutions(std::string_view(gsub.constData(), std::size_t(gsub.size()))));
    }
    return *it;
}

// True when CP932 text can hold c: it comes back from CP932 as itself.
bool HeldByCp932(char16_t c) {
    const QString s(QChar{c});
    std::string bytes;
    return TryToCp932(s, bytes) && FromCp932(bytes) == s;
}

// Every character of the Basic Multilingual Plane that the face draws with a glyph that has a
// vertical form, and that form; each form once. Of the characters that lead to one glyph, the one
// CP932 text holds is what the text was written with (― rather than —, ～ rather than 〜); the
// lowest of them otherwise.
std::vector<std::pair<char16_t, std::uint16_t>> VerticalForms(const QRawFont& raw, const GlyphMap& vert) {
    QString all;
    all.reserve(0x10000);
    for (char32_t c = 1; c < 0xFFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) all.append(QChar(char16_t(c)));
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    std::unordered_map<std::uint16_t, char16_t> byForm;
    for (qsizetype i = 0; i < all.size() && i < glyphs.size(); ++i) {
        const auto v = vert.find(static_cast<std::uint16_t>(glyphs[i]));
        if (glyphs[i] == 0 || v == vert.end()) continue;
        const char16_t c = all[i].unicode();
        auto [it, added] = byForm.emplace(v->second, c);
        if (!added && !HeldByCp932(it->second) && HeldByCp932(c)) it->second = c;
    }
    std::vector<std::pair<char16_t, std::uint16_t>> forms;
    for (const auto& [form, c] : byForm) forms.emplace_back(c, form);
    return forms;
}

std::string AsciiName(const QString& s) {
    std::string out;
    for (QChar c : s)
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) out.push_back(char(c.unicode()));
    return out;
}

// The family of the face's vertical face, made and added to the application's fonts the first time
// it is asked for; empty when it cannot be made. Its name starts with "@", which the font lists
// leave out.
QString VerticalFamilyOf(const QRawFont& raw, const GlyphMap& vert) {
    static QHash<QString, QString> cache;
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName();
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QString family;
    const VerticalFaceNames names{(QLatin1Char('@') + raw.familyName() + QStringLiteral(" vertical forms")).toStdU16String(),
                                  raw.styleName().toStdU16String(),
                                  AsciiName(raw.familyName()) + '-' + AsciiName(raw.styleName()) + "-VerticalForms"};
    const std::string face = BuildVerticalFace(
        [&](std::uint32_t tag) {
            const char name[] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag), 0};
            return raw.fontTable(name).toStdString();
        },
        VerticalForms(raw, vert), names);
    if (!face.empty()) {
        const int id = QFontDatabase::addApplicationFontFromData(QByteArray(face.data(), qsizetype(face.size())));
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty()) family = families.front();
    }
    cache.insert(key, family);
    return family;
}

struct SizeKey {
    QString style;
    int em;
    bool operator==(const SizeKey&) const = default;
};
struct SizeKeyHash {
    std::size_t operator()(const SizeKey& k) const { return qHash(k.style) ^ (std::size_t(k.em) * 0x9E3779B9u); }
};
std::unordered_map<SizeKey, QHash<char32_t, GlyphInfo>, SizeKeyHash> gGlyphs;

GlyphInfo LookUp(const AppFont& font, int em, char32_t c) {
    GlyphInfo info;
    if (em > kLargestEm) return info;
    const QString text = QString::fromUcs4(&c, 1);
    QTextLayout layout(text, MakeFont(font, em));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty() || runs.front().glyphIndexes().isEmpty()) return info;
    info.raw = runs.front().rawFont();
    info.glyph = runs.front().glyphIndexes().front();
    const QList<QPointF> adv = info.raw.advancesForGlyphIndexes(QList<quint32>{info.glyph});
    info.advance = adv.isEmpty() ? 0 : int(std::lround(adv.front().x()));
    const GlyphMap& vert = VertMapOf(info.raw);
    const auto v = vert.find(static_cast<std::uint16_t>(info.glyph));
    if (v != vert.end()) info.vertGlyph = v->second;
    return info;
}

}  // namespace

int QtEmOf(const AppFont& font) {
    if (font.height <= 0) return -font.height;
    std::lock_guard guard(gLock);
    return int(std::lround(font.height / CellPerEm(MakeFont(font, 100))));
}

QFont QtDrawFont(const AppFont& font, int em) { return MakeFont(font, em); }

GlyphInfo QtGlyph(const AppFont& font, int em, char32_t c) {
    std::lock_guard guard(gLock);
    auto& glyphs = gGlyphs[SizeKey{StyleKey(font, DrawFamily(font.font.family())), em}];
    auto it = glyphs.constFind(c);
    if (it != glyphs.constEnd()) return *it;
    return *glyphs.insert(c, LookUp(font, em, c));
}

std::vector<GlyphInfo> QtGlyphs(const AppFont& font, int em, const std::vector<char32_t>& chars) {
    std::vector<GlyphInfo> out;
    out.reserve(chars.size());
    std::lock_guard guard(gLock);
    auto& glyphs = gGlyphs[SizeKey{StyleKey(font, DrawFamily(font.font.family())), em}];
    for (char32_t c : chars) {
        auto it = glyphs.constFind(c);
        if (it == glyphs.constEnd()) it = glyphs.insert(c, LookUp(font, em, c));
        out.push_back(*it);
    }
    return out;
}

QRawFont QtVerticalFace(const AppFont& font, int em, const GlyphInfo& glyph) {
    if (glyph.vertGlyph == 0 || !glyph.raw.isValid()) return {};
    std::lock_guard guard(gLock);
    static QHash<QString, QRawFont> faces;
    const QString key = StyleKey(font, glyph.raw.familyName() + QLatin1Char('|') + glyph.raw.styleName()) + QLatin1Char('|') + QString::number(em);
    auto it = faces.constFind(key);
    if (it != faces.constEnd()) return *it;
    QRawFont raw;
    const QString family = VerticalFamilyOf(glyph.raw, VertMapOf(glyph.raw));
    if (!family.isEmpty()) {
        // Asked for as the glyph's face was, so that it is emboldened or slanted alike where the
        // face has no such style of its own.
        QFont f = MakeFont(font, em);
        f.setFamilies({family});
        f.setStyleName(glyph.raw.styleName());
        raw = QRawFont::fromFont(f);
        // Another face would give the index another glyph.
        if (raw.familyName() != family || raw.styleName() != glyph.raw.styleName()) raw = QRawFont();
    }
    return *faces.insert(key, raw);
}

namespace {

class QtTextMetrics : public ITextMetrics {
public:
    FontMetricsInfo Metrics(const AppFont& font) override {
        const int em = QtEmOf(font);
        std::lock_guard guard(gLock);
        const SizeKey key{StyleKey(font, DrawFamily(font.font.family())), em};
        auto it = metrics_.find(key);
        if (it != metrics_.end()) return it->second;
        FontMetricsInfo m;
        m.em = em;
        if (em <= kLargestEm) {
            const QFontMetrics fm(MakeFont(font, m.em));
            m.ascent = fm.ascent();
            m.descent = fm.descent();
            m.aveCharWidth = fm.averageCharWidth();
        }
        metrics_.emplace(key, m);
        return m;
    }
    void Advances(const AppFont& font, std::u16string_view text, std::vector<int>& out) override {
        std::vector<char32_t> chars;
        std::vector<std::size_t> at;
        std::size_t len = 1;
        for (std::size_t i = 0; i < text.size(); i += len) {
            chars.push_back(CodePointAt(text, i, len));
            at.push_back(i);
        }
        const std::vector<GlyphInfo> glyphs = QtGlyphs(font, QtEmOf(font), chars);
        out.assign(text.size(), 0);
        for (std::size_t k = 0; k < glyphs.size(); ++k) out[at[k]] = glyphs[k].advance;
    }
    bool HasVerticalForm(const AppFont& font, char32_t c) override { return QtGlyph(font, QtEmOf(font), c).vertGlyph != 0; }

private:
    std::unordered_map<SizeKey, FontMetricsInfo, SizeKeyHash> metrics_;
};

}  // namespace

ITextMetrics& QtMetrics() {
    static QtTextMetrics metrics;
    return metrics;
}

}  // namespace qv
