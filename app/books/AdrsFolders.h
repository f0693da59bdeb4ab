// The address books on disk: one folder per book under the data folder's Adrs folder, the order in
// which the user arranged them, and the deletions and renames that wait for the next start.
//
// Book folder: a sub-folder of the Adrs folder that holds a file "Adrs.db" (letter case ignored).
// Folder names are compared ignoring letter case; of folders whose names differ only in case, the
// first in sorted order counts and the others are left out and reported.
//
// AdrsMng.ini (CP932 ini, in the Adrs folder): the book order.
//   [SORT]  1=<folder>  2=<folder> ...   keys from 1 without gaps; reading stops at the first
//                                        missing key.
// AdrsOp.ini (CP932 ini, in the Adrs folder): operations the book selection asked for while the
// program ran; the scan at the next start carries them out, when no table of a book is open.
//   [DELETE] Count=<n>  1..n=<folder to delete>
//   [RENAME] Count=<n>  1..n=<old folder>/<new folder>   (split at the first "/")
// Every name read from either file is checked before it becomes a path: it must be one path
// component (not empty, not "." or "..", no separator, no control character, valid CP932). A bad
// entry is skipped and reported, never followed. Keys beyond Count are not entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/bookdata/DBInfoTables.h"

namespace qv {

inline constexpr const char* kAdrsMngFile = "AdrsMng.ini";
inline constexpr const char* kAdrsOpFile = "AdrsOp.ini";

struct PendingRename {
    std::string OldName;  // CP932 folder names
    std::string NewName;
};

struct PendingOps {
    std::vector<std::string> Deletes;
    std::vector<PendingRename> Renames;
    bool Empty() const { return Deletes.empty() && Renames.empty(); }
};

struct AdrsScanResult {
    std::vector<TAdrsFolderInfo> Folders;
    // What the scan left out, for one message to the user (CP932; names of folders that CP932
    // cannot spell have '?' in place of the missing characters).
    std::vector<std::string> CaseDuplicates;   // folders hidden by a folder whose name differs only in case
    std::vector<std::string> UnusableFolders;  // book folders whose names CP932 cannot spell
    std::vector<std::string> RefusedEntries;   // values of AdrsMng.ini / AdrsOp.ini that are no folder name
};

// Case-insensitive (ASCII letters) equality of two CP932 names.
bool SameBookName(std::string_view a, std::string_view b);

// The place of the book named name (the same bytes) among folders, -1 when there is none.
int BookIndexOf(const std::vector<TAdrsFolderInfo>& folders, std::string_view name);

// True when a CP932 text can be a folder name under the Adrs folder: one path component, not
// empty, not "." or "..", no "/" or "\", no control character, valid CP932.
bool IsSafeFolderName(std::string_view name);

// The path of a book folder: adrsPath joined with the CP932 name, spelled as on disk when a
// folder of that name (letter case ignored) exists. Callers check the name with
// IsSafeFolderName first; an unsafe name gives an empty path.
std::filesystem::path BookFolderPath(const std::filesystem::path& adrsPath, std::string_view folder);

// The path of a file in folder, spelled as on disk when a file of that name (letter case
// ignored) exists there, else folder / name. name is a file-system (UTF-8) name.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, std::string_view name);

// Whether a folder of that name exists under adrsPath, letter case ignored.
bool BookFolderExists(const std::filesystem::path& adrsPath, std::string_view folder);

// Rebuilds the book list. With applyPending the operations of AdrsOp.ini are carried out first
// (the start of the program); without, they are only shown (after a change of data folder or a
// restore). Shows nothing; AdrsScanMessage() gives the text of what was left out.
AdrsScanResult ScanAdrsFolders(const std::filesystem::path& adrsPath, bool applyPending);

// One message naming what the scan left out (CP932), empty when there is nothing to say.
std::string AdrsScanMessage(const AdrsScanResult& result);

// AdrsOp.ini as written, entries 1..Count of each section, without any check.
PendingOps ReadPendingOpsRaw(const std::filesystem::path& adrsPath);

// Writes AdrsOp.ini holding exactly ops (keys numbered from 1), or removes it when ops is empty.
// False when the file could not be written or removed; the old file is then left as it was.
bool WritePendingOps(const std::filesystem::path& adrsPath, const PendingOps& ops);

// Appends one operation to AdrsOp.ini and saves it at once. False when it could not be saved.
bool AppendPendingDelete(const std::filesystem::path& adrsPath, std::string_view folder);
bool AppendPendingRename(const std::filesystem::path& adrsPath, std::string_view oldName,
                         std::string_view newName);

// Whether AdrsOp.ini holds a deletion of that folder (letter case ignored).
bool IsDeletionPending(const std::filesystem::path& adrsPath, std::string_view folder);

// Writes the book order to AdrsMng.ini: the folder of every book, whatever its state, in list
// order. Writes nothing when the list is empty. False when the file could not be saved.
bool WriteAdrsOrder(const std::filesystem::path& adrsPath, const std::vector<TAdrsFolderInfo>& folders);

}  // namespace qv
