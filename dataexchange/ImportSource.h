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

struct ImportSourceRead {
    enum Status {
        Ok,
        ErrorFile,    // the data folder's error file
        Missing,      // no such file
        Unreadable,   // there but cannot be read (permissions, not a regular file, read error)
        Empty,        // no line at all
        NotShiftJis,  // written in UTF-8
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
