// The address list's model half: the fifty column kinds (AdrsListColumns), the sixteen sort kinds
// (AdrsListSortItems), the user's column, group and sort settings, and AdrsList.ini in the data
// folder that keeps them together with the keyword and protect-memo item names. AdrsListDefs.cpp
// describes the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace qv {

class IniFile;

inline constexpr int kAdrsListColumnCount = 50;
inline constexpr int kAdrsListSortCount = 16;
inline constexpr int kViewGroupCount = 12;
inline constexpr int kKeywordCount = 8;
inline constexpr int kProtectMemoCount = 10;

// Column Ids that the cell texts and the drawing single out.
enum : int {
    kColRowNumber = 0,
    kColKeyword1 = 34,
    kColKeyword8 = 41,
    kColSymbol = 43,
};

// Alignment codes of AdrsListColumns.
enum : int { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

struct TAdrsListColumnDef {
    int Id;               // equals the row number
    std::string Caption;  // CP932
    int Alignment;
    int DefaultWidth;  // pixels at 96 dpi
    bool DefaultVisible;
    int PrintItem;  // the list-printing item that prints the same data
};

// Row 0..49; nullptr outside.
const TAdrsListColumnDef* AdrsListColumn(int row);
// The caption a column shows: the keyword name for the keyword columns, else the table's caption.
std::string ColumnCaption(int row);

// Sort kinds: caption and the Adrs.DB index the rows are read in ("" = the primary index).
struct TAdrsListSortItem {
    std::string Caption;  // CP932, the table's own caption
    std::string IndexName;
};
const TAdrsListSortItem* AdrsListSortItem(int sortType);
// The caption the sort choice shows: 8-15 are the keyword name + "順".
std::string SortItemCaption(int sortType);

// One column slot of the user's settings.
struct TAdrsListColumn {
    std::int32_t Id = 0;    // decides the cell text
    std::int32_t Item = 0;  // row of AdrsListColumns with that Id: caption, alignment, print item
    std::int32_t Width = 0;  // screen pixels
    bool Visible = false;
    bool operator==(const TAdrsListColumn&) const = default;
};

struct TAdrsListSettings {
    std::array<TAdrsListColumn, kAdrsListColumnCount> Columns{};  // in display order
    int ViewGroup = 0;    // 0 all, 1 entries without group, 2..11 group 1..10
    int SortType = 0;     // row of AdrsListSortItems
    bool SortDir = true;  // ascending
};

// The keyword and protect-memo item names and input modes.
struct TItemNames {
    std::array<std::string, kKeywordCount> KeywordNames;
    std::array<std::uint8_t, kKeywordCount> KeywordModes{};
    std::array<std::string, kProtectMemoCount> ProtectMemoNames;
    std::array<std::uint8_t, kProtectMemoCount> ProtectMemoModes{};
};

// The five stored input modes (hiragana 6, full-width katakana 8, full-width alphanumeric 5,
// half-width katakana 7, IME off 1).
bool IsInputMode(int mode);

// Reads the names and modes with their defaults.
TItemNames ReadItemNames(const IniFile& ini);
// Reads the columns, group and sort into settings; screenDpi converts the stored 96-dpi widths.
// A slot whose Id the table lacks keeps its Item.
void ReadListSettings(const IniFile& ini, TAdrsListSettings& settings, double screenDpi);
// Writes the sections HEADER, GROUP and SORT (not the names).
void WriteListSettings(IniFile& ini, const TAdrsListSettings& settings, double screenDpi);

// The defaults: every column in table order with its default width and visibility.
TAdrsListSettings DefaultListSettings(double screenDpi);

inline constexpr const char* kAdrsListIniFile = "AdrsList.ini";

// AdrsList.ini of the data folder: the names and modes go to the program-wide item names, the rest
// into settings, at the screen's resolution.
void LoadListSettings(const std::filesystem::path& file, TAdrsListSettings& settings);
// Writes HEADER, GROUP and SORT and saves the file; false when it could not be written.
bool SaveListSettings(const std::filesystem::path& file, const TAdrsListSettings& settings);

// The shown columns: for each visible slot in display order, its slot number.
std::vector<int> ShownColumns(const TAdrsListSettings& settings);

}  // namespace qv
