/*
 * Turns a list of prefectures, cities and towns into railway stations and writes them as a
 * tab-separated text file, one station to a line. StationsOf walks the places in order and feeds a
 * Builder, whose growing list both numbers the stations and decides which towns still need one, so
 * the order of the walk shapes the result. WriteStationFile checks every station before it touches
 * the disk, then fills a partial file and renames it over the target.
 */
#include "tools/stationwriter/StationWriter.h"

#include "platform/text/Cp932.h"
#include "outside/Morvask/MorvaskApi.h"
#include "platform/text/SjisLiteral.h"
#include "outside/Morvask/StationGeometry.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>

namespace qv::stationwriter {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Real stations of the cities the hand-made places and the address master share, by the 5-digit
// JIS code of their city. Positions in degrees, as the place set gives its cities.
struct KnownStation {
    // Must equal what CityCode returns for the city. Several rows may share a code, as the two of
    // 13101 do.
    const char* city;
    const char* name;
    const char* reading;
    double latitude;
    double longitude;
    std::vector<const char*> lines;
};

const std::vector<KnownStation>& KnownStations() {
    // Static, because StationsOf keeps pointers to the rows.
    static const std::vector<KnownStation> table = {
        {"01101", "大通", "ｵｵﾄﾞｵﾘ", 43.0606, 141.3543, {"札幌市営地下鉄南北線", "札幌市営地下鉄東西線", "札幌市営地下鉄東豊線"}},
        {"01102", "札幌", "ｻﾂﾎﾟﾛ", 43.0687, 141.3508, {"ＪＲ函館本線", "ＪＲ千歳線", "ＪＲ札沼線"}},
        {"13101", "東京", "ﾄｳｷﾖｳ", 35.6812, 139.7671, {"ＪＲ山手線", "ＪＲ中央線", "ＪＲ京浜東北線", "東京メトロ丸ノ内線"}},
        {"13101", "秋葉原", "ｱｷﾊﾊﾞﾗ", 35.6984, 139.7731, {"ＪＲ山手線", "ＪＲ総武線", "東京メトロ日比谷線"}},
        {"13104", "新宿", "ｼﾝｼﾞﾕｸ", 35.6896, 139.7006, {"ＪＲ山手線", "ＪＲ中央線", "小田急小田原線", "京王線", "東京メトロ丸ノ内線"}},
        {"13113", "渋谷", "ｼﾌﾞﾔ", 35.6580, 139.7016, {"ＪＲ山手線", "東急東横線", "京王井の頭線", "東京メトロ銀座線"}},
        {"14101", "鶴見", "ﾂﾙﾐ", 35.5079, 139.6762, {"ＪＲ京浜東北線", "ＪＲ鶴見線"}},
        {"14104", "関内", "ｶﾝﾅｲ", 35.4440, 139.6362, {"ＪＲ根岸線", "横浜市営地下鉄ブルーライン"}},
        {"14131", "川崎", "ｶﾜｻｷ", 35.5313, 139.6969, {"ＪＲ東海道線", "ＪＲ京浜東北線", "ＪＲ南武線"}},
        {"23101", "千種", "ﾁｸｻ", 35.1704, 136.9307, {"ＪＲ中央線", "名古屋市営地下鉄東山線"}},
        {"23106", "栄", "ｻｶｴ", 35.1707, 136.9085, {"名古屋市営地下鉄東山線", "名古屋市営地下鉄名城線"}},
        {"27127", "大阪", "ｵｵｻｶ", 34.7025, 135.4959, {"ＪＲ大阪環状線", "ＪＲ東海道線"}},
        {"27128", "心斎橋", "ｼﾝｻｲﾊﾞｼ", 34.6751, 135.5010, {"大阪メトロ御堂筋線", "大阪メトロ長堀鶴見緑地線"}},
        {"27141", "堺東", "ｻｶｲﾋｶﾞｼ", 34.5734, 135.4829, {"南海高野線"}},
        {"47201", "県庁前", "ｹﾝﾁﾖｳﾏｴ", 26.2148, 127.6793, {"沖縄都市モノレール線"}},
    };
    return table;
}

// A town counts as served when a station lies within this distance: a little inside the
// library's radius, so that rounding never leaves a town without one.
constexpr std::int32_t kServedWithin = morvask::kSearchRadius - 100;

// One byte less than the record's array, leaving room for the closing zero. Line names are held to
// this limit too.
constexpr std::size_t kNameBytes = sizeof(morvask::TStationRecord::Name) - 1;
constexpr std::size_t kReadingBytes = sizeof(morvask::TStationRecord::Reading) - 1;

// Collects stations in file order. A station's index is its serial less one, so nothing may be
// removed or reordered.
class Builder {
public:
    void Add(std::string name, std::string reading, std::int32_t latitude, std::int32_t longitude,
             std::vector<std::string> lines) {
        Station s;
        s.serial = static_cast<std::int32_t>(stations_.size()) + 1;
        // Serial 12 becomes "000012". From 1000000 on the code has seven digits, which still fits
        // the buffer but is refused by WriteStationFile.
        char code[16];
        std::snprintf(code, sizeof code, "%06d", s.serial);
        s.kickCode = code;
        s.latitude = latitude;
        s.longitude = longitude;
        s.name = cp932::CutBytes(name, kNameBytes);
        s.reading = cp932::CutBytes(reading, kReadingBytes);
        for (std::string& line : lines) s.lines.push_back(cp932::CutBytes(line, kNameBytes));
        stations_.push_back(std::move(s));
    }

    // Looks only at stations from index `from` on. StationsOf passes the start of the current
    // city, so a near station of an earlier city does not count.
    bool Served(std::int32_t latitude, std::int32_t longitude, std::size_t from) const {
        for (std::size_t i = from; i < stations_.size(); ++i)
            if (morvask::DistanceMetres(latitude, longitude, stations_[i].latitude, stations_[i].longitude) <= kServedWithin)
                return true;
        return false;
    }

    std::size_t Size() const { return stations_.size(); }
    // Empties the builder by moving its list out, so it comes last.
    std::vector<Station> Take() { return std::move(stations_); }

private:
    std::vector<Station> stations_;
};

// "<name>駅" within the field, the mark kept whole.
std::string StationName(const std::string& place) {
    // The mark takes 2 bytes in CP932, so the place gets 51 of the 53. Cutting after joining could
    // lose the mark of a long name.
    const std::string mark = Sjis("駅");
    return cp932::CutBytes(place, kNameBytes - mark.size()) + mark;
}

// The two half-width kana of the ending take one byte each, hence the 2: at most 29 bytes of the
// place's reading remain.
std::string StationReading(const std::string& placeKana) {
    return cp932::CutBytes(placeKana, kReadingBytes - 2) + Sjis("ｴｷ");
}

void Check(bool ok, const std::string& what) {
    if (!ok) throw StationWriteError(what);
}

}  // namespace

std::vector<Station> StationsOf(const std::vector<sampledata::SamplePrefecture>& places) {
    // A multimap keeps rows of equal key in the order they were inserted, so stations of one city
    // are numbered in table order.
    std::multimap<std::string, const KnownStation*> known;
    for (const KnownStation& k : KnownStations()) known.emplace(k.city, &k);

    Builder builder;
    for (const sampledata::SamplePrefecture& pref : places) {
        for (const sampledata::SampleCity& city : pref.cities) {
            // Index of this city's first station, the point from which Served searches.
            const std::size_t first = builder.Size();
            const auto [begin, end] = known.equal_range(sampledata::CityCode(pref, city));
            for (auto it = begin; it != end; ++it) {
                const KnownStation& k = *it->second;
                std::vector<std::string> lines;
                for (const char* line : k.lines) lines.push_back(Sjis(line));
                builder.Add(Sjis(k.name), Sjis(k.reading), sampledata::PositionFromDegrees(k.latitude),
                            sampledata::PositionFromDegrees(k.longitude), std::move(lines));
            }
            // Built for table cities as well, since stations added for their towns run on this
            // line.
            const std::string cityLine = city.name + Sjis("線");
            // A zero coordinate means no position. Such a city gets no central station, and its
            // towns are then served only by stations added for them.
            if (begin == end && city.latitude != 0 && city.longitude != 0)
                builder.Add(StationName(city.name), StationReading(city.kana), city.latitude, city.longitude, {cityLine});
            // A town far from the city's stations gets one of its own.
            for (const sampledata::SampleTown& town : city.towns) {
                // Each station added here counts for the towns after it: of two towns at the same
                // spot, only the first gets one.
                if (town.latitude == 0 || town.longitude == 0 || builder.Served(town.latitude, town.longitude, first))
                    continue;
                builder.Add(StationName(town.town), StationReading(town.townKana), town.latitude, town.longitude,
                            {cityLine});
            }
        }
    }
    return builder.Take();
}

void WriteStationFile(const fs::path& file, const std::vector<Station>& stations) {
    for (const Station& s : stations) {
        const std::string which = "station " + std::to_string(s.serial);
        Check(s.kickCode.size() == 6, which + ": the kick code must have 6 characters");
        Check(s.latitude != 0 && s.longitude != 0, which + ": no position");
        Check(!s.name.empty() && s.name.size() <= kNameBytes && cp932::IsValid(s.name), which + ": bad name");
        // Unlike the name, the reading may be empty.
        Check(s.reading.size() <= kReadingBytes && cp932::IsValid(s.reading), which + ": bad reading");
        // Tabs part the fields and a line break ends the station, so either one inside a text
        // would shift what follows.
        for (const std::string& part : {s.name, s.reading})
            Check(part.find_first_of("\t\r\n") == std::string::npos, which + ": a tab or line break in a text");
        for (const std::string& line : s.lines)
            Check(!line.empty() && line.size() <= kNameBytes && line.find_first_of("\t\r\n") == std::string::npos &&
                      cp932::IsValid(line),
                  which + ": bad line name");
    }
    std::error_code ec;
    // The error is not looked at here: if the folder is missing, opening the partial file fails
    // and is reported below.
    fs::create_directories(file.parent_path(), ec);
    // In the target's own folder, so that the rename stays within one file system. The process id
    // keeps two simultaneous runs from sharing a partial file.
    const fs::path partial = file.parent_path() / ("." + file.filename().string() + ".partial-" + std::to_string(::getpid()));
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << "MORVASK 1\n";
        for (const Station& s : stations) {
            out << s.serial << '\t' << s.kickCode << '\t' << s.latitude << '\t' << s.longitude << '\t' << s.name << '\t'
                << s.reading;
            // Line names come last because their number varies: whatever follows the sixth field
            // is one.
            for (const std::string& line : s.lines) out << '\t' << line;
            out << '\n';
        }
        // Flushed before the test, so that an error in writing out buffered data is seen too. A
        // failed open also ends here.
        out.flush();
        if (!out) {
            fs::remove(partial, ec);
            throw StationWriteError("cannot write " + file.string());
        }
    }
    // The stream was closed at the end of the block above. Until this step an existing station
    // file is untouched.
    fs::rename(partial, file, ec);
    if (ec) {
        fs::remove(partial, ec);
        throw StationWriteError("cannot write " + file.string());
    }
}

void WriteStationFile(const fs::path& file, const std::vector<sampledata::SamplePrefecture>& places) {
    WriteStationFile(file, StationsOf(places));
}

}  // namespace qv::stationwriter
