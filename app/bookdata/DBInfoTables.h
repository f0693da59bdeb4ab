// The address-book vocabulary, free of Qt and of the data module: the six tables of a data folder
// (their fields, indexes and files), the entry record through which one row of Adrs.DB passes, a
// sender as the lists offer it, one book's folder, and the item tables that several windows share.
//
// Every text here is CP932 bytes in std::string; folders are UTF-8 paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "platform/table/TableDef.h"

namespace qv {

// ----- Tables ----------------------------------------------------------------------------------------

// The built-in table password, which the settings keep as their default (TablePassword).
inline constexpr const char* kBuiltInTablePassword = "wexdol738";

inline constexpr const char* kAdrsTableName = "Adrs.DB";
inline constexpr const char* kSenderTableName = "Sender.DB";
inline constexpr const char* kCategoryTableName = "Category.DB";
inline constexpr const char* kTargetTableName = "Target.DB";
inline constexpr const char* kExceptionTableName = "Exception.DB";
inline constexpr const char* kOriginalTableName = "Original.DB";

// A book holds at most this many entries.
inline constexpr int kMaxAdrsRecords = 100000;

// The fields and indexes of each table, in their order.
const table::TableDef& AdrsTableDef();
const table::TableDef& SenderTableDef();
const table::TableDef& CategoryTableDef();
const table::TableDef& TargetTableDef();
const table::TableDef& ExceptionTableDef();
const table::TableDef& OriginalTableDef();

// The files that make up each table, as backup, restore and the maintenance tools copy them. A table
// is one file here (its engine keeps no index or memo files beside it); a "-journal" next to it is
// an unfinished write and is never copied.
extern const std::vector<std::string> AdrsTableFiles;
extern const std::vector<std::string> SenderTableFiles;
extern const std::vector<std::string> CategoryTableFiles;
extern const std::vector<std::string> TargetTableFiles;
extern const std::vector<std::string> ExceptionTableFiles;
extern const std::vector<std::string> OriginalTableFiles;

// The history files of the three keyword lists.
extern const std::array<const char*, 3> KeywordHistoryFiles;

// "Joint" + 3 -> "Joint3": the table names of the numbered field families.
std::string NumberedField(std::string_view family, int number);

// ----- The entry record ---------------------------------------------------------------------------------

// A CP932 text of at most N bytes: a longer text is cut when it is assigned, never inside a
// double-byte character.
template <std::size_t N>
class TShortString {
public:
    static constexpr std::size_t kWidth = N;

    TShortString() = default;
    explicit TShortString(std::string_view s) : s_(s.substr(0, cp932::CutLength(s, N))) {}
    TShortString& operator=(std::string_view s) {
        s_.assign(s.substr(0, cp932::CutLength(s, N)));
        return *this;
    }
    TShortString& operator=(const char* s) { return *this = std::string_view(s); }
    TShortString& operator=(const std::string& s) { return *this = std::string_view(s); }

    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; }
    const char* c_str() const { return s_.c_str(); }
    bool empty() const { return s_.empty(); }
    std::size_t size() const { return s_.size(); }

    friend bool operator==(const TShortString& a, const TShortString& b) { return a.s_ == b.s_; }
    friend bool operator==(const TShortString& a, std::string_view b) { return a.s_ == b; }
    friend bool operator==(const TShortString& a, const char* b) { return a.s_ == b; }

private:
    std::string s_;
};

// Lines of a memo (Note, ExtLink); absent when the memo is empty.
using TLineList = std::optional<std::vector<std::string>>;

// One entry of Adrs.DB in memory. Fields bear the table's names and order; the numbered families
// are arrays (Joint[0] is Joint1, JointPrints[0] is JointPrint1, Keyword[7] is Keyword8). Note and
// ExtLink come last as line lists. A default-constructed record is the zero-filled one.
struct TAdrsRecord {
    std::int32_t RecNo = 0;
    std::int32_t Group = 0;
    TShortString<20> CustomCode;
    TShortString<13> Tel;  // as shown, with hyphens; the table keeps the digits
    std::int32_t TelDiv = 0;
    TShortString<13> Fax;
    TShortString<8> PubDate;
    TShortString<13> Portable1;
    TShortString<13> Portable2;
    TShortString<7> Pos;
    TShortString<8> Tdfkn;
    TShortString<32> Adrs1;
    TShortString<100> Adrs2;
    TShortString<116> Adrs3;
    TShortString<100> AdrsKana;
    TShortString<5> JisCode;
    TShortString<6> KajoCode;
    std::int32_t Latitude = 0;
    std::int32_t Longitude = 0;
    bool PrivCorp = false;
    TShortString<34> MyNumber;  // enciphered field form
    // The table's full width: a company name that passes through the record and back keeps its
    // last bytes.
    TShortString<120> CorpKanji;
    TShortString<80> CorpKana;
    TShortString<100> Dptmnt;
    TShortString<50> Post;
    TShortString<15> EmployeeNo;
    TShortString<75> NameKanji;  // wide-text form
    TShortString<25> NameKana;
    TShortString<10> Honor;
    bool IgnoreName = false;
    TShortString<128> URL;
    TShortString<64> EMail1;
    TShortString<64> EMail2;
    std::array<TShortString<55>, 5> Joint;          // Joint1-Joint5, wide-text form
    std::array<TShortString<10>, 5> JointHonor;     // JointHonor1-JointHonor5
    std::array<TShortString<34>, 5> JointMyNumber;  // JointMyNumber1-JointMyNumber5, enciphered
    std::int32_t JointOwner = 0;
    bool JointPrint = false;
    std::array<bool, 5> JointPrints{};  // JointPrint1-JointPrint5
    std::int32_t PrintTarget = 0;
    std::int32_t Sender = 0;
    std::array<TShortString<100>, 8> Keyword;       // Keyword1-Keyword8
    std::array<TShortString<130>, 10> ProtectMemo;  // ProtectMemo1-ProtectMemo10, enciphered
    TShortString<1000> ProtectNote;                 // plain text
    TShortString<10> SymbolMark;
    std::int32_t SymbolColor = 0;
    TDateTime AddDateTime = 0;
    TDateTime UpdDateTime = 0;
    std::int32_t CodeMain = 0;
    std::int32_t CodeSub = 0;
    std::int32_t CodeGenre = 0;
    TLineList Note;
    TLineList ExtLink;

    bool operator==(const TAdrsRecord&) const = default;
};

// Frees the record's line lists and zero-fills it; safe on a record that is already clear.
void ClearAdrsRecord(TAdrsRecord& data);

// ----- Item tables -----------------------------------------------------------------------------------------

// Items of a directory search result offered for CSV output; Detail "1": the value is only in the
// full record.
struct TSearchExportItem {
    std::string No;
    std::string Caption;
    std::string Detail;
};
const std::vector<TSearchExportItem>& SearchExportItems();

// Items of one entry that the entry editor copies as text; No is the row index as text.
struct TAdrsExportItem {
    std::string No;
    std::string Caption;
};
const std::vector<TAdrsExportItem>& AdrsExportItems();

// The six symbol marks, in order.
const std::array<std::string, 6>& SymbolMarks();

// One row of Sender.DB as the lists offer it.
struct TSenderItem {
    std::string Title;  // trimmed, CP932
    std::int32_t RecNo = 0;
    bool operator==(const TSenderItem&) const = default;
};

// ----- The books and their folders -------------------------------------------------------------------------------------------

// One address book. Texts are CP932.
struct TAdrsFolderInfo {
    std::string Name;        // shown name; empty while its deletion is pending, the new name while a rename is
    std::string Folder;      // the folder under the Adrs folder that holds the book's tables;
                             // its path is BookFolderPath(adrsPath, Folder)
    std::uint8_t State = 0;  // kAdrsNormal, kAdrsDeletePending or kAdrsRenamePending
};

enum : std::uint8_t {
    kAdrsNormal = 0,
    kAdrsDeletePending = 1,
    kAdrsRenamePending = 2,
};

// Where the data module finds its tables and lists, and the table password. The folders end in '/'
// or not; either is fine.
struct TDataModuleSettings {
    std::filesystem::path DataPath;      // the data folder (gDataPath)
    std::filesystem::path AdrsPath;      // its Adrs/ folder: one folder per book (gAdrsPath)
    std::filesystem::path OtherPath;     // its Other/ folder: Sender.DB, Original.DB (gOtherPath)
    std::filesystem::path HistoryPath;   // its History/ folder: the .mtd lists (gHistoryPath)
    std::filesystem::path CategoryPath;  // the per-user Category/ folder (gCategoryPath)
    std::string TablePassword = kBuiltInTablePassword;
};

}  // namespace qv
