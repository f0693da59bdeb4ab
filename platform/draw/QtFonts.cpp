#include "platform/draw/QtFonts.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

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
