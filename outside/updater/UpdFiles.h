// What the update client and the updater Ostrak agree on: the hand-over file updateinfo.dat, the
// rules every file name of an update must pass, and the checksum of a downloaded file.
//
// updateinfo.dat (CP932 ini in the user's update folder, written anew for every update):
//
//   [APP]    Name      the product title
//            Exe       file name of the running program, started again when Run is 1
//            Ident     the program name in lower case
//            Run       "1" when the program ends for the update and is to be started again, else "0"
//   [FILEn]  Name      the file's name in the program folder            (n = 1, 2, ... without gaps)
//            Size      its size in bytes, decimal
//            DateTime  its time as "yyyy/MM/dd H:mm:ss", local time
//            DLFile    the downloaded copy's name in the update folder
//            Path      the file's folder below the program folder, each folder followed by '\' or
//                      '/'; empty for the program folder itself
//            SHA256    SHA-256 of the downloaded copy, 64 lower-case hexadecimal digits
//
// Path and SHA256 let the updater put a file below the program folder and check the copy again
// before it replaces anything: the update folder belongs to the user and is read later.
//
// Names come from the update service and become paths, so they are checked on both sides, before
// anything is written: a file name is one path component (no '/' or '\', not "." or "..", no
// control characters) that is not one of the updater's own names, a folder is a relative chain of
// such components, and the files of one update take places of their own (UpdateFileSet).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

inline constexpr const char* kUpdateFolderName = "update";
inline constexpr const char* kUpdateInfoFileName = "updateinfo.dat";
inline constexpr const char* kUpdateErrorFileName = "upderr.dat";
inline constexpr const char* kUpdaterLogFileName = "runapp.log";
// The updater, installed beside the program.
inline constexpr const char* kUpdaterProgramName = "Ostrak";
// The format of DateTime in updateinfo.dat.
inline constexpr const char* kUpdateDateTimeFormat = "yyyy/MM/dd H:mm:ss";

// The updater writes the checked copy of a file and keeps the file it replaces beside it, under
// names that end in this suffix; no name of an update's file or folder may end so, in any case and
// with any trailing dots and blanks (a file system that drops those would make it one of the
// updater's names), that the updater's names never meet a listed one.
inline constexpr const char* kUpdaterNameSuffix = ".ostrak";
// The updater's journal in the update folder: the renames of an update under way, written (and
// synced) before the first of them, removed once every file is in place or every old one back.
// The update folder is the user's and every installation of the program shares it, so each program
// folder has a journal of its own, named after the folder's device and inode
// (UpdateJournalFileName); an older updater named its journal kOlderJournalFileName, whatever the
// folder. Updater's own names, so that no download can be called so.
inline constexpr const char* kOlderJournalFileName = "journal.ostrak";
// The name of the checked copy of name, and that of the replaced file while the update runs.
QString UpdaterCopyName(const QString& name);
QString UpdaterKeptName(const QString& name);

// What tells a file or folder from every other on the machine while it exists.
struct FileId {
    std::uint64_t device = 0, inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
// The id of the file or folder at path (a link followed); nullopt when there is none.
std::optional<FileId> FileIdOf(const std::filesystem::path& path);
// The journal's name for the program folder of that id: "journal-<device>-<inode>.ostrak".
std::string UpdateJournalFileName(const FileId& programFolder);
// True for the name of a journal, any program folder's or an older updater's.
bool IsUpdateJournalFileName(const std::string& name);
// The journals in the update folder, sorted by name.
std::vector<std::filesystem::path> UpdateJournalFiles(const std::filesystem::path& updateFolder);

// True for one path component that names a file or folder of its own.
bool IsSingleFileName(const QString& name);
// True for a single file name that an update's file (or its download) may have: not one of the
// updater's own names.
bool IsUpdateFileName(const QString& name);
// True for an empty folder or relative folder names each followed by '\' or '/', each an update's
// file name (IsUpdateFileName).
bool IsRelativeFolder(const QString& path);
// The folder's components joined with '/' and ending with '/' (empty stays empty); call after
// IsRelativeFolder.
QString FolderWithSlashes(const QString& path);
// What two files of an update are told apart by: the folder as FolderWithSlashes gives it and the
// name, case-folded, as the program folder may lie on a file system that ignores case. An update
// that lists one file twice would replace it twice over; call after IsRelativeFolder and
// IsSingleFileName.
QString UpdateFileKey(const QString& folder, const QString& name);

// The files of one update, added in the order of the list, each checked against those before it:
// one file listed twice would be replaced twice over, one download would stand for two files, and a
// file whose name is the folder of another cannot be put in place beside it (the update would stop
// halfway). Names are compared as UpdateFileKey compares them.
class UpdateFileSet {
public:
    enum class Clash {
        None,
        SameFile,       // the file is listed already
        SameDownload,   // its download is another file's
        FileAndFolder,  // its name is a folder of a file listed already, or one of its folders is one
    };
    struct Added {
        Clash clash = Clash::None;
        int other = -1;  // the number (from 0) of the file it clashes with
    };
    // Adds the file unless it clashes; call after IsRelativeFolder(folder), IsUpdateFileName(name)
    // and IsSingleFileName(download).
    Added Add(const QString& folder, const QString& name, const QString& download);

private:
    // Case-folded keys and the number of the file that brought them.
    std::map<QString, int> files_, folders_, downloads_;
    int count_ = 0;
};
// True for 64 hexadecimal digits, any case.
bool IsSha256Text(const QString& text);

// SHA-256 of bytes, as 64 lower-case hexadecimal digits.
QString Sha256Hex(const QByteArray& bytes);
// SHA-256 of a regular file's contents; nullopt when it cannot be read.
std::optional<QString> FileSha256Hex(const std::filesystem::path& file);

}  // namespace qv
