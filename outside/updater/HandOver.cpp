/*
 * Turns INI sections FILE1, FILE2 and onwards into lists of files with their full paths, and turns
 * an update's journal into INI text and back. Both readers go through a section in the same order:
 * fetch and check the texts, enter the file in an UpdateFileSet that lives for that one call, and
 * only then let Place build the paths. The first bad section ends the reading with a message
 * through tell and nullopt, so a caller never gets a partial list. The journal's writer and reader
 * share the key names, the state texts and the section numbering, and must be changed together.
 */
#include "outside/updater/HandOver.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "outside/updater/UpdFiles.h"

namespace fs = std::filesystem;

namespace qv {

// An absent key falls back to the empty default, not to nullopt, so the callers' own checks must
// decide whether an empty text will do.
std::optional<QString> HandOverText(const IniFile& ini, const std::string& section, const char* key) {
    const std::optional<std::string> utf8 = cp932::ToUtf8(ini.ReadString(section, key, ""));
    if (!utf8) return std::nullopt;
    return QString::fromStdString(*utf8);
}

namespace {

// Both the writer and the reader of the journal use these section names; journals already on disk
// carry them.
constexpr const char* kJournalSection = "JOURNAL";
constexpr const char* kProgramSection = "PROGRAM";
// The texts of UpdateJournal::State, in its order.
const std::string kJournalStates[] = {"copy", "forward", "back"};

// Counts from 1, while UpdateFileSet reports positions from 0; TakePlace adds the 1.
std::string Section(int n) { return "FILE" + std::to_string(n); }

// A decimal number of digits alone that fits.
std::optional<std::uint64_t> Decimal(const std::string& text) {
    std::uint64_t value = 0;
    if (text.empty() || text.size() > 20) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap unnoticed. With value
        // 1844674407370955161 the digit 5 still fits and gives UINT64_MAX; for the digit 6 the
        // limit falls to 1844674407370955160 and the text is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

void WriteId(IniFile& ini, const std::string& section, const FileId& id) {
    ini.WriteString(section, "Device", std::to_string(id.device));
    ini.WriteString(section, "Inode", std::to_string(id.inode));
}

// The id written in a section: nullopt with ok when it holds none, with !ok when it holds only half
// of one or one that is no number.
std::optional<FileId> ReadId(const IniFile& ini, const std::string& section, bool& ok) {
    const bool device = ini.ValueExists(section, "Device"), inode = ini.ValueExists(section, "Inode");
    // Both keys absent leaves ok true with nullopt, which is how a caller tells "no id" from a
    // damaged one.
    ok = device == inode;
    if (!device || !inode) return std::nullopt;
    const auto d = Decimal(ini.ReadString(section, "Device", "")), i = Decimal(ini.ReadString(section, "Inode", ""));
    ok = d && i;
    if (!ok) return std::nullopt;
    return FileId{*d, *i};
}

// The places of a checked file below the program folder.
void Place(HandOverItem& item, const QString& folder, const QString& name, const fs::path& programFolder) {
    // Name and folder must have passed the callers' checks, since joining an absolute path would
    // drop programFolder altogether. With folder "a/b/" and name "x.dat" the target is a/b/x.dat
    // below the program folder, and temp and kept lie in that same a/b.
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
    // Holds because each section adds exactly one file, in order: position 0 is FILE1.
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
    // Without a FILE1 the result is an empty list, not nullopt.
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
        // An absent or empty Size fails the conversion and refuses the list; 0 is accepted.
        item.size = QString::fromStdString(ini.ReadString(section, "Size", "")).toLongLong(&sizeOk);
        if (!sizeOk || item.size < 0) {
            tell(section + " のサイズが正しくありません");
            return std::nullopt;
        }
        if (!TakePlace(places, section, *path, *name, *dlfile, tell)) return std::nullopt;
        Place(item, *path, *name, programFolder);
        item.sha256 = sha->toLower();
        // A text that does not fit the format gives an invalid QDateTime and does not refuse the
        // section.
        item.dateTime = QDateTime::fromString(*when, QLatin1String(kUpdateDateTimeFormat));
        item.source = updateFolder / dlfile->toStdString();
        items.push_back(std::move(item));
    }
    return items;
}

std::string UpdateJournalText(const UpdateJournal& journal) {
    IniFile ini(kOlderJournalFileName, std::string_view());
    ini.WriteString(kJournalSection, "State", kJournalStates[static_cast<int>(journal.state)]);
    if (journal.program) {
        const std::string& path = journal.program->path;
        // A line break in the path would split the INI line. Where char is signed, the bytes of
        // non-ASCII characters are negative, and c >= 0 keeps them from counting as control
        // characters. The id is written even when the path is left empty.
        const bool plain = std::none_of(path.begin(), path.end(), [](char c) { return c >= 0 && c < 0x20; });
        ini.WriteString(kProgramSection, "Path", plain ? path : std::string());
        WriteId(ini, kProgramSection, journal.program->id);
    }
    int n = 0;
    for (const HandOverItem& item : journal.items) {
        // Raised before use, so numbering starts at FILE1 and has no gaps, at which the reader
        // would stop.
        const std::string section = Section(++n);
        // The names came from CP932 texts: they go back as they came.
        ini.WriteString(section, "Name", cp932::FromUtf8(item.name.toStdString()).value_or(std::string()));
        ini.WriteString(section, "Path", cp932::FromUtf8(item.folder.toStdString()).value_or(std::string()));
        ini.WriteString(section, "Old", item.hadOld ? "1" : "0");
        // An id beside Old "1" would make ReadUpdateJournal refuse the whole journal.
        if (item.made && !item.hadOld) WriteId(ini, section, *item.made);
    }
    return ini.ToText();
}

std::optional<UpdateJournal> ReadUpdateJournal(const IniFile& ini, const fs::path& programFolder,
                                               const std::function<void(const std::string&)>& tell) {
    UpdateJournal journal;
    const std::string state = ini.ReadString(kJournalSection, "State", "");
    // The match is exact, and an absent State reads as "", which is in no entry; a journal without
    // a state is therefore refused.
    const auto known = std::find(std::begin(kJournalStates), std::end(kJournalStates), state);
    if (known == std::end(kJournalStates)) {
        tell("更新の記録の内容が正しくありません");
        return std::nullopt;
    }
    // The position in the table is the enum's value: "back" at 2 becomes State::Back. Reordering
    // either one alone would misread the journal.
    journal.state = static_cast<UpdateJournal::State>(known - std::begin(kJournalStates));
    if (ini.SectionExists(kProgramSection)) {
        bool ok = false;
        const std::optional<FileId> id = ReadId(ini, kProgramSection, ok);
        // Unlike in a FILE section, an absent id is an error here too, so ok needs no look of its
        // own.
        if (!id) {
            tell(std::string("更新の記録の ") + kProgramSection + " の内容が正しくありません");
            return std::nullopt;
        }
        journal.program = UpdateJournal::Program{ini.ReadString(kProgramSection, "Path", ""), *id};
    }
    UpdateFileSet places;
    for (int n = 1; ini.SectionExists(Section(n)); ++n) {
        const std::string section = Section(n);
        const auto name = HandOverText(ini, section, "Name");
        const auto path = HandOverText(ini, section, "Path");
        const std::string old = ini.ReadString(section, "Old", "");
        bool idOk = false;
        const std::optional<FileId> made = ReadId(ini, section, idOk);
        // Old "0" without an id passes: the copy had not been made yet when the journal was
        // written. An absent Old reads as "" and is refused.
        if (!name || !path || !IsUpdateFileName(*name) || !IsRelativeFolder(*path) || (old != "0" && old != "1") ||
            !idOk || (made && old == "1")) {
            tell("更新の記録の " + section + " の内容が正しくありません");
            return std::nullopt;
        }
        // The journal names no downloads: the section's own name stands for one, and never clashes.
        if (!TakePlace(places, section, *path, *name, QString::fromStdString(section), tell)) return std::nullopt;
        // Size, SHA-256, date and source keep their defaults, as the journal does not record them.
        HandOverItem item;
        Place(item, *path, *name, programFolder);
        item.hadOld = old == "1";
        item.made = made;
        journal.items.push_back(std::move(item));
    }
    return journal;
}

}  // namespace qv
