// The registry file is an ini file (format at the top of IniFile.h): each section is a key path
// such as "HKEY_LOCAL_MACHINE\SOFTWARE\Rumo\Quvarn\21.5", each "Name=Value" line a string value
// of that key. A key may exist with no values (an empty section).
#include "RegistryStore.h"

#include "Cp932.h"
#include "IniFile.h"

#include <system_error>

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

}  // namespace

RegistryStore::RegistryStore(fs::path file) : file_(std::move(file)) {}

std::optional<std::string> RegistryStore::ReadString(std::string_view keyPath, std::string_view name) const {
    const IniFile ini(file_);
    if (!ini.ValueExists(keyPath, name)) return std::nullopt;
    return ini.ReadString(keyPath, name, "");
}

bool RegistryStore::KeyExists(std::string_view keyPath) const { return HasSection(IniFile(file_), keyPath); }

RegistryWriter::RegistryWriter(fs::path file) : file_(std::move(file)) {}

bool RegistryWriter::WriteString(std::string_view keyPath, std::string_view name, std::string_view value) {
    if (!Storable(keyPath, name, value)) return false;
    std::error_code ec;
    const fs::path folder = file_.parent_path();
    if (!folder.empty()) fs::create_directories(folder, ec);
    IniFile ini(file_);
    ini.WriteString(keyPath, name, value);
    return ini.UpdateFile();
}

bool RegistryWriter::DeleteValue(std::string_view keyPath, std::string_view name) {
    IniFile ini(file_);
    if (!ini.ValueExists(keyPath, name)) return true;
    ini.DeleteKey(keyPath, name);
    return ini.UpdateFile();
}

}  // namespace qv
