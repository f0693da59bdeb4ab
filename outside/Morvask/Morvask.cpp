// Morvask.so: the station library stand-in. It answers from the station file Morvask.dat of the
// dictionary folder it is given (tools/stationwriter/FORMAT.md), read once per folder.
#include "outside/Morvask/MorvaskApi.h"
#include "outside/Morvask/StationGeometry.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Answers three kinds of station query from a tab-separated text file. StationsOf reads and checks
// the file once per folder and hands out a shared, read-only list, which each query scans from
// start to end. Matches are copied into fixed-width records in the caller's buffer, so no handle
// or search state lasts between calls. The size checks made while reading are what let the later
// copies fit their fields.
#define MORVASK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using morvask::TStationRecord;

// One checked line of the station file. Positions are in 1/256 second of arc, as in
// TStationRecord.
struct Station {
    std::int32_t serial = 0;
    std::string kickCode;
    std::int32_t latitude = 0;
    std::int32_t longitude = 0;
    std::string name;
    std::string reading;
    std::vector<std::string> lines;
};

using Stations = std::vector<Station>;

// The views point into line and die with it. Empty fields are kept: two tabs in a row give an
// empty field between them, and a tab at the end gives an empty last one.
std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

bool ToInt(std::string_view s, std::int32_t& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be the number, so "12x", "+5", " 5", an empty field and a value beyond
    // 32 bits are all refused.
    return ec == std::errc() && end == s.data() + s.size();
}

std::optional<Stations> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // The file is read in binary, so a header line ending in CR LF keeps its CR and does not
    // match.
    if (!in || !std::getline(in, line) || line != "MORVASK 1") return std::nullopt;
    Stations stations;
    while (std::getline(in, line)) {
        const std::vector<std::string_view> f = SplitTabs(line);
        Station s;
        // One bad line rejects the whole file. KickCode must fill its 6 bytes exactly, while Name
        // may have up to 53 bytes and Reading up to 31, which leaves room for a zero. A zero
        // latitude is refused because it marks the end of a result list.
        if (f.size() < 6 || !ToInt(f[0], s.serial) || f[1].size() != sizeof(TStationRecord::KickCode) ||
            !ToInt(f[2], s.latitude) || !ToInt(f[3], s.longitude) || s.latitude == 0 || s.longitude == 0 ||
            f[4].empty() || f[4].size() >= sizeof(TStationRecord::Name) || f[5].size() >= sizeof(TStationRecord::Reading))
            return std::nullopt;
        // Copied into strings here, because the next getline overwrites the text the views point
        // to.
        s.kickCode = f[1];
        s.name = f[4];
        s.reading = f[5];
        // Fields from the seventh on are line names, and there may be none. A tab at the end of
        // the line makes an empty name and so rejects the file.
        for (std::size_t i = 6; i < f.size(); ++i) {
            if (f[i].empty() || f[i].size() >= morvask::kLineNameBytes) return std::nullopt;
            s.lines.emplace_back(f[i]);
        }
        stations.push_back(std::move(s));
    }
    // getline stops in the same way at the end of the file and at a read error; this keeps a
    // partly read list from being used.
    if (in.bad()) return std::nullopt;
    return stations;
}

// The stations of a dictionary folder, read at the first call for it. A file that cannot be read
// is tried again at the next call.
std::shared_ptr<const Stations> StationsOf(const char* dicFolder) {
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Stations>> cache;
    if (!dicFolder) return nullptr;
    std::string folder = dicFolder;
    // Makes "dic" and "dic/" share one cache entry.
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    // Held during the file read too, so simultaneous first calls read the file once; calls for
    // other folders wait meanwhile.
    std::lock_guard lock(mutex);
    // Entries are not dropped or refreshed, so a file changed after it was read goes unnoticed
    // until the process ends.
    if (auto it = cache.find(folder); it != cache.end()) return it->second;
    std::optional<Stations> read = ReadFile(folder + morvask::kStationFile);
    if (!read) return nullptr;
    auto stations = std::make_shared<const Stations>(std::move(*read));
    cache.emplace(folder, stations);
    return stations;
}

void CopyText(char* field, std::size_t size, const std::string& text) {
    std::memset(field, 0, size);
    // A text that fills the field gets no terminating zero. KickCode is such a case, so readers
    // must go by its size.
    std::memcpy(field, text.data(), std::min(text.size(), size));
}

TStationRecord ToRecord(const Station& s) {
    // Distance and Direction stay 0 here; only StationSearchFromPoint has a point to measure from
    // and sets them.
    TStationRecord r{};
    r.Latitude = s.latitude;
    r.Longitude = s.longitude;
    CopyText(r.KickCode, sizeof r.KickCode, s.kickCode);
    CopyText(r.Name, sizeof r.Name, s.name);
    CopyText(r.Reading, sizeof r.Reading, s.reading);
    r.Serial = s.serial;
    return r;
}

// In CP932 these bytes begin a two-byte character; half-width katakana lie between the two ranges
// and take one byte.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Exactly one byte. A kana followed by a separate voicing mark is two bytes and is searched as a
// longer key.
bool IsHalfWidthKana(std::string_view key) {
    return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0xA6 && static_cast<unsigned char>(key[0]) <= 0xDF;
}

// Whether text holds key at a character boundary.
bool ContainsChars(std::string_view text, std::string_view key) {
    // Steps over whole characters, so a key cannot match the second byte of one. In the bytes 83
    // 41, the key "A" (41) is compared at 0 only, as the next step is 2; a plain byte search would
    // find it at 1.
    for (std::size_t i = 0; i + key.size() <= text.size();
         i += IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1)
        if (text.compare(i, key.size(), key) == 0) return true;
    return false;
}

// Copies the found records out as the counted calls do: without a buffer the count only.
int Answer(const std::vector<TStationRecord>& found, std::int32_t* count, TStationRecord* buffer) {
    if (found.empty()) {
        *count = 0;
        return morvask::kNotFound;
    }
    if (!buffer) {
        *count = static_cast<std::int32_t>(found.size());
        return morvask::kOk;
    }
    // *count is the buffer's capacity in records. The caller has already refused a negative one,
    // which this cast would turn into a huge size. With 10 found and room for 4, 4 are written and
    // the result is still kOk.
    const std::size_t n = std::min<std::size_t>(found.size(), static_cast<std::size_t>(*count));
    std::copy_n(found.begin(), n, buffer);
    *count = static_cast<std::int32_t>(n);
    return morvask::kOk;
}

}  // namespace

MORVASK_EXPORT int StationSearchFromPoint(std::int32_t latitude, std::int32_t longitude, TStationRecord* stations,
                                          const char* dicFolder) {
    if (!stations) return morvask::kBadArgument;
    const auto all = StationsOf(dicFolder);
    if (!all) return morvask::kNoData;
    struct Near {
        std::int32_t distance;
        const Station* station;
    };
    std::vector<Near> near;
    for (const Station& s : *all) {
        const std::int32_t d = morvask::DistanceMetres(latitude, longitude, s.latitude, s.longitude);
        // The distance is already rounded to whole metres and the limit is inclusive, so 10000.4 m
        // still counts.
        if (d <= morvask::kSearchRadius) near.push_back({d, &s});
    }
    // Equal distances are ordered by serial, so the same query gives the same stations each time.
    std::sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.station->serial < b.station->serial;
    });
    // Clears four records, one more than can be filled, so the list has its zero latitude at the
    // end even with three stations or none.
    for (int i = 0; i <= morvask::kMostNearStations; ++i) stations[i] = TStationRecord{};
    if (near.empty()) return morvask::kNotFound;
    const std::size_t n = std::min<std::size_t>(near.size(), morvask::kMostNearStations);
    for (std::size_t i = 0; i < n; ++i) {
        const Station& s = *near[i].station;
        stations[i] = ToRecord(s);
        stations[i].Distance = near[i].distance;
        // Measured from the searched point to the station; swapping the pairs would turn the
        // direction round. A station due east is at 90 degrees: (90 + 22.5) / 45 rounds down to 2,
        // giving 3.
        stations[i].Direction = morvask::Direction8(latitude, longitude, s.latitude, s.longitude);
    }
    return morvask::kOk;
}

MORVASK_EXPORT int LineList(std::int32_t serial, std::int32_t* count, char* buffer, const char* dicFolder) {
    // *count is an input only when there is a buffer, so its old value does not matter in a
    // counting call.
    if (!count || (buffer && *count < 0)) return morvask::kBadArgument;
    const auto all = StationsOf(dicFolder);
    if (!all) return morvask::kNoData;
    const auto it = std::find_if(all->begin(), all->end(), [&](const Station& s) { return s.serial == serial; });
    // An unknown serial and a station without lines get the same answer.
    if (it == all->end() || it->lines.empty()) {
        *count = 0;
        return morvask::kNotFound;
    }
    if (!buffer) {
        *count = static_cast<std::int32_t>(it->lines.size());
        return morvask::kOk;
    }
    const std::size_t n = std::min<std::size_t>(it->lines.size(), static_cast<std::size_t>(*count));
    // Names lie at fixed steps of 54 bytes, the third at byte 108, so the buffer needs *count
    // times 54 bytes.
    for (std::size_t i = 0; i < n; ++i) CopyText(buffer + i * morvask::kLineNameBytes, morvask::kLineNameBytes, it->lines[i]);
    *count = static_cast<std::int32_t>(n);
    return morvask::kOk;
}

MORVASK_EXPORT int StationListEx(const char* key, std::int32_t* count, TStationRecord* buffer, const char* dicFolder) {
    if (!key || !count || (buffer && *count < 0)) return morvask::kBadArgument;
    const auto all = StationsOf(dicFolder);
    if (!all) return morvask::kNoData;
    const std::string_view k = key;
    std::vector<const Station*> hits;
    // An empty key would match at the start of every name; skipping the scan makes it answer
    // kNotFound.
    if (!k.empty()) {
        for (const Station& s : *all) {
            // A single kana is compared with the first byte of the reading only. An empty reading
            // is allowed in the file and simply does not match.
            const bool hit = IsHalfWidthKana(k) ? s.reading.compare(0, 1, k) == 0
                                                : ContainsChars(s.name, k) || ContainsChars(s.reading, k);
            if (hit) hits.push_back(&s);
        }
    }
    // Byte order of the reading, then the name, then the serial, so a counting call and the
    // filling call after it list the stations alike.
    std::sort(hits.begin(), hits.end(), [](const Station* a, const Station* b) {
        if (a->reading != b->reading) return a->reading < b->reading;
        if (a->name != b->name) return a->name < b->name;
        return a->serial < b->serial;
    });
    std::vector<TStationRecord> found;
    for (const Station* s : hits) found.push_back(ToRecord(*s));
    return Answer(found, count, buffer);
}
