#include "outside/updater/HandOver.h"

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

std::optional<std::vector<HandOverItem>> ReadHandOverItems(const IniFile& ini, const fs::path& updateFolder,
                                                           const fs::path& programFolder,
                                                           const std::function<void(const std::string&)>& tell) {
    std::vector<HandOverItem> items;
    UpdateFileSet places;
    for (int n = 1; ini.SectionExists("FILE" + std::to_string(n)); ++n) {
        const std::string section = "FILE" + std::to_string(n);
        HandOverItem item;
        const auto name = HandOverText(ini, section, "Name");
        const auto path = HandOverText(ini, section, "Path");
        const auto dlfile = HandOverText(ini, section, "DLFile");
        const auto sha = HandOverText(ini, section, "SHA256");
        const auto when = HandOverText(ini, section, "DateTime");
        if (!name || !path || !dlfile || !sha || !when || !IsUpdateFileName(*name) || !IsRelativeFolder(*path) ||
            !IsSingleFileName(*dlfile) || !IsSha256Text(*sha)) {
            tell(section + " の内容が正しくありません");
            return std::nullopt;
        }
        bool sizeOk = false;
        item.size = QString::fromStdString(ini.ReadString(section, "Size", "")).toLongLong(&sizeOk);
        if (!sizeOk || item.size < 0) {
            tell(section + " のサイズが正しくありません");
            return std::nullopt;
        }
        if (const UpdateFileSet::Added added = places.Add(*path, *name, *dlfile); added.clash != UpdateFileSet::Clash::None) {
            const std::string other = "FILE" + std::to_string(added.other + 1);
            tell(added.clash == UpdateFileSet::Clash::FileAndFolder
                     ? section + " と " + other + " で同じ名前がファイルとフォルダーに使われています"
                     : section + " は " + other + " と同じファイルです");
            return std::nullopt;
        }
        item.name = *name;
        item.folder = FolderWithSlashes(*path);
        item.sha256 = sha->toLower();
        item.dateTime = QDateTime::fromString(*when, QLatin1String(kUpdateDateTimeFormat));
        item.source = updateFolder / dlfile->toStdString();
        item.target = programFolder / (item.folder + item.name).toStdString();
        item.temp = item.target.parent_path() / UpdaterCopyName(item.name).toStdString();
        item.kept = item.target.parent_path() / UpdaterKeptName(item.name).toStdString();
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace qv
