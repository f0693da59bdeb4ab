// Where the program finds its own files and keeps the user's.
//
//  program folder   the folder of the executable; QUVARN_EXEDIR overrides it (tests).
//  app-data folder  $XDG_DATA_HOME/Kessa/Quvarn215 (XDG_DATA_HOME defaulting to ~/.local/share),
//                   created 0700 because it holds one user's settings and books; QUVARN_APPDATA
//                   overrides it (tests).
//  registry file    /etc/xdg/Kessa/Quvarn215/registry.ini, writable by root only. QUVARN_REGISTRY
//                   overrides it only for root and in test programs: the file holds the start-up
//                   password, and a user who could point the program at a file of his own would
//                   skip it.
//  user registry    registry.ini in the app-data folder: the keys under HKEY_CURRENT_USER, which
//                   are the user's own (the settings of other makers' programs).
#pragma once

#include <filesystem>
#include <optional>

#include <sys/types.h>

namespace qv::folders {

std::filesystem::path ProgramFolder();
// The app-data folder, created (0700, parents as needed) when missing. nullopt when it cannot be
// created; the caller then falls back to the program folder as the program always did.
std::optional<std::filesystem::path> AppDataFolder();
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
