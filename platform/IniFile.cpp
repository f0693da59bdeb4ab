// The file format is described at the top of IniFile.h.
#include "platform/IniFile.h"

#include "platform/text/Cp932.h"
#include "platform/tempfiles/FdIo.h"
#include "platform/FileOpen.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/text/TrimBlanks.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qv {
namespace {

// The lookup form of a name: a-z folded to A-Z outside double-byte characters, the same rule as
// cp932::CompareBytesNoCase, so two names are one name exactly when their folded forms are equal.
std::string Fold(std::string_view s) {
    std::string out(s);
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = cp932::CharLength(out, i);
        if (len == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
        i += len;
    }
    return out;
}

// A line break inside a name or value would let it start a line of its own (a new key or
// section) in the written file.
std::string OneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

// The one form of a section or key name, made alike from a file's line, from a name given to a
// Write* function and from a name looked up, so that what is listed can be read and a name written
// reads back the same: every control character becomes a blank, then blanks go from both ends.
// The walk is by characters, as the reading of a section header walks: a byte that a lead byte
// takes as its second byte stays in that (damaged) character, so a name never ends in half of
// one and its header still ends in its own "]".
std::string NameOf(std::string_view s) {
    std::string out(s);
    std::size_t begin = std::string::npos, end = 0;
    for (std::size_t i = 0; i < out.size();) {
        const std::size_t len = cp932::CharLength(out, i);
        if (len == 1 && static_cast<unsigned char>(out[i]) < 0x20) out[i] = ' ';
        if (len != 1 || out[i] != ' ') {
            if (begin == std::string::npos) begin = i;
            end = i + len;
        }
        i += len;
    }
    return begin == std::string::npos ? std::string() : out.substr(begin, end - begin);
}

// True when the last character of s (walking from the start) is the single byte c: a trail byte
// of a double-byte character can have the same value.
bool EndsWithChar(std::string_view s, char c) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < s.size(); i += cp932::CharLength(s, i)) last = i;
    return last != std::string_view::npos && last == s.size() - 1 && s[last] == c;
}

// The class library's integer syntax, after trimming blanks: [+|-] then decimal digits, or "$",
// "0x" or "0X" followed by hex digits. A decimal must fit an int; hex takes up to 32 bits and
// wraps into an int, as the class library's did ("$FFFFFFFF" is -1).
std::optional<int> ParseInteger(std::string_view s) {
    s = TrimBlanks(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    // from_chars would take a sign of its own; only digits may follow the prefix.
    if (ec != std::errc() || end != s.data() + s.size() || s.front() == '-' || s.front() == '+')
        return std::nullopt;
    if (base == 16) {
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        return static_cast<int>(bits);
    }
    const std::uint64_t limit = negative ? std::uint64_t{INT_MAX} + 1 : std::uint64_t{INT_MAX};
    if (magnitude > limit) return std::nullopt;
    return negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude)) : static_cast<int>(magnitude);
}

std::optional<double> ParseFloat(std::string_view s) {
    s = TrimBlanks(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Only digits or the decimal point may start the number: from_chars would also take a second
    // sign, "inf" and "nan", which the class library refused.
    if (s.empty() || !((s.front() >= '0' && s.front() <= '9') || s.front() == '.')) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

// Whether path is a regular file of exactly these bytes.
bool HoldsExactly(const fs::path& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == data.size();
    std::size_t compared = 0;
    if (same) {
        same = ReadChunks(fd, [&](std::string_view chunk) {
            same = chunk == data.substr(compared, chunk.size());
            compared += chunk.size();
            return same;
        }) && same && compared == data.size();
    }
    ::close(fd);
    return same;
}

// Writes data to a private temporary file in target's folder, flushes it and renames it over
// target, so that readers see either the old file or the new one, whole.
bool ReplaceFileAtomically(const fs::path& path, std::string_view data) {
    fs::path target = path;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    // An existing file keeps its mode; a new one gets what open(2) leaves under the umask.
    return tempfiles::ReplaceFile(target, data);
}

// The paths whose read failed in this run, by their absolute, lexically normal spelling.
struct UnreadableFiles {
    std::mutex mutex;
    std::set<fs::path> paths;
    IniFile::ReadFailureReport report;
};

UnreadableFiles& Unreadable() {
    static UnreadableFiles files;
    return files;
}

fs::path Key(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// Reads the whole file; false when it is there but could not be read.
bool ReadWhole(const fs::path& path, std::string& text) {
    int fd = -1;
    switch (OpenRegularForReading(path, fd)) {
        case ReadOpen::Missing: return true;
        case ReadOpen::Unreadable: return false;
        case ReadOpen::Opened: break;
    }
    const bool ok = ReadChunks(fd, [&](std::string_view chunk) {
        text.append(chunk);
        return true;
    });
    ::close(fd);
    if (!ok) text.clear();
    return ok;
}

}  // namespace

// The records IniFile::Impl holds: of the class's own linkage, not file-local.
struct IniEntry {
    std::string key;
    std::string value;
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;
    std::unordered_map<std::string, std::size_t> index;  // folded key -> position in entries

    const IniEntry* Find(std::string_view key) const {
        const auto it = index.find(Fold(key));
        return it == index.end() ? nullptr : &entries[it->second];
    }
    // Adds the key at the end unless it is there; returns the entry of that key.
    IniEntry& Get(std::string_view key) {
        const auto [it, added] = index.try_emplace(Fold(key), entries.size());
        if (added) entries.push_back({std::string(key), {}});
        return entries[it->second];
    }
    void Reindex() {
        index.clear();
        for (std::size_t i = 0; i < entries.size(); ++i) index.emplace(Fold(entries[i].key), i);
    }
};

struct IniFile::Impl {
    fs::path path;
    bool readFailed = false;
    std::vector<IniSection> sections;
    std::unordered_map<std::string, std::size_t> index;  // folded name -> position in sections

    const IniSection* Find(std::string_view name) const {
        const auto it = index.find(Fold(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    IniSection* Find(std::string_view name) {
        const auto it = index.find(Fold(name));
        return it == index.end() ? nullptr : &sections[it->second];
    }
    IniSection& Get(std::string_view name) {
        const auto [it, added] = index.try_emplace(Fold(name), sections.size());
        if (added) sections.push_back({std::string(name), {}, {}});
        return sections[it->second];
    }
    const IniEntry* FindEntry(std::string_view section, std::string_view key) const {
        const IniSection* s = Find(NameOf(section));
        return s ? s->Find(NameOf(key)) : nullptr;
    }

    void Parse(std::string_view text) {
        IniSection* current = nullptr;
        while (!text.empty()) {
            const std::size_t eol = text.find('\n');
            std::string_view line = text.substr(0, eol);
            text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

            const std::string_view trimmed = TrimBlanks(line);
            if (trimmed.empty() || trimmed.front() == ';') continue;
            if (trimmed.front() == '[' && EndsWithChar(trimmed, ']')) {
                current = &Get(NameOf(trimmed.substr(1, trimmed.size() - 2)));
                continue;
            }
            // '=' is below the trail-byte range, so the first one found is a real one.
            const std::size_t eq = line.find('=');
            if (current == nullptr || eq == std::string_view::npos) continue;
            const std::string key = NameOf(line.substr(0, eq));
            if (key.empty()) continue;
            const std::size_t before = current->entries.size();
            IniEntry& entry = current->Get(key);
            if (current->entries.size() != before) entry.value = std::string(line.substr(eq + 1));
        }
    }
};

IniFile::IniFile(fs::path path) : IniFile(std::move(path), ReadReport::Installed) {}

IniFile::IniFile(fs::path path, ReadReport how) : d(std::make_unique<Impl>()) {
    d->path = std::move(path);
    std::string text;
    if (ReadWhole(d->path, text)) {
        d->Parse(text);
        return;
    }
    d->readFailed = true;
    UnreadableFiles& files = Unreadable();
    ReadFailureReport report;
    {
        std::lock_guard guard(files.mutex);
        if (files.paths.insert(Key(d->path)).second) report = files.report;
    }
    // Shown outside the lock: the report may read other files.
    if (report && how == ReadReport::Installed) report(d->path);
}

IniFile::IniFile(fs::path path, std::string_view contents) : d(std::make_unique<Impl>()) {
    d->path = std::move(path);
    d->Parse(contents);
}

IniFile::~IniFile() = default;
IniFile::IniFile(IniFile&&) noexcept = default;
IniFile& IniFile::operator=(IniFile&&) noexcept = default;

const fs::path& IniFile::FileName() const { return d->path; }

bool IniFile::ReadFailed() const { return d->readFailed; }

bool IniFile::IsUnreadable(const fs::path& path) {
    UnreadableFiles& files = Unreadable();
    std::lock_guard guard(files.mutex);
    return files.paths.count(Key(path)) != 0;
}

void IniFile::SetReadFailureReport(ReadFailureReport report) {
    UnreadableFiles& files = Unreadable();
    std::lock_guard guard(files.mutex);
    files.report = std::move(report);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const IniEntry* e = d->FindEntry(section, key);
    return e ? e->value : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const IniEntry* e = d->FindEntry(section, key);
    if (!e) return def;
    return ParseInteger(e->value).value_or(def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const IniEntry* e = d->FindEntry(section, key);
    if (!e) return def;
    return ParseFloat(e->value).value_or(def);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string name = NameOf(key);
    if (name.empty()) return;  // "=value" would be dropped on reading
    d->Get(NameOf(section)).Get(name).value = OneLine(value);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    WriteString(section, key, ec == std::errc() ? std::string_view(buf, static_cast<std::size_t>(end - buf)) : "0");
}

bool IniFile::SectionExists(std::string_view section) const {
    const IniSection* s = d->Find(NameOf(section));
    return s && !s->entries.empty();
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return d->FindEntry(section, key) != nullptr;
}

void IniFile::EraseSection(std::string_view section) {
    const auto it = d->index.find(Fold(NameOf(section)));
    if (it == d->index.end()) return;
    d->sections.erase(d->sections.begin() + static_cast<std::ptrdiff_t>(it->second));
    d->index.clear();
    for (std::size_t i = 0; i < d->sections.size(); ++i) d->index.emplace(Fold(d->sections[i].name), i);
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
    IniSection* s = d->Find(NameOf(section));
    if (!s) return;
    const auto it = s->index.find(Fold(NameOf(key)));
    if (it == s->index.end()) return;
    s->entries.erase(s->entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    s->Reindex();
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const IniSection* s = d->Find(NameOf(section)))
        for (const IniEntry& e : s->entries) keys.push_back(e.key);
    return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const IniSection& s : d->sections) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    if (const IniSection* s = d->Find(NameOf(section)))
        for (const IniEntry& e : s->entries) lines.push_back(e.key + "=" + e.value);
    return lines;
}

std::string IniFile::ToText() const {
    std::string out;
    for (const IniSection& s : d->sections) {
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const IniEntry& e : s.entries) {
            out += e.key;
            out += '=';
            out += e.value;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

bool IniFile::UpdateFile() const {
    if (d->readFailed || IsUnreadable(d->path)) return false;
    const std::string text = ToText();
    // Settings written back unchanged (the start writes some every time) leave the file alone:
    // no new file, no waiting for the disc.
    if (HoldsExactly(d->path, text)) return true;
    return ReplaceFileAtomically(d->path, text);
}

}  // namespace qv
