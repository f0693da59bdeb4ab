// Tessaly.so: the N records of Dic/Tessaly.dat by kind and reading. The file is small enough to
// hold whole; it is read again only when its size or time changes, so typing a name does not read
// it on every key. A damaged file answers kTessalyNoData and is never half used.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "outside/Tessaly/TessalyApi.h"

namespace fs = std::filesystem;

namespace {

struct NameRecord {
    char kind;  // 'S' surname, 'M' given name
    std::string reading;
    std::string name;
};

struct NameFile {
    fs::file_time_type time{};
    std::uintmax_t size = 0;
    std::shared_ptr<const std::vector<NameRecord>> records;
};

constexpr std::size_t kFieldText = sizeof(qv::TNameDicItem::Reading) - 1;

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t from = 0;;) {
        const std::size_t tab = line.find('\t', from);
        out.push_back(line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        if (tab == std::string_view::npos) return out;
        from = tab + 1;
    }
}

// nullptr when the file is missing, unreadable or not a name file of our version.
std::shared_ptr<const std::vector<NameRecord>> Parse(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::string line;
    if (!std::getline(in, line) || line != "# Tessaly 1") return nullptr;
    auto records = std::make_shared<std::vector<NameRecord>>();
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const auto f = Fields(line);
        if (f.size() != 4 || f[0] != "N" || (f[1] != "S" && f[1] != "M") || f[2].empty() || f[3].empty())
            return nullptr;
        // The items hold 11 bytes of text; the writer leaves longer names out, and so do we.
        if (f[2].size() > kFieldText || f[3].size() > kFieldText) continue;
        records->push_back({f[1][0], std::string(f[2]), std::string(f[3])});
    }
    return records;
}

std::shared_ptr<const std::vector<NameRecord>> Records(const char* folder) {
    static std::mutex lock;
    static std::map<std::string, NameFile> cache;
    const fs::path file = fs::path(folder) / qv::kTessalyDataFile;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return nullptr;
    const auto time = fs::last_write_time(file, ec);
    if (ec) return nullptr;
    const auto size = fs::file_size(file, ec);
    if (ec) return nullptr;
    std::lock_guard guard(lock);
    NameFile& held = cache[file.string()];
    if (!held.records || held.time != time || held.size != size) {
        held.records = Parse(file);
        held.time = time;
        held.size = size;
    }
    return held.records;
}

// The names of kind whose reading begins with reading, in the file's order: by reading, and the
// common names first within one reading.
std::int32_t Find(char kind, const char* reading, const char* folder, std::vector<const NameRecord*>& found,
                  std::shared_ptr<const std::vector<NameRecord>>& hold) {
    if (!reading || !folder) return qv::kTessalyBadCall;
    hold = Records(folder);
    if (!hold) return qv::kTessalyNoData;
    const std::string_view prefix(reading);
    if (prefix.empty()) return qv::kTessalyNone;
    for (const NameRecord& r : *hold)
        if (r.kind == kind && std::string_view(r.reading).starts_with(prefix)) found.push_back(&r);
    return found.empty() ? qv::kTessalyNone : qv::kTessalyFound;
}

std::int32_t Count(char kind, const char* reading, std::int32_t* count, const char* folder) {
    if (!count) return qv::kTessalyBadCall;
    *count = 0;
    std::vector<const NameRecord*> found;
    std::shared_ptr<const std::vector<NameRecord>> hold;
    const std::int32_t code = Find(kind, reading, folder, found, hold);
    *count = static_cast<std::int32_t>(found.size());
    return code;
}

std::int32_t List(char kind, const char* reading, qv::TNameDicItem* items, std::int32_t count, const char* folder) {
    if (!items || count < 0) return qv::kTessalyBadCall;
    std::vector<const NameRecord*> found;
    std::shared_ptr<const std::vector<NameRecord>> hold;
    const std::int32_t code = Find(kind, reading, folder, found, hold);
    if (code != qv::kTessalyFound) return code;
    const std::size_t n = std::min(found.size(), static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < n; ++i) {
        qv::TNameDicItem& item = items[i];
        std::memset(&item, 0, sizeof item);
        std::memcpy(item.Reading, found[i]->reading.data(), found[i]->reading.size());
        std::memcpy(item.Name, found[i]->name.data(), found[i]->name.size());
    }
    return qv::kTessalyFound;
}

}  // namespace

#define TESSALY_EXPORT extern "C" __attribute__((visibility("default")))

TESSALY_EXPORT std::int32_t TESSALYSeiCount(const char* reading, std::int32_t, std::int32_t* count, const char* folder) {
    return Count('S', reading, count, folder);
}

TESSALY_EXPORT std::int32_t TESSALYMeiCount(const char* reading, std::int32_t, std::int32_t* count, const char* folder) {
    return Count('M', reading, count, folder);
}

TESSALY_EXPORT std::int32_t TESSALYSeiList(const char* reading, std::int32_t, qv::TNameDicItem* items,
                                           std::int32_t count, const char* folder) {
    return List('S', reading, items, count, folder);
}

TESSALY_EXPORT std::int32_t TESSALYMeiList(const char* reading, std::int32_t, qv::TNameDicItem* items,
                                           std::int32_t count, const char* folder) {
    return List('M', reading, items, count, folder);
}
