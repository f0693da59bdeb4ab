// An ini file with in-memory semantics, as the program's settings, AdrsList.ini, Group.dat,
// templates and the registry store use it.
//
// File format: CP932 text, lines separated by "\r\n" (plain "\n" is read too). "[Section]" starts
// a section; "Key=Value" lines belong to the section above them; a value runs to the end of the
// line, blanks kept. Blank lines and lines starting with ';' are ignored on reading and not
// written back; on writing every section is followed by one blank line. Section and key names compare case-insensitively (ASCII a-z only, never inside a
// double-byte character); the first spelling seen is kept, and so is the order of sections and
// keys. Nothing touches the disk until UpdateFile(), which writes the whole file to a temporary
// file beside it and renames it over the old one.
//
// Reading never trusts the file: lines that are neither a section header nor "Key=Value" inside a
// section are dropped, a section named twice is one section, and of a key named twice in a section
// the first wins (the later ones are dropped). A "]" that is the trail byte of a double-byte
// character does not close a section header. A name has one form wherever it comes from (a line of
// the file, a Write* call, a lookup): its control characters (a bare CR among them) become blanks
// and blanks are trimmed off both ends, walking by characters, so that every listed name can be
// read and loading, saving and loading again gives the same file. Values given to the Write*
// functions have their line breaks turned into blanks, so that a value can never start a line of
// its own; a write to a blank key is ignored.
//
// A file that is there but cannot be read (permissions, not a regular file, a read error) is
// empty to its readers, and the class remembers it for the rest of the run: it is reported once
// (through the report the program installs) and every later UpdateFile() of that path is refused,
// whichever object makes it. Every save is read, change, write whole, so a save after a failed
// read would replace the user's settings with defaults.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IniFile {
public:
    // Loads the file when it exists; a missing file is an empty ini. A file that cannot be read
    // (permissions, not a regular file) is also empty, so callers get defaults, and is remembered
    // as described above. Never blocks (a named pipe is not read).
    explicit IniFile(std::filesystem::path path);
    // The same for a reader that tells a failed read in words of its own (the registry file, whose
    // failed read stops the start): the installed report is not shown for it.
    enum class ReadReport { Installed, ByCaller };
    IniFile(std::filesystem::path path, ReadReport report);
    // An ini over text already in memory (CP932); UpdateFile() then writes to path.
    IniFile(std::filesystem::path path, std::string_view contents);
    ~IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;

    const std::filesystem::path& FileName() const;

    // True when this object's read found the file but could not read it.
    bool ReadFailed() const;
    // True when a read of path failed earlier in this run: its saves are refused.
    static bool IsUnreadable(const std::filesystem::path& path);
    // What the program shows the first time a read of a path fails (nothing until one is set).
    using ReadFailureReport = std::function<void(const std::filesystem::path&)>;
    static void SetReadFailureReport(ReadFailureReport report);

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Integer as the class library parsed it: blanks around it, optional sign, decimal digits or
    // "0x"/"$" hex (up to 8 hex digits, "$FFFFFFFF" is -1); anything else, a decimal outside the
    // int range or an absent key gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // True for any integer other than 0, false for 0; def when absent or not an integer.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Decimal with '.' as separator and an optional exponent; def when absent or not a number.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    void WriteFloat(std::string_view section, std::string_view key, double value);  // shortest exact form

    // True when the section holds at least one key (an empty "[Section]" does not count, as in the
    // class library; ReadSections() still lists it).
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Key names of one section, in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // Section names, in file order.
    std::vector<std::string> ReadSections() const;
    // "Key=Value" lines of one section, in file order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;

    // The whole ini as CP932 text, as UpdateFile() would write it.
    std::string ToText() const;

    // Writes the file whole and atomically, flushed to the disk before it replaces the old one.
    // An existing file keeps its permissions; a new one gets 0666 less the umask. A symbolic link
    // is followed and its target replaced. Returns false (and leaves the old file as it was, with
    // no temporary file behind) when it cannot be written or when a read of the file failed in
    // this run; the folder is not created.
    bool UpdateFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace qv
