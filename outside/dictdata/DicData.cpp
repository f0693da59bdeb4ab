#include "DicData.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>

namespace dicapi {
namespace {

// The fields of a record line, at most kMaxFields (the widest record has 9); false for a line with
// more, which no record of the format has.
constexpr std::size_t kMaxFields = 9;
struct Fields {
    std::array<std::string_view, kMaxFields> f;
    std::size_t n = 0;
    std::string_view operator[](std::size_t i) const { return f[i]; }
    std::size_t size() const { return n; }
};
bool Split(std::string_view line, Fields& out) {
    // Fields are short: a plain loop beats a library search per field.
    out.n = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\t') continue;
        if (out.n == kMaxFields - 1) return false;
        out.f[out.n++] = line.substr(start, i - start);
        start = i + 1;
    }
    out.f[out.n++] = line.substr(start);
    return true;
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

// A field of at most 255 bytes (every text of the format fits: the widest is 60 bytes).
bool Small(std::string_view s) { return s.size() <= 255; }

// The records of bytes (which must outlive the data) into d; false at the first record that is
// not one of the format. One pass, the fields of a line split in place, no text copied: the
// first lookup of a process waits for this.
bool Parse(std::string_view bytes, std::string_view header, DicData& data) {
    DicData* d = &data;
    // Most lines are towns of some 60 bytes.
    d->towns.reserve(bytes.size() / 48);
    std::size_t pos = 0;
    bool first = true;
    Fields f;
    while (pos < bytes.size()) {
        const auto* nl = static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
        const std::size_t end = nl ? static_cast<std::size_t>(nl - bytes.data()) : bytes.size();
        const std::string_view line(bytes.data() + pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != header) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (!Split(line, f) || f[0].size() != 1) return false;
        const char kind = f[0][0];
        if (kind == 'T' && f.size() == 9) {
            if (d->cities.empty() || d->cities.back().jis != f[1] || f[2].size() != 6 || !Digits(f[3], 7) || !Small(f[4]) ||
                !Small(f[5]))
                return false;
            City& c = d->cities.back();
            if (c.towns > 0 && d->towns.back().kajo() >= f[2]) return false;  // ascending, once each
            Town t;
            t.text = f[2].data();
            t.kajoSize = static_cast<std::uint8_t>(f[2].size());
            t.postalSize = static_cast<std::uint8_t>(f[3].size());
            t.nameSize = static_cast<std::uint8_t>(f[4].size());
            t.kanaSize = static_cast<std::uint8_t>(f[5].size());
            if (!Int32(f[7], t.latitude) || !Int32(f[8], t.longitude)) return false;
            t.city = static_cast<std::uint32_t>(d->cities.size() - 1);
            ++c.towns;
            d->towns.push_back(t);
        } else if (kind == 'P' && f.size() == 5) {
            Prefecture p;
            std::int64_t n = 0, r = 0;
            if (!Number(f[1], n) || n < 1 || n > 47 || !Number(f[4], r) || r < 0 || r > 5) return false;
            p.number = static_cast<int>(n);
            p.name = f[2];
            p.kana = f[3];
            p.region = static_cast<int>(r);
            d->prefectures.push_back(p);
        } else if (kind == 'C' && f.size() == 7) {
            if (d->prefectures.empty() || !Digits(f[1], 5)) return false;
            City c;
            c.jis = f[1];
            c.name = f[2];
            c.kana = f[3];
            c.areaCode = f[4];
            if (!Int32(f[5], c.latitude) || !Int32(f[6], c.longitude)) return false;
            c.prefecture = static_cast<int>(d->prefectures.size() - 1);
            c.firstTown = d->towns.size();
            c.firstOffice = d->offices.size();
            d->cityByJis.emplace(c.jis, d->cities.size());
            d->cities.push_back(c);
        } else if (kind == 'O' && f.size() == 6) {
            if (d->cities.empty() || d->cities.back().jis != f[1] || !Digits(f[2], 7)) return false;
            d->offices.push_back({f[2], f[3], f[4], f[5], d->cities.size() - 1});
            ++d->cities.back().offices;
        } else if (kind == 'A' && f.size() == 5) {
            const auto c = d->cityByJis.find(f[4]);
            if (c == d->cityByJis.end() || !Digits(f[2], 5) || !Digits(f[3], 5)) return false;
            d->areas.push_back({f[1], f[2], f[3], c->second});
        } else {
            return false;
        }
    }
    if (first || d->towns.size() + d->offices.size() > UINT32_MAX) return false;
    // A city's records follow it directly; an office or town of another city would have been
    // refused above, so the runs are whole.
    std::stable_sort(d->areas.begin(), d->areas.end(),
                     [](const AreaRun& a, const AreaRun& b) { return a.areaCode.size() > b.areaCode.size(); });
    return true;
}

// The file's bytes, mapped (read-only; the dictionaries are replaced whole, never written in
// place), or read when it cannot be mapped. nullptr when the file cannot be read.
std::shared_ptr<const void> FileBytes(const std::string& path, std::size_t size, std::string_view& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            bytes = std::string_view(static_cast<const char*>(map), size);
            return std::shared_ptr<const void>(map, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
        }
    }
    auto copy = std::make_shared<std::string>(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, copy->data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    copy->resize(done);
    bytes = *copy;
    return copy;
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
    const auto it = std::lower_bound(first, last, kajo, [](const Town& t, std::string_view k) { return t.kajo() < k; });
    return it != last && it->kajo() == kajo ? &*it : nullptr;
}

std::vector<std::size_t> DicData::WithPostal(std::string_view prefix) const {
    std::call_once(postalOnce_, [this] {
        // Every code is 7 digits (the parser refuses others), so it is a number below 2^24.
        const auto number = [](std::string_view code) {
            std::uint64_t v = 0;
            for (char ch : code) v = v * 10 + static_cast<std::uint64_t>(ch - '0');
            return v;
        };
        byPostal_.reserve(towns.size() + offices.size());
        for (std::size_t i = 0; i < towns.size(); ++i) byPostal_.push_back(number(towns[i].postal()) << 32 | i);
        for (std::size_t i = 0; i < offices.size(); ++i) byPostal_.push_back(number(offices[i].postal) << 32 | (towns.size() + i));
        std::sort(byPostal_.begin(), byPostal_.end());
    });
    std::vector<std::size_t> out;
    if (prefix.empty() || prefix.size() > 7 || !Digits(prefix, prefix.size())) return out;
    std::uint64_t low = 0;
    for (char ch : prefix) low = low * 10 + static_cast<std::uint64_t>(ch - '0');
    std::uint64_t width = 1;
    for (std::size_t i = prefix.size(); i < 7; ++i) width *= 10;
    low *= width;
    const auto from = std::lower_bound(byPostal_.begin(), byPostal_.end(), low << 32);
    const auto to = std::lower_bound(from, byPostal_.end(), (low + width) << 32);
    out.reserve(static_cast<std::size_t>(to - from));
    for (auto it = from; it != to; ++it) out.push_back(static_cast<std::size_t>(*it & 0xFFFFFFFFu));
    return out;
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
    auto data = std::make_shared<DicData>();
    data->storage = FileBytes(path, static_cast<std::size_t>(st.st_size), data->bytes);
    if (!data->storage || !Parse(data->bytes, "# " + std::string(library) + " 1", *data)) return nullptr;
    const std::lock_guard lock(mutex);
    cache[path] = {data, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return data;
}

}  // namespace dicapi
