// The record files that the address master writes for the dictionary libraries (FORMAT.md of
// tools/addressmaster), kept for the life of the process: the libraries are loaded per wrapper
// object and stay mapped (the loader opens them not to be unloaded), so a lookup after the first
// finds the file already read. A file that changed on disk is read again.
//
// The first lookup of a process reads little: the file is mapped, not copied, and only its
// directory (prefectures and cities, at the front of the file) is read at once. A city's towns
// and offices are read from its block when a lookup first needs them, and checked then; a block
// that breaks the format refuses the whole file from then on. The writers replace a file whole (a
// new file renamed over the old), never write into it, so a mapping stays whole.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dicapi {

struct Prefecture {
    int number = 0;
    std::string_view name, kana;
    int region = 0;
};
struct City {
    std::string_view jis, name, kana;
    std::string_view areaCodes;         // the areas that cover it, its main area first, comma-separated
    std::int32_t latitude = 0, longitude = 0;
    int prefecture = -1;                // index into prefectures
    std::size_t towns = 0, offices = 0;  // as the directory counts them (the block is checked against it)
    std::size_t blockStart = 0, blockSize = 0;  // the bytes of its T and O records in the file
    std::string_view postalGroups;      // the first 3 digits of its codes, ascending, comma-separated
};
// A town's texts lie one after another in its record (kajo code, postal code, name and reading,
// each followed by a tab), so a town keeps where they begin and how long each is: 24 bytes a town.
struct Town {
    const char* text = nullptr;  // the kajo code's first byte
    std::uint8_t kajoSize = 0, postalSize = 0, nameSize = 0, kanaSize = 0;
    std::int32_t latitude = 0, longitude = 0;
    std::uint32_t city = 0;

    std::string_view kajo() const { return text ? std::string_view(text, kajoSize) : std::string_view(); }
    std::string_view postal() const { return text ? std::string_view(text + kajoSize + 1, postalSize) : std::string_view(); }
    std::string_view name() const {
        return text ? std::string_view(text + kajoSize + postalSize + 2, nameSize) : std::string_view();
    }
    std::string_view kana() const {
        return text ? std::string_view(text + kajoSize + postalSize + nameSize + 3, kanaSize) : std::string_view();
    }
};
static_assert(sizeof(Town) == 24);
struct Office {
    std::string_view postal, name, kana, kajo;
    std::size_t city = 0;
};
// A city's towns (ascending by kajo code) and large offices, in file order.
struct CityBlock {
    std::vector<Town> towns;
    std::vector<Office> offices;
};
struct AreaRun {
    std::string_view areaCode, first, last;
    std::size_t city = 0;
};
// A town or an office whose postal code a lookup asked for.
struct PostalHit {
    std::size_t city = 0;
    const Town* town = nullptr;      // a town's code
    const Office* office = nullptr;  // else an office's
    std::string_view postal() const { return town ? town->postal() : office->postal; }
};

// Every text is a view into the file's bytes, which the data keep mapped.
struct DicData {
    DicData() = default;
    DicData(const DicData&) = delete;
    DicData& operator=(const DicData&) = delete;

    std::shared_ptr<const void> storage;  // keeps the file's bytes: a mapping of it, or a copy
    std::string_view bytes;
    std::vector<Prefecture> prefectures;
    std::vector<City> cities;
    std::unordered_map<std::string_view, std::size_t> cityByJis;

    const Prefecture& PrefectureOf(const City& c) const { return prefectures[static_cast<std::size_t>(c.prefecture)]; }
    std::size_t IndexOf(const City& c) const { return static_cast<std::size_t>(&c - cities.data()); }
    const City* FindCity(std::string_view jis) const;
    // The towns and offices of a city, read from its block on the first call; nullptr when the
    // block breaks the format (and the whole file is refused from then on).
    const CityBlock* Block(const City& c) const;
    // The town of a kajo code; nullptr when the city has none (or its block is damaged).
    const Town* FindTown(const City& c, std::string_view kajo) const;
    // The towns and offices whose postal code begins with prefix (1 to 7 digits), ascending by
    // code, for one code the towns before the offices, each in file order. Only the blocks of the
    // cities whose postal groups the prefix falls in are read. nullopt when one of them is damaged.
    std::optional<std::vector<PostalHit>> WithPostal(std::string_view prefix) const;
    // The exchange runs at the end of the file (the telephone-prefix dictionary's A records),
    // longest area code first; nullptr when they break the format.
    const std::vector<AreaRun>* Areas() const;
    // Whether a block or the runs read so far broke the format.
    bool Damaged() const { return damaged_.load(std::memory_order_acquire); }

    // Reads the header and the directory of bytes (which must outlive the data); false when they
    // break the format.
    bool ReadDirectory(std::string_view header);

private:
    struct Slot {
        std::once_flag once;
        std::unique_ptr<const CityBlock> block;
    };
    std::unique_ptr<Slot[]> slots_;  // one per city
    std::size_t areasStart_ = 0;     // where the records after the last block begin
    mutable std::once_flag areasOnce_;
    mutable std::optional<std::vector<AreaRun>> areas_;
    mutable std::atomic<bool> damaged_{false};

    std::unique_ptr<const CityBlock> ReadBlock(std::size_t city) const;
};

// Calls f with each item of a list separated by commas (a city's areas, main area first), without
// copying; no item for an empty list.
template <typename F>
void ForEachItem(std::string_view list, F f) {
    for (std::size_t start = 0; !list.empty() && start <= list.size();) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        f(list.substr(start, end - start));
        start = end + 1;
    }
}

// An area is its code (2 to 5 digits beginning with 0), and after a hyphen the first digits its
// exchanges share when its numbers begin with the digits of another area's longer code ("04-29":
// numbers 04-29xx-xxxx, which begin as 042 does).
bool IsArea(std::string_view area);
std::string_view CodeOf(std::string_view area);    // the code alone
std::string PrefixOf(std::string_view area);       // the digits a number of the area begins with

// The data of file (folder + name, folder as the caller gave it with or without its final '/'),
// whose first line must be "# <library> 2"; nullptr when the file is missing, unreadable or its
// directory is damaged, or when a block read before was found damaged.
std::shared_ptr<const DicData> LoadDicData(const char* folder, const char* fileName, std::string_view library);

// The file of a library laid out from its records (lines of P, C, T, O and A records in the
// order of AddressMaster.txt, each ending in a line break, C records with the 7 fields of the
// master): the header, the directory of P and C records (each C record with its counts, the size
// of its block and its postal groups), the blocks of the cities' T and O records in the order of
// the directory, then the A records. A record of another kind goes into the block of the city
// before it, so a reader meets and refuses it where it lies.
std::string LayOutFile(std::string_view library, std::string_view records);

// Handles of open searches of one library: numbered from 1, never reused in a process, each
// checked on every use, so a closed or unknown handle is refused, never followed. Callers on
// several threads may use one table; the state of one handle is used by one caller at a time.
template <typename State>
class HandleTable {
public:
    std::int32_t Open(State state) {
        const std::lock_guard lock(mutex_);
        if (next_ == INT32_MAX) return 0;
        const std::int32_t h = next_++;
        open_.emplace(h, std::make_shared<State>(std::move(state)));
        return h;
    }
    std::shared_ptr<State> Find(std::int32_t handle) {
        const std::lock_guard lock(mutex_);
        const auto it = open_.find(handle);
        return it == open_.end() ? nullptr : it->second;
    }
    void Close(std::int32_t handle) {
        const std::lock_guard lock(mutex_);
        open_.erase(handle);
    }

private:
    std::mutex mutex_;
    std::int32_t next_ = 1;
    std::unordered_map<std::int32_t, std::shared_ptr<State>> open_;
};

}  // namespace dicapi
