// The registry as a CP932 ini-format file: one section per key path, values as "Name=Value".
// The program only reads it (RegistryStore); our administrator tool and tests write it
// (RegistryWriter). Key paths compare case-insensitively like the registry's.
//
// The file holds the start-up and administrator passwords, so "cannot be read" never passes for
// "empty": the store tells a missing file (no passwords set) from one that exists and cannot be
// read (refused, not a regular file, a read error), and the writer never replaces a file it could
// not read. The writer leaves the file 0644 in a 0755 folder whatever the umask: readable by every
// user, writable by its owner (root) only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"

namespace qv {

inline constexpr const char* kProgramKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo\\Quvarn\\21.5";

enum class RegistryState {
    Read,        // the file was read
    Missing,     // there is no file: an empty registry
    Unreadable,  // the file exists but could not be read: its values are unknown
};

class RegistryStore {
public:
    // Reads the file once; the store answers from what was read.
    explicit RegistryStore(std::filesystem::path file);

    RegistryState State() const { return state_; }
    const std::filesystem::path& File() const { return file_; }

    // nullopt when the key or value does not exist (or the file could not be read: see State()).
    std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name) const;
    bool KeyExists(std::string_view keyPath) const;
    // The names of keyPath's direct subkeys, in the file's order, each once. A key exists here when
    // it has a section of its own or a key below it does, as a registry key with subkeys exists.
    std::vector<std::string> SubkeyNames(std::string_view keyPath) const;

private:
    std::filesystem::path file_;
    RegistryState state_;
    IniFile ini_;
};

class RegistryWriter {
public:
    explicit RegistryWriter(std::filesystem::path file);
    // Writes the value (creating the file and its folder when missing), atomically. False, with
    // nothing written, when the file cannot be read or written or when the text could not be read
    // back as given: a blank key path or name, a line break anywhere, '=' in the name.
    bool WriteString(std::string_view keyPath, std::string_view name, std::string_view value);
    // Removes the value and keeps its key. True when the value is gone afterwards (also when it
    // was never there; then nothing is written). False when the file cannot be read or written.
    bool DeleteValue(std::string_view keyPath, std::string_view name);

private:
    bool Save(const IniFile& ini) const;

    std::filesystem::path file_;
};

// The store of keyPath's hive: keys under HKEY_CURRENT_USER are the user's and live in the
// per-user file (folders::UserRegistryFile()); every other key lives in the machine file
// (folders::RegistryFile()).
RegistryStore RegistryFor(std::string_view keyPath);
// The string value of a key in its hive's store; nullopt when missing or not readable.
std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view name);

inline constexpr unsigned kRegistryFileMode = 0644;
inline constexpr unsigned kRegistryFolderMode = 0755;

}  // namespace qv
