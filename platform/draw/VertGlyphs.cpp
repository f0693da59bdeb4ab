#include "platform/draw/VertGlyphs.h"

#include <algorithm>
#include <map>
#include <vector>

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

// What one read of a table visits at most: the lookups its 'vert' features list, the lookups and
// subtables it walks and the glyphs of their coverages, each counting one. That is every glyph a
// font can have (65,536) sixteen times over, far more than any font's vertical forms need. A few
// kilobytes of table can name one coverage of every glyph from thousands of subtables, or list one
// lookup of thousands of empty subtables thousands of times over; such a table stops here, within
// milliseconds, with what it gave so far.
constexpr std::size_t kVisits = std::size_t(1) << 20;

// Calls f(glyph, coverageIndex) for every glyph of the coverage table at pos, taking them from budget.
template <class F>
void ForCoverage(const Table& t, std::size_t pos, std::size_t& budget, F f) {
    const int format = t.U16(pos);
    const std::size_t count = t.U16(pos + 2);
    if (format == 1) {
        if (!t.Has(pos + 4, count * 2) || count > budget) return;
        budget -= count;
        for (std::size_t i = 0; i < count; ++i) f(t.U16(pos + 4 + 2 * i), i);
    } else if (format == 2) {
        if (!t.Has(pos + 4, count * 6)) return;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t rec = pos + 4 + 6 * i;
            const std::uint32_t start = t.U16(rec), end = t.U16(rec + 2), index = t.U16(rec + 4);
            if (start > end || end - start >= budget) return;
            budget -= end - start + 1;
            for (std::uint32_t g = start; g <= end; ++g) f(static_cast<std::uint16_t>(g), index + (g - start));
        }
    }
}

void ReadSingleSubst(const Table& t, std::size_t pos, std::size_t& budget, GlyphMap& out) {
    const int format = t.U16(pos);
    if (!t.Has(pos, 6)) return;
    const std::size_t coverage = pos + t.U16(pos + 2);
    if (format == 1) {
        const auto delta = static_cast<std::int16_t>(t.U16(pos + 4));
        ForCoverage(t, coverage, budget, [&](std::uint16_t g, std::size_t) { out.emplace(g, static_cast<std::uint16_t>(g + delta)); });
    } else if (format == 2) {
        const std::size_t count = t.U16(pos + 4);
        if (!t.Has(pos + 6, count * 2)) return;
        ForCoverage(t, coverage, budget, [&](std::uint16_t g, std::size_t i) {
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

    std::size_t budget = kVisits;
    // Takes one visit from the budget; false once it is spent.
    const auto visit = [&budget] {
        if (budget == 0) return false;
        --budget;
        return true;
    };
    // The lookups listed, by index: walked in index order, each once however often it is listed.
    std::vector<bool> listed(std::size_t(1) << 16);
    const std::size_t featureCount = t.U16(featureList);
    if (!t.Has(featureList + 2, featureCount * 6)) return out;
    for (std::size_t i = 0; i < featureCount; ++i) {
        const std::size_t rec = featureList + 2 + 6 * i;
        if (t.Tag(rec) != "vert") continue;
        const std::size_t feature = featureList + t.U16(rec + 4);
        const std::size_t count = t.U16(feature + 2);
        if (!t.Has(feature + 4, count * 2)) continue;
        for (std::size_t k = 0; k < count; ++k) {
            if (!visit()) return out;
            listed[t.U16(feature + 4 + 2 * k)] = true;
        }
    }

    const std::size_t lookupCount = t.U16(lookupList);
    if (!t.Has(lookupList + 2, lookupCount * 2)) return out;
    for (std::size_t index = 0; index < lookupCount; ++index) {
        if (!listed[index]) continue;
        if (!visit()) return out;
        const std::size_t lookup = lookupList + t.U16(lookupList + 2 + 2 * index);
        const int type = t.U16(lookup);
        const std::size_t subCount = t.U16(lookup + 4);
        if (!t.Has(lookup + 6, subCount * 2)) continue;
        for (std::size_t s = 0; s < subCount; ++s) {
            if (!visit()) return out;
            std::size_t sub = lookup + t.U16(lookup + 6 + 2 * s);
            if (type == 7) {
                if (t.U16(sub) != 1 || t.U16(sub + 2) != 1) continue;
                sub += t.U32(sub + 4);
            } else if (type != 1) {
                continue;
            }
            ReadSingleSubst(t, sub, budget, out);
        }
    }
    return out;
}

namespace {

constexpr std::uint32_t Tag(const char (&t)[5]) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

// What drawing a glyph by its index reads: outlines (TrueType or CFF), metrics across and down,
// the embedded bitmaps and the hinting tables, so that the copy draws as the face does. The
// layout tables stay behind: the vertical forms are already chosen.
constexpr std::uint32_t kCopiedTables[] = {
    Tag("head"), Tag("hhea"), Tag("hmtx"), Tag("maxp"), Tag("OS/2"), Tag("post"), Tag("glyf"), Tag("loca"),
    Tag("CFF "), Tag("VORG"), Tag("vhea"), Tag("vmtx"), Tag("cvt "), Tag("fpgm"), Tag("prep"), Tag("gasp"),
    Tag("hdmx"), Tag("LTSH"), Tag("VDMX"), Tag("EBDT"), Tag("EBLC"), Tag("EBSC"),
};

void Put16(std::string& out, std::uint32_t v) {
    out.push_back(char((v >> 8) & 0xFF));
    out.push_back(char(v & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}
void Set32(std::string& out, std::size_t pos, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[pos + std::size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
}

std::uint32_t Checksum(std::string_view data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < data.size() ? std::uint8_t(data[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

// A Windows Unicode map (format 4): one segment per character and the closing one.
std::string CharacterMap(const std::map<char16_t, std::uint16_t>& forms) {
    const std::size_t segments = forms.size() + 1;
    std::string sub;
    Put16(sub, 4);
    Put16(sub, std::uint32_t(16 + 8 * segments));
    Put16(sub, 0);  // language
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= segments) {
        pow2 *= 2;
        ++log2;
    }
    Put16(sub, std::uint32_t(2 * segments));
    Put16(sub, 2 * pow2);
    Put16(sub, log2);
    Put16(sub, std::uint32_t(2 * segments - 2 * pow2));
    for (const auto& [c, g] : forms) Put16(sub, c);  // end codes
    Put16(sub, 0xFFFF);
    Put16(sub, 0);  // reserved
    for (const auto& [c, g] : forms) Put16(sub, c);  // start codes
    Put16(sub, 0xFFFF);
    for (const auto& [c, g] : forms) Put16(sub, std::uint32_t(g - c) & 0xFFFF);  // deltas
    Put16(sub, 1);
    for (std::size_t i = 0; i < segments; ++i) Put16(sub, 0);  // range offsets
    std::string cmap;
    Put16(cmap, 0);
    Put16(cmap, 1);
    Put16(cmap, 3);   // Windows
    Put16(cmap, 1);   // Unicode BMP
    Put32(cmap, 12);
    return cmap + sub;
}

std::string NameTable(const VerticalFaceNames& names) {
    const std::u16string full = names.family + u" " + names.style;
    const std::u16string postscript(names.postscript.begin(), names.postscript.end());
    const std::pair<int, const std::u16string*> records[] = {{1, &names.family}, {2, &names.style}, {4, &full}, {6, &postscript}};
    std::string head, strings;
    Put16(head, 0);
    Put16(head, std::uint32_t(std::size(records)));
    Put16(head, std::uint32_t(6 + 12 * std::size(records)));
    for (const auto& [id, text] : records) {
        Put16(head, 3);       // Windows
        Put16(head, 1);       // Unicode BMP
        Put16(head, 0x409);   // English (United States), the language readers look for first
        Put16(head, std::uint32_t(id));
        Put16(head, std::uint32_t(2 * text->size()));
        Put16(head, std::uint32_t(strings.size()));
        for (char16_t c : *text) Put16(strings, c);
    }
    return head + strings;
}

}  // namespace

std::string BuildVerticalFace(const std::function<std::string(std::uint32_t tag)>& table,
                              const std::vector<std::pair<char16_t, std::uint16_t>>& forms, const VerticalFaceNames& names) {
    std::map<char16_t, std::uint16_t> map;
    for (const auto& [c, g] : forms)
        if (c != 0xFFFF && (c < 0xD800 || c > 0xDFFF)) map.emplace(c, g);
    // The subtable's length is 16 bits.
    if (map.empty() || 16 + 8 * (map.size() + 1) > 0xFFFF) return {};

    std::map<std::uint32_t, std::string> tables;  // in the order of their tags, as the directory wants
    for (std::uint32_t tag : kCopiedTables) {
        std::string data = table(tag);
        if (!data.empty()) tables.emplace(tag, std::move(data));
    }
    const bool outlines = tables.count(Tag("CFF ")) || (tables.count(Tag("glyf")) && tables.count(Tag("loca")));
    for (std::uint32_t needed : {Tag("head"), Tag("hhea"), Tag("hmtx"), Tag("maxp")})
        if (!tables.count(needed)) return {};
    if (!outlines || tables[Tag("head")].size() < 54) return {};
    Set32(tables[Tag("head")], 8, 0);  // the whole file's checksum is worked out again below
    tables[Tag("cmap")] = CharacterMap(map);
    tables[Tag("name")] = NameTable(names);

    const std::size_t count = tables.size();
    std::uint32_t pow2 = 1, log2 = 0;
    while (pow2 * 2 <= count) {
        pow2 *= 2;
        ++log2;
    }
    std::string font;
    Put32(font, tables.count(Tag("CFF ")) ? Tag("OTTO") : 0x00010000u);
    Put16(font, std::uint32_t(count));
    Put16(font, 16 * pow2);
    Put16(font, log2);
    Put16(font, std::uint32_t(16 * count - 16 * pow2));
    std::size_t offset = 12 + 16 * count, headAt = 0;
    for (const auto& [tag, data] : tables) {
        Put32(font, tag);
        Put32(font, Checksum(data));
        Put32(font, std::uint32_t(offset));
        Put32(font, std::uint32_t(data.size()));
        if (tag == Tag("head")) headAt = offset;
        offset += (data.size() + 3) / 4 * 4;
    }
    for (const auto& [tag, data] : tables) {
        font += data;
        font.append((4 - data.size() % 4) % 4, '\0');
    }
    Set32(font, headAt + 8, 0xB1B0AFBAu - Checksum(font));
    return font;
}

}  // namespace qv
