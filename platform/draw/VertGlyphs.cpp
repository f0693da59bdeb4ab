#include "platform/draw/VertGlyphs.h"

#include <set>

namespace qv {
namespace {

class Table {
public:
    explicit Table(std::string_view bytes) : bytes_(bytes) {}
    bool Has(std::size_t pos, std::size_t len) const { return pos <= bytes_.size() && len <= bytes_.size() - pos; }
    // 0 when out of range; callers check the ranges they rely on.
    std::uint16_t U16(std::size_t pos) const {
        if (!Has(pos, 2)) return 0;
        return static_cast<std::uint16_t>((std::uint8_t(bytes_[pos]) << 8) | std::uint8_t(bytes_[pos + 1]));
    }
    std::uint32_t U32(std::size_t pos) const { return (std::uint32_t(U16(pos)) << 16) | U16(pos + 2); }
    std::string_view Tag(std::size_t pos) const { return Has(pos, 4) ? bytes_.substr(pos, 4) : std::string_view(); }

private:
    std::string_view bytes_;
};

// Calls f(glyph, coverageIndex) for every glyph of the coverage table at pos.
template <class F>
void ForCoverage(const Table& t, std::size_t pos, F f) {
    const int format = t.U16(pos);
    const std::size_t count = t.U16(pos + 2);
    if (format == 1) {
        if (!t.Has(pos + 4, count * 2)) return;
        for (std::size_t i = 0; i < count; ++i) f(t.U16(pos + 4 + 2 * i), i);
    } else if (format == 2) {
        if (!t.Has(pos + 4, count * 6)) return;
        std::size_t budget = 1u << 17;  // a font has at most 65,536 glyphs; overlapping ranges stop here
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t rec = pos + 4 + 6 * i;
            const std::uint32_t start = t.U16(rec), end = t.U16(rec + 2), index = t.U16(rec + 4);
            if (start > end || end - start >= budget) return;
            budget -= end - start + 1;
            for (std::uint32_t g = start; g <= end; ++g) f(static_cast<std::uint16_t>(g), index + (g - start));
        }
    }
}

void ReadSingleSubst(const Table& t, std::size_t pos, GlyphMap& out) {
    const int format = t.U16(pos);
    if (!t.Has(pos, 6)) return;
    const std::size_t coverage = pos + t.U16(pos + 2);
    if (format == 1) {
        const auto delta = static_cast<std::int16_t>(t.U16(pos + 4));
        ForCoverage(t, coverage, [&](std::uint16_t g, std::size_t) { out.emplace(g, static_cast<std::uint16_t>(g + delta)); });
    } else if (format == 2) {
        const std::size_t count = t.U16(pos + 4);
        if (!t.Has(pos + 6, count * 2)) return;
        ForCoverage(t, coverage, [&](std::uint16_t g, std::size_t i) {
            if (i < count) out.emplace(g, t.U16(pos + 6 + 2 * i));
        });
    }
}

}  // namespace

GlyphMap ReadVertSubstitutions(std::string_view gsub) {
    GlyphMap out;
    const Table t(gsub);
    if (!t.Has(0, 10) || t.U16(0) != 1) return out;
    const std::size_t featureList = t.U16(6), lookupList = t.U16(8);

    std::set<std::uint16_t> lookups;
    const std::size_t featureCount = t.U16(featureList);
    if (!t.Has(featureList + 2, featureCount * 6)) return out;
    for (std::size_t i = 0; i < featureCount; ++i) {
        const std::size_t rec = featureList + 2 + 6 * i;
        if (t.Tag(rec) != "vert") continue;
        const std::size_t feature = featureList + t.U16(rec + 4);
        const std::size_t count = t.U16(feature + 2);
        if (!t.Has(feature + 4, count * 2)) continue;
        for (std::size_t k = 0; k < count; ++k) lookups.insert(t.U16(feature + 4 + 2 * k));
    }

    const std::size_t lookupCount = t.U16(lookupList);
    if (!t.Has(lookupList + 2, lookupCount * 2)) return out;
    for (std::uint16_t index : lookups) {
        if (index >= lookupCount) continue;
        const std::size_t lookup = lookupList + t.U16(lookupList + 2 + 2 * index);
        const int type = t.U16(lookup);
        const std::size_t subCount = t.U16(lookup + 4);
        if (!t.Has(lookup + 6, subCount * 2)) continue;
        for (std::size_t s = 0; s < subCount; ++s) {
            std::size_t sub = lookup + t.U16(lookup + 6 + 2 * s);
            if (type == 7) {
                if (t.U16(sub) != 1 || t.U16(sub + 2) != 1) continue;
                sub += t.U32(sub + 4);
            } else if (type != 1) {
                continue;
            }
            ReadSingleSubst(t, sub, out);
        }
    }
    return out;
}

}  // namespace qv
