// Where the program finds its own files and keeps the user's.
//
//  program folder   the folder of the executable; QUVARN_EXEDIR overrides it (tests).
//  app-data folder  $XDG_DATA_HOME/Kessa/Quvarn215 (XDG_DATA_HOME defaulting to ~/.local/share),
//                   created 0700 because it holds one user's settings and books; QUVARN_APPDATA
//                   overrides it (tests).
//  registry file    /etc/xdg/Kessa/Quvarn215/registry.ini, writable by root only; QUVARN_REGISTRY
//                   overrides it (tests).
#pragma once

#include <filesystem>
#include <optional>

namespace qv::folders {

std::filesystem::path ProgramFolder();
// The app-data folder, created (0700, parents as needed) when missing. nullopt when it cannot be
// created; the caller then falls back to the program folder as the program always did.
std::optional<std::filesystem::path> AppDataFolder();
std::filesystem::path RegistryFile();

// Creates path and its missing parents with mode 0700. True when path is a folder afterwards.
bool CreatePrivateFolder(const std::filesystem::path& path);

}  // namespace qv::folders
