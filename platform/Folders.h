// Where the program finds its own files and keeps the user's.
//
//  program folder   the folder of the executable; QUVARN_EXEDIR overrides it (tests).
//  app-data folder  $XDG_DATA_HOME/Kessa/Quvarn215 (XDG_DATA_HOME defaulting to ~/.local/share),
//                   created 0700 because it holds one user's settings and books; QUVARN_APPDATA
//                   overrides it (tests). Used only when no other user can change it (OwnFolder).
//  registry file    /etc/xdg/Kessa/Quvarn215/registry.ini, writable by root only. QUVARN_REGISTRY
//                   overrides it only for root and in test programs: the file holds the start-up
//                   password, and a user who could point the program at a file of his own would
//                   skip it.
//  user registry    registry.ini in the app-data folder: the keys under HKEY_CURRENT_USER, which
//                   are the user's own (the settings of other makers' programs).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/tempfiles/FdIo.h"

namespace qv::folders {

// Why a folder that holds the user's own files cannot be used (OwnFolder).
enum class FolderFault {
    None,
    Missing,      // not there, and not to be made
    Unmade,       // cannot be made or looked into, or something else is in its place
    Link,         // a symbolic link where a folder of the user's own belongs
    OtherOwner,   // it, or a folder or link on the way to it, is another user's, or his file (a FIFO, a
                  // device, a hard link to a file of the user's) lies where one of them belongs
    OthersWrite,  // another user can write in it, or in a folder on the way without the sticky bit
    NotPrivate,   // a folder of the user's own that others may enter, which was not to be changed
};
struct FolderCheck {
    FolderFault fault = FolderFault::None;
    std::filesystem::path folder;  // the folder (or link) at fault
    bool Usable() const { return fault == FolderFault::None; }
};
// What OwnFolder may do to the user's own folders.
enum OwnFolderRule : unsigned {
    kMakeMissing = 1u,  // make the missing ones (0700, whatever the umask), the folders on the way too
    kMakePrivate = 2u,  // narrow the user's own ones that are open to others to 0700
};

// A folder for the user's own files, usable only when no other user can change it or what it
// holds, as ssh asks of the folders of its keys. The last ownLevels parts of path are the user's
// own: real folders (never a link), his, private. Every folder on the way to them is root's or
// his and not writable by other users unless it is sticky (as /tmp); a link on the way is
// followed when it is root's or his. Whether other users may write is read from a folder's access
// ACL where it has one (a user or group it names, its mask), else from its mode bits; the groups
// of the user alone (his private group) are his. Another user's file where a folder belongs is
// his as a folder of his would be. Looked at through descriptors from the root down, so that a
// name swapped while it is looked at is not taken for the folder it was. Nothing is changed
// before everything is found usable, but for the missing folders it makes. held, when given, gets
// a descriptor (O_PATH, close-on-exec) of the folder found usable, for what is opened there to be
// opened beneath it: that folder, whatever its name names later.
FolderCheck OwnFolder(const std::filesystem::path& path, int ownLevels, unsigned rules, UniqueFd* held = nullptr);

// The user's runtime folder ($XDG_RUNTIME_DIR) when it is set, absolute, and his own by the rule of
// his data folder (OwnFolder, the folder alone his own: his, private, not a link, on a way no other
// user can change). Nothing is made or narrowed there: the folder is the system's. nullopt
// otherwise; whatever would go there goes to the data folder's private place instead.
std::optional<std::filesystem::path> RuntimeFolder();

std::filesystem::path ProgramFolder();
// Where the app-data folder is, whether it is there or not; nullopt without a home folder.
std::optional<std::filesystem::path> AppDataPath();
// The app-data folder made when missing and private (OwnFolder, the folder alone its own); the
// start's check, which AppDataFolder remembers.
FolderCheck MakeAppDataFolder();
// The app-data folder, checked by MakeAppDataFolder once (the folder its walk found usable, held by
// its descriptor): again only when its path names another folder than that one. nullopt when it cannot be made or is refused; the caller then
// falls back to the program folder as the program always did (the start stops at a refused one
// before).
std::optional<std::filesystem::path> AppDataFolder();
// Opens name (one part, never a link) in the app-data folder through the descriptor of the folder
// checked, as openat(2) does: in that folder whatever its path names by then. -1 (ENOENT) when
// there is no usable app-data folder. The start opens the first file it keeps there so.
int OpenInAppDataFolder(const std::string& name, int flags, mode_t mode = 0600);
std::filesystem::path RegistryFile();
// The per-user registry file; empty when there is no app-data folder.
std::filesystem::path UserRegistryFile();
// The rule of RegistryFile(): the override when it is set and allowed, else the machine's file.
std::filesystem::path RegistryFileFor(bool overrideAllowed);
// True when QUVARN_REGISTRY may be followed: the process runs as root, or it is a test program.
bool RegistryOverrideAllowed();
// True in the test programs (the build option QV_TEST_OVERRIDES), false in the program and tools.
bool IsTestProgram();

// Creates path and its missing parents with exactly mode, whatever the umask; folders that were
// there keep their mode. True when path is a folder afterwards.
bool CreateFolders(const std::filesystem::path& path, mode_t mode);
// CreateFolders with mode 0700.
bool CreatePrivateFolder(const std::filesystem::path& path);

}  // namespace qv::folders
