// The registry as a CP932 ini-format file: one section per key path, values as "Name=Value".
// The program only reads it (RegistryStore); our administrator tool and tests write it
// (RegistryWriter). Key paths compare case-insensitively like the registry's.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* kProgramKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Rumo\\Quvarn\\21.5";

class RegistryStore {
public:
    explicit RegistryStore(std::filesystem::path file);
    // nullopt when the key or value does not exist (or the file cannot be read).
    std::optional<std::string> ReadString(std::string_view keyPath, std::string_view name) const;
    bool KeyExists(std::string_view keyPath) const;

private:
    std::filesystem::path file_;
};

class RegistryWriter {
public:
    explicit RegistryWriter(std::filesystem::path file);
    // Writes the value (creating the file and its folder when missing), atomically. False, with
    // nothing written, when the file cannot be written or when the text could not be read back as
    // given: a blank key path or name, a line break anywhere, '=' in the name.
    bool WriteString(std::string_view keyPath, std::string_view name, std::string_view value);
    // Removes the value and keeps its key. True when the value is gone afterwards (also when it
    // was never there; then nothing is written).
    bool DeleteValue(std::string_view keyPath, std::string_view name);

private:
    std::filesystem::path file_;
};

}  // namespace qv
