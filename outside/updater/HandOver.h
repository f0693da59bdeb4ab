// The updater's reading of the hand-over file updateinfo.dat (its layout: UpdFiles.h): the files
// it lists, with the download each comes from and the place in the program folder it goes to; and
// of its journal (UpdFiles.h), which lists the same places for an update under way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

#include "outside/updater/UpdFiles.h"

namespace qv {

class IniFile;

struct HandOverItem {
    QString name;    // checked single name
    QString folder;  // "" or "a/b/"
    std::int64_t size = 0;
    QString sha256;  // lower case
    QDateTime dateTime;
    std::filesystem::path source;  // the download in the update folder
    std::filesystem::path target;  // below the program folder
    std::filesystem::path temp;    // the checked copy beside the target
    std::filesystem::path kept;    // the replaced file beside the target, until every file is in place
    bool hadOld = false;           // a file was at the target when the renames began (the journal's)
    // Without hadOld, the file the update adds, once its copy is made (the journal's): only that
    // file is removed when the update goes back.
    std::optional<FileId> made;
};

// The items of the sections FILE1, FILE2, ... (up to the first gap). A section whose texts are not
// CP932, whose name, folder or download is not a plain name or relative folder (or is one of the
// updater's own names), whose SHA-256 is not 64 hexadecimal digits, whose size is not a number, or
// whose file or download clashes with an earlier section's (UpdateFileSet) refuses the whole list:
// nullopt, after tell has been given the reason in Japanese.
std::optional<std::vector<HandOverItem>> ReadHandOverItems(const IniFile& ini, const std::filesystem::path& updateFolder,
                                                           const std::filesystem::path& programFolder,
                                                           const std::function<void(const std::string&)>& tell);

// The journal of an update under way, in the update folder (its name: UpdFiles.h):
//
//   [JOURNAL]  State  "copy" while the checked copies are made, "forward" while they go in place,
//                     "back" once the old files go back
//   [PROGRAM]  Path   the program folder the places lie below, as the updater was given it (left
//                     empty when it holds control characters)
//              Device, Inode  the folder's id (FileId), decimal
//   [FILEn]    Name, Path  as in updateinfo.dat (n = 1, 2, ... without gaps)
//              Old   "1" when a file was at the target (it is kept by a second name), else "0"
//              Device, Inode  with Old "0", once the copy is made: the id of the file the update adds
//
// It is read back as the hand-over file is: names that are not an update's, places that clash, or
// ids that are not decimal numbers (or come with Old "1", or one without the other) refuse the
// whole journal. An older updater wrote no [PROGRAM] and no ids: such a journal reads back without
// them, and whose it is the updater decides by other means (Updater.h).
struct UpdateJournal {
    enum class State { Copy, Forward, Back } state = State::Copy;
    std::vector<HandOverItem> items;  // name, folder, target, temp, kept, hadOld and made
    struct Program {
        std::string path;  // the file system's bytes
        FileId id;
    };
    std::optional<Program> program;  // absent in an older updater's journal
};
std::string UpdateJournalText(const UpdateJournal& journal);
std::optional<UpdateJournal> ReadUpdateJournal(const IniFile& ini, const std::filesystem::path& programFolder,
                                               const std::function<void(const std::string&)>& tell);

// A CP932 text of the hand-over file as a QString; nullopt when it is not CP932.
std::optional<QString> HandOverText(const IniFile& ini, const std::string& section, const char* key);

}  // namespace qv
