#include "app/shared/DestinationWork.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/tempfiles/TempFiles.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSection = "DESTINATION WORK";
constexpr int kMostNoted = 16;

using Noted = std::vector<std::string>;  // "<depth> <folder>", CP932

std::optional<std::string> NoteOf(const fs::path& folder, int depth) {
    const std::optional<std::string> spelled = cp932::FromUtf8(WithTrailingSlash(folder.string()));
    if (!spelled || depth < 0 || depth > 9) return std::nullopt;
    return std::to_string(depth) + " " + *spelled;
}

Noted ReadNoted(const IniFile& ini) {
    Noted noted;
    const int count = std::clamp(ini.ReadInteger(kSection, "Count", 0), 0, kMostNoted);
    for (int i = 1; i <= count; ++i) {
        std::string note = ini.ReadString(kSection, std::to_string(i), "");
        if (!note.empty()) noted.push_back(std::move(note));
    }
    return noted;
}

void WriteNoted(IniFile& ini, const Noted& noted) {
    ini.EraseSection(kSection);
    if (noted.empty()) return;
    ini.WriteInteger(kSection, "Count", static_cast<int>(noted.size()));
    for (std::size_t i = 0; i < noted.size(); ++i) ini.WriteString(kSection, std::to_string(i + 1), noted[i]);
}

// Changes the noted folders through change; false when the settings file cannot be read or written
// (an unreadable one is never written over).
template <class Change>
bool UpdateNoted(Change change) {
    IniFile ini(SettingsFilePath(), IniFile::ReadReport::ByCaller);
    if (ini.ReadFailed()) return false;
    Noted noted = ReadNoted(ini);
    change(noted);
    WriteNoted(ini, noted);
    return ini.UpdateFile();
}

}  // namespace

TDestinationWork::TDestinationWork(fs::path folder, int depth) : folder_(std::move(folder)), depth_(depth) {
    tempfiles::RemoveStale(folder_, depth_);
    const std::optional<std::string> note = NoteOf(folder_, depth_);
    if (!note) return;
    noted_ = UpdateNoted([&](Noted& noted) {
        if (std::find(noted.begin(), noted.end(), *note) != noted.end()) return;
        if (noted.size() >= kMostNoted) noted.erase(noted.begin());
        noted.push_back(*note);
    });
}

TDestinationWork::~TDestinationWork() {
    if (!noted_) return;
    const std::optional<std::string> note = NoteOf(folder_, depth_);
    UpdateNoted([&](Noted& noted) { noted.erase(std::remove(noted.begin(), noted.end(), *note), noted.end()); });
}

std::size_t SweepNotedDestinations() {
    std::size_t removed = 0;
    Noted noted;
    if (!UpdateNoted([&](Noted& now) { noted = std::exchange(now, {}); })) return 0;
    for (const std::string& note : noted) {
        const std::size_t blank = note.find(' ');
        if (blank != 1 || note[0] < '0' || note[0] > '9') continue;
        const std::optional<std::string> folder = cp932::ToUtf8(note.substr(blank + 1));
        if (folder && fs::path(*folder).is_absolute()) removed += tempfiles::RemoveStale(*folder, note[0] - '0');
    }
    return removed;
}

}  // namespace qv
