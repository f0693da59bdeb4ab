/*
 * Reads tab-separated record files on demand and also lays them out. LoadDicData hands out one
 * cached DicData per path as long as the file's size and time stay the same; otherwise it maps the
 * file and has ReadDirectory check the header, list the cities and work out where each block lies.
 * Block and Areas parse the rest once, on first use, and a failure there sets damaged_, which
 * makes LoadDicData refuse that cached file. LayOutFile is the writing side and produces the
 * counts, sizes and postal groups that the reader compares. The texts are views into storage, so a
 * caller must hold the shared pointer while using them.
 */
#include "outside/dictdata/DicData.h"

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
#include <set>

namespace dicapi {
namespace {

// The fields of a record line, at most kMaxFields (the widest record, a city of the directory,
// has 11); false for a line with more, which no record of the format has.
constexpr std::size_t kMaxFields = 11;
// Entries from n on may still hold views of an earlier line, because Split resets only n; a reader
// has to check size() before relying on an index.
struct Fields {
    std::array<std::string_view, kMaxFields> f;
    std::size_t n = 0;
    std::string_view operator[](std::size_t i) const { return f[i]; }
    std::size_t size() const { return n; }
};
// Empty fields count: an empty line gives one empty field, and a tab at the end gives an empty
// last field.
bool Split(std::string_view line, Fields& out) {
    // Fields are short: a plain loop beats a library search per field.
    out.n = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '\t') continue;
        // The last slot is kept for the text after the final tab, so ten tabs fill all 11 fields
        // and an eleventh tab fails with the first ten fields already set.
        if (out.n == kMaxFields - 1) return false;
        out.f[out.n++] = line.substr(start, i - start);
        start = i + 1;
    }
    out.f[out.n++] = line.substr(start);
    return true;
}

// The whole field must be used up: "12a" stops at the letter and fails, though v then already
// holds 12. A value too large for 64 bits fails through r.ec.
bool Number(std::string_view s, std::int64_t& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}
// Reading into 64 bits first lets 3000000000 be refused instead of cut to 32 bits; v changes only
// on success.
bool Int32(std::string_view s, std::int32_t& v) {
    std::int64_t n = 0;
    if (!Number(s, n) || n < INT32_MIN || n > INT32_MAX) return false;
    v = static_cast<std::int32_t>(n);
    return true;
}
// A count or size: digits only, at most limit.
bool Count(std::string_view s, std::size_t limit, std::size_t& v) {
    std::int64_t n = 0;
    // The sign is tested on the text because "-0" would read as 0 and pass the range test.
    if (s.empty() || s[0] == '-' || s[0] == '+' || !Number(s, n) || n < 0 || static_cast<std::uint64_t>(n) > limit) return false;
    v = static_cast<std::size_t>(n);
    return true;
}
// An empty text passes when n is 0, so callers that give the text's own size rule out the empty
// case themselves.
bool Digits(std::string_view s, std::size_t n) {
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field of at most 255 bytes (every text of the format fits: the widest is 60 bytes).
bool Small(std::string_view s) { return s.size() <= 255; }

// Areas separated by commas; empty for a city without a telephone area.
bool AreaCodeList(std::string_view s) {
    // ForEachItem cannot stop early, so one bad item keeps the result false to the end. A doubled
    // or trailing comma yields an empty item, which IsArea refuses.
    bool all = true;
    ForEachItem(s, [&](std::string_view area) { all = all && IsArea(area); });
    return all;
}

// Postal groups: 3-digit groups, ascending, separated by commas; empty for a city without codes.
bool PostalGroups(std::string_view s) {
    if (s.empty()) return true;
    // Groups of three digits with commas between take 4n - 1 bytes, as "060,061" takes 7, so the
    // remainder by 4 must be 3.
    if (s.size() % 4 != 3) return false;
    for (std::size_t at = 0; at < s.size(); at += 4) {
        if (!Digits(s.substr(at, 3), 3) || (at + 3 < s.size() && s[at + 3] != ',')) return false;
        // Texts of three digits compare as their numbers do; the strict order also refuses a group
        // given twice.
        if (at > 0 && s.substr(at, 3) <= s.substr(at - 4, 3)) return false;
    }
    return true;
}
// Whether a group of the list begins with the first digits of prefix.
bool InGroups(std::string_view groups, std::string_view prefix) {
    // A longer prefix is cut to its group, "0600001" to "060"; a shorter one matches each group it
    // begins, so "06" finds both "060" and "064".
    const std::string_view head = prefix.substr(0, 3);
    for (std::size_t at = 0; at + 3 <= groups.size(); at += 4)
        if (groups.substr(at, head.size()) == head) return true;
    return false;
}

// The next line of bytes from pos (without its line break); false at the end.
bool NextLine(std::string_view bytes, std::size_t& pos, std::string_view& line, bool& ended) {
    // After a last line without a break, pos is one past the size, hence the test for greater as
    // well as equal. Such a line is still returned, with ended false, and the readers of the file
    // refuse it as cut off.
    if (pos >= bytes.size()) return false;
    const auto* nl = static_cast<const char*>(std::memchr(bytes.data() + pos, '\n', bytes.size() - pos));
    const std::size_t end = nl ? static_cast<std::size_t>(nl - bytes.data()) : bytes.size();
    line = bytes.substr(pos, end - pos);
    ended = nl != nullptr;
    pos = end + 1;
    return true;
}

// The file's bytes, mapped (read-only; the dictionaries are replaced whole, never written in
// place; pages are read as a lookup touches them), or read when it cannot be mapped. nullptr when
// the file cannot be read.
std::shared_ptr<const void> FileBytes(const std::string& path, std::size_t size, std::string_view& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // mmap refuses a length of zero, so an empty file takes the reading path and comes back as an
    // empty text, not as nullptr.
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            ::close(fd);
            bytes = std::string_view(static_cast<const char*>(map), size);
            // The mapping outlives the closed descriptor. The deleter carries the size because
            // munmap needs the length, and it runs when the last holder lets go.
            return std::shared_ptr<const void>(map, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
        }
    }
    auto copy = std::make_shared<std::string>(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, copy->data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // An error or an early end of the file keeps the bytes read so far; the resize below drops
        // the zero bytes that filled the rest.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    copy->resize(done);
    bytes = *copy;
    return copy;
}

// Size and time are those stat gave before the file was read. Replacing an entry does not disturb
// callers that still hold the older data.
struct Cached {
    std::shared_ptr<const DicData> data;
    std::int64_t size = -1, mtime = -1, mtimeNs = -1;
};

}  // namespace

// Fills the object once, before it is shared; the lookups rely on cities keeping its order and
// place afterwards.
bool DicData::ReadDirectory(std::string_view header) {
    std::size_t pos = 0;
    std::string_view line;
    bool ended = false;
    if (!NextLine(bytes, pos, line, ended) || line != header || !ended) return false;
    Fields f;
    // The directory: the prefectures and cities before the first block.
    for (std::size_t at = pos; NextLine(bytes, at, line, ended); pos = at) {
        // Leaving here skips the loop's step, so pos stays at the start of this line, where the
        // first block begins.
        if (line.empty() || (line[0] != 'P' && line[0] != 'C')) break;
        if (!ended || !Split(line, f) || f[0].size() != 1) return false;
        if (line[0] == 'P' && f.size() == 5) {
            Prefecture p;
            std::int64_t n = 0, r = 0;
            if (!Number(f[1], n) || n < 1 || n > 47 || !Number(f[4], r) || r < 0 || r > 5) return false;
            p.number = static_cast<int>(n);
            p.name = f[2];
            p.kana = f[3];
            p.region = static_cast<int>(r);
            prefectures.push_back(p);
        } else if (line[0] == 'C' && f.size() == 11) {
            // A city belongs to the last P record before it, so one must already have been read.
            if (prefectures.empty() || !Digits(f[1], 5) || !AreaCodeList(f[4]) || !PostalGroups(f[10])) return false;
            City c;
            c.jis = f[1];
            c.name = f[2];
            c.kana = f[3];
            c.areaCodes = f[4];
            // The counts are bounded by the file's size because ReadBlock reserves memory by them
            // before it has seen a single record.
            if (!Int32(f[5], c.latitude) || !Int32(f[6], c.longitude) || !Count(f[7], bytes.size(), c.towns) ||
                !Count(f[8], bytes.size(), c.offices) || !Count(f[9], bytes.size(), c.blockSize))
                return false;
            c.postalGroups = f[10];
            c.prefecture = static_cast<int>(prefectures.size() - 1);
            // emplace keeps the first city when a code comes twice, so FindCity answers with that
            // one.
            cityByJis.emplace(c.jis, cities.size());
            cities.push_back(c);
        } else {
            return false;
        }
    }
    // The blocks follow the directory one after another, in its order; the exchange runs after
    // them, if any.
    std::size_t start = pos;
    for (City& c : cities) {
        // Compares with the bytes left instead of adding, which could overflow: with 1000 bytes
        // and start at 900, a block of 150 is refused.
        if (c.blockSize > bytes.size() - std::min(start, bytes.size())) return false;
        c.blockStart = start;
        start += c.blockSize;
    }
    if (start < bytes.size() && bytes[start] != 'A') return false;
    areasStart_ = start;
    // A once_flag cannot be moved, so the slots are one fixed array, matched to cities by index.
    slots_ = std::make_unique<Slot[]>(cities.size());
    return true;
}

// Gives the whole block or nothing: one bad record, a wrong count or a wrong group list discards
// everything read.
std::unique_ptr<const CityBlock> DicData::ReadBlock(std::size_t index) const {
    const City& c = cities[index];
    auto block = std::make_unique<CityBlock>();
    block->towns.reserve(c.towns);
    block->offices.reserve(c.offices);
    const std::string_view records = bytes.substr(c.blockStart, c.blockSize);
    std::set<std::string_view> groups;
    std::size_t pos = 0;
    std::string_view line;
    bool ended = false;
    Fields f;
    while (NextLine(records, pos, line, ended)) {
        // Each record repeats its city's code, which catches a block start that has slipped into a
        // neighbour. A block that does not end in a line break has cut a record in two.
        if (!ended || !Split(line, f) || f[0].size() != 1 || f[1] != c.jis) return nullptr;
        if (f[0][0] == 'T' && f.size() == 9) {
            if (f[2].size() != 6 || !Digits(f[3], 7) || !Small(f[4]) || !Small(f[5])) return nullptr;
            // FindTown's binary search depends on this order.
            if (!block->towns.empty() && block->towns.back().kajo() >= f[2]) return nullptr;  // ascending, once each
            Town t;
            // Only the start is kept; the other texts follow from the sizes plus one tab each.
            // With a kajo code of 6 bytes and a postal code of 7, the name begins at 6 + 7 + 2 =
            // 15.
            t.text = f[2].data();
            t.kajoSize = static_cast<std::uint8_t>(f[2].size());
            t.postalSize = static_cast<std::uint8_t>(f[3].size());
            t.nameSize = static_cast<std::uint8_t>(f[4].size());
            t.kanaSize = static_cast<std::uint8_t>(f[5].size());
            if (!Int32(f[7], t.latitude) || !Int32(f[8], t.longitude)) return nullptr;
            t.city = static_cast<std::uint32_t>(index);
            block->towns.push_back(t);
            groups.insert(f[3].substr(0, 3));
        } else if (f[0][0] == 'O' && f.size() == 6) {
            if (!Digits(f[2], 7)) return nullptr;
            block->offices.push_back({f[2], f[3], f[4], f[5], index});
            groups.insert(f[2].substr(0, 3));
        } else {
            return nullptr;
        }
    }
    if (block->towns.size() != c.towns || block->offices.size() != c.offices) return nullptr;
    // The directory's postal groups are those of the block, so that a code's lookup reads every
    // block that has it.
    std::string list;
    // The set is sorted, so the list comes out in the form PostalGroups accepts: codes 0600001,
    // 0600042 and 0640801 give "060,064".
    for (const std::string_view g : groups) list.append(list.empty() ? "" : ",").append(g);
    if (list != c.postalGroups) return nullptr;
    return block;
}

bool IsArea(std::string_view area) {
    // The exchange part keeps its hyphen, so the digit counts below take one off: "04-29" has 2 +
    // 2 digits, within the limit of 6, while "04-" is refused.
    const std::string_view code = CodeOf(area), exchange = area.substr(code.size());
    return code.size() >= 2 && code.size() <= 5 && code[0] == '0' && Digits(code, code.size()) &&
           (exchange.empty() || (exchange.size() >= 2 && exchange[0] == '-' && Digits(exchange.substr(1), exchange.size() - 1) &&
                                 code.size() + exchange.size() - 1 <= 6));
}

std::string_view CodeOf(std::string_view area) { return area.substr(0, area.find('-')); }

std::string PrefixOf(std::string_view area) {
    std::string digits(area);
    std::erase(digits, '-');
    return digits;
}

const City* DicData::FindCity(std::string_view jis) const {
    const auto it = cityByJis.find(jis);
    return it == cityByJis.end() ? nullptr : &cities[it->second];
}

const CityBlock* DicData::Block(const City& c) const {
    // c must be an element of this object's cities, not a copy, because IndexOf works from its
    // address.
    const std::size_t index = IndexOf(c);
    Slot& slot = slots_[index];
    // Threads asking for the same city wait for one reading, while other cities can be read
    // meanwhile. A failure is kept as well: the block stays nullptr and is not tried again.
    std::call_once(slot.once, [&] {
        slot.block = ReadBlock(index);
        if (!slot.block) damaged_.store(true, std::memory_order_release);
    });
    return slot.block.get();
}

const Town* DicData::FindTown(const City& c, std::string_view kajo) const {
    const CityBlock* b = Block(c);
    if (!b) return nullptr;
    // lower_bound finds the first town not below the code, so equality must still be tested.
    const auto it = std::lower_bound(b->towns.begin(), b->towns.end(), kajo, [](const Town& t, std::string_view k) { return t.kajo() < k; });
    return it != b->towns.end() && it->kajo() == kajo ? &*it : nullptr;
}

std::optional<std::vector<PostalHit>> DicData::WithPostal(std::string_view prefix) const {
    std::vector<PostalHit> out;
    // A prefix that cannot match gives an empty list; nullopt is kept for a damaged block.
    if (prefix.empty() || prefix.size() > 7 || !Digits(prefix, prefix.size())) return out;
    for (const City& c : cities) {
        if (!InGroups(c.postalGroups, prefix)) continue;
        const CityBlock* b = Block(c);
        if (!b) return std::nullopt;
        const std::size_t index = IndexOf(c);
        for (const Town& t : b->towns)
            if (t.postal().starts_with(prefix)) out.push_back({index, &t, nullptr});
        for (const Office& o : b->offices)
            if (o.postal.starts_with(prefix)) out.push_back({index, nullptr, &o});
    }
    // The hits were gathered in directory order and then file order, which the stable sort keeps
    // among equals. The greater-than on the two flags puts true, a town, first.
    std::stable_sort(out.begin(), out.end(), [](const PostalHit& a, const PostalHit& b) {
        return a.postal() != b.postal() ? a.postal() < b.postal() : (a.town != nullptr) > (b.town != nullptr);
    });
    return out;
}

const std::vector<AreaRun>* DicData::Areas() const {
    std::call_once(areasOnce_, [this] {
        // The runs are gathered apart and moved over only when every record has passed, so a bad
        // one leaves areas_ unset and each call returns nullptr. A file without runs gives an
        // empty list instead.
        std::vector<AreaRun> runs;
        const std::string_view records = bytes.substr(areasStart_);
        std::size_t pos = 0;
        std::string_view line;
        bool ended = false;
        Fields f;
        while (NextLine(records, pos, line, ended)) {
            // A line of the wrong shape and an unknown city both end as the end iterator, so one
            // test below covers them.
            const auto c = Split(line, f) && f.size() == 5 && f[0] == "A" ? cityByJis.find(f[4]) : cityByJis.end();
            if (c == cityByJis.end() || !Digits(f[2], 5) || !Digits(f[3], 5)) {
                damaged_.store(true, std::memory_order_release);
                return;
            }
            runs.push_back({f[1], f[2], f[3], c->second});
        }
        std::stable_sort(runs.begin(), runs.end(), [](const AreaRun& a, const AreaRun& b) { return a.areaCode.size() > b.areaCode.size(); });
        areas_ = std::move(runs);
    });
    return areas_ ? &*areas_ : nullptr;
}

std::shared_ptr<const DicData> LoadDicData(const char* folder, const char* fileName, std::string_view library) {
    if (!folder) return nullptr;
    std::string path(folder, strnlen(folder, 4096));
    // An empty folder gets no slash, which would turn the name into a path from the root.
    if (!path.empty() && path.back() != '/') path += '/';
    path += fileName;

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;

    static std::mutex mutex;
    static std::map<std::string, Cached> cache;
    {
        // The lock covers the lookup but not the loading. Two threads may therefore read the same
        // new file at once; each gets complete data and the later one stays in the cache.
        const std::lock_guard lock(mutex);
        const auto it = cache.find(path);
        if (it != cache.end() && it->second.size == st.st_size && it->second.mtime == st.st_mtim.tv_sec &&
            it->second.mtimeNs == st.st_mtim.tv_nsec)
            return it->second.data->Damaged() ? nullptr : it->second.data;
    }
    auto data = std::make_shared<DicData>();
    data->storage = FileBytes(path, static_cast<std::size_t>(st.st_size), data->bytes);
    // A failed load is not cached, so the next call tries the file again.
    if (!data->storage || !data->ReadDirectory("# " + std::string(library) + " 2")) return nullptr;
    const std::lock_guard lock(mutex);
    // If the file was replaced after the stat above, the entry carries the old time and the next
    // call reads the file again.
    cache[path] = {data, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
    return data;
}

std::string LayOutFile(std::string_view library, std::string_view records) {
    std::string directory = "# " + std::string(library) + " 2\n", blocks, runs;
    // The city whose C record came last, waiting for its block to end.
    std::string city, block, groups;
    std::size_t towns = 0, offices = 0;
    std::set<std::string> seen;
    // Completes the open city: the four fields added here turn its 7 into the 11 that
    // ReadDirectory requires. With no city open it does nothing, so it may be called at every P
    // and C record.
    const auto endCity = [&] {
        if (city.empty()) return;
        for (const std::string& g : seen) groups.append(groups.empty() ? "" : ",").append(g);
        directory += city + "\t" + std::to_string(towns) + "\t" + std::to_string(offices) + "\t" + std::to_string(block.size()) +
                     "\t" + groups + "\n";
        blocks += block;
        city.clear();
        block.clear();
        groups.clear();
        seen.clear();
        towns = offices = 0;
    };
    std::size_t pos = 0;
    std::string_view line;
    bool ended = false;
    Fields f;
    while (NextLine(records, pos, line, ended)) {
        const char kind = line.empty() ? '\0' : line[0];
        const std::string text = std::string(line) + "\n";
        if (kind == 'P') {
            // The city must be written before the new P line, or it would fall under the wrong
            // prefecture.
            endCity();
            directory += text;
        } else if (kind == 'C') {
            endCity();
            city = line;
        } else if (kind == 'A') {
            runs += text;
        } else if (city.empty()) {
            directory += text;
        } else {
            block += text;
            Split(line, f);
            // A record too short for its postal code adds no group. Split's answer is not needed,
            // since even a line with too many fields has its first ten set.
            const std::string_view postal = kind == 'T' && f.size() > 3 ? f[3] : kind == 'O' && f.size() > 2 ? f[2] : std::string_view();
            if (postal.size() >= 3) seen.insert(std::string(postal.substr(0, 3)));
            towns += kind == 'T';
            offices += kind == 'O';
        }
    }
    // No further record closes the last city.
    endCity();
    return directory + blocks + runs;
}

}  // namespace dicapi
