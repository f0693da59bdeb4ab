#include "platform/Folders.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/tempfiles/TempFiles.h"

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

// True when no user but uid is in group gid: the user's private group, which the system gives
// each user (Debian's usergroups), so that a umask of 002 does not make his folders anyone's.
// Users are seen as getpwent lists them: one a directory service does not list (SSSD without
// enumeration, say) is not seen as a member whose primary group it is.
bool GroupOfOneUser(gid_t gid, uid_t uid) {
    // The user database's walk is the process's one: one at a time.
    static std::mutex walk;
    const std::lock_guard lock(walk);
    std::string name;
    bool member = false;
    if (const passwd* pw = ::getpwuid(uid); pw != nullptr) {
        name = pw->pw_name;
        member = pw->pw_gid == gid;
    } else {
        return false;
    }
    const group* gr = ::getgrgid(gid);
    if (gr == nullptr) return false;
    for (char** m = gr->gr_mem; *m != nullptr; ++m) {
        if (name != *m) return false;
        member = true;
    }
    if (!member) return false;
    bool alone = true;
    ::setpwent();
    while (const passwd* pw = ::getpwent()) {
        if (pw->pw_gid == gid && pw->pw_uid != uid) {
            alone = false;
            break;
        }
    }
    ::endpwent();
    return alone;
}

// An access ACL's entries as the kernel keeps them (the extended attribute system.posix_acl_access:
// a version of 2, then a tag, rights and an id per entry, little-endian); empty for a folder whose
// mode bits say all (it has no such attribute), and for an attribute that is not such a list.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t rights;
    std::uint32_t id;
};
constexpr std::uint16_t kAclUser = 0x02, kAclGroupObj = 0x04, kAclGroup = 0x08, kAclMask = 0x10, kAclOther = 0x20;
constexpr std::uint16_t kAclWrite = 0x02;

std::vector<AclEntry> AccessAcl(int fd) {
    // The descriptor may be an O_PATH one, which takes no attribute call of its own: its name in
    // /proc leads to the very folder.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    constexpr const char* kAttribute = "system.posix_acl_access";
    std::vector<unsigned char> bytes;
    ssize_t size = 0;
    // Asked for its size first; an ACL that grew in between is asked for again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        size = ::getxattr(name.c_str(), kAttribute, nullptr, 0);
        if (size <= 0) break;
        bytes.resize(std::size_t(size));
        size = ::getxattr(name.c_str(), kAttribute, bytes.data(), bytes.size());
        if (size >= 0 || errno != ERANGE) break;
    }
    const auto at = [&bytes](std::size_t i, int width) {
        std::uint32_t v = 0;
        for (int k = width - 1; k >= 0; --k) v = v << 8 | bytes[i + std::size_t(k)];
        return v;
    };
    std::vector<AclEntry> entries;
    if (size < 4 || (size - 4) % 8 != 0 || at(0, 4) != 2) return entries;
    for (std::size_t i = 4; i < std::size_t(size); i += 8)
        entries.push_back({std::uint16_t(at(i, 2)), std::uint16_t(at(i + 2, 2)), at(i + 4, 4)});
    return entries;
}

// Whether a user other than uid or root may write in the folder fd (st): by its access ACL where it
// has one (its mode's group bits are then the ACL's mask), else by its mode bits. A group counts
// as uid's alone when no other user is in it (GroupOfOneUser).
bool OthersMayWrite(int fd, const struct stat& st, uid_t uid) {
    const std::vector<AclEntry> acl = AccessAcl(fd);
    if (acl.empty())
        return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && !GroupOfOneUser(st.st_gid, uid));
    std::uint16_t mask = 07;
    for (const AclEntry& e : acl)
        if (e.tag == kAclMask) mask = e.rights;
    for (const AclEntry& e : acl) {
        const bool writes = (e.rights & (e.tag == kAclOther ? 07 : mask) & kAclWrite) != 0;
        if (!writes) continue;
        if (e.tag == kAclOther) return true;
        if (e.tag == kAclUser && e.id != uid && e.id != 0) return true;
        if (e.tag == kAclGroupObj && !GroupOfOneUser(st.st_gid, uid)) return true;
        if (e.tag == kAclGroup && !GroupOfOneUser(gid_t(e.id), uid)) return true;
    }
    return false;
}

bool RootsOrOwn(uid_t owner, uid_t uid) { return owner == 0 || owner == uid; }

std::optional<std::string> LinkText(int folderFd, const std::string& name, off_t size) {
    std::string text(static_cast<std::size_t>(size > 0 ? size : 255) + 1, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(folderFd, name.c_str(), text.data(), text.size());
        if (n < 0) return std::nullopt;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);  // it grew since it was looked at
    }
}

// The most links followed on the way, as the system's own limit.
constexpr int kMostLinks = 40;

}  // namespace

FolderCheck OwnFolder(const fs::path& path, int ownLevels, unsigned rules, UniqueFd* held) {
    const uid_t uid = ::geteuid();
    std::error_code ec;
    const fs::path whole = path.empty() ? fs::path() : fs::absolute(path, ec);
    if (whole.empty() || ec) return {FolderFault::Unmade, path};

    // The path walked as the system walks it: not made lexically normal, which would take
    // "link/.." for the folder the link is in.
    struct Step {
        std::string name;
        bool own;
    };
    std::deque<Step> steps;
    for (const fs::path& part : whole.relative_path())
        if (!part.empty() && part != ".") steps.push_back({part.string(), false});
    for (auto own = steps.rbegin(); own != steps.rend() && own - steps.rbegin() < ownLevels; ++own) {
        if (own->name == "..") return {FolderFault::Unmade, path};  // no name of a folder of its own
        own->own = true;
    }

    // The folders walked from the root, each open by itself: a ".." of a link's text goes back to
    // the folder it was found in, as the system's own walk does.
    struct Walked {
        UniqueFd fd;
        fs::path path;
    };
    std::vector<Walked> chain;
    chain.push_back({UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)), "/"});
    std::vector<std::size_t> toNarrow;  // the user's own folders to make private at the end
    int links = 0;

    const auto wayIsSafe = [uid](int fd, const struct stat& st) {
        return RootsOrOwn(st.st_uid, uid) && ((st.st_mode & S_ISVTX) != 0 || !OthersMayWrite(fd, st, uid));
    };
    {
        struct stat root {};
        if (chain.back().fd.Get() < 0 || ::fstat(chain.back().fd.Get(), &root) != 0) return {FolderFault::Unmade, "/"};
        if (!wayIsSafe(chain.back().fd.Get(), root))
            return {RootsOrOwn(root.st_uid, uid) ? FolderFault::OthersWrite : FolderFault::OtherOwner, "/"};
    }

    while (!steps.empty()) {
        const Step step = steps.front();
        steps.pop_front();
        if (step.name == ".") continue;
        if (step.name == "..") {
            if (chain.size() > 1) chain.pop_back();
            continue;
        }
        const int here = chain.back().fd.Get();
        const fs::path at = chain.back().path / step.name;
        struct stat named {};
        bool made = false;
        if (::fstatat(here, step.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return {FolderFault::Unmade, at};
            if ((rules & kMakeMissing) == 0) return {FolderFault::Missing, at};
            // Someone else's made at the same moment is looked at as any folder found there.
            made = ::mkdirat(here, step.name.c_str(), 0700) == 0;
            if (!made && errno != EEXIST) return {FolderFault::Unmade, at};
            if (::fstatat(here, step.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return {FolderFault::Unmade, at};
        }
        if (S_ISLNK(named.st_mode)) {
            if (step.own) return {FolderFault::Link, at};
            // Another user's link in a sticky folder is his to point elsewhere at any time.
            if (!RootsOrOwn(named.st_uid, uid)) return {FolderFault::OtherOwner, at};
            const std::optional<std::string> text = LinkText(here, step.name, named.st_size);
            if (!text || text->empty() || ++links > kMostLinks) return {FolderFault::Unmade, at};
            const fs::path target(*text);
            std::vector<Step> parts;
            for (const fs::path& part : target.relative_path())
                if (!part.empty()) parts.push_back({part.string(), false});
            steps.insert(steps.begin(), parts.begin(), parts.end());
            if (target.is_absolute()) chain.resize(1);
            continue;
        }
        // Another user's file in a folder's place (put there to keep the folder from being made) is
        // his, as a folder of his there would be; so is a second name of a file of the user's (a
        // hard link), which anyone who may write that file can have made. One of the user's own of
        // one name is no folder either.
        if (!S_ISDIR(named.st_mode))
            return {named.st_uid == uid && named.st_nlink == 1 ? FolderFault::Unmade : FolderFault::OtherOwner, at};
        UniqueFd fd(::openat(here, step.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_dev != named.st_dev || st.st_ino != named.st_ino)
            return {FolderFault::Unmade, at};
        if (made) {
            // mkdir's mode passes through the umask: what we make is exactly 0700.
            if (::fchmodat(here, step.name.c_str(), 0700, 0) != 0 || ::fstat(fd.Get(), &st) != 0 ||
                (st.st_mode & 07777) != 0700)
                return {FolderFault::Unmade, at};
        }
        chain.push_back({std::move(fd), at});
        if (!step.own) {
            if (!wayIsSafe(chain.back().fd.Get(), st))
                return {RootsOrOwn(st.st_uid, uid) ? FolderFault::OthersWrite : FolderFault::OtherOwner, at};
            continue;
        }
        if (st.st_uid != uid) return {FolderFault::OtherOwner, at};
        if ((st.st_mode & 07777) == 0700) continue;
        if ((rules & kMakePrivate) != 0) toNarrow.push_back(chain.size() - 1);
        else if ((st.st_mode & 077) != 0) return {FolderFault::NotPrivate, at};
    }

    for (const std::size_t i : toNarrow) {
        // Changed by name in the folder above, which no one else can change, and seen done on the
        // folder's own descriptor. A file system that keeps no modes is refused only when others
        // can write there still.
        const Walked& folder = chain[i];
        (void)::fchmodat(chain[i - 1].fd.Get(), folder.path.filename().c_str(), 0700, 0);
        struct stat st {};
        if (::fstat(folder.fd.Get(), &st) != 0) return {FolderFault::Unmade, folder.path};
        if (OthersMayWrite(folder.fd.Get(), st, uid)) return {FolderFault::OthersWrite, folder.path};
    }
    if (held) *held = std::move(chain.back().fd);
    return {FolderFault::None, {}};
}

std::optional<fs::path> RuntimeFolder() {
    const std::optional<fs::path> runtime = FromEnv("XDG_RUNTIME_DIR");
    if (!runtime || !runtime->is_absolute() || !OwnFolder(*runtime, 1, 0).Usable()) return std::nullopt;
    return runtime;
}

namespace {

// The temporary files' room takes the runtime folder for its private working folders by this rule.
[[maybe_unused]] const bool kRuntimeRuleGiven = (tempfiles::SetRuntimeFolderRule(&RuntimeFolder), true);

}  // namespace

fs::path ProgramFolder() {
    if (auto dir = FromEnv("QUVARN_EXEDIR")) return *dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !exe.empty()) return exe.parent_path();
    return fs::current_path(ec);
}

std::optional<fs::path> AppDataPath() {
    if (auto dir = FromEnv("QUVARN_APPDATA")) return dir;
    // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
    std::optional<fs::path> base = FromEnv("XDG_DATA_HOME");
    if (!base || base->is_relative()) {
        const auto home = HomeFolder();
        if (!home) return std::nullopt;
        base = *home / ".local" / "share";
    }
    return *base / "Kessa" / "Quvarn215";
}

namespace {

// The app-data folder last found usable: its path and the folder its walk found usable.
struct UsableFolder {
    fs::path path;
    UniqueFd held;
};
std::mutex gUsableMutex;
std::optional<UsableFolder> gUsable;

// Whether path names the folder held now.
bool Names(const fs::path& path, const UniqueFd& held) {
    struct stat named {}, checked {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(held.Get(), &checked) == 0 && named.st_dev == checked.st_dev &&
           named.st_ino == checked.st_ino;
}

}  // namespace

FolderCheck MakeAppDataFolder() {
    const std::optional<fs::path> folder = AppDataPath();
    if (!folder) return {FolderFault::Unmade, {}};
    UniqueFd held;
    const FolderCheck check = OwnFolder(*folder, 1, kMakeMissing | kMakePrivate, &held);
    const std::lock_guard lock(gUsableMutex);
    gUsable.reset();
    if (check.Usable() && held.Valid()) gUsable = UsableFolder{*folder, std::move(held)};
    return check;
}

std::optional<fs::path> AppDataFolder() {
    const std::optional<fs::path> folder = AppDataPath();
    if (!folder) return std::nullopt;
    {
        // Checked once (the start checks it first), not at every registry read: the walk again
        // only where the path names another folder now, or a link, or nothing.
        const std::lock_guard lock(gUsableMutex);
        if (gUsable && gUsable->path == *folder && Names(*folder, gUsable->held)) return folder;
    }
    if (!MakeAppDataFolder().Usable()) return std::nullopt;
    return folder;
}

int OpenInAppDataFolder(const std::string& name, int flags, mode_t mode) {
    if (AppDataFolder()) {
        const std::lock_guard lock(gUsableMutex);
        if (gUsable) return ::openat(gUsable->held.Get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    }
    errno = ENOENT;
    return -1;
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
