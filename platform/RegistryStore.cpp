// The registry file is an ini file (format at the top of IniFile.h): each section is a key path
// such as "HKEY_LOCAL_MACHINE\SOFTWARE\Rumo\Quvarn\21.5", each "Name=Value" line a string value
// of that key. A key may exist with no values (an empty section).
//
// The file is read here rather than by IniFile, whose reading turns a refused file into an empty
// one: for this file that would mean "no start-up password".
#include "platform/RegistryStore.h"

#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/Folders.h"
#include "platform/tempfiles/TempFiles.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv {
namespace {

bool HasSection(const IniFile& ini, std::string_view keyPath) {
    // SectionExists() ignores empty sections; a registry key without values still exists.
    for (const std::string& name : ini.ReadSections())
        if (cp932::CompareBytesNoCase(name, keyPath) == 0) return true;
    return false;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// False for a key path or value name that the file could not give back as it was written: a line
// break would split the line and '=' in a name would move the rest of it into the value.
bool Storable(std::string_view keyPath, std::string_view name, std::string_view value) {
    const auto blank = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
    return !blank(keyPath) && !blank(name) && !HasLineBreak(keyPath) && !HasLineBreak(name) &&
           !HasLineBreak(value) && name.find('=') == std::string_view::npos;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The file's bytes. Only "no such file" is Missing; a refusal, a path through something that is not
// a folder, a file that is not a regular file (opened without blocking, so a FIFO cannot hold the
// start) and a read error are all Unreadable.
RegistryState ReadWhole(const fs::path& file, std::string& bytes) {
    bytes.clear();
    int raw = -1;
    switch (OpenRegularForReading(file, raw)) {
        case ReadOpen::Missing: return RegistryState::Missing;
        case ReadOpen::Unreadable: return RegistryState::Unreadable;
        case ReadOpen::Opened: break;
    }
    Fd fd(raw);
    const bool read = ReadChunks(fd.get(), [&](std::string_view chunk) {
        bytes.append(chunk);
        return true;
    });
    return read ? RegistryState::Read : RegistryState::Unreadable;
}

IniFile Load(const fs::path& file, RegistryState& state) {
    std::string bytes;
    state = ReadWhole(file, bytes);
    return IniFile(file, bytes);
}

// Makes the registry's folder and its missing parents, exactly 0755 whatever the umask. The
// registry's folder and the maker's folder above it (/etc/xdg/Kessa/Quvarn215 and
// /etc/xdg/Kessa) are put back to 0755 when they were there already: an older write under
// another umask may have left them closed to the users, who then cannot read the file, or open to
// their writes, so that they could put a file of their own in its place. Folders that are not
// ours (another owner's, or shared ones with the sticky bit such as /tmp) are left as they are.
bool MakeRegistryFolder(const fs::path& folder) {
    if (folder.empty()) return true;
    if (!folders::CreateFolders(folder, kRegistryFolderMode)) return false;
    constexpr int kOwnLevels = 2;
    fs::path level = folder.lexically_normal();
    if (!level.has_filename()) level = level.parent_path();  // a trailing '/'
    for (int i = 0; i < kOwnLevels && level.has_relative_path(); ++i, level = level.parent_path()) {
        struct stat st {};
        if (::stat(level.c_str(), &st) != 0) return false;
        if (st.st_uid != ::geteuid() || (st.st_mode & S_ISVTX) != 0) break;
        if ((st.st_mode & 07777) != kRegistryFolderMode && ::chmod(level.c_str(), kRegistryFolderMode) != 0) return false;
    }
    return true;
}

// Writes the file whole: a new file beside it, given its mode before any byte goes in (so that it
// is never writable by others, not even for a moment), flushed, then renamed over the old one.
bool ReplaceFile(const fs::path& file, std::string_view bytes) {
    return tempfiles::ReplaceFile(file, bytes, kRegistryFileMode);
}

}  // namespace

RegistryStore::RegistryStore(fs::path file)
    : file_(std::move(file)), state_(RegistryState::Missing), ini_(Load(file_, state_)) {}

std::optional<std::string> RegistryStore::ReadString(std::string_view keyPath, std::string_view name) const {
    if (!ini_.ValueExists(keyPath, name)) return std::nullopt;
    return ini_.ReadString(keyPath, name, "");
}

bool RegistryStore::KeyExists(std::string_view keyPath) const { return HasSection(ini_, keyPath); }

std::vector<std::string> RegistryStore::SubkeyNames(std::string_view keyPath) const {
    const std::string prefix = std::string(keyPath) + '\\';
    std::vector<std::string> names;
    for (const std::string& section : ini_.ReadSections()) {
        const std::string_view whole(section);
        if (whole.size() <= prefix.size() || cp932::CompareBytesNoCase(whole.substr(0, prefix.size()), prefix) != 0)
            continue;
        // The name runs to the next delimiter, found by whole characters: 0x5C is also the second
        // byte of some double-byte characters.
        const std::string_view rest = whole.substr(prefix.size());
        std::size_t end = 0;
        while (end < rest.size() && rest[end] != '\\') end += cp932::CharLength(rest, end);
        const std::string name(rest.substr(0, end));
        if (name.empty()) continue;
        bool seen = false;
        for (const std::string& n : names) seen = seen || cp932::CompareBytesNoCase(n, name) == 0;
        if (!seen) names.push_back(name);
    }
    return names;
}

namespace {
constexpr std::string_view kUserHive = "HKEY_CURRENT_USER\\";
}

RegistryStore RegistryFor(std::string_view keyPath) {
    const bool user = keyPath.size() >= kUserHive.size() &&
                      cp932::CompareBytesNoCase(keyPath.substr(0, kUserHive.size()), kUserHive) == 0;
    return RegistryStore(user ? folders::UserRegistryFile() : folders::RegistryFile());
}

std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view name) {
    return RegistryFor(keyPath).ReadString(keyPath, name);
}

RegistryWriter::RegistryWriter(fs::path file) : file_(std::move(file)) {}

bool RegistryWriter::Save(const IniFile& ini) const {
    return MakeRegistryFolder(file_.parent_path()) && ReplaceFile(file_, ini.ToText());
}

bool RegistryWriter::WriteString(std::string_view keyPath, std::string_view name, std::string_view value) {
    if (!Storable(keyPath, name, value)) return false;
    RegistryState state;
    IniFile ini = Load(file_, state);
    if (state == RegistryState::Unreadable) return false;  // writing would lose the values it holds
    ini.WriteString(keyPath, name, value);
    return Save(ini);
}

bool RegistryWriter::DeleteValue(std::string_view keyPath, std::string_view name) {
    RegistryState state;
    IniFile ini = Load(file_, state);
    if (state == RegistryState::Unreadable) return false;
    if (!ini.ValueExists(keyPath, name)) return true;
    ini.DeleteKey(keyPath, name);
    return Save(ini);
}

}  // namespace qv
