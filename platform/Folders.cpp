#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv::folders {
namespace {

// An override counts only when it is set and not empty.
std::optional<fs::path> FromEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return fs::path(value);
}

std::optional<fs::path> HomeFolder() {
    if (auto home = FromEnv("HOME")) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr && *pw->pw_dir != '\0')
        return fs::path(pw->pw_dir);
    return std::nullopt;
}

}  // namespace

fs::path ProgramFolder() {
    if (auto dir = FromEnv("QUVARN_EXEDIR")) return *dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return exe.parent_path();
    return fs::current_path(ec);
}

std::optional<fs::path> AppDataFolder() {
    fs::path folder;
    if (auto dir = FromEnv("QUVARN_APPDATA")) {
        folder = *dir;
    } else {
        // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
        std::optional<fs::path> base = FromEnv("XDG_DATA_HOME");
        if (!base || base->is_relative()) {
            const auto home = HomeFolder();
            if (!home) return std::nullopt;
            base = *home / ".local" / "share";
        }
        folder = *base / "Kessa" / "Quvarn215";
    }
    if (!CreatePrivateFolder(folder)) return std::nullopt;
    return folder;
}

fs::path RegistryFileFor(bool overrideAllowed) {
    if (overrideAllowed) {
        if (auto file = FromEnv("QUVARN_REGISTRY")) return *file;
    }
    return "/etc/xdg/Kessa/Quvarn215/registry.ini";
}

bool RegistryOverrideAllowed() { return ::getuid() == 0 || IsTestProgram(); }

fs::path RegistryFile() { return RegistryFileFor(RegistryOverrideAllowed()); }

fs::path UserRegistryFile() {
    const std::optional<fs::path> folder = AppDataFolder();
    return folder ? *folder / "registry.ini" : fs::path();
}

bool CreateFolders(const fs::path& path, mode_t mode) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::path partial;
    for (const fs::path& part : path.lexically_normal()) {
        if (part.empty()) continue;  // the empty last element of a path ending in '/'
        partial /= part;
        if (::mkdir(partial.c_str(), mode) == 0) {
            // mkdir's mode passes through the umask; a folder we made has exactly the mode asked
            // for, while folders that were already there keep theirs.
            if (::chmod(partial.c_str(), mode) != 0) return false;
        } else if (errno != EEXIST) {
            return false;
        }
    }
    return fs::is_directory(path, ec);
}

bool CreatePrivateFolder(const fs::path& path) { return CreateFolders(path, 0700); }

}  // namespace qv::folders
