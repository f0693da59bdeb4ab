#include "tools/sampledata/ScaledPlaces.h"

#include "platform/text/Prefectures.h"
#include "tools/sampledata/Random.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthConvert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string_view>

namespace qv::sampledata {
namespace {

using qv::text::Sjis;

constexpr std::uint64_t kSeed = 0x51A7E5C0DE2017ull;
// The number plan is laid out for directories up to this size (the largest profile has 6 million
// entries; fax lines and shared numbers add to the numbers a city needs).
constexpr double kDesignEntries = 8'000'000;
// A code is filled to at most this part of its numbers, so that numbers stay sparse.
constexpr double kCodeFill = 0.5;
constexpr std::size_t kTargetExchanges = 20'000;

struct PrefectureFacts {
    int population;  // 10,000s
    double latitude, longitude;  // the prefectural office
    int postal;  // first two digits of its postal codes
    std::initializer_list<const char*> regions;  // three-digit areas of its area codes
};

// Prefectures 1-47. The area-code regions do not overlap; the hand-made codes (AreaCodes.cpp) lie
// in the regions of their prefectures.
const PrefectureFacts kFacts[47] = {
    {538, 43.06, 141.35, 6, {"011", "012", "013", "014", "015", "016"}},
    {131, 40.82, 140.74, 3, {"017"}},
    {128, 39.70, 141.15, 2, {"019"}},
    {233, 38.27, 140.87, 98, {"022"}},
    {102, 39.72, 140.10, 1, {"018"}},
    {112, 38.24, 140.36, 99, {"023"}},
    {191, 37.75, 140.47, 96, {"024"}},
    {292, 36.34, 140.45, 31, {"029"}},
    {197, 36.57, 139.88, 32, {"028"}},
    {197, 36.39, 139.06, 37, {"027"}},
    {727, 35.86, 139.65, 33, {"048", "049"}},
    {622, 35.61, 140.12, 27, {"043", "047"}},
    {1352, 35.69, 139.69, 16, {"042"}},
    {913, 35.45, 139.64, 23, {"044", "045", "046"}},
    {230, 37.90, 139.02, 95, {"025"}},
    {107, 36.70, 137.21, 93, {"076"}},
    {115, 36.59, 136.63, 92, {"071"}},
    {79, 36.07, 136.22, 91, {"077"}},
    {83, 35.66, 138.57, 40, {"055"}},
    {210, 36.65, 138.18, 38, {"026"}},
    {203, 35.39, 136.72, 50, {"058"}},
    {370, 34.98, 138.38, 42, {"053", "054"}},
    {748, 35.18, 136.91, 46, {"052", "056"}},
    {182, 34.73, 136.51, 51, {"059"}},
    {141, 35.00, 135.87, 52, {"074"}},
    {261, 35.02, 135.76, 60, {"075"}},
    {884, 34.69, 135.52, 55, {"072"}},
    {554, 34.69, 135.18, 66, {"078", "079"}},
    {136, 34.69, 135.83, 63, {"051"}},
    {96, 34.23, 135.17, 64, {"073"}},
    {57, 35.50, 134.24, 68, {"085"}},
    {69, 35.47, 133.05, 69, {"081"}},
    {192, 34.66, 133.93, 70, {"086"}},
    {284, 34.40, 132.46, 73, {"082", "084"}},
    {140, 34.19, 131.47, 75, {"083"}},
    {76, 34.07, 134.56, 77, {"088"}},
    {98, 34.34, 134.04, 76, {"087"}},
    {139, 33.84, 132.77, 79, {"089"}},
    {73, 33.56, 133.53, 78, {"091"}},
    {510, 33.61, 130.42, 81, {"092", "093", "094"}},
    {83, 33.25, 130.30, 84, {"040"}},
    {138, 32.74, 129.87, 85, {"095"}},
    {179, 32.79, 130.74, 86, {"096"}},
    {117, 33.24, 131.61, 87, {"097"}},
    {110, 31.91, 131.42, 88, {"041"}},
    {165, 31.56, 130.56, 89, {"099"}},
    {143, 26.21, 127.68, 90, {"098"}},
};

// Wards of the two prefectures whose great city has a two-digit code share that code.
const std::map<int, std::string_view> kWardCodes = {{13, "03"}, {27, "06"}};
constexpr int kWardsPerCity = 20;

// Pieces of place names: kanji and reading (small kana written large).
struct Piece {
    const char* name;
    const char* kana;
};
const Piece kFirst[] = {
    {"北", "ｷﾀ"}, {"南", "ﾐﾅﾐ"}, {"東", "ﾋｶﾞｼ"}, {"西", "ﾆｼ"}, {"中", "ﾅｶ"}, {"上", "ｶﾐ"}, {"下", "ｼﾓ"},
    {"新", "ｼﾝ"}, {"大", "ｵｵ"}, {"小", "ｺ"}, {"高", "ﾀｶ"}, {"長", "ﾅｶﾞ"}, {"石", "ｲｼ"}, {"松", "ﾏﾂ"},
    {"桜", "ｻｸﾗ"}, {"青", "ｱｵ"}, {"白", "ｼﾗ"}, {"黒", "ｸﾛ"}, {"赤", "ｱｶ"}, {"金", "ｶﾈ"}, {"若", "ﾜｶ"},
    {"宮", "ﾐﾔ"}, {"藤", "ﾌｼﾞ"}, {"岩", "ｲﾜ"}, {"竹", "ﾀｹ"}, {"梅", "ｳﾒ"}, {"柳", "ﾔﾅｷﾞ"}, {"富", "ﾄﾐ"},
    {"福", "ﾌｸ"}, {"吉", "ﾖｼ"}, {"豊", "ﾄﾖ"}, {"平", "ﾋﾗ"}, {"本", "ﾓﾄ"}, {"朝", "ｱｻ"}, {"日", "ﾋ"},
    {"月", "ﾂｷ"}, {"星", "ﾎｼ"}, {"花", "ﾊﾅ"}, {"菊", "ｷｸ"}, {"鶴", "ﾂﾙ"}, {"亀", "ｶﾒ"}, {"鷹", "ﾀｶ"},
};
const Piece kSecond[] = {
    {"山", "ﾔﾏ"}, {"川", "ｶﾜ"}, {"田", "ﾀ"}, {"野", "ﾉ"}, {"原", "ﾊﾗ"}, {"沢", "ｻﾜ"}, {"津", "ﾂ"},
    {"浦", "ｳﾗ"}, {"崎", "ｻｷ"}, {"尾", "ｵ"}, {"瀬", "ｾ"}, {"谷", "ﾀﾆ"}, {"井", "ｲ"}, {"部", "ﾍﾞ"},
    {"木", "ｷ"}, {"島", "ｼﾏ"}, {"浜", "ﾊﾏ"}, {"岡", "ｵｶ"}, {"森", "ﾓﾘ"}, {"坂", "ｻｶ"}, {"橋", "ﾊｼ"},
    {"江", "ｴ"}, {"根", "ﾈ"}, {"倉", "ｸﾗ"}, {"丘", "ｵｶ"}, {"里", "ｻﾄ"}, {"池", "ｲｹ"}, {"戸", "ﾄ"},
};
const Piece kTownSuffix[] = {{"", ""}, {"町", "ﾁﾖｳ"}, {"台", "ﾀﾞｲ"}, {"本町", "ﾎﾝﾁﾖｳ"}, {"新町", "ｼﾝﾏﾁ"}};

enum class CityKind { Ward, City, Town, Village };
const Piece kCitySuffix[] = {{"区", "ｸ"}, {"市", "ｼ"}, {"町", "ﾏﾁ"}, {"村", "ﾑﾗ"}};
constexpr int kFirstCityCode[] = {102, 201, 301, 501};

struct PieceTexts {
    std::vector<std::pair<std::string, std::string>> first, second, townSuffix, citySuffix;
};

const PieceTexts& Texts() {
    static const PieceTexts texts = [] {
        PieceTexts t;
        const auto convert = [](auto& out, const auto& pieces) {
            for (const Piece& p : pieces) out.emplace_back(Sjis(p.name), Sjis(p.kana));
        };
        convert(t.first, kFirst);
        convert(t.second, kSecond);
        convert(t.townSuffix, kTownSuffix);
        convert(t.citySuffix, kCitySuffix);
        return t;
    }();
    return texts;
}

// A name of two pieces and a suffix that is not in used yet; its reading beside it.
std::pair<std::string, std::string> NewName(Random& rng, const std::pair<std::string, std::string>& suffix,
                                            std::set<std::string>& used) {
    const PieceTexts& t = Texts();
    for (;;) {
        const auto& a = t.first[rng.Below(static_cast<std::uint32_t>(t.first.size()))];
        const auto& b = t.second[rng.Below(static_cast<std::uint32_t>(t.second.size()))];
        std::string name = a.first + b.first + suffix.first;
        if (used.insert(name).second) return {name, a.second + b.second + suffix.second};
    }
}

std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// The town keys of a procedural city: numbered towns, most of them with a few blocks.
std::vector<SampleTown> MakeTowns(Random& rng, std::size_t keys, const SampleCity& city, int postal, int cityOrdinal) {
    const PieceTexts& t = Texts();
    std::vector<SampleTown> out;
    std::set<std::string> used;
    const double lat = city.latitude / 3600.0 / 256.0;
    const double lon = city.longitude / 3600.0 / 256.0;
    for (int number = 1; out.size() < keys; ++number) {
        if (number > 999) throw std::logic_error("sample places: more than 999 towns in " + city.name);
        const auto& suffix = t.townSuffix[rng.Below(static_cast<std::uint32_t>(t.townSuffix.size()))];
        const auto [name, kana] = NewName(rng, suffix, used);
        int blocks = rng.Chance(0.3) ? 0 : rng.Between(1, 9);
        blocks = std::min<int>(blocks, static_cast<int>(keys - out.size()));
        const std::string postalCode = Digits(postal, 2) + Digits((cityOrdinal * 37) % 1000, 3) + Digits(number % 100, 2);
        const double townLat = lat + (rng.Unit() - 0.5) * 0.06;
        const double townLon = lon + (rng.Unit() - 0.5) * 0.06;
        for (int b = blocks > 0 ? 1 : 0; b <= blocks; ++b) {
            SampleTown town;
            town.key = Digits(number, 3) + Digits(b, 3);
            town.postalCode = postalCode;
            town.townKana = kana;
            town.town = name;
            if (b > 0) {
                town.chomeKana = Sjis(std::to_string(b) + "ﾁﾖｳﾒ");
                town.chome = qv::width::FullWidthNumber(b) + Sjis("丁目");
            }
            town.latitude = PositionFromDegrees(townLat + 0.0015 * std::max(0, b - 1));
            town.longitude = PositionFromDegrees(townLon + 0.0010 * std::max(0, b - 1));
            out.push_back(std::move(town));
        }
    }
    return out;
}

struct CodeSlots {
    std::string region;
    std::vector<int> free;  // second digits 2-9 that no hand-made code uses
    std::size_t nextLong = 0;  // 4-digit codes are taken from the front of free
    std::size_t groups = 0;    // groups of 5-digit codes from the back
    int nextShort = 10;        // next third digit in the current group (10 = group exhausted)
    std::size_t Left() const { return free.size() - nextLong - groups; }
};

// Capacity in numbers of a new code: exchanges whose first digit is 2-9, 10,000 numbers each.
double Capacity(std::size_t codeLength) { return 8.0 * std::pow(10.0, 6.0 - static_cast<double>(codeLength)) * 10'000 / 10; }

class CodePlanner {
public:
    explicit CodePlanner(std::vector<AreaCode> codes) : codes_(std::move(codes)) {
        for (const auto& c : codes_) byCode_[c.code] = c;
        for (const auto& c : codes_) assigned_[c.code] = 0;
    }

    // The code that serves a new city with the given demand (numbers), made or shared.
    std::string Assign(int pref, const std::string& cityCode, double demand, std::vector<CodeSlots>& slots) {
        std::string code;
        if (auto w = kWardCodes.find(pref); w != kWardCodes.end() && cityCode[2] == '1') {
            code = std::string(w->second);
        } else {
            const bool wantLong = demand > Capacity(5) * kCodeFill / 2;
            code = wantLong ? NewLong(slots) : NewShort(slots);
            if (code.empty() || demand > Room(code)) code = Share(pref, demand);
        }
        byCode_[code].cities.push_back(cityCode);
        assigned_[code] += demand;
        prefCodes_[pref].insert(code);
        return code;
    }

    // A hand-made city keeps its hand-made code; its numbers count against it.
    void Keep(const std::string& cityCode, double demand) {
        const AreaCode* code = AreaCodeOfCity(cityCode);
        if (!code) throw std::logic_error("sample places: city " + cityCode + " has no area code");
        assigned_[code->code] += demand;
    }

    std::vector<AreaCode> Codes() const {
        std::vector<AreaCode> out;
        for (const auto& [code, a] : byCode_) out.push_back(a);
        return out;  // the map keeps them ascending
    }
    double Assigned(const std::string& code) const { return assigned_.at(code); }

private:
    double Room(const std::string& code) const {
        const auto& a = byCode_.at(code);
        return Capacity(a.code.size()) * kCodeFill - assigned_.at(code);
    }

    std::string Make(const std::string& code) {
        const int len = static_cast<int>(code.size());
        byCode_[code] = AreaCode{code, LineKind::Fixed, 10, {len, 6 - len, 4}, {}};
        assigned_[code] = 0;
        return code;
    }

    static CodeSlots* Roomiest(std::vector<CodeSlots>& slots) {
        CodeSlots* best = nullptr;
        for (auto& s : slots)
            if (s.Left() > 0 && (!best || s.Left() > best->Left())) best = &s;
        return best;
    }

    std::string NewLong(std::vector<CodeSlots>& slots) {
        CodeSlots* s = Roomiest(slots);
        if (!s) return {};
        return Make(s->region + std::to_string(s->free[s->nextLong++]));
    }

    std::string NewShort(std::vector<CodeSlots>& slots) {
        for (auto& s : slots) {
            if (s.groups > 0 && s.nextShort <= 9)
                return Make(s.region + std::to_string(s.free[s.free.size() - s.groups]) + std::to_string(s.nextShort++));
        }
        CodeSlots* s = Roomiest(slots);
        if (!s) return {};
        ++s->groups;
        s->nextShort = 3;
        return Make(s->region + std::to_string(s->free[s->free.size() - s->groups]) + "2");
    }

    std::string Share(int pref, double demand) {
        std::string best;
        for (const auto& code : prefCodes_[pref]) {
            const bool wardCode = code.size() == 2;  // the great city's wards keep their code to themselves
            if (!wardCode && Room(code) >= demand && (best.empty() || Room(code) > Room(best))) best = code;
        }
        if (best.empty())
            throw std::logic_error("sample number plan: no area code of prefecture " + std::to_string(pref) +
                                   " has room for " + std::to_string(static_cast<long>(demand)) + " numbers");
        return best;
    }

    std::vector<AreaCode> codes_;
    std::map<std::string, AreaCode> byCode_;
    std::map<std::string, double> assigned_;
    std::map<int, std::set<std::string>> prefCodes_;
};

// The second digits of a prefecture's regions that new codes may take: not those of a hand-made
// code, and where the region is itself a hand-made code, not its first two, which stay its own.
std::vector<CodeSlots> SlotsOf(int pref, const std::vector<AreaCode>& baseCodes) {
    std::vector<CodeSlots> out;
    for (const char* region : kFacts[pref - 1].regions) {
        CodeSlots s{region, {}};
        for (int d = 2; d <= 9; ++d) {
            const std::string prefix = s.region + std::to_string(d);
            const bool taken = std::any_of(baseCodes.begin(), baseCodes.end(), [&](const AreaCode& a) {
                return a.code.starts_with(prefix);
            });
            if (!taken) s.free.push_back(d);
        }
        const bool regionIsCode = std::any_of(baseCodes.begin(), baseCodes.end(), [&](const AreaCode& a) { return a.code == s.region; });
        if (regionIsCode) s.free.erase(s.free.begin(), s.free.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(s.free.size())));
        out.push_back(std::move(s));
    }
    return out;
}

// Shares of the entries: prefecture by population, city by its number of town keys.
std::vector<std::vector<double>> Shares(const std::vector<SamplePrefecture>& prefs) {
    double population = 0;
    for (const auto& p : prefs) population += PrefecturePopulation(p.number);
    std::vector<std::vector<double>> out;
    for (const auto& p : prefs) {
        std::size_t keys = 0;
        for (const auto& c : p.cities) keys += c.towns.size();
        std::vector<double> row;
        for (const auto& c : p.cities)
            row.push_back(PrefecturePopulation(p.number) / population * static_cast<double>(c.towns.size()) /
                          static_cast<double>(keys));
        out.push_back(std::move(row));
    }
    return out;
}

// The five-digit values (the digits after the leading zero) that a fixed-line code's numbers begin
// with; none for a code of another kind. A code is the digits its numbers begin with: the area
// code, or the area code and the first digits of its exchanges when the area's numbers begin with
// the digits of another area's longer code (0429 of 04-29xx-xxxx, whose groups[0] is 2).
std::pair<std::uint32_t, std::uint32_t> ValuesOf(const AreaCode& a) {
    const std::size_t len = a.code.size();
    if (a.kind != LineKind::Fixed || len < 2 || len > 6) return {0, 0};
    const auto width = static_cast<std::uint32_t>(std::pow(10, 6 - len));
    const std::uint32_t first = static_cast<std::uint32_t>(std::stoul(a.code.substr(1))) * width;
    return {first, first + width};
}

// For every five-digit value, the length of the longest code of the table that begins it (0 where
// none does): the code a number belongs to.
std::vector<std::uint8_t> PrefixLengthTable(const std::vector<AreaCode>& codes) {
    std::vector<std::uint8_t> lengths(100'000, 0);
    for (const auto& a : codes) {
        const auto [first, last] = ValuesOf(a);
        for (std::uint32_t v = first; v < last; ++v) lengths[v] = std::max<std::uint8_t>(lengths[v], static_cast<std::uint8_t>(a.code.size()));
    }
    return lengths;
}

// Every exchange of a code that its numbers may use: not shadowed by a longer code, first digit 2-9.
std::vector<std::uint32_t> Candidates(const AreaCode& code, const std::vector<std::uint8_t>& prefixLengths) {
    std::vector<std::uint32_t> out;
    if (code.code.size() > 5) return out;
    const auto [first, last] = ValuesOf(code);
    // The exchange begins after the area code: its first digit is the number's digit groups[0].
    const auto exchangeDigit = static_cast<std::uint32_t>(std::pow(10, 5 - code.groups[0]));
    for (std::uint32_t v = first; v < last; ++v)
        if (prefixLengths[v] == code.code.size() && (v / exchangeDigit) % 10 >= 2) out.push_back(v);
    return out;
}

void ResolveCityCodes(PlaceSet& set) {
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < set.areaCodes.size(); ++i)
        for (const auto& c : set.areaCodes[i].cities) index[c] = i;
    set.cityCode.clear();
    for (const auto& p : set.prefectures) {
        std::vector<std::size_t> row;
        for (const auto& c : p.cities) {
            const auto it = index.find(CityCode(p, c));
            if (it == index.end()) throw std::logic_error("sample places: city " + CityCode(p, c) + " has no area code");
            row.push_back(it->second);
        }
        set.cityCode.push_back(std::move(row));
    }
}

PlaceSet BuildSample() { return PlaceSetOf(AddressSet(), AreaCodes()); }

PlaceSet BuildLarge() {
    const auto& base = AddressSet();
    std::vector<SamplePrefecture> prefs;
    for (int number = 1; number <= qv::text::kPrefectureCount; ++number) {
        const auto it = std::find_if(base.begin(), base.end(), [&](const auto& p) { return p.number == number; });
        prefs.push_back(it != base.end() ? *it
                                         : SamplePrefecture{number, std::string(qv::text::PrefectureReading(number)),
                                                            std::string(qv::text::PrefectureName(number)), {}});
    }

    // Cities and towns first: the shares decide how many numbers each city needs.
    const PieceTexts& t = Texts();
    std::vector<std::size_t> firstNew(prefs.size());
    int cityOrdinal = 0;
    for (auto& pref : prefs) {
        const PrefectureFacts& facts = kFacts[pref.number - 1];
        Random rng(kSeed, static_cast<std::uint64_t>(pref.number));
        std::set<int> codes;
        std::set<std::string> names;
        for (const auto& c : pref.cities) {
            codes.insert(c.code);
            names.insert(c.name);
        }
        firstNew[static_cast<std::size_t>(pref.number - 1)] = pref.cities.size();
        const int count = 10 + facts.population / 10;
        const int wards = kWardCodes.contains(pref.number) ? kWardsPerCity : 0;
        int nextCode[4] = {kFirstCityCode[0], kFirstCityCode[1], kFirstCityCode[2], kFirstCityCode[3]};
        for (int j = 0; j < count; ++j) {
            const CityKind kind = j < wards                               ? CityKind::Ward
                                  : j < wards + (count - wards) * 2 / 5 ? CityKind::City
                                  : rng.Chance(0.75)                     ? CityKind::Town
                                                                         : CityKind::Village;
            int& code = nextCode[static_cast<int>(kind)];
            while (codes.contains(code)) ++code;
            codes.insert(code);
            SampleCity city;
            city.code = code;
            const auto [name, kana] = NewName(rng, t.citySuffix[static_cast<int>(kind)], names);
            city.name = name;
            city.kana = kana;
            const double lat = facts.latitude + (rng.Unit() - 0.5) * 0.9;
            const double lon = facts.longitude + (rng.Unit() - 0.5) * 1.1;
            city.latitude = PositionFromDegrees(lat);
            city.longitude = PositionFromDegrees(lon);
            // Town keys: most cities have a few dozen, a few have up to the maximum; the first
            // added city of the largest prefecture has exactly the maximum.
            std::size_t keys = 4 + static_cast<std::size_t>(std::floor(1996.0 * std::pow(rng.Unit(), 30.0)));
            if (pref.number == 13 && j == wards) keys = kMaxTownKeysPerCity;
            city.towns = MakeTowns(rng, keys, city, facts.postal, ++cityOrdinal);
            pref.cities.push_back(std::move(city));
        }
    }

    // Area codes: the hand-made ones for the hand-made cities; the added cities take new codes of
    // their prefecture's regions, the busiest cities first, four digits for a city that needs many
    // numbers and five for a small one, and share a code once the regions are used up.
    PlaceSet set;
    const auto shares = Shares(prefs);
    CodePlanner planner(AreaCodes());
    for (std::size_t p = 0; p < prefs.size(); ++p) {
        auto slots = SlotsOf(prefs[p].number, AreaCodes());
        std::vector<std::size_t> order;
        for (std::size_t c = firstNew[p]; c < prefs[p].cities.size(); ++c) order.push_back(c);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return shares[p][a] > shares[p][b]; });
        for (std::size_t c = 0; c < firstNew[p]; ++c)
            planner.Keep(CityCode(prefs[p], prefs[p].cities[c]), shares[p][c] * kDesignEntries * 1.3);
        for (std::size_t c : order)
            planner.Assign(prefs[p].number, CityCode(prefs[p], prefs[p].cities[c]), shares[p][c] * kDesignEntries * 1.3, slots);
    }
    for (auto& pref : prefs)
        std::sort(pref.cities.begin(), pref.cities.end(), [](const SampleCity& a, const SampleCity& b) { return a.code < b.code; });
    set.prefectures = std::move(prefs);
    set.share = Shares(set.prefectures);
    set.areaCodes = planner.Codes();
    ResolveCityCodes(set);

    // Exchanges in use: enough for the numbers each code needs, and more chosen at random so that
    // the whole plan has about kTargetExchanges of them, as a national table has.
    const auto lengths = PrefixLengthTable(set.areaCodes);
    std::vector<std::vector<std::uint32_t>> candidates;
    std::vector<std::size_t> need;
    double totalCandidates = 0, totalNeed = 0;
    for (const auto& a : set.areaCodes) {
        candidates.push_back(Candidates(a, lengths));
        const double numbers = planner.Assigned(a.code) / kCodeFill;
        std::size_t n = a.cities.empty() ? 0 : std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(numbers / 10'000)));
        if (n > candidates.back().size())
            throw std::logic_error("sample number plan: area code " + a.code + " has too few free exchanges");
        need.push_back(n);
        totalCandidates += static_cast<double>(candidates.back().size());
        totalNeed += static_cast<double>(n);
    }
    const double extra = std::clamp((static_cast<double>(kTargetExchanges) - totalNeed) / (totalCandidates - totalNeed), 0.0, 1.0);
    double carry = 0;
    for (std::size_t i = 0; i < set.areaCodes.size(); ++i) {
        auto pool = candidates[i];
        Random rng(kSeed ^ 0xE8C4A11Full, i);
        for (std::size_t k = pool.size(); k > 1; --k) std::swap(pool[k - 1], pool[rng.Below(static_cast<std::uint32_t>(k))]);
        carry += extra * static_cast<double>(pool.size() - need[i]);
        const auto more = static_cast<std::size_t>(carry);
        carry -= static_cast<double>(more);
        pool.resize(std::min(pool.size(), need[i] + more));
        std::sort(pool.begin(), pool.end());
        set.exchanges.push_back(std::move(pool));
    }
    return set;
}

}  // namespace

PlaceSet PlaceSetOf(std::vector<SamplePrefecture> prefectures, std::vector<AreaCode> areaCodes, bool exchangesByCity) {
    PlaceSet set;
    set.prefectures = std::move(prefectures);
    set.share = Shares(set.prefectures);
    set.areaCodes = std::move(areaCodes);
    ResolveCityCodes(set);
    const auto lengths = PrefixLengthTable(set.areaCodes);
    for (const auto& a : set.areaCodes) set.exchanges.push_back(Candidates(a, lengths));
    if (!exchangesByCity) return set;
    for (std::size_t p = 0; p < set.prefectures.size(); ++p) {
        std::vector<std::pair<std::size_t, std::size_t>> row;
        for (std::size_t c = 0; c < set.prefectures[p].cities.size(); ++c) {
            const std::size_t i = set.cityCode[p][c];
            const auto& cities = set.areaCodes[i].cities;
            const std::string code = CityCode(set.prefectures[p], set.prefectures[p].cities[c]);
            const auto k = static_cast<std::size_t>(std::find(cities.begin(), cities.end(), code) - cities.begin());
            const std::size_t m = set.exchanges[i].size(), n = cities.size();
            const std::size_t first = k * m / n, last = (k + 1) * m / n;
            if (first == last)
                throw std::logic_error("places: the area code " + set.areaCodes[i].code + " has fewer exchanges than cities");
            row.emplace_back(first, last);
        }
        set.cityExchanges.push_back(std::move(row));
    }
    return set;
}

int PrefecturePopulation(int number) {
    return number >= 1 && number <= qv::text::kPrefectureCount ? kFacts[number - 1].population : 0;
}

std::vector<std::uint8_t> CodeLengthTable(const std::vector<AreaCode>& codes) {
    // The longest code that begins a value decides, the shorter ones first overwritten.
    std::vector<const AreaCode*> byLength;
    for (const auto& a : codes) byLength.push_back(&a);
    std::stable_sort(byLength.begin(), byLength.end(), [](const AreaCode* a, const AreaCode* b) { return a->code.size() < b->code.size(); });
    std::vector<std::uint8_t> lengths(100'000, 0);
    for (const AreaCode* a : byLength) {
        const auto [first, last] = ValuesOf(*a);
        for (std::uint32_t v = first; v < last; ++v) lengths[v] = static_cast<std::uint8_t>(a->groups[0]);
    }
    return lengths;
}

std::vector<HyphenRun> HyphenRecords(const PlaceSet& set) {
    const auto lengths = CodeLengthTable(set.areaCodes);
    std::vector<bool> record(lengths.size(), false);
    int current = 0;  // values below the first record have no code
    for (std::uint32_t v = 10'000; v < lengths.size(); ++v) {
        if (lengths[v] != current) record[v] = true;
        current = lengths[v];
    }
    for (const auto& list : set.exchanges)
        for (std::uint32_t v : list) record[v] = true;
    std::vector<HyphenRun> out;
    for (std::uint32_t v = 0; v < lengths.size(); ++v)
        if (record[v]) out.push_back({v, lengths[v]});
    return out;
}

std::size_t TownKeyCount(const PlaceSet& set) {
    std::size_t n = 0;
    for (const auto& p : set.prefectures)
        for (const auto& c : p.cities) n += c.towns.size();
    return n;
}

std::size_t ExchangeCount(const PlaceSet& set) {
    std::size_t n = 0;
    for (const auto& e : set.exchanges) n += e.size();
    return n;
}

const PlaceSet& SamplePlaceSet() {
    static const PlaceSet set = BuildSample();
    return set;
}

const PlaceSet& LargePlaceSet() {
    static const PlaceSet set = BuildLarge();
    return set;
}

}  // namespace qv::sampledata
