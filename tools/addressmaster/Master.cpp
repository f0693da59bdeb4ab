/*
 * Turns the postal table into the address master, tests it, and converts it to and from the place
 * structures of the sample data. BuildMaster first registers each postal code and its five-digit
 * group, then walks the cities in JIS order, giving them names, readings, area codes, positions,
 * towns and one office each. Its helpers derive kajo codes, positions and office codes from the
 * data alone, so equal input gives an equal master. Bad input that makes a city impossible to
 * build throws MasterError, while CheckMaster and CheckKnownCodes collect faults in a list for the
 * caller to judge. Names inside the master are CP932, those of the postal and area code tables
 * UTF-8.
 */
#include "tools/addressmaster/AddressMaster.h"

#include "tools/addressmaster/Facts.h"

#include "outside/dictdata/DicData.h"
#include "outside/Lunaro/LunaroApi.h"

#include "tools/sampledata/Random.h"

#include "platform/text/Cp932.h"
#include "platform/text/Prefectures.h"
#include "platform/text/SjisLiteral.h"
#include "platform/tempfiles/TempFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>

namespace qv::addressmaster {
namespace {

using qv::text::Sjis;

// Field widths of the dictionaries that every text of the master must fit (the address-code
// dictionary's are the narrowest).
constexpr std::size_t kCityText = 25, kCityPair = 48;   // name, reading; both together
// The pair limit is tighter than two full texts (37 + 37 = 74 against 72, and 25 + 25 = 50 against
// 48 for a city), so both limits have to be tested.
constexpr std::size_t kTownText = 37, kTownPair = 72;
// Applies to an office's name and to its reading separately; offices have no limit on the two
// together.
constexpr std::size_t kOfficeText = 60;

// Pads with zeros up to width but does not shorten a longer number, so callers keep v within the
// width.
std::string MasterDigits(long v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*ld", width, v);
    return buf;
}

// An empty string counts as not numeric, so a missing code fails the same test as a malformed one.
bool MasterAllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool KeyCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The town part of a kajo code: 001 to 999, then A00 to Z99 for the few cities with more towns.
std::string TownPart(std::size_t ordinal) {
    if (ordinal <= 999) return MasterDigits(static_cast<long>(ordinal), 3);
    // Ordinals count from 1. 1000 gives past 0 and A00, 1100 gives past 100 and B00, 3599 gives
    // past 2599 and Z99, and 3600 throws. Capitals follow digits in byte order, so the codes still
    // ascend as strings, which CheckMaster demands.
    const std::size_t past = ordinal - 1000;
    if (past >= 26 * 100) throw MasterError("a city has more than 3,599 towns");
    return std::string(1, static_cast<char>('A' + past / 100)) + MasterDigits(static_cast<long>(past % 100), 2);
}

// A point at most maxKm from (lat, lon) in a direction and at a distance taken from the key.
std::pair<double, double> Offset(double lat, double lon, const std::string& key, double maxKm) {
    // The key is the only source of variation, so a city or town keeps its position from run to
    // run as long as its code and base point stay the same.
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the key, then mixed
    for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = qv::sampledata::Random::Mix(h);
    // The remainder runs from 0 to 10000, so the distance reaches from 0 to maxKm inclusive in
    // steps of a ten-thousandth. The angle uses the bits from 20 upwards, in tenths of a degree
    // from 0 to 359.9.
    const double distance = maxKm * static_cast<double>(h % 10001) / 10000.0;
    const double angle = 2 * std::numbers::pi * static_cast<double>((h >> 20) % 3600) / 3600.0;
    // A degree of latitude is about 111.32 km. A degree of longitude shrinks with the cosine of
    // the latitude, to about 91.2 km at 35 degrees, so the east-west offset is divided by the
    // smaller figure to keep the distance true.
    const double dLat = distance * std::cos(angle) / 111.32;
    const double dLon = distance * std::sin(angle) / (111.32 * std::cos(lat * std::numbers::pi / 180));
    return {lat + dLat, lon + dLon};
}

// The parameter what only names the text in the error, so that a failing character can be traced
// to its city or postal code.
std::string ToCp932(const std::string& utf8, const std::string& what) {
    auto s = cp932::FromUtf8(utf8);
    if (!s) throw MasterError(what + " has a character that CP932 lacks");
    return *s;
}

// The reading of a city as the package spells it (half-width, small kana), in the master's form.
std::string CityReading(const std::string& packageKana) { return ReadingForm(packageKana); }

// A city's large office: its city office (市役所, 区役所, 町役場, 村役場), named without the
// district (郡) that the city's name begins with.
std::pair<std::string, std::string> OfficeName(const std::string& name, const std::string& kana) {
    std::string n = name, k = kana;
    const std::string gun = Sjis("郡"), gunKana = Sjis("ｸﾞﾝ");
    if (const auto at = n.find(gun); at != std::string::npos) {
        // find() works on bytes: accept only a match on a character boundary
        if (cp932::CutLength(n, at) == at) {
            n = n.substr(at + gun.size());
            if (const auto kat = k.find(gunKana); kat != std::string::npos) k = k.substr(kat + gunKana.size());
        }
    }
    // Only names ending in 町 or 村 get 役場; everything else, wards included, gets 役所. Name and
    // reading take their endings from the same test and so stay in step.
    const bool town = n.ends_with(Sjis("町")) || n.ends_with(Sjis("村"));
    return {n + Sjis(town ? "役場" : "役所"), k + Sjis(town ? "ﾔｸﾊﾞ" : "ﾔｸｼﾖ")};
}

// Works on bytes, which is right for readings because half-width katakana take one byte each in
// CP932. It must not be used on names, where a cut could split a double-byte character.
std::string Cut(const std::string& reading, std::size_t limit) { return reading.substr(0, std::min(reading.size(), limit)); }

// The first digits of a postal code that an old code of five digits gave.
std::string Group(const std::string& postalCode) { return postalCode.substr(0, 5); }

// A postal code for a large office of a city: one that no town or other office has, in a group of
// five digits that no other city uses, so that the old 5-digit code of another city's towns never
// lists this city. The 8xxx and 9xxx codes after the first 3 digits of the city's first code come
// first, as offices' codes do; then the rest of those 3 digits.
std::string OfficeCode(const std::string& jis, const std::string& firstCode, std::set<std::string>& usedCodes,
                       std::map<std::string, std::set<std::string>>& groupCities) {
    // For a first code of 1000001 the area is 100, and the candidates run 1008000 to 1008999, then
    // 1009000 to 1009999, then 1000000 upwards, 10,000 in all.
    const std::string area = firstCode.substr(0, 3);
    for (const int d : {8, 9, 0, 1, 2, 3, 4, 5, 6, 7})
        for (int n = 0; n < 1000; ++n) {
            const std::string candidate = area + std::to_string(d) + MasterDigits(n, 3);
            // The lookup creates an empty set for a group nobody uses yet, and an empty set passes
            // the test below. A group that already holds this same city is acceptable too.
            const auto& cities = groupCities[Group(candidate)];
            if (usedCodes.contains(candidate) || std::any_of(cities.begin(), cities.end(), [&](const std::string& c) { return c != jis; }))
                continue;
            // Both records are updated before returning, so the offices of later cities avoid this
            // code and its whole group.
            usedCodes.insert(candidate);
            groupCities[Group(candidate)].insert(jis);
            return candidate;
        }
    // Reached only when each of the 10,000 codes is taken or lies in another city's group.
    throw MasterError("no free postal code for the office of city " + jis);
}

}  // namespace

Master BuildMaster(const PostalTable& postal, const std::map<std::string, std::string>& placeReadings,
                   const ReadingDeriver& derive) {
    // Rows by city, in postal-code order, each (postal code, town) once.
    std::map<std::string, std::vector<const PostalRow*>> byCity;
    // The town name is part of the key: one postal code may cover several towns of a city, and
    // each of them stays a row of its own.
    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::string> usedCodes;
    std::map<std::string, std::set<std::string>> groupCities;  // 5-digit group → the cities whose codes are in it
    // This pass must finish before any office gets a code. Otherwise an office could take a code
    // or group that belongs to the towns of a city handled later.
    for (const PostalRow& r : postal.rows) {
        if (!seen.insert({r.jis + r.postalCode, r.town}).second) continue;
        // The pointers refer into postal.rows, which is not changed while the master is built.
        byCity[r.jis].push_back(&r);
        usedCodes.insert(r.postalCode);
        groupCities[Group(r.postalCode)].insert(r.jis);
    }

    Master master;
    // A name without a reading is remembered too, as an empty string, so it is not asked again.
    std::map<std::string, std::string> derived;  // name → reading, MeCab asked once per name
    // The map yields JIS codes in ascending order, so the cities of a prefecture come together.
    // The test for a new prefecture below looks only at the last one added and depends on that.
    for (auto& [jis, rows] : byCity) {
        const int pref = std::stoi(jis.substr(0, 2));
        const PrefectureFacts* facts = FactsOf(pref);
        if (!facts) throw MasterError("the city " + jis + " has no prefecture of the 47");
        const auto named = postal.prefectures.find(pref);
        const std::string prefName(qv::text::PrefectureName(pref));
        if (named == postal.prefectures.end() || ToCp932(named->second, "a prefecture") != prefName)
            throw MasterError("the JIS code " + jis + " names prefecture " + std::to_string(pref) +
                              ", which the postal table names otherwise or not at all");
        const auto city = postal.cities.find(jis);
        if (city == postal.cities.end()) throw MasterError("the city " + jis + " of postal code " + rows.front()->postalCode + " is not in the city table");
        if (master.prefectures.empty() || master.prefectures.back().number != pref)
            master.prefectures.push_back({pref, prefName, std::string(qv::text::PrefectureReading(pref)), {}});

        MasterCity c;
        c.jis = jis;
        c.name = ToCp932(city->second.first, "the name of city " + jis);
        // The name is kept whole and the reading gives way: a name of 24 bytes leaves 48 - 24 = 24
        // bytes for the reading, while one of 20 bytes leaves 28, so the limit of 25 applies.
        c.kana = Cut(CityReading(city->second.second), std::min(kCityText, kCityPair - c.name.size()));
        // A city without a row is not an error here. It keeps an empty list, which CheckMaster
        // later reports along with the other faults.
        if (const auto row = AreaCodeTable().find(jis); row != AreaCodeTable().end()) {
            // Both names are UTF-8 and must match byte for byte, so a JIS code that means
            // different cities in the two tables stops the build instead of giving the city
            // foreign area codes.
            if (row->second.name != city->second.first)
                throw MasterError("the area code table names the city " + jis + " " + row->second.name + ", the postal table " +
                                  city->second.first);
            c.areaCodes = row->second.codes;
        }
        // The city's point lies within 20 km of the prefectural office and becomes the centre from
        // which its towns are placed.
        const auto [cityLat, cityLon] = Offset(facts->latitude, facts->longitude, jis, 20.0);
        c.latitude = sampledata::PositionFromDegrees(cityLat);
        c.longitude = sampledata::PositionFromDegrees(cityLon);

        // Kajo codes are numbered from this order, so it must not depend on the order of rows in
        // the postal table. It also makes the first town the one with the lowest postal code,
        // which the office code starts from.
        std::stable_sort(rows.begin(), rows.end(), [](const PostalRow* a, const PostalRow* b) {
            return a->postalCode != b->postalCode ? a->postalCode < b->postalCode : a->town < b->town;
        });
        std::size_t ordinal = 0;
        for (const PostalRow* r : rows) {
            MasterTown t;
            // The first town gets 001000, the second 002000; the last three characters are zeros
            // for each town built here.
            t.kajo = TownPart(++ordinal) + "000";
            t.postalCode = r->postalCode;
            t.name = ToCp932(r->town, "the town of postal code " + r->postalCode);
            std::string reading;
            bool complete = false;
            if (const auto exact = placeReadings.find(r->town); exact != placeReadings.end()) {
                reading = ReadingForm(exact->second, &complete);
                // A place entry counts only if ReadingForm reports it complete. Otherwise the flag
                // stays false and the derived reading below replaces the partial one.
                t.exactReading = complete;
            }
            if (!t.exactReading && !r->town.empty()) {
                auto d = derived.find(r->town);
                // With no deriver, or one that finds nothing, the reading is empty and the town is
                // still kept.
                if (d == derived.end()) d = derived.emplace(r->town, derive ? derive(r->town).value_or("") : "").first;
                reading = ReadingForm(d->second);
            }
            // A name of 36 bytes leaves 36 for the reading; one of 34 leaves 38, so the limit of
            // 37 applies. The inner min keeps the unsigned subtraction from wrapping for a name
            // over 72 bytes, which CheckMaster then reports.
            t.kana = Cut(reading, std::min(kTownText, kTownPair - std::min(kTownPair, t.name.size())));
            // The JIS code is part of the key because kajo codes repeat from city to city; without
            // it the first towns of all cities would be offset alike.
            const auto [lat, lon] = Offset(cityLat, cityLon, jis + t.kajo, 2.0);
            t.latitude = sampledata::PositionFromDegrees(lat);
            t.longitude = sampledata::PositionFromDegrees(lon);
            c.towns.push_back(std::move(t));
        }

        // The city office, with a postal code of its own.
        const auto site = std::find_if(c.towns.begin(), c.towns.end(), [](const MasterTown& t) { return !t.name.empty(); });
        // The office belongs to the first town that has a name, or to the first town if none has.
        // A city exists here only because it has a row, so front() is valid.
        const MasterTown& at = site != c.towns.end() ? *site : c.towns.front();
        MasterOffice office;
        const auto [name, kana] = OfficeName(c.name, c.kana);
        office.name = name;
        office.kana = Cut(kana, kOfficeText);
        office.kajo = at.kajo;
        office.postalCode = OfficeCode(jis, c.towns.front().postalCode, usedCodes, groupCities);
        c.offices.push_back(std::move(office));
        master.prefectures.back().cities.push_back(std::move(c));
    }
    return master;
}

// Goes through the whole master and returns each fault found; an empty list means it passed. A
// first walk gathers codes across all cities, since the office tests need to know about cities
// that come later.
std::vector<std::string> CheckMaster(const Master& master) {
    std::vector<std::string> faults;
    const auto fault = [&](const std::string& f) { faults.push_back(f); };
    const auto text = [&](const std::string& s, std::size_t limit, const std::string& what) {
        if (s.size() > limit) fault(what + " has " + std::to_string(s.size()) + " bytes, more than " + std::to_string(limit));
        // The length 4 is needed to include the zero byte, at which a plain literal would end.
        if (!cp932::IsValid(s) || s.find_first_of(std::string("\t\r\n\0", 4)) != std::string::npos)
            fault(what + " is not a CP932 text of one line");
    };
    // Names go into the directory's addresses and company names, which hold double-byte text only.
    const auto name = [&](const std::string& s, std::size_t limit, const std::string& what) {
        text(s, limit, what);
        // Twice the character count equals the byte count only if each character has two bytes:
        // 千代田 is 3 characters in 6 bytes. An empty name passes, as a town may have none.
        if (cp932::CharCount(s) * 2 != s.size()) fault(what + " has a single-byte character");
    };
    const auto reading = [&](const std::string& s, std::size_t limit, const std::string& what) {
        text(s, limit, what);
        if (!IsReading(s)) fault(what + " is not half-width katakana");
    };
    std::set<std::string> townCodes, officeCodes;
    std::map<std::string, std::set<std::string>> groupCities;  // 5-digit group → cities with a code in it
    std::map<std::string, std::size_t> areaCities;             // area code → cities it serves
    for (const auto& p : master.prefectures)
        for (const auto& c : p.cities) {
            for (const auto& code : c.areaCodes) ++areaCities[code];
            for (const auto& t : c.towns) {
                townCodes.insert(t.postalCode);
                groupCities[Group(t.postalCode)].insert(c.jis);
            }
            for (const auto& o : c.offices) groupCities[Group(o.postalCode)].insert(c.jis);
        }
    // The telephone-prefix dictionary lists every city of a number's area code in one list.
    for (const auto& [code, n] : areaCities)
        if (n > static_cast<std::size_t>(lunaro::kCityCapacity))
            fault("the area code " + code + " serves " + std::to_string(n) + " cities, more than the " +
                  std::to_string(lunaro::kCityCapacity) + " a number's list holds");
    // Starting from 0 makes the strict comparison refuse numbers below 1 as well as repeats. Gaps
    // are allowed, so a master of a few prefectures can pass.
    int lastPref = 0;
    for (const auto& p : master.prefectures) {
        if (p.number <= lastPref || p.number > 47) fault("prefecture " + std::to_string(p.number) + " is out of order");
        lastPref = p.number;
        if (p.name != qv::text::PrefectureName(p.number)) fault("prefecture " + std::to_string(p.number) + " has another name");
        reading(p.kana, 8, "the reading of prefecture " + std::to_string(p.number));
        std::string lastJis;
        for (const auto& c : p.cities) {
            const std::string where = "city " + c.jis;
            // The order of the tests matters: stoi runs only once the code is known to be five
            // digits, so a malformed code becomes a fault and not an exception.
            if (c.jis.size() != 5 || !MasterAllDigits(c.jis) || std::stoi(c.jis.substr(0, 2)) != p.number)
                fault(where + ": its JIS code does not name prefecture " + std::to_string(p.number));
            if (c.jis <= lastJis) fault(where + " is out of order");
            lastJis = c.jis;
            name(c.name, kCityText, where + " name");
            reading(c.kana, kCityText, where + " reading");
            if (c.name.size() + c.kana.size() > kCityPair) fault(where + ": name and reading exceed " + std::to_string(kCityPair) + " bytes");
            if (c.areaCodes.empty()) fault(where + " has no area code: the area code table has no row for it");
            std::set<std::string> codes;
            for (const auto& code : c.areaCodes) {
                if (!dicapi::IsArea(code)) fault(where + ": the area code \"" + code + "\" is not 2 to 5 digits beginning with 0");
                if (!codes.insert(code).second) fault(where + ": the area code " + code + " is given twice");
            }
            if (c.towns.empty()) fault(where + " has no towns");
            std::string lastKajo;
            std::set<std::string> kajos;
            for (const auto& t : c.towns) {
                const std::string code = c.jis + t.kajo;
                if (t.kajo.size() != 6 || !std::all_of(t.kajo.begin(), t.kajo.end(), KeyCharacter))
                    fault("address code " + code + ": the kajo code is not 6 digits or capitals");
                // The order test alone would miss a repeat after a step back: in 002000, 001000,
                // 002000 the last code is greater than the one before it. The set catches it, and
                // also serves the office test below.
                if (!kajos.insert(t.kajo).second) fault("address code " + code + " is given twice in its city");
                if (t.kajo <= lastKajo) fault("address code " + code + " is out of order");
                lastKajo = t.kajo;
                if (t.postalCode.size() != 7 || !MasterAllDigits(t.postalCode)) fault("address code " + code + ": the postal code is not 7 digits");
                name(t.name, kTownText, "address code " + code + " town");
                reading(t.kana, kTownText, "address code " + code + " reading");
                if (t.name.size() + t.kana.size() > kTownPair) fault("address code " + code + ": town and reading exceed 72 bytes");
                if (t.latitude == 0 || t.longitude == 0) fault("address code " + code + " has no position");
            }
            for (const auto& o : c.offices) {
                const std::string what = where + " office " + o.postalCode;
                if (o.postalCode.size() != 7 || !MasterAllDigits(o.postalCode)) fault(what + ": the postal code is not 7 digits");
                if (townCodes.contains(o.postalCode)) fault(what + ": the postal code is a town's");
                if (!officeCodes.insert(o.postalCode).second) fault(what + ": the postal code is another office's");
                // The group already contains this city from the first walk, so more than one entry
                // means that another city shares it.
                if (groupCities[Group(o.postalCode)].size() > 1)
                    fault(what + ": the old code " + Group(o.postalCode) + " is also another city's");
                // Must come after the loop over the towns, which fills the set of the city's kajo
                // codes.
                if (!kajos.contains(o.kajo)) fault(what + ": the town " + o.kajo + " is not in the city");
                name(o.name, kOfficeText, what + " name");
                reading(o.kana, kOfficeText, what + " reading");
            }
        }
    }
    return faults;
}

const std::vector<KnownCode>& KnownCodes() {
    static const std::vector<KnownCode> codes = {
        {"1000001", "13101", "千代田区", "千代田"},
        {"1000005", "13101", "千代田区", "丸の内"},
        {"5300001", "27127", "大阪市北区", "梅田"},
        {"0600042", "01101", "札幌市中央区", "大通西"},
        {"9000015", "47201", "那覇市", "久茂地"},
    };
    return codes;
}

// When required is false, a missing code is no fault, so a small table can pass; a code that is
// present must be right in either case.
std::vector<std::string> CheckKnownCodes(const Master& master, bool required) {
    std::vector<std::string> faults;
    for (const KnownCode& k : KnownCodes()) {
        const std::string city = Sjis(k.city), town = Sjis(k.town);
        bool found = false, right = false;
        for (const auto& p : master.prefectures)
            for (const auto& c : p.cities)
                for (const auto& t : c.towns)
                    if (t.postalCode == k.postalCode) {
                        found = true;
                        // Several towns can share a postal code, so one matching town is enough,
                        // whichever others carry the same code.
                        right = right || (c.jis == k.jis && c.name == city && t.name == town);
                    }
        if (found && !right)
            faults.push_back(std::string("postal code ") + k.postalCode + " is not " + k.jis + " " + k.city + k.town);
        if (!found && required) faults.push_back(std::string("postal code ") + k.postalCode + " is missing");
    }
    return faults;
}

// Starts from the sample data's own codes with their cities removed, then adds the master's areas.
// Secondary areas get an entry too, but no city is listed under them on that account. The map
// returns the result in ascending order of prefix.
std::vector<sampledata::AreaCode> MasterAreaCodes(const Master& master) {
    std::map<std::string, sampledata::AreaCode> codes;
    for (const auto& a : sampledata::AreaCodes()) {
        sampledata::AreaCode copy = a;
        copy.cities.clear();
        codes[a.code] = std::move(copy);
    }
    for (const auto& p : master.prefectures)
        for (const auto& c : p.cities)
            for (const auto& area : c.areaCodes) {
                // An area whose numbers begin with the digits of a longer code is known by the
                // digits its numbers begin with (0429 of 04-29xx-xxxx), written in its code's groups.
                const std::string prefix = dicapi::PrefixOf(area);
                // An entry that exists already keeps its kind and digit groups; only a prefix not
                // met before is filled in below.
                auto [it, added] = codes.try_emplace(prefix);
                if (added) {
                    // The three groups always add up to ten digits: 03 gives 2, 4, 4 and 0422
                    // gives 4, 2, 4. A code of five digits leaves one digit for the middle group.
                    const int len = static_cast<int>(dicapi::CodeOf(area).size());
                    it->second = sampledata::AreaCode{prefix, sampledata::LineKind::Fixed, 10, {len, 6 - len, 4}, {}};
                }
                // The demo directory gives a city's numbers in its main code only.
                if (area == c.areaCodes.front()) it->second.cities.push_back(c.jis);
            }
    std::vector<sampledata::AreaCode> out;
    for (auto& [code, a] : codes) out.push_back(std::move(a));
    return out;
}

// Offices and area codes are not carried over. The city number is the JIS code without its
// prefecture, so 13101 becomes 101; a code that is too short or not numeric makes substr or stoi
// throw.
std::vector<sampledata::SamplePrefecture> MasterPlaces(const Master& master) {
    std::vector<sampledata::SamplePrefecture> out;
    for (const auto& p : master.prefectures) {
        sampledata::SamplePrefecture sp{p.number, p.kana, p.name, {}};
        for (const auto& c : p.cities) {
            sampledata::SampleCity sc{std::stoi(c.jis.substr(2)), c.kana, c.name, c.latitude, c.longitude, {}};
            for (const auto& t : c.towns) {
                sampledata::SampleTown st;
                st.key = t.kajo;
                st.postalCode = t.postalCode;
                st.townKana = t.kana;
                st.town = t.name;
                st.latitude = t.latitude;
                st.longitude = t.longitude;
                sc.towns.push_back(std::move(st));
            }
            sp.cities.push_back(std::move(sc));
        }
        out.push_back(std::move(sp));
    }
    return out;
}

sampledata::PlaceSet MasterPlaceSet(const Master& master) {
    // The places are made from a file (AddressMaster.txt beside the dictionaries) that may have
    // been damaged since it was written: an area left with fewer exchanges than cities (a code of
    // stray bytes gives it none) is the file's fault and is said as such.
    try {
        return sampledata::PlaceSetOf(MasterPlaces(master), MasterAreaCodes(master), true);
    } catch (const std::logic_error& e) {
        // The exceptions of substr and stoi in MasterPlaces are logic errors as well, so a
        // malformed JIS code is reported in this way too.
        throw MasterError(std::string("the address master cannot give the sample places: ") + e.what());
    }
}

// The reverse of MasterPlaces, with some loss: the cities get no offices and at most one area
// code.
Master PlaceSetMaster(const sampledata::PlaceSet& places) {
    Master master;
    for (std::size_t p = 0; p < places.prefectures.size(); ++p) {
        const sampledata::SamplePrefecture& sp = places.prefectures[p];
        MasterPrefecture mp{sp.number, sp.name, sp.kana, {}};
        for (std::size_t c = 0; c < sp.cities.size(); ++c) {
            const sampledata::SampleCity& sc = sp.cities[c];
            MasterCity mc{sampledata::CityCode(sp, sc), sc.name, sc.kana, {}, sc.latitude, sc.longitude, {}, {}};
            // The bounds are tested because cityCode may cover fewer prefectures or cities than
            // the places; a city beyond its end gets no area code.
            if (p < places.cityCode.size() && c < places.cityCode[p].size())
                mc.areaCodes.push_back(places.areaCodes.at(places.cityCode[p][c]).code);
            for (const sampledata::SampleTown& t : sc.towns) {
                // Keys that share their first three characters become one town: 001001 and 001002
                // both give 001000, and the first one supplies the data. Only the previous town is
                // compared, so such keys must be adjacent.
                const std::string kajo = t.key.substr(0, 3) + "000";
                if (!mc.towns.empty() && mc.towns.back().kajo == kajo) continue;
                // The flag is set to true for each town, so Count reports all readings of such a
                // master as exact.
                mc.towns.push_back({kajo, t.postalCode, t.town, t.townKana, true, t.latitude, t.longitude});
            }
            mp.cities.push_back(std::move(mc));
        }
        master.prefectures.push_back(std::move(mp));
    }
    return master;
}

// Towns without any reading are among those not counted as exact, so the difference between towns
// and exactReadings includes them.
MasterCounts Count(const Master& master) {
    MasterCounts n;
    for (const auto& p : master.prefectures)
        for (const auto& c : p.cities) {
            ++n.cities;
            n.offices += c.offices.size();
            for (const auto& t : c.towns) {
                ++n.towns;
                if (t.exactReading) ++n.exactReadings;
            }
        }
    return n;
}

// A failed write becomes a MasterError naming the file, so callers need not test a result. Mode
// 0644 lets everyone read the file and only its owner write it.
void WriteFileWhole(const std::filesystem::path& file, const std::string& bytes) {
    if (!tempfiles::ReplaceFile(file, bytes, 0644)) throw MasterError("cannot write " + file.string());
}

}  // namespace qv::addressmaster
