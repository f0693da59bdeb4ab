// The source file of the text import as far as choosing it goes: its first line read as the list
// of the file's columns, and the import window's remembered settings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class IniFile;

// The file the import writes refused lines to, in the data folder.
inline constexpr const char* kImportErrorFileName = "InError.txt";

// Number of commas that separate columns in line (CP932): a single-byte double quote toggles
// "inside quotes", a comma counts only outside quotes; double-byte characters are skipped whole.
int CountSeparators(std::string_view line);

// The column names of a first line: split at the commas outside quotes, quotes and blanks kept.
std::vector<std::string> SplitColumnNames(std::string_view line);

// True when file is the data folder's error file: the same name ignoring case, or the same file
// reached by another path.
bool IsImportErrorFile(const std::filesystem::path& file, const std::string& dataPath);

// True for the bytes of a file written in UTF-8 rather than Shift-JIS: a byte-order mark, or text
// that is valid UTF-8 and holds characters beyond ASCII (which Shift-JIS text never is).
bool LooksLikeUtf8(std::string_view bytes);

// True for the first bytes of a file written in UTF-16: a byte-order mark, or a first line (up to
// its first CR or LF) of which at least a quarter of the bytes are NUL and some are not: each Latin
// letter, digit and comma has a NUL byte in UTF-16, and Shift-JIS text holds no NUL at all.
bool LooksLikeUtf16(std::string_view bytes);

// The longest line the import reads: far more than an entry's fields (some 4 KB with every text
// field full) and its three memos could reasonably hold. A longer line is no entry, and refusing it
// keeps a file of one huge line from being taken into memory several times over.
inline constexpr std::size_t kMaxImportLineBytes = std::size_t{1} << 20;

struct ImportSourceRead {
    enum Status {
        Ok,
        ErrorFile,    // the data folder's error file
        Missing,      // no such file
        Unreadable,   // there but cannot be read (permissions, not a regular file, read error)
        Empty,        // no line at all
        NotShiftJis,  // written in UTF-8
        Utf16,        // written in UTF-16
        LineTooLong,  // a first line of more than kMaxImportLineBytes
    };
    Status status = Missing;
    std::vector<std::string> names;  // the columns of the first line, when Ok
};

// Reads the first line of file (CP932, lines ended by CR LF or LF) and splits it into columns.
ImportSourceRead ReadImportSource(const std::filesystem::path& file, const std::string& dataPath);

// Messages of the file choice (CP932).
std::string ImportMsgFileMissing();
std::string ImportMsgErrorFile();
std::string ImportMsgEmptyFile();
std::string ImportMsgNotShiftJis();
std::string ImportMsgUtf16();
// A line (counted from 1) longer than kMaxImportLineBytes.
std::string ImportMsgLineTooLong(std::size_t line);

// Section FILE IMPORT of the settings file. Left and Top are kept by the window itself.
struct ImportSettings {
    std::string file;  // UTF-8 path
    bool updateMode = false;
    bool matchByCustomCode = false;
    bool skipRecord = false;
    bool notAutoSupplement = false;
    bool setCorp = false;
    bool setCorpNoName = false;
    bool priorityClass = true;

    static ImportSettings Load(const IniFile& ini);
    // Written after a completed run only.
    void Save(IniFile& ini) const;
};

inline constexpr const char* kImportSection = "FILE IMPORT";

}  // namespace qv
