/*
 * Parses the category file into lists, builds search requests from the window's conditions and
 * formats the result texts, keeping no state between calls. One number, main x 1000 + sub,
 * identifies a sub-category throughout: the parser creates it and the job builder turns it into
 * the name of the data folder. Requests hold fixed-size text fields, so lengths are checked before
 * paths are copied into them.
 */
#include "search/CtgrySchModel.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "platform/text/Cp932.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
using text::Sjis;

const std::array<const char*, 8> kCorpFormTexts = {"指定しない", "株式", "有限", "合資",
                                                   "合名",       "相互", "財団法人", "社団法人"};

const std::vector<CategoryItem>& CategoryTable::Subs(int mainCode) const {
    // The shared empty list gives the returned reference something lasting to point to when the
    // code is out of range, as with the window's initial -1. Code 0 is refused too, since lists[0]
    // holds the main categories.
    static const std::vector<CategoryItem> none;
    return mainCode >= 1 && mainCode <= kCategoryMainCount ? lists[mainCode] : none;
}

namespace {

// The positions of the commas that stand as characters of their own, walking characters from the
// start so that a double-byte character never hides or fakes one.
std::vector<std::size_t> RealCommas(std::string_view line) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < line.size(); i += cp932::CharLength(line, i))
        if (line[i] == ',') at.push_back(i);
    return at;
}

// Accepts a number only if it fills the whole field once outer blanks are trimmed: " 12 " gives
// 12, while "12x", an empty field or an overflowing number fails. out may already be changed when
// the range check fails, so use it only after true.
bool ParseCode(std::string_view s, int lo, int hi, int& out) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && out >= lo && out <= hi;
}

// Copies at most size - 1 bytes over a zeroed field, so the text always ends in a zero byte and
// longer text is cut silently. size must be at least 1.
void CopyField(char* dst, std::size_t size, const std::string& s) {
    std::memset(dst, 0, size);
    std::memcpy(dst, s.data(), std::min(s.size(), size - 1));
}

std::string YearMonth(int y, int m) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d", y, m);
    return buf;
}

}  // namespace

CategoryTable ParseCategoryLines(std::string_view text) {
    CategoryTable t;
    int lastMain = -1;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a newline; the rest then becomes empty and ends the loop.
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto commas = RealCommas(line);
        if (commas.size() != 3) continue;
        int main = 0, sub = 0;
        // The range check also keeps main a valid index into lists.
        if (!ParseCode(line.substr(0, commas[0]), 1, kCategoryMainCount, main)) continue;
        if (!ParseCode(line.substr(commas[0] + 1, commas[1] - commas[0] - 1), 1, 999, sub)) continue;
        std::string mainName(line.substr(commas[1] + 1, commas[2] - commas[1] - 1));
        std::string subName(line.substr(commas[2] + 1));
        // A line "3,12,A,B" adds B with code 3012 to list 3, and A with code 3 to the main list if
        // it starts a run.
        t.lists[main].push_back({subName, main * 1000 + sub});
        // Only the line before is compared, so main codes 1, 1, 2, 1 give the main entries 1, 2,
        // 1, while list 1 collects the sub-categories of both runs. Skipped lines do not break a
        // run.
        if (main != lastMain) t.lists[0].push_back({mainName, main});
        lastMain = main;
    }
    return t;
}

std::vector<TAreaSearchRequest> BuildAreaRequests(const CategoryConditions& c, const std::string& dataPath,
                                                  const std::string& dicFolder, int matchKind) {
    std::vector<TAreaSearchRequest> requests;
    // CopyField would cut a long path and so point to another folder; >= keeps room for the
    // closing zero byte.
    if (dataPath.size() >= sizeof(TAreaSearchRequest::DataPath) || dicFolder.size() >= sizeof(TAreaSearchRequest::DicPath))
        return {};
    std::string from, to;
    if (c.fromYear > 0) {
        from = YearMonth(c.fromYear, c.fromMonth);
        to = YearMonth(c.toYear, c.toMonth);
        // Zero-padded year and month compare correctly as text: "202404" to "202312" is turned
        // round. Without a start year both stay empty.
        if (from > to) std::swap(from, to);
    }
    // An empty list becomes one empty code, so the loop still makes one request, for the whole
    // country.
    const std::vector<std::string> codes = c.areaCodes.empty() ? std::vector<std::string>{""} : c.areaCodes;
    for (const std::string& code : codes) {
        TAreaSearchRequest r{};
        CopyField(r.AreaCode, sizeof r.AreaCode, code);
        r.Marker = 1;
        r.TelKindMask = c.telKindMask;
        CopyField(r.PubFrom, sizeof r.PubFrom, from);
        CopyField(r.PubTo, sizeof r.PubTo, to);
        r.CorpForm = c.corpForm;
        r.SearchMode = 0;
        r.AddAffix = 1;
        r.MatchKind = matchKind;
        r.MaxCount = c.pageSize;
        CopyField(r.DataPath, sizeof r.DataPath, dataPath);
        CopyField(r.DicPath, sizeof r.DicPath, dicFolder);
        requests.push_back(r);
    }
    return requests;
}

CategoryJob BuildCategoryJob(const CategoryConditions& c, const std::string& root, const std::string& dicFolder) {
    CategoryJob job;
    // The zero byte is part of the string and counts in its size: the name "A" gives "A," and a
    // zero byte, no name just the zero byte.
    job.include = c.name.empty() ? std::string(1, '\0') : c.name + ',' + '\0';
    job.exclude = std::string(1, '\0');
    // The upper bound keeps the number to five digits, so that with slash and closing zero it fits
    // sub. The job returned here has its name lists but no requests.
    if (c.categoryObject <= 0 || c.categoryObject > 99999) return job;
    char sub[8];
    // 3012 becomes "03012/", appended directly to root, which must therefore end in a slash.
    std::snprintf(sub, sizeof sub, "%05d/", c.categoryObject);
    job.requests = BuildAreaRequests(c, root + sub, dicFolder, 1);
    return job;
}

std::string CutCategoryName(std::string_view name) { return cp932::CutBytes(name, 50); }

std::string TelKindColumnText(std::int32_t kind) {
    switch (kind) {
    case 1: return "Fax";
    case 2: return "F兼";
    case 3: return "代表";
    default: return "";
    }
}

std::string PubDateColumnText(std::string_view d) {
    std::string s(d.substr(0, std::min<std::size_t>(d.size(), 8)));
    // Going through the C string drops everything from the first zero byte on, as a fixed-size
    // field may be padded.
    s = s.c_str();
    if (s.size() < 6) return s;
    // "20230415" becomes "2023年04月"; the day is left out, and text under six bytes is returned as
    // it is.
    return s.substr(0, 4) + "年" + s.substr(4, 2) + "月";
}

std::string ShortenAddress(const std::string& address, const std::string& prefix) {
    std::string p = prefix;
    const std::string chome = Sjis("（丁目）");
    // Everything from the marker on is dropped, so only the area name before it has to match.
    if (auto at = p.find(chome); at != std::string::npos) p.resize(at);
    if (p.empty()) return address;
    // A match counts only where it starts on a character boundary.
    for (std::size_t i = 0; i < address.size(); i += cp932::CharLength(address, i))
        if (address.compare(i, p.size(), p) == 0) return address.substr(0, i) + address.substr(i + p.size());
    return address;
}

// Mask 5 has bits 0 and 2 set and gives "通兼"; bits above the fourth are ignored.
std::string TelKindPanelText(int mask) {
    static const char* const marks[4] = {"通", "Ｆ", "兼", "代"};
    std::string s;
    for (int k = 0; k < 4; ++k)
        if (mask & (1 << k)) s += marks[k];
    return s;
}

// Undoes the folder step of BuildCategoryJob: "data/03012/" gives "data/", with the slash kept so
// that a new folder name can be appended. A name with no level above it gives an empty string.
std::string ParentDataFolder(std::string_view f) {
    if (!f.empty() && f.back() == '/') f.remove_suffix(1);
    const auto at = f.rfind('/');
    return at == std::string_view::npos ? std::string() : std::string(f.substr(0, at + 1));
}

}  // namespace qv
