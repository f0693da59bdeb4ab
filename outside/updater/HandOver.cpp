#include "outside/updater/HandOver.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "outside/updater/UpdFiles.h"

namespace fs = std::filesystem;

namespace qv {

std::optional<QString> HandOverText(const IniFile& ini, const std::string& section, const char* key) {
    const std::optional<std::string> utf8 = cp932::ToUtf8(ini.ReadString(section, key, ""));
    if (!utf8) return std::nullopt;
    return QString::fromStdString(*utf8);
}

namespace {

constexpr const char* kJournalSection = "JOURNAL";
// The texts of UpdateJournal::State, in its order.
const std::string kJournalStates[] = {"copy", "forward", "back"};

std::string Section(int n) { return "FILE" + std::to_string(n); }

// The places of a checked file below the program folder.
void Place(HandOverItem& item, const QString& folder, const QString& name, const fs::path& programFolder) {
    item.name = name;
    item.folder = FolderWithSlashes(folder);
    item.target = programFolder / (item.folder + item.name).toStdString();
    item.temp = item.target.parent_path() / UpdaterCopyName(item.name).toStdString();
    item.kept = item.target.parent_path() / UpdaterKeptName(item.name).toStdString();
}

// Adds a file to places; false, after telling why, when it clashes with an earlier section's.
bool TakePlace(UpdateFileSet& places, const std::string& section, const QString& folder, const QString& name,
               const QString& download, const std::function<void(const std::string&)>& tell) {
    const UpdateFileSet::Added added = places.Add(folder, name, download);
    if (added.clash == UpdateFileSet::Clash::None) return true;
    const std::string other = Section(added.other + 1);
    tell(added.clash == UpdateFileSet::Clash::FileAndFolder
             ? section + " と " + other + " で同じ名前がファイルとフォルダーに使われています"
             : section + " は " + other + " と同じファイルです");
    return false;
}

}  // namespace

std::optional<std::vector<HandOverItem>> ReadHandOverItems(const IniFile& ini, const fs::path& updateFolder,
                                                           const fs::path& programFolder,
                                                           const std::function<void(const std::string&)>& tell) {
    std::vector<HandOverItem> items;
    UpdateFileSet places;
    for (int n = 1; ini.SectionExists(Section(n)); ++n) {
        const std::string section = Section(n);
        HandOverItem item;
        const auto name = HandOverText(ini, section, "Name");
        const auto path = HandOverText(ini, section, "Path");
        const auto dlfile = HandOverText(ini, section, "DLFile");
        const auto sha = HandOverText(ini, section, "SHA256");
        const auto when = HandOverText(ini, section, "DateTime");
        // A download may not have the updater's names either: its journal lies in the same folder.
        if (!name || !path || !dlfile || !sha || !when || !IsUpdateFileName(*name) || !IsRelativeFolder(*path) ||
            !IsUpdateFileName(*dlfile) || !IsSha256Text(*sha)) {
            tell(section + " の内容が正しくありません");
            return std::nullopt;
        }
        bool sizeOk = false;
        item.size = QString::fromStdString(ini.ReadString(section, "Size", "")).toLongLong(&sizeOk);
        if (!sizeOk || item.size < 0) {
            tell(section + " のサイズが正しくありません");
            return std::nullopt;
        }
        if (!TakePlace(places, section, *path, *name, *dlfile, tell)) return std::nullopt;
        Place(item, *path, *name, programFolder);
        item.sha256 = sha->toLower();
        item.dateTime = QDateTime::fromString(*when, QLatin1String(kUpdateDateTimeFormat));
        item.source = updateFolder / dlfile->toStdString();
        items.push_back(std::move(item));
    }
    return items;
}

std::string UpdateJournalText(const UpdateJournal& journal) {
    IniFile ini(kUpdateJournalFileName, std::string_view());
    ini.WriteString(kJournalSection, "State", kJournalStates[static_cast<int>(journal.state)]);
    int n = 0;
    for (const HandOverItem& item : journal.items) {
        const std::string section = Section(++n);
        // The names came from CP932 texts: they go back as they came.
        ini.WriteString(section, "Name", cp932::FromUtf8(item.name.toStdString()).value_or(std::string()));
        ini.WriteString(section, "Path", cp932::FromUtf8(item.folder.toStdString()).value_or(std::string()));
        ini.WriteString(section, "Old", item.hadOld ? "1" : "0");
    }
    return ini.ToText();
}

std::optional<UpdateJournal> ReadUpdateJournal(const IniFile& ini, const fs::path& programFolder,
                                               const std::function<void(const std::string&)>& tell) {
    UpdateJournal journal;
    const std::string state = ini.ReadString(kJournalSection, "State", "");
    const auto known = std::find(std::begin(kJournalStates), std::end(kJournalStates), state);
    if (known == std::end(kJournalStates)) {
        tell(std::string(kUpdateJournalFileName) + " の内容が正しくありません");
        return std::nullopt;
    }
    journal.state = static_cast<UpdateJournal::State>(known - std::begin(kJournalStates));
    UpdateFileSet places;
    for (int n = 1; ini.SectionExists(Section(n)); ++n) {
        const std::string section = Section(n);
        const auto name = HandOverText(ini, section, "Name");
        const auto path = HandOverText(ini, section, "Path");
        const std::string old = ini.ReadString(section, "Old", "");
        if (!name || !path || !IsUpdateFileName(*name) || !IsRelativeFolder(*path) || (old != "0" && old != "1")) {
            tell(std::string(kUpdateJournalFileName) + " の " + section + " の内容が正しくありません");
            return std::nullopt;
        }
        // The journal names no downloads: the section's own name stands for one, and never clashes.
        if (!TakePlace(places, section, *path, *name, QString::fromStdString(section), tell)) return std::nullopt;
        HandOverItem item;
        Place(item, *path, *name, programFolder);
        item.hadOld = old == "1";
        journal.items.push_back(std::move(item));
    }
    return journal;
}

}  // namespace qv
