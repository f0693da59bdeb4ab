/*
 * Holds the rules shared by the route form and its dialogs: reading and writing their settings,
 * packing text into fixed-size station records, building the arguments for the starter, keeping
 * the list of near stations and binding the station library. One table of condition keys drives
 * reading, writing and the arguments, so a condition has the same name, limit and position in all
 * of them. Values read from settings are replaced by defaults when out of range, whereas
 * ExpertStartArguments refuses to build anything from a bad value.
 */
#include "maplinks/ExpStation.h"

#include <algorithm>
#include <cstring>

#include "platform/AppInfo.h"
#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

// The order matters beyond this table: it is the order of the digits after -c and of the groups in
// the conditions dialog. The number is how many values the condition has, so 3 allows 0 to 2.
const std::array<TExpertConditionKey, 7>& ExpertConditionKeys() {
    static const std::array<TExpertConditionKey, 7> keys = {{
        {"FirstTrainSt", &TExpertConditions::FirstTrainSt, 2},
        {"LeavingStRide", &TExpertConditions::LeavingStRide, 2},
        {"Transfers", &TExpertConditions::Transfers, 3},
        {"WalkingAmongSt", &TExpertConditions::WalkingAmongSt, 3},
        {"JRRailway", &TExpertConditions::JRRailway, 3},
        {"LimitedExpress", &TExpertConditions::LimitedExpress, 3},
        {"Airway", &TExpertConditions::Airway, 3},
    }};
    return keys;
}

// A field filled to its last byte has no terminating NUL, so the search for one is bounded by size
// and the whole field is taken if none is found.
std::string FieldText(const char* field, std::size_t size) {
    const std::size_t length = std::find(field, field + size, '\0') - field;
    return std::string(TrimBlanks(std::string_view(field, length)));
}

void SetFieldText(char* field, std::size_t size, std::string_view text) {
    // Clearing the whole field first ends a shorter text with NULs and leaves no bytes of the
    // previous text behind it.
    std::memset(field, 0, size);
    const std::string cut = cp932::CutBytes(text, size);
    std::memcpy(field, cut.data(), cut.size());
}

// Directions count clockwise from 1 for north, so 3 is east and 8 north-west. Any other number
// gives an empty text.
const char* DirectionText(int direction) {
    static const char* const texts[] = {"北", "北東", "東", "南東", "南", "南西", "西", "北西"};
    return direction >= 1 && direction <= 8 ? texts[direction - 1] : "";
}

namespace {

// Accepts exactly eight ASCII digits that form a real date: "20250314" is split into 2025, 3 and
// 14, while "20250230" passes the digit test but is refused by QDate.
std::optional<QDate> DateOf(std::string_view text) {
    if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    if (!date.isValid()) return std::nullopt;
    return date;
}

std::string DateText(const QDate& date) { return date.toString(QStringLiteral("yyyyMMdd")).toStdString(); }

}  // namespace

// Keeps a stored date only if it lies in the future. With today at 2025-03-14, "20250315" is
// returned and "20250314" becomes empty, which ExpertStartArguments reads as today.
std::string ReadRideDate(std::string_view stored, const QDate& today) {
    // A day is later than the present moment only from the next day on: today has begun.
    const std::optional<QDate> date = DateOf(stored);
    return date && *date > today ? std::string(stored) : std::string();
}

// One to six ASCII letters or digits. A code that passes can't contain a blank or start with a
// hyphen, so it can't be mistaken for an option among the starter's arguments.
bool IsKickCode(std::string_view code) {
    return !code.empty() && code.size() <= 6 && std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Gives the date, the condition digits, the start and the destination, in that order, or nothing
// if any of them is invalid. With no ride date, today at 2025-03-14 and the conditions 0, 1, 2, 0,
// 1, 0, 0, the first two are "-d20250314" and "-c0120100".
std::optional<std::vector<std::string>> ExpertStartArguments(const TExpertConditions& conditions,
                                                             const std::string& startKickCode,
                                                             const std::string& nearKickCode, const QDate& today) {
    const std::string start(TrimBlanks(startKickCode));
    const std::string destination(TrimBlanks(nearKickCode));
    if (!IsKickCode(start) || !IsKickCode(destination)) return std::nullopt;
    std::string date(TrimBlanks(conditions.RideDate));
    if (date.empty()) date = DateText(today);
    if (!DateOf(date)) return std::nullopt;
    std::string flags = "-c";
    for (const TExpertConditionKey& k : ExpertConditionKeys()) {
        const int value = conditions.*k.field;
        if (value < 0 || value >= k.values) return std::nullopt;
        // One character per condition is enough because no condition in the table has more than
        // three values.
        flags.push_back(static_cast<char>('0' + value));
    }
    return std::vector<std::string>{"-d" + date, flags, start, destination};
}

TExpertConditions ReadExpertConditions(const IniFile& ini, const QDate& today) {
    TExpertConditions c;
    for (const TExpertConditionKey& k : ExpertConditionKeys()) {
        const int value = ini.ReadInteger(kExpertSearchSection, k.key, 0);
        // A missing key reads as 0, and a value beyond the limit is also taken as 0: a stored 2
        // for FirstTrainSt, which has two values, becomes 0.
        c.*k.field = value >= 0 && value < k.values ? value : 0;
    }
    c.RideDate = ReadRideDate(ini.ReadString(kExpertSearchSection, "RideDate", ""), today);
    return c;
}

// Only fills ini; the caller has to call UpdateFile to save it, as the conditions dialog does.
void WriteExpertConditions(IniFile& ini, const TExpertConditions& conditions) {
    for (const TExpertConditionKey& k : ExpertConditionKeys()) ini.WriteInteger(kExpertSearchSection, k.key, conditions.*k.field);
    ini.WriteString(kExpertSearchSection, "RideDate", conditions.RideDate);
}

// Must use the same keys as WriteExpertStartStation. With nothing stored, the kick code is empty,
// which ExpertCanStart refuses, and KanaIndex is -1, which the picker turns into its first row.
expmain::TSelectStInfo ReadExpertStartStation(const IniFile& ini) {
    expmain::TSelectStInfo s;
    TStationRecord& r = s.Station;
    r.Latitude = ini.ReadInteger(kExpertStartSection, "Latitude", 0);
    r.Longitude = ini.ReadInteger(kExpertStartSection, "Longitude", 0);
    SetFieldText(r.KickCode, ini.ReadString(kExpertStartSection, "KickCode", ""));
    SetFieldText(r.Name, ini.ReadString(kExpertStartSection, "StNameKj", ""));
    SetFieldText(r.Reading, ini.ReadString(kExpertStartSection, "StNameKn", ""));
    r.Serial = ini.ReadInteger(kExpertStartSection, "Through", 0);
    s.KanaIndex = ini.ReadInteger(kExpertStartSection, "KanaIndex", -1);
    s.ListIndex = ini.ReadInteger(kExpertStartSection, "ListIndex", 0);
    s.Kana = ini.ReadString(kExpertStartSection, "Kana", "");
    return s;
}

void WriteExpertStartStation(IniFile& ini, const expmain::TSelectStInfo& start) {
    const TStationRecord& r = start.Station;
    ini.WriteInteger(kExpertStartSection, "Latitude", r.Latitude);
    ini.WriteInteger(kExpertStartSection, "Longitude", r.Longitude);
    // The record's texts go through FieldText because a full field has no terminating NUL.
    ini.WriteString(kExpertStartSection, "KickCode", FieldText(r.KickCode));
    ini.WriteString(kExpertStartSection, "StNameKj", FieldText(r.Name));
    ini.WriteString(kExpertStartSection, "StNameKn", FieldText(r.Reading));
    ini.WriteInteger(kExpertStartSection, "Through", r.Serial);
    ini.WriteInteger(kExpertStartSection, "KanaIndex", start.KanaIndex);
    ini.WriteInteger(kExpertStartSection, "ListIndex", start.ListIndex);
    ini.WriteString(kExpertStartSection, "Kana", start.Kana);
}

// Takes stations up to the first with latitude 0, which marks the end, and three at most. The
// fourth of found is never taken, so row 3 remains for a station added by the user.
void TExpertNearList::SetFound(const std::array<TStationRecord, 4>& found) {
    slots_ = {};
    rows_ = 0;
    while (rows_ < 3 && found[static_cast<std::size_t>(rows_)].Latitude != 0) {
        slots_[static_cast<std::size_t>(rows_)] = found[static_cast<std::size_t>(rows_)];
        ++rows_;
    }
}

// Holds at most one station chosen by the user, always in the last row. After three found stations
// the first choice goes to row 3; a second choice steps rows_ back from 4 to 3 and overwrites that
// row, so the list can't grow past four. The return value is the row to show.
int TExpertNearList::AddUserStation(const TStationRecord& station) {
    replaced_ = rows_ > 0 && slots_[static_cast<std::size_t>(rows_ - 1)].Direction == kUserChosen;
    if (replaced_) --rows_;
    const int row = rows_++;
    TStationRecord& slot = slots_[static_cast<std::size_t>(row)];
    slot = station;
    // Overwrites the station's own direction, as this mark is how the next call recognises the
    // row.
    slot.Direction = kUserChosen;
    return row;
}

// Checks only the start station's code; the destination's is checked when ExpertStartArguments
// builds the arguments.
bool ExpertCanStart(int nearRows, int lineRows, const std::string& startKickCode) {
    return nearRows > 0 && lineRows > 0 && IsKickCode(std::string(TrimBlanks(startKickCode)));
}

// Loads the library from the program folder and checks that each listed function exists, so a
// missing one is reported here rather than at its first call. On failure the user has already seen
// a message and the result is null, which callers must test before use.
std::unique_ptr<MorvaskBinding> MorvaskBinding::Bind(const std::filesystem::path& programFolder,
                                                     std::initializer_list<const char*> functions, QWidget* owner) {
    const std::filesystem::path path = programFolder / kLibraryFile;
    const std::string file = path.filename().string();  // the messages name the file actually tried
    auto binding = std::unique_ptr<MorvaskBinding>(new MorvaskBinding);
    binding->library_ = LibraryLoader::Current().Load(path);
    if (!binding->library_) {
        ShowMsgBoxPos(owner, file + text::Sjis("\r\nDLLのロードに失敗しました"), file + " LoadLibrary Error",
                      MB_OK | MB_ICONERROR);
        return nullptr;
    }
    for (const char* name : functions) {
        if (!binding->library_->Symbol(name)) {
            binding.reset();  // the library goes before the message
            ShowMsgBoxPos(owner, std::string(name) + text::Sjis("\r\n関数の割り当てに失敗しました"),
                          file + " GetProcAddress Error", MB_OK | MB_ICONERROR);
            return nullptr;
        }
    }
    return binding;
}

std::string MorvaskBinding::FileName() const { return library_->Path().filename().string(); }

void ShowMorvaskCallError(QWidget* owner, const char* function, const std::string& file, int code) {
    ShowMsgBoxPos(owner, std::string(function) + " (" + file + ") Call Error\r\nRC = " + std::to_string(code),
                  kProductTitle, MB_OK | MB_ICONERROR);
}

void ShowNoStationNear(QWidget* owner) {
    ShowMsgBoxPos(owner, text::Sjis("半径 10km 以内に駅は見つかりませんでした  "), kProductTitle,
                  MB_OK | MB_ICONINFORMATION);
}

}  // namespace qv
