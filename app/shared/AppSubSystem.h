// System, drive and folder routines that several parts of the program share. Paths and command
// lines are UTF-8; titles shown to the user are CP932.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QDateTime>

class QWidget;

namespace qv {

// ---- drives ----

// ScanDrives flags, combinable.
enum : std::uint8_t { kDriveFixed = 1, kDriveCdRom = 2, kDriveNetwork = 4 };

struct MountInfo {
    std::string root;    // mount point
    std::string fsType;  // file-system type as the system names it ("ext4", "iso9660", "nfs4" ...)
};

// The drive type of a file system: optical media are the CD-ROM drives, network file systems the
// network drives, local disk file systems the fixed drives; 0 for everything else (memory and
// kernel file systems, images of packages).
std::uint8_t DriveTypeOf(std::string_view fsType);

// The mount points among mounts whose type flags selects, in path order (the order of the old
// drive letters); a mount point listed twice counts once.
std::vector<std::string> ScanDrives(std::uint8_t flags, const std::vector<MountInfo>& mounts);
// The same over the mounts of this machine, of those the mount table names as drives of the kinds
// flags selects the ones that answer within kMountAnswerLimit (a stale share is left out, and
// never waited for longer).
std::vector<std::string> ScanDrives(std::uint8_t flags);

// ---- folders ----

// The program's data folder for this user with a trailing '/', private to the user (created 0700);
// empty when it cannot be made, and the caller falls back to the program folder.
std::string GetCommonAppDataFolder();

// Makes folder (and missing parents) as a folder private to the user. A folder every user may
// write to would let one user change another's settings and books. True when the folder exists
// afterwards, also when it existed before.
bool CreateFolderForEveryone(const std::filesystem::path& folder);

// Deletes path's files (unless keepFiles) and every folder below it that is then empty, path
// itself included. Entries that cannot be deleted stay, and so do the folders that hold them.
// Symbolic links are deleted as files, never followed. False only when the walk itself failed.
bool DeleteFolderTree(const std::filesystem::path& path, bool keepFiles);

// The folder SelectFolder starts in: path when it is an existing folder, else the program folder
// when startInProgramFolder, else empty (the dialog's own choice).
std::filesystem::path SelectFolderStart(const std::filesystem::path& path, bool startInProgramFolder);

// Lets the user choose an existing folder (title CP932); with editBox the dialog has a name box
// and a new-folder button. True, with path set to the chosen folder, when the user chose one.
bool SelectFolder(std::filesystem::path& path, QWidget* owner, const std::string& title, bool startInProgramFolder,
                  bool editBox);

// ---- programs ----

// System error codes of RunProgram and ShellExecuteOpen.
enum : std::uint32_t {
    kErrorFileNotFound = 2,
    kErrorAccessDenied = 5,
    kErrorInvalidParameter = 87,
    kErrorWaitTimeout = 258,
    kErrorNoAssociation = 1155,
};

// The longest RunProgram and ShellExecuteOpen wait for a program to end.
inline constexpr std::chrono::hours kProgramWaitLimit{24};

// Starts the program of commandLine (split by the Windows rules: blanks separate, double quotes
// group) in workDir when that folder exists; workDir "@" is the folder of the program. With
// noWait answers 0 once started; otherwise waits for the end, letting the program's windows work
// in between, and answers its exit code. A program that cannot start gives a system error code.
// showCmd (the window's show state) is accepted for the callers and has no equivalent here.
std::uint32_t RunProgram(std::string_view commandLine, std::string_view workDir, bool noWait, int showCmd = 1);
// The same for a program path and its own argument vector (nothing is split), waiting at most
// waitLimit for the end.
std::uint32_t RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                         std::string_view workDir, bool noWait,
                         std::chrono::milliseconds waitLimit = kProgramWaitLimit);

// Opens fileName as the desktop opens it: a document or URL with its handler (never waiting;
// params do not apply), an executable file as a program with params (split like a command line)
// in workDir ("@" = the folder of fileName), waiting for its end unless noWait. 0 on success,
// else a system error code.
std::uint32_t ShellExecuteOpen(std::string_view fileName, std::string_view params, std::string_view workDir,
                               bool noWait, int showCmd = 1);

// ---- the system ----

inline constexpr std::uint32_t kPlatformNt = 2;

struct OsVersionInfo {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t platform = 0;
    std::uint32_t servicePackMajor = 0;
    std::uint32_t servicePackMinor = 0;
};

// The edition name ("Professional", "Home" ...) of a Windows version and product type; empty for
// versions before 6 and for product types the table does not know.
std::string GetOsEditionName(const OsVersionInfo& version, std::uint32_t productType);

// The same moment without its milliseconds.
QDateTime DropMilliseconds(const QDateTime& dateTime);

// Makes sure the desktop hands "mailto:" addresses to a mail program.
void EnsureMailtoUrlProtocol();

}  // namespace qv
