// The address-book storage: the six tables of a data folder (their fields, indexes and files), the
// entry record through which one row of Adrs.DB passes, the item tables that several windows share,
// and the data module TDMQuvarn215 that owns the table objects and the six history lists.
//
// Every text here is CP932 bytes in std::string; folders are UTF-8 paths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "app/bookdata/HisInfo.h"
#include "platform/table/Table.h"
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

// ----- The data module -------------------------------------------------------------------------------------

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

// The data folder's connection. Here it only remembers the folder: every table is a connection of
// its own.
struct TDatabase {
    std::filesystem::path DatabaseName;
    bool Connected = false;
};

class TDMQuvarn215 {
public:
    // DataModuleCreate: keeps the settings; the six open counts start at 0. Nothing else is made.
    explicit TDMQuvarn215(TDataModuleSettings settings);
    // DataModuleDestroy: closes and frees whatever is still there.
    ~TDMQuvarn215();
    TDMQuvarn215(const TDMQuvarn215&) = delete;
    TDMQuvarn215& operator=(const TDMQuvarn215&) = delete;

    // Takes new folders (after a change of data folder), for the objects created from now on.
    void SetSettings(TDataModuleSettings settings) { settings_ = std::move(settings); }
    const TDataModuleSettings& Settings() const { return settings_; }

    // --- Database and history lists ---
    void CreateDatabase();
    void FreeDatabase();
    // Connects and loads the six lists. A list whose file is damaged is reported once (warning) and
    // starts empty; any other failure disconnects and answers false, without a message.
    bool Connect();
    void Disconnect();

    // --- Table objects (made, not opened) ---
    // folder: the book's folder name under AdrsPath as the book list holds it (CP932, one path
    // component, found ignoring letter case); an unsafe name makes no table object.
    void CreateAdrsTable(const std::string& folder);
    void CreateSenderTable();
    void CreateCategoryTables();  // Category, Target, Exception and Original
    void FreeAdrsTable();
    void FreeSenderTable();
    void FreeCategoryTables();

    // --- Reference-counted opens: pair each Open with one Close, whatever the Open answered ---
    bool OpenAdrs();
    void CloseAdrs();
    bool OpenSender();
    void CloseSender();
    bool OpenCategory();
    void CloseCategory();
    bool OpenTarget();
    void CloseTarget();
    bool OpenException();
    void CloseException();
    bool OpenOriginal();
    void CloseOriginal();

    // --- Second, exclusive tables ---
    bool OpenSubAdrs(const std::string& folder);  // folder as for CreateAdrsTable
    void CloseSubAdrs();
    bool OpenSubSender();
    void CloseSubSender();

    // The open count of a table (AdrsTable ... OriginalTable), for tests and diagnostics.
    enum TableSlot { Adrs, Sender, Category, Target, Exception, Original, SlotCount };
    int OpenCount(TableSlot slot) const { return counts_[slot]; }

    std::unique_ptr<TDatabase> Database;
    std::unique_ptr<THistoryData> DptmntHistory;
    std::unique_ptr<THistoryData> PostHistory;
    std::unique_ptr<THistoryData> HonorHistory;
    std::array<std::unique_ptr<THistoryData>, 3> KeywordHistory;

    std::unique_ptr<table::Table> AdrsTable;
    std::unique_ptr<table::Table> SenderTable;
    std::unique_ptr<table::Table> CategoryTable;
    std::unique_ptr<table::Table> TargetTable;
    std::unique_ptr<table::Table> ExceptionTable;
    std::unique_ptr<table::Table> OriginalTable;
    std::unique_ptr<table::Table> SubAdrsTable;
    std::unique_ptr<table::Table> SubSenderTable;

private:
    std::unique_ptr<table::Table>& TableOf(TableSlot slot);
    bool OpenCounted(TableSlot slot);
    void CloseCounted(TableSlot slot);
    bool CreateWhenMissing(TableSlot slot);
    std::vector<THistoryData*> HistoryLists();

    TDataModuleSettings settings_;
    std::array<int, SlotCount> counts_{};
};

// The one data module of the run; the hidden main form creates it.
extern TDMQuvarn215* DMQuvarn215;

}  // namespace qv
