// The record files that the address master writes for the dictionary libraries (FORMAT.md of
// tools/addressmaster), read once per folder and kept for the life of the process: the libraries
// are loaded per wrapper object and stay mapped (the loader opens them not to be unloaded), so a
// lookup after the first finds the file already read. A file that changed on disk is read again.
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
struct Town {
    std::string_view kajo, postal, name, kana;
    std::int32_t latitude = 0, longitude = 0;
    std::size_t city = 0;
};
struct Office {
    std::string_view postal, name, kana, kajo;
    std::size_t city = 0;
};
struct AreaRun {
    std::string_view areaCode, first, last;
    std::size_t city = 0;
};

// Every text is a view into the file's bytes, which the data keep: one allocation for the texts
// of a whole file, so the first lookup of a process reads it quickly.
struct DicData {
    std::string bytes;
    std::vector<Prefecture> prefectures;
    std::vector<City> cities;
    std::vector<Town> towns;
    std::vector<Office> offices;
    std::vector<AreaRun> areas;  // longest area code first
    std::unordered_map<std::string_view, std::size_t> cityByJis;
    // Postal codes of towns (index) and offices (index + towns.size()), ascending by code.
    std::vector<std::pair<std::string_view, std::size_t>> byPostal;

    const Prefecture& PrefectureOf(const City& c) const { return prefectures[static_cast<std::size_t>(c.prefecture)]; }
    const City* FindCity(std::string_view jis) const;
    // The town of a kajo code (the towns of a city ascend by it).
    const Town* FindTown(const City& c, std::string_view kajo) const;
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
