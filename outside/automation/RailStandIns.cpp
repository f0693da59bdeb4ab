/*
 * Answers route-program automation calls with station data from a library in the program folder.
 * The node detector and the station candidates each put a question to a short-lived Stations
 * object, keep the result, and serve it by count and index, so the search call has to come before
 * the reading calls. The route service keeps station and line names in slots and logs a request
 * instead of computing a route. Coordinates are milliseconds towards the caller and 1/256 seconds
 * towards the library, and are converted in both directions.
 */
#include "outside/automation/RailStandIns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <QString>

#include "platform/text/Cp932.h"
#include "platform/Folders.h"
#include "outside/mapprograms/INodeDetector.h"
#include "outside/mapprograms/INorikaeSdk.h"
#include "outside/mapprograms/IRailServControl.h"
#include "platform/LibraryLoader.h"
#include "outside/mapprograms/MapUnits.h"
#include "outside/Morvask/MorvaskApi.h"
#include "platform/RegistryStore.h"
#include "outside/mapstandin/StandInLog.h"

namespace qv::standin {
namespace {

using morvask::TStationRecord;

// A text that fills its field has no closing zero, so the length is bounded by the field's size.
std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Goes by way of UTF-8, since the library's names are CP932 and the detector's callers expect
// UTF-16.
std::u16string Wide(const std::string& cp932Text) {
    return QString::fromStdString(cp932::ToUtf8Lossy(cp932Text)).toStdU16String();
}

// The station library of the program folder, loaded for each question.
class Stations {
public:
    // The closing slash is added by hand because the library receives the folder as plain text. If
    // loading fails, library_ stays null and both searches answer with an empty list.
    Stations() : dic_((folders::ProgramFolder() / "Dic").string() + "/") {
        library_ = LibraryLoader::Current().Load(folders::ProgramFolder() / "Morvask.so");
    }

    // Returns at most four stations, the size of the buffer handed over. A missing library, a
    // missing function and a nonzero result code all give an empty list, which callers cannot tell
    // from no station nearby.
    std::vector<TStationRecord> Near(std::int32_t latitudeMs, std::int32_t longitudeMs) const {
        if (!library_) return {};
        auto search = library_->Function<morvask::StationSearchFromPointFn>("StationSearchFromPoint");
        // Zero-filled on purpose: a slot whose latitude is still 0 after the call counts as unused
        // and is skipped below.
        std::array<TStationRecord, 4> found{};
        if (!search || search(static_cast<std::int32_t>(MsToSec256(latitudeMs)),
                              static_cast<std::int32_t>(MsToSec256(longitudeMs)), found.data(), dic_.c_str()) != 0)
            return {};
        std::vector<TStationRecord> out;
        for (const TStationRecord& r : found)
            if (r.Latitude != 0) out.push_back(r);
        return out;
    }

    // Calls the library twice, first without a buffer to learn the count, then with one of that
    // size. An empty key is turned away before the library is asked.
    std::vector<TStationRecord> Matching(const std::string& key) const {
        if (!library_ || key.empty()) return {};
        auto list = library_->Function<morvask::StationListExFn>("StationListEx");
        std::int32_t count = 0;
        if (!list || list(key.c_str(), &count, nullptr, dic_.c_str()) != 0 || count <= 0) return {};
        std::vector<TStationRecord> out(static_cast<std::size_t>(count));
        if (list(key.c_str(), &count, out.data(), dic_.c_str()) != 0) return {};
        // The second call may change the count, so it is held to the buffer's size. After a first
        // count of 5, a second count of 3 shortens the list to 3, while 7 leaves it at 5.
        out.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(out.size()))));
        return out;
    }

private:
    std::string dic_;
    std::unique_ptr<LoadedLibrary> library_;
};

class RailServControl final : public IRailServControl {
public:
    // A missing registry value becomes an empty text, so the caller gets a value either way.
    std::optional<std::string> JrailPath() override {
        const std::optional<std::string> path =
            ReadRegistryString(ClassKeyPath(kRailServControlClass), kRailServPathValue);
        return path.value_or(std::string());
    }
    bool SetKensakuEki(int slot, const std::string& stationName) override { return Set(stations_, slot, stationName); }
    bool SetKensakuRosen(int slot, const std::string& lineName) override { return Set(lines_, slot, lineName); }
    // Only station slots 0 and 1 go into the log; a slot that was never set appears there as an
    // empty text.
    bool DoKensaku() override {
        AppendLog({kRailServControlClass, "DoKensaku", cp932::ToUtf8Lossy(stations_[0]), cp932::ToUtf8Lossy(stations_[1])});
        return true;
    }

private:
    // Slots run from 0 to 5. Any other number is refused and changes nothing; an accepted text
    // stays until the same slot is set again.
    static bool Set(std::array<std::string, 6>& values, int slot, const std::string& text) {
        if (slot < 0 || slot >= static_cast<int>(values.size())) return false;
        values[static_cast<std::size_t>(slot)] = text;
        return true;
    }
    std::array<std::string, 6> stations_;
    std::array<std::string, 6> lines_;
};

class NodeDetector final : public INodeDetector {
public:
    // Replaces the previous result, then filters by radius before cutting to count; the other
    // order could lose stations within reach. With count 2, radius 1000 and distances 300, 1200,
    // 800, 900, the stations at 300 and 800 remain. A negative count keeps none. The answer is
    // true even when nothing is found, so NodeCount has to be asked.
    bool DetectNearNodes(int count, int& latitude, int& longitude, int radius) override {
        found_ = Stations().Near(latitude, longitude);
        std::erase_if(found_, [&](const TStationRecord& r) { return r.Distance > radius; });
        if (static_cast<int>(found_.size()) > std::max(count, 0)) found_.resize(static_cast<std::size_t>(std::max(count, 0)));
        return true;
    }
    std::optional<int> NodeCount() override { return static_cast<int>(found_.size()); }
    // Valid indexes run from 0 to NodeCount minus 1; with any other the output arguments stay
    // untouched. Coordinates return in the milliseconds that DetectNearNodes takes.
    bool GetNodeInfo(int index, std::u16string& name, std::u16string& second, int& latitude, int& longitude) override {
        if (index < 0 || index >= static_cast<int>(found_.size())) return false;
        const TStationRecord& r = found_[static_cast<std::size_t>(index)];
        name = Wide(FieldText(r.Name, sizeof r.Name));
        second = Wide(FieldText(r.Reading, sizeof r.Reading));
        latitude = static_cast<int>(Sec256ToMs(r.Latitude));
        longitude = static_cast<int>(Sec256ToMs(r.Longitude));
        return true;
    }

private:
    std::vector<TStationRecord> found_;
};

class StationCandidates final : public INorikaeStationCandidates {
public:
    // The old names go first, so a search without matches leaves an empty list rather than stale
    // entries. It too answers true; EkiKouhoCount shows whether anything matched.
    bool GetEkiKouho(const std::string& searchText) override {
        names_.clear();
        for (const TStationRecord& r : Stations().Matching(searchText)) names_.push_back(FieldText(r.Name, sizeof r.Name));
        return true;
    }
    std::optional<int> EkiKouhoCount() override { return static_cast<int>(names_.size()); }
    // The names stay in the library's CP932 bytes, unlike those of GetNodeInfo.
    std::optional<std::string> EkiKouhoList(int index) override {
        if (index < 0 || index >= static_cast<int>(names_.size())) return std::nullopt;
        return names_[static_cast<std::size_t>(index)];
    }

private:
    std::vector<std::string> names_;
};

class EkiKouho final : public INorikaeEkiKouho {
public:
    // Each call makes a separate candidate list, so searches in one do not disturb another.
    std::unique_ptr<INorikaeStationCandidates> EkiHenkan() override { return std::make_unique<StationCandidates>(); }
};

class NorikaeSdk final : public INorikaeSdk {
public:
    // Only the version is logged; the other two arguments are ignored, and the answer is 0
    // whatever is passed.
    std::optional<int> Init(const std::string&, const std::string& version, const std::string&) override {
        AppendLog({kNorikaeSdkClass, "Init", version});
        return 0;
    }
    // The namespace qualifier is needed: inside this class the plain name EkiKouho finds this
    // method, not the class.
    std::unique_ptr<INorikaeEkiKouho> EkiKouho() override { return std::make_unique<standin::EkiKouho>(); }
};

}  // namespace

void RegisterRailStandIns() {
    AutomationFactory::Register(kRailServControlClass, [] { return std::make_unique<RailServControl>(); });
    AutomationFactory::Register(kNodeDetectorClass, [] { return std::make_unique<NodeDetector>(); });
    AutomationFactory::Register(kNorikaeSdkClass, [] { return std::make_unique<NorikaeSdk>(); });
}

}  // namespace qv::standin
