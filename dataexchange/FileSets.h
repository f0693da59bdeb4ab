// The copy routines that backup, restore and the safety copy of the import and the maintenance
// tools share, the sizes they count, and the rows they report.
//
// A set of files is copied all or nothing: each file is written beside its target under a
// temporary name, and only when every file of the set arrived are they renamed into place. A
// failure removes the temporary files of this call and never a file that was there before, so an
// earlier copy survives a failed one. Tables (the ".DB" files) are copied through the table layer
// from an open connection (Table::CopyTo), never read with a descriptor of their own. A table is
// replaced only while this call holds it: a readable one opened exclusively (which rolls back a hot
// journal), one that is no readable table (a broken book, what a restore is for) by its file lock,
// with the broken file's journal removed first. Both fail while another program holds the table.
// A "-journal" is never copied. Temporary names follow TempFiles.h.
//
// Every file written is private to the user (0600), every folder made 0700, whatever the source's mode.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

// What a set came to.
enum CopyResult : int {
    kCopied = 0,
    kNothingToCopy = 1,
    kPartlyFailed = 2,
    kCopyFailed = 8,
    kFolderFailed = 9,
    kDamaged = 10,  // a table of the set failed the engine's check: nothing of the set was put in place
};

// One line of a result list: caption (CP932) and code.
struct TCopyRow {
    std::string caption;
    int code = kCopied;
};

// The rows of a backup or restore, in the order they are shown.
struct TCopyRows {
    std::vector<TCopyRow> tables, printData, other;
    std::vector<TCopyRow> All() const;
};

// The mark and the reason a result list shows for a code (UTF-8).
const char* CopyResultMark(int code);
const char* CopyResultReason(int code);

struct TCopyOptions {
    std::string tablePassword;  // to open the tables of a set
    // A set none of whose files is at the source gives kNothingToCopy without making the folder
    // (the restore's rule); otherwise such a set counts as copied.
    bool emptySetIsNothing = false;
    // Every table copy is checked whole (Table::CopyCheck::Whole) before anything of its set takes
    // a place: a backup vouches for its copies, a restore never puts a damaged table over a live one.
    bool checkTables = false;
};

// Whether every set of the rows was copied (no row says otherwise).
bool AllCopied(const TCopyRows& rows);

// Copies the named files of srcFolder into destFolder (made when missing: else kFolderFailed). A
// file absent at the source is passed over; one present that cannot be copied fails the set
// (kCopyFailed), a table that is damaged (one that no longer opens, or fails the check) kDamaged.
int CopyFileSet(const std::filesystem::path& srcFolder, const std::filesystem::path& destFolder,
                const std::vector<std::string>& names, const TCopyOptions& options);

// Copies every regular file of srcFolder whose name matches one of the masks ("*.gpl"; letter case
// ignored). kNothingToCopy when none matches, kCopied when all copied, kPartlyFailed when some,
// kCopyFailed when none; kFolderFailed when destFolder cannot be made.
int CopyMatchingFiles(const std::filesystem::path& srcFolder, const std::filesystem::path& destFolder,
                      const std::vector<std::string>& masks, const TCopyOptions& options);

// Whether name matches a mask of one "*" and literal text, letter case ignored.
bool MatchesMask(std::string_view name, std::string_view mask);

// Bytes a file takes rounded up to whole clusters (its size when clusterSize is 0); 0 when absent.
std::uint64_t ClusterRounded(std::uint64_t size, std::uint32_t clusterSize);
std::uint64_t SizeOfFiles(const std::filesystem::path& folder, const std::vector<std::string>& names,
                          std::uint32_t clusterSize);
std::uint64_t SizeOfMatching(const std::filesystem::path& folder, const std::vector<std::string>& masks,
                             std::uint32_t clusterSize);

// A size in the confirmation panels: ceil(bytes / 1024) with thousands separators and a blank
// ("1,235 "), or "--- " when unknown.
std::string FormatKilobytes(std::uint64_t bytes, bool known = true);

// Files of the data folder that backup and restore carry besides the tables.
extern const std::vector<std::string> kPrintDataMasks;    // "*.gpl", "*.gpa", "*.gpc", "*.gpd"
extern const std::vector<std::string> kPrintDataFolders;  // "Layout", "Label", "Card", "Design"
extern const std::vector<std::string> kHistoryFiles;      // Dptmnt, Post, Honor, Keyword1-3 (.mtd)
extern const std::vector<std::string> kSingleFiles;       // Search.ptn, LPCustom.tpl, CstmL.fmt, Sender.ini

// Where the sets beside the books come from and go to: the sender and original tables (Other/),
// the three search-name tables (Category/), the print data, the histories and the single files of
// the data folder's root.
struct TDataFolderSides {
    std::filesystem::path otherFrom, otherTo, categoryFrom, categoryTo, historyFrom, historyTo, rootFrom, rootTo;
    std::vector<std::filesystem::path> printFrom, printTo;  // Layout, Label, Card, Design
};

// Copies one single file of srcFolder (its name matched ignoring case), when it is there, and adds
// its row.
void CopySingleFile(const std::filesystem::path& srcFolder, const std::filesystem::path& destFolder,
                    const std::string& name, const std::string& caption, const TCopyOptions& options,
                    std::vector<TCopyRow>& rows);

// Copies every set beside the books, each with its row (a set that gave kNothingToCopy has none).
// keywordNames: the captions of keyword items 6-8, which name the keyword histories (CP932).
void CopyDataFolderSets(const TDataFolderSides& sides, const std::vector<std::string>& keywordNames,
                        const TCopyOptions& options, TCopyRows& rows);

}  // namespace qv
