// What the Ekispert route form and its two dialogs share and test without a screen: the station
// record of the station library and the picker state that travels with it, the search conditions
// and the start station in the settings file, the starter's arguments, the nearest-station
// slots, the direction texts and the binding of the station library Morvask.so.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QDate>

#include "platform/LibraryLoader.h"
#include "outside/Morvask/MorvaskApi.h"

class QWidget;

namespace qv {

class IniFile;

using morvask::TStationRecord;

namespace expmain {

// A station with the state of the picker that chose it.
struct TSelectStInfo {
    TStationRecord Station{};
    int KanaIndex = -1;  // the kana row chosen in the picker, -1 none
    int ListIndex = 0;   // the row chosen in the picker's list
    std::string Kana;    // the text searched for in the picker (CP932)
};

}  // namespace expmain

// The route-search conditions handed to Ekispert. The seven conditions travel as one block with
// the ride date between the form and its conditions dialog.
struct TExpertConditions {
    int FirstTrainSt = 0;    // 0-1
    int LeavingStRide = 0;   // 0-1
    int Transfers = 0;       // 0-2
    int WalkingAmongSt = 0;  // 0-2
    int JRRailway = 0;       // 0-2
    int LimitedExpress = 0;  // 0-2
    int Airway = 0;          // 0-2
    std::string RideDate;    // "yyyymmdd"; empty = today
};

// The conditions in the order the starter takes them, with their settings keys and value counts.
struct TExpertConditionKey {
    const char* key;
    int TExpertConditions::*field;
    int values;  // 2 or 3
};
const std::array<TExpertConditionKey, 7>& ExpertConditionKeys();

inline constexpr const char* kExpertStartSection = "EXPERT START STATION";
inline constexpr const char* kExpertSearchSection = "EXPERT STATION SEARCH";

// The trimmed text of a fixed text field (stops at the first zero byte).
std::string FieldText(const char* field, std::size_t size);
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}
// Stores text (cut to the field without splitting a character) zero-padded.
void SetFieldText(char* field, std::size_t size, std::string_view text);
template <std::size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
    SetFieldText(field, N, text);
}

// The direction texts 1 "北" to 8 "北西" (UTF-8); empty for any other value.
const char* DirectionText(int direction);

// A stored ride date: kept only when it is exactly 8 digits naming a real date after today.
std::string ReadRideDate(std::string_view stored, const QDate& today);

// A kick code the starter may be given: 1 to 6 ASCII letters and digits.
bool IsKickCode(std::string_view code);

// The starter's arguments: "-d<date>", "-c<seven digits>", the start station's and the chosen
// station's kick codes, four arguments. rideDate empty means today. Nothing when a kick code or
// the date is unfit to be handed on.
std::optional<std::vector<std::string>> ExpertStartArguments(const TExpertConditions& conditions,
                                                             const std::string& startKickCode,
                                                             const std::string& nearKickCode, const QDate& today);

// The settings: the search section (values out of range read as 0; the ride date strictly) and the
// start station (distance and direction 0; the picker state with it).
TExpertConditions ReadExpertConditions(const IniFile& ini, const QDate& today);
void WriteExpertConditions(IniFile& ini, const TExpertConditions& conditions);
expmain::TSelectStInfo ReadExpertStartStation(const IniFile& ini);
void WriteExpertStartStation(IniFile& ini, const expmain::TSelectStInfo& start);

// The nearest-station slots of the form: up to three found stations and one row the user chose,
// slot index = row index.
class TExpertNearList {
public:
    static constexpr std::int32_t kUserChosen = 99;

    // Takes the library's answer: the rows up to the first zero latitude, at most three.
    void SetFound(const std::array<TStationRecord, 4>& found);
    // Puts the user's station in: it replaces the row of an earlier choice (the last row, marked
    // 99), else it becomes a new last row. Returns its row.
    int AddUserStation(const TStationRecord& station);
    // True when AddUserStation replaced a row.
    bool LastAddReplaced() const { return replaced_; }

    int Rows() const { return rows_; }
    const TStationRecord& Slot(int row) const { return slots_.at(static_cast<std::size_t>(row)); }

private:
    std::array<TStationRecord, 4> slots_{};
    int rows_ = 0;
    bool replaced_ = false;
};

// The start button's rule: stations and lines listed and a start station with a usable kick code.
bool ExpertCanStart(int nearRows, int lineRows, const std::string& startKickCode);

// The binding of the station library: Morvask.so from the program folder with the functions
// named. Failures show their messages (error icon, over owner) and give nothing.
class MorvaskBinding {
public:
    static inline constexpr const char* kLibraryFile = "Morvask.so";

    static std::unique_ptr<MorvaskBinding> Bind(const std::filesystem::path& programFolder,
                                                std::initializer_list<const char*> functions, QWidget* owner);

    template <typename Fn>
    Fn Function(const char* name) const {
        return library_->Function<Fn>(name);
    }
    // The file loaded, for the messages of failed calls.
    std::string FileName() const;

private:
    std::unique_ptr<LoadedLibrary> library_;
};

// "<function> (<file>) Call Error\r\nRC = <code>" (CP932), error icon, product title, over owner.
void ShowMorvaskCallError(QWidget* owner, const char* function, const std::string& file, int code);
// "半径 10km 以内に駅は見つかりませんでした  ", information icon, over owner.
void ShowNoStationNear(QWidget* owner);

}  // namespace qv
