/*
 * Turns the address master into its own text file and into the dictionaries, and reads such files
 * back. Records produces the tab-separated lines for both, and ReadRecords with FieldCount takes
 * them apart again for ReadMasterFile and CheckAgreement, so a change of the record layout has to
 * be made on both sides. WriteAllDictionaries derives one place set from the master and hands it
 * to the writers that need exchanges or places, which keeps their files in step. CheckAgreement
 * then compares the library files with the address dictionary dbmtad.dat of the same folder.
 */
#include "tools/addressmaster/Dictionaries.h"

#include "tools/dictwriter/DictionaryWriter.h"

#include "searchlib/AddressCodes.h"
#include "platform/text/Cp932.h"
#include "outside/dictdata/DicData.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace qv::addressmaster {
namespace {

namespace fs = std::filesystem;

// ReadRecords compares the whole first line with this, so changing it makes the files already
// written unreadable.
constexpr const char* kMasterHeader = "# AddressMaster 1";

// Keeps empty fields, also at the end: "a\t\tb" gives three and "a\t" gives two. An empty line
// gives one empty field, so the result is never empty.
std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// The six regions of the kana-address dictionary: 北海道・東北, 関東, 中部, 近畿, 中国・四国,
// 九州・沖縄, each a run of prefecture numbers.
int RegionOf(int prefecture) {
    // Each entry is the first prefecture of the following region: 7 is below 8 and gives region 0,
    // 8 gives region 1, and 47 is below 48 and gives region 5.
    static constexpr int kFirstOfNext[] = {8, 15, 24, 31, 40, 48};
    for (int r = 0; r < 6; ++r)
        if (prefecture < kFirstOfNext[r]) return r;
    return 5;
}

// A city's area codes as its C record writes them: separated by commas, the main code first.
std::string AreaCodeList(const std::vector<std::string>& codes) {
    std::string out;
    for (const auto& code : codes) out += (out.empty() ? "" : ",") + code;
    return out;
}

// The tab is added only once something has been written, so the first field must not be empty;
// callers put the kind letter there. Later fields may be empty and keep their tab.
std::string Line(std::initializer_list<std::string> fields) {
    std::string out;
    for (const auto& f : fields) {
        if (!out.empty()) out += '\t';
        out += f;
    }
    return out + '\n';
}

// The records of the given kinds (P C T O A), city by city; the area codes' after them.
std::string Records(const Master& master, std::string_view kinds, const sampledata::PlaceSet* set = nullptr) {
    const auto has = [&](char k) { return kinds.find(k) != std::string_view::npos; };
    std::string out;
    // A prefecture comes before its cities, and a city before its towns and offices.
    // ReadMasterFile relies on this order, since it attaches a record to the last prefecture or
    // city it has read.
    for (const auto& p : master.prefectures) {
        if (has('P')) out += Line({"P", std::to_string(p.number), p.name, p.kana, std::to_string(RegionOf(p.number))});
        for (const auto& c : p.cities) {
            if (has('C'))
                out += Line({"C", c.jis, c.name, c.kana, AreaCodeList(c.areaCodes), std::to_string(c.latitude),
                             std::to_string(c.longitude)});
            if (has('T'))
                for (const auto& t : c.towns)
                    out += Line({"T", c.jis, t.kajo, t.postalCode, t.name, t.kana, t.exactReading ? "1" : "0",
                                 std::to_string(t.latitude), std::to_string(t.longitude)});
            if (has('O'))
                for (const auto& o : c.offices) out += Line({"O", c.jis, o.postalCode, o.name, o.kana, o.kajo});
        }
    }
    // The exchanges come from the place set, not from the master, so without a set no A records
    // are written.
    if (has('A') && set) {
        // Each city's run of exchanges, as the five digits after the leading zero of a number.
        for (std::size_t p = 0; p < set->prefectures.size(); ++p)
            for (std::size_t c = 0; c < set->prefectures[p].cities.size(); ++c) {
                const std::size_t code = set->cityCode[p][c];
                // A half-open range of indexes into the code's exchanges, so its last exchange is
                // ex[last - 1]. The range must hold at least one exchange.
                const auto [first, last] = set->cityExchanges[p][c];
                const auto& ex = set->exchanges[code];
                char run[16];
                std::snprintf(run, sizeof run, "%05u", static_cast<unsigned>(ex[first]));
                // Copied out because the buffer is used again for the end of the run.
                std::string from = run;
                std::snprintf(run, sizeof run, "%05u", static_cast<unsigned>(ex[last - 1]));
                out += Line({"A", set->areaCodes[code].code, from, run,
                             sampledata::CityCode(set->prefectures[p], set->prefectures[p].cities[c])});
            }
    }
    return out;
}

std::string NameRecords(const std::vector<NameEntry>& names) {
    std::string out = "# Tessaly 1\n";
    // The cost is not written; it has already put the names of one reading in order, so the order
    // of the list must be kept.
    for (const auto& n : names) out += Line({"N", std::string(1, n.kind), n.reading, n.name});
    return out;
}

[[noreturn]] void BadLine(const fs::path& file, std::size_t line, const std::string& why) {
    throw MasterError(file.string() + " line " + std::to_string(line) + ": " + why);
}

long Number(const fs::path& file, std::size_t line, const std::string& s) {
    try {
        std::size_t used = 0;
        const long v = std::stol(s, &used);
        // The whole field must be used up: stol reads "12x" as 12 with used = 2, which is not 3,
        // and the line is refused. An empty or too large value throws and ends in BadLine as well.
        if (used == s.size()) return v;
    } catch (...) {
    }
    BadLine(file, line, "\"" + s + "\" is not a number");
}

// Lines of a data file after its header, split at tabs; the header must be the one given.
std::vector<std::vector<std::string>> ReadRecords(const fs::path& file, const std::string& header) {
    // Binary mode leaves the bytes as they are, so a CR before the line feed would stay in the
    // line and make the header unequal.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw MasterError("cannot read " + file.string());
    std::string line;
    if (!std::getline(in, line) || line != header) throw MasterError(file.string() + " does not begin with \"" + header + "\"");
    std::vector<std::vector<std::string>> out;
    while (std::getline(in, line)) out.push_back(SplitTabs(line));
    return out;
}

// Fields of each record kind, the kind included; 0 for a kind that does not exist. A city of a
// library's file has four more than the master's: its counts, the size of its block and its
// postal groups.
std::size_t FieldCount(const std::vector<std::string>& f, bool library = false) {
    // The 0 can't equal the size of a split line, which has at least one field, so callers refuse
    // empty lines and unknown kinds with a single comparison.
    if (f.empty() || f[0].size() != 1) return 0;
    switch (f[0][0]) {
    case 'A': return 5;
    case 'C': return library ? 11 : 7;
    case 'O': return 6;
    case 'P': return 5;
    case 'T': return 9;
    default: return 0;
    }
}

}  // namespace

const std::vector<StandInFile>& StandInFiles() {
    // Library name, file name and the kinds of record in the file. The name also appears in the
    // header that CheckAgreement expects, and a record whose kind is not among the letters is
    // reported there.
    static const std::vector<StandInFile> files = {
        {"Pamuro", "Pamuro.dat", "PCT"},  {"Lunaro", "Lunaro.dat", "PCTA"}, {"Mebrix", "Mebrix.dat", "PCTO"},
        {"Koduna", "Koduna.dat", "PCTO"}, {"Tirvane", "Tirvane.dat", "PCT"}, {"Sokelt", "Sokelt.dat", "PCT"},
    };
    return files;
}

void WriteMasterFile(const Master& master, const fs::path& file) {
    WriteFileWhole(file, std::string(kMasterHeader) + "\n" + Records(master, "PCTO"));
}

Master ReadMasterFile(const fs::path& file) {
    Master master;
    std::size_t n = 1;
    for (const auto& f : ReadRecords(file, kMasterHeader)) {
        ++n;
        // Has to come first: the code below reads f[1] to f[8] by position without testing the
        // size again.
        if (FieldCount(f) != f.size()) BadLine(file, n, "not a record of the master");
        const char kind = f[0][0];
        if (kind == 'P') {
            master.prefectures.push_back({static_cast<int>(Number(file, n, f[1])), f[2], f[3], {}});
            continue;
        }
        if (master.prefectures.empty()) BadLine(file, n, "a record before its prefecture");
        auto& cities = master.prefectures.back().cities;
        if (kind == 'C') {
            MasterCity c;
            c.jis = f[1];
            c.name = f[2];
            c.kana = f[3];
            dicapi::ForEachItem(f[4], [&](std::string_view area) { c.areaCodes.emplace_back(area); });
            c.latitude = static_cast<std::int32_t>(Number(file, n, f[5]));
            c.longitude = static_cast<std::int32_t>(Number(file, n, f[6]));
            cities.push_back(std::move(c));
            continue;
        }
        // Towns and offices repeat the JIS code of their city, so a line that has been moved or
        // has lost its C record is noticed instead of joining the wrong city.
        if (cities.empty() || cities.back().jis != f[1]) BadLine(file, n, "a record outside its city");
        if (kind == 'T') {
            // The values follow the order of the members of MasterTown, so a change to the struct
            // must be repeated here. Only "1" sets exactReading.
            cities.back().towns.push_back({f[2], f[3], f[4], f[5], f[6] == "1", static_cast<std::int32_t>(Number(file, n, f[7])),
                                           static_cast<std::int32_t>(Number(file, n, f[8]))});
        } else if (kind == 'O') {
            cities.back().offices.push_back({f[2], f[3], f[4], f[5]});
        } else {
            BadLine(file, n, "not a record of the master");
        }
    }
    return master;
}

std::vector<NameEntry> ReadNameEntries(const fs::path& csv, NameCounts* counts) {
    std::ifstream in(csv, std::ios::binary);
    if (!in) throw MasterError("cannot read " + csv.string());
    std::vector<NameEntry> out;
    NameCounts n;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::stringstream fields(line);
        // Splits at every comma without regard to quotes, so a field must not contain one.
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        // The size is tested first because fields up to f[11] are read. The literals are UTF-8,
        // and so must the file be. Entries that pass are counted as read even if they are dropped
        // further down.
        if (f.size() < 12 || f[5] != "固有名詞" || f[6] != "人名" || (f[7] != "姓" && f[7] != "名")) continue;
        ++n.read;
        bool complete = false;
        NameEntry e;
        e.kind = f[7] == "姓" ? 'S' : 'M';
        // The last argument keeps small kana small, unlike the readings of places.
        e.reading = ReadingForm(f[11], &complete, false);
        const auto name = cp932::FromUtf8(f[0]);
        try {
            e.cost = std::stol(f[3]);
        } catch (...) {
            continue;
        }
        // A name that does not fit is left out rather than cut. The limits are in bytes of CP932,
        // where a kanji takes two, and complete is false when a character of the reading was
        // dropped.
        if (!complete || !name || e.reading.empty() || e.reading.size() > kNameReadingBytes || name->size() > kNameBytes) continue;
        e.name = *name;
        out.push_back(std::move(e));
    }
    // Within one kind and reading the lowest cost comes first. The name as last key settles equal
    // costs, so the result does not depend on the order of the input.
    std::sort(out.begin(), out.end(), [](const NameEntry& a, const NameEntry& b) {
        return std::tie(a.kind, a.reading, a.cost, a.name) < std::tie(b.kind, b.reading, b.cost, b.name);
    });
    std::set<std::tuple<char, std::string, std::string>> seen;
    // insert reports false for a name already seen. Of two equal entries with costs 500 and 900
    // the one with 500 stands first after the sort and is kept.
    std::erase_if(out, [&](const NameEntry& e) { return !seen.insert({e.kind, e.reading, e.name}).second; });
    n.kept = out.size();
    if (counts) *counts = n;
    return out;
}

namespace {

void MakeFolder(const fs::path& folder) {
    std::error_code ec;
    // A folder that already exists is not an error, so the dictionaries can be written again into
    // the same place.
    fs::create_directories(folder, ec);
    if (ec) throw MasterError("cannot make the folder " + folder.string() + ": " + ec.message());
}

void WriteStandInFiles(const Master& master, const sampledata::PlaceSet& set, const fs::path& folder) {
    for (const StandInFile& f : StandInFiles())
        WriteFileWhole(folder / f.file, dicapi::LayOutFile(f.library, Records(master, f.records, &set)));
}

}  // namespace

void WriteAllDictionaries(const Master& master, const std::vector<NameEntry>& names, const fs::path& folder) {
    // Comes before the writers, because WriteFileWhole puts its temporary file beside the target.
    MakeFolder(folder);
    WriteMasterFile(master, folder / "AddressMaster.txt");
    const auto set = MasterPlaceSet(master);
    std::vector<dictwriter::HyphenRecord> hyphen;
    for (const auto& r : sampledata::HyphenRecords(set)) hyphen.push_back({r.value, r.codeLength});
    dictwriter::WriteHyphenTable(folder / "DBHYP", hyphen);
    dictwriter::WriteAddressDictionary(folder / "dbmtad.dat", set.prefectures);
    WriteFileWhole(folder / "Vornek.dic", sampledata::VornekDictionaryText(set.areaCodes, "qv-addressmaster from the address master"));
    WriteStandInFiles(master, set, folder);
    WriteFileWhole(folder / "Tessaly.dat", NameRecords(names));
}

// Writes only the files listed in StandInFiles; dbmtad.dat, which CheckAgreement looks codes up
// in, is not among them.
void WriteLibraryDictionaries(const Master& master, const fs::path& folder) {
    MakeFolder(folder);
    WriteStandInFiles(master, MasterPlaceSet(master), folder);
}

std::vector<std::string> CheckAgreement(const fs::path& folder) {
    std::vector<std::string> faults;
    // The files repeat the same towns, so each address code is looked up once and its answer kept,
    // an empty one for a code not found. References into a std::map stay valid when more is
    // inserted, which lets answer return one.
    std::map<std::string, std::optional<zelmot::TAddressCodeRecord>> answers;
    const std::string dic = folder.string();
    const auto answer = [&](const std::string& code) -> const std::optional<zelmot::TAddressCodeRecord>& {
        auto it = answers.find(code);
        if (it == answers.end()) {
            zelmot::TAddressCodeRecord r{};
            std::optional<zelmot::TAddressCodeRecord> a;
            if (zelmot::LookupAddressCodeWithResult(code, &r, dic) == zelmot::kAddressFound) a = r;
            it = answers.emplace(code, a).first;
        }
        return it->second;
    };
    for (const StandInFile& file : StandInFiles()) {
        const fs::path path = folder / file.file;
        std::map<int, std::pair<std::string, std::string>> prefs;
        std::map<std::string, std::pair<std::string, std::string>> cities;
        std::size_t n = 1;
        const auto fault = [&](const std::string& f) {
            // The limit of 50 is for all files together; later faults are dropped without a sign,
            // so 50 results can stand for more.
            if (faults.size() < 50) faults.push_back(std::string(file.file) + " line " + std::to_string(n) + ": " + f);
        };
        for (const auto& f : ReadRecords(path, std::string("# ") + file.library + " 2")) {
            ++n;
            // Asks for the library layout, in which a C record has 11 fields instead of 7. A wrong
            // number of fields becomes '?', which is reported like a foreign kind.
            const char kind = FieldCount(f, true) == f.size() ? f[0][0] : '?';
            if (kind == '?' || std::string_view(file.records).find(kind) == std::string_view::npos) {
                fault("not a record of this file");
                continue;
            }
            if (kind == 'P') prefs[std::atoi(f[1].c_str())] = {f[2], f[3]};
            if (kind == 'C') cities[f[1]] = {f[2], f[3]};
            // Compares with the cities read so far, which works because Records puts the A records
            // after all the others.
            if (kind == 'A' && !cities.contains(f[4])) fault("the area code " + f[1] + " serves a city it does not list: " + f[4]);
            if (kind == 'O' && !answer(f[1] + f[5])) fault("the office " + f[2] + " lies in a town that dbmtad.dat does not know");
            if (kind != 'T') continue;
            const std::string code = f[1] + f[2];
            const auto& a = answer(code);
            if (!a) {
                fault("dbmtad.dat does not know the address code " + code);
                continue;
            }
            // The first two digits of the JIS code are the prefecture, so 13201 belongs to 13. A
            // prefecture or city that has not been listed before its town gives empty names here,
            // and the comparison is then made with those.
            const auto& pref = prefs[std::atoi(code.substr(0, 2).c_str())];
            const auto& city = cities[f[1]];
            // Positions are compared as text, so the file must hold them as std::to_string writes
            // them, without a plus sign or leading zeros.
            const bool same = a->Pos == f[3] && a->Town == f[4] && a->TownKana == f[5] && a->Tdfkn == pref.first &&
                              a->TdfknKana == pref.second && a->City == city.first && a->CityKana == city.second &&
                              std::to_string(a->Latitude) == f[7] && std::to_string(a->Longitude) == f[8];
            if (!same) fault("the address code " + code + " says otherwise than dbmtad.dat");
        }
    }
    return faults;
}

}  // namespace qv::addressmaster
