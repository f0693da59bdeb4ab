#include "DicData.h"

#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace dicapi {
namespace {

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t tab = line.find('\t');
        out.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return out;
        line.remove_prefix(tab + 1);
    }
}

bool Number(std::string_view s, std::int64_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}
bool Int32(std::string_view s, std::int32_t& v) {
    std::int64_t n = 0;
    if (!Number(s, n) || n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<std::int32_t>(n);
    return true;
}
bool Digits(std::string_view s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// nullptr at the first record that is not one of the format.
std::shared_ptr<DicData> Parse(std::string fileBytes, std::string_view header) {
    auto d = std::make_shared<DicData>();
    d->bytes = std::move(fileBytes);
    const std::string& bytes = d->bytes;
    std::size_t pos = 0;
    bool first = true;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos) end = bytes.size();
        std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != header) return nullptr;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const auto f = Fields(line);
        if (f[0] == "P" && f.size() == 5) {
            Prefecture p;
            std::int64_t n = 0, r = 0;
            if (!Number(f[1], n) || n < 1 || n > 47 || !Number(f[4], r) || r < 0 || r > 5) return nullptr;
            p.number = static_cast<int>(n);
            p.name = f[2];
            p.kana = f[3];
            p.region = static_cast<int>(r);
            d->prefectures.push_back(std::move(p));
        } else if (f[0] == "C" && f.size() == 7) {
            if (d->prefectures.empty() || !Digits(f[1], 5)) return nullptr;
            City c;
            c.jis = f[1];
            c.name = f[2];
            c.kana = f[3];
            c.areaCode = f[4];
            if (!Int32(f[5], c.latitude) || !Int32(f[6], c.longitude)) return nullptr;
            c.prefecture = static_cast<int>(d->prefectures.size() - 1);
            c.firstTown = d->towns.size();
            c.firstOffice = d->offices.size();
            d->cityByJis.emplace(c.jis, d->cities.size());
            d->cities.push_back(std::move(c));
        } else if (f[0] == "T" && f.size() == 9) {
            if (d->cities.empty() || d->cities.back().jis != f[1] || f[2].size() != 6) return nullptr;
            const City& c = d->cities.back();
            if (c.towns > 0 && d->towns.back().kajo >= f[2]) return nullptr;  // ascending, once each
            Town t;
            t.kajo = f[2];
            t.postal = f[3];
            t.name = f[4];
            t.kana = f[5];
            if (!Int32(f[7], t.latitude) || !Int32(f[8], t.longitude)) return nullptr;
            t.city = d->cities.size() - 1;
            ++d->cities.back().towns;
            d->towns.push_back(std::move(t));
        } else if (f[0] == "O" && f.size() == 6) {
            if (d->cities.empty() || d->cities.back().jis != f[1]) return nullptr;
            d->offices.push_back({f[2], f[3], f[4], f[5], d->cities.size() - 1});
            ++d->cities.back().offices;
        } else if (f[0] == "A" && f.size() == 5) {
            const auto c = d->cityByJis.find(f[4]);
            if (c == d->cityByJis.end() || !Digits(f[2], 5) || !Digits(f[3], 5)) return nullptr;
            d->areas.push_back({f[1], f[2], f[3], c->second});
        } else {
            return nullptr;
        }
    }
    if (first) return nullptr;
    // A city's records follow it directly; an office or town of another city would have been
    // refused above, so the runs are whole.
    d->byPostal.reserve(d->towns.size() + d->offices.size());
    for (std::size_t i = 0; i < d->towns.size(); ++i) d->byPostal.emplace_back(d->towns[i].postal, i);
    for (std::size_t i = 0; i < d->offices.size(); ++i) d->byPostal.emplace_back(d->offices[i].postal, d->towns.size() + i);
    std::stable_sort(d->byPostal.begin(), d->byPostal.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(d->areas.begin(), d->areas.end(),
                     [](const AreaRun& a, const AreaRun& b) { return a.areaCode.size() > b.areaCode.size(); });
    return d;
}

struct Cached {
    std::shared_ptr<const DicData> data;
    std::int64_t size = -1, mtime = -1, mtimeNs = -1;
};

}  // namespace

const City* DicData::FindCity(std::string_view jis) const {
    const auto it = cityByJis.find(jis);
    return it == cityByJis.end() ? nullptr : &cities[it->second];
}

const Town* DicData::FindTown(const City& c, std::string_view kajo) const {
    const auto first = towns.begin() + static_cast<std::ptrdiff_t>(c.firstTown);
    const auto last = first + static_cast<std::ptrdiff_t>(c.towns);
    const auto it = std::lower_bound(first, last, kajo, [](const Town& t, std::string_view k) { return t.kajo < k; });
    return it != last && it->kajo == kajo ? &*it : nullptr;
}

std::shared_ptr<const DicData> LoadDicData(const char* folder, const char* fileName, std::string_view library) {
    if (!folder) return nullptr;
    std::string path(folder, strnlen(folder, 4096));
    if (!path.empty() && path.back() != '/') path += '/';
    path += fileName;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;

    static std::mutex mutex;
    static std::map<std::string, Cached> cache;
    {
        const std::lock_guard lock(mutex);
        const auto it = cache.find(path);
        if (it != cache.end() && it->second.size == st.st_size && it->second.mtime == st.st_mtim.tv_sec &&
            it->second.mtimeNs == st.st_mtim.tv_nsec)
            return it->second.data;
    }
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        bytes.resize(static_cast<std::size_t>(st.st_size));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    std::shared_ptr<const DicData> data = Parse(std::move(bytes), "# " + std::string(library) + " 1");
    if (!data) return nullptr;
    const std::lock_guard lock(mutex);
    cache[path] = {data, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return data;
}

}  // namespace dicapi
