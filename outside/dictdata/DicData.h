// The record files that the address master writes for the dictionary libraries (FORMAT.md of
// tools/addressmaster), read once per folder and kept for the life of the process: the libraries
// are loaded per wrapper object and stay mapped (the loader opens them not to be unloaded), so a
// lookup after the first finds the file already read. A file that changed on disk is read again.
// The file is mapped, not copied, and its records are read in one pass into small records that
// point into it, so the first lookup of a process is quick too. The writers replace a file whole
// (a new file renamed over the old), never write into it, so a mapping stays whole.
#pragma once

#include <cstdint>
#include <climits>
#include <memory>
#include <mutex>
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
    std::string_view jis, name, kana, areaCode;
    std::int32_t latitude = 0, longitude = 0;
    int prefecture = -1;                 // index into prefectures
    std::size_t firstTown = 0, towns = 0;  // run in towns
    std::size_t firstOffice = 0, offices = 0;
};
// A town's texts lie one after another in its record (kajo code, postal code, name and reading,
// each followed by a tab), so a town keeps where they begin and how long each is: 24 bytes a town,
// so that the towns of the whole country are read into few pages.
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
struct AreaRun {
    std::string_view areaCode, first, last;
    std::size_t city = 0;
};

// Every text is a view into the file's bytes, which the data keep mapped: the first lookup of a
// process reads the file once and touches little memory beside it.
struct DicData {
    DicData() = default;
    DicData(const DicData&) = delete;
    DicData& operator=(const DicData&) = delete;

    std::shared_ptr<const void> storage;  // keeps the file's bytes: a mapping of it, or a copy
    std::string_view bytes;
    std::vector<Prefecture> prefectures;
    std::vector<City> cities;
    std::vector<Town> towns;
    std::vector<Office> offices;
    std::vector<AreaRun> areas;  // longest area code first
    std::unordered_map<std::string_view, std::size_t> cityByJis;

    const Prefecture& PrefectureOf(const City& c) const { return prefectures[static_cast<std::size_t>(c.prefecture)]; }
    const City* FindCity(std::string_view jis) const;
    // The town of a kajo code (the towns of a city ascend by it).
    const Town* FindTown(const City& c, std::string_view kajo) const;
    // The towns (index) and offices (index + towns.size()) whose postal code begins with prefix,
    // ascending by code and, for one code, in file order. The index of postal codes is made on
    // the first call, so only the dictionaries that look codes up pay for it.
    std::vector<std::size_t> WithPostal(std::string_view prefix) const;

private:
    mutable std::once_flag postalOnce_;
    mutable std::vector<std::uint64_t> byPostal_;  // code (7 digits) << 32 | index, ascending
};

// The data of file (folder + name, folder as the caller gave it with or without its final '/'),
// whose first line must be "# <library> 1"; nullptr when the file is missing, unreadable or
// damaged.
std::shared_ptr<const DicData> LoadDicData(const char* folder, const char* fileName, std::string_view library);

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
