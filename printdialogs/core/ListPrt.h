// List printing's model half: the printable items, the printed columns and how the user edits
// them, and the column templates (the shipped LstPrint.tpl, the user's LPCustom.tpl and the two
// entries the window builds itself). Nothing here needs a widget; the list printing window shows
// what these classes hold and passes the user's actions to them.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kListPrintItemCount = 63;
inline constexpr int kListPrintMaxColumns = 100;
inline constexpr int kListPrintMaxTemplates = 10;
inline constexpr int kListPrintMaxWidth = 999;

// Items that the printing singles out.
enum : int {
    kItemBlank = 0,
    kItemRunningNo = 1,
    kItemMyNumber = 15,
    kItemJointMyNumber1 = 31,
    kItemKeyword1 = 36,
    kItemKeyword8 = 43,
    kItemProtectMemo1 = 45,
    kItemProtectMemo10 = 54,
    kItemProtectNote = 55,
};

struct TItemFormat {
    std::string Caption;  // CP932
    int Width = 0;        // half-width characters
    int MaxWidth = 0;
    int Align = 0;  // 0 left, 1 centre, 2 right
};
using TItemFormats = std::array<TItemFormat, kListPrintItemCount>;

// The item table with the user's keyword and protected-memo names as the captions of those items.
TItemFormats BuildItemFormats(const std::array<std::string, 8>& keywordNames,
                              const std::array<std::string, 10>& protectMemoNames);
// The same with the names of the settings (G()).
TItemFormats BuildItemFormats();
// The entry of item; an empty one for an item outside 0..62.
TItemFormat GetItemFormat(const TItemFormats& formats, int item);
// True for the items whose data the user protects (My Numbers, protected memos and free memo).
bool IsProtectedItem(int item);

struct TListPrintColumn {
    int Item = 0;
    int Width = 0;
    int Align = 0;
    bool operator==(const TListPrintColumn&) const = default;
};
using TListPrintColumns = std::vector<TListPrintColumn>;

// The commas of a CP932 text that are characters of their own (a trail byte 0x2C is not one).
int CountCommas(std::string_view text);
// "1,2,3": decimal numbers joined by "," without blanks.
std::string JoinCommaList(const std::vector<int>& values);
// The parts of a comma list as decimal integers; nullopt when a part is not one.
std::optional<std::vector<int>> SplitCommaList(std::string_view text);

// A column list from the three comma lists of a template section or of the settings; nullopt when
// a value is empty, the counts differ, there are more than 100 columns or a part is not a number.
std::optional<TListPrintColumns> ParseColumnLists(std::string_view itemNo, std::string_view itemSize,
                                                  std::string_view itemAlign);
struct TColumnLists {
    std::string ItemNo, ItemSize, ItemAlign;
};
TColumnLists FormatColumnLists(const TListPrintColumns& columns);

struct TListTemplate {
    std::string Name;  // CP932; the ini section
    TListPrintColumns Columns;
};
using TListTemplateList = std::vector<TListTemplate>;

// The names of the two entries the window builds (CP932).
std::string LastLayoutName();  // "前回のレイアウト"
std::string ListLayoutName();  // "アドレス帳一覧のレイアウト"

// Reads a template file into list (up to 10 templates in all); a missing file adds nothing, and
// sections with missing, unequal or malformed lists are skipped without a word. A template whose
// name the program could not have saved (IsUsableTemplateName) is not read either, since the next
// save would lose it: false then, so that the caller can say the file is damaged.
bool ReadTemplateFile(const std::filesystem::path& file, TListTemplateList& list);

// Both template lists and their rules. Messages are shown through the message box service.
class TListTemplates {
public:
    TListTemplateList Shipped;
    TListTemplateList Custom;  // the reserved entries first
    bool HasLastLayout = false;

    // Reads exeDir/Common/LstPrint.tpl and dataDir/LPCustom.tpl, then puts the address-list layout
    // (one column per shown list column: their print items) and, when lastLayout is not empty, the
    // last layout in front of the custom list. A file holding a template under a damaged name is
    // reported ("テンプレートファイルが壊れているため一部のテンプレートを読み込めませんでした", the
    // file's path; warning icon); its other templates load.
    void Load(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir,
              const std::vector<int>& listPrintItems, const TListPrintColumns& lastLayout, const TItemFormats& formats);
    // The reserved entries at the front of Custom.
    int ReservedCount() const { return HasLastLayout ? 2 : 1; }
    int OwnCount() const { return int(Custom.size()) - ReservedCount(); }
    bool IsReserved(int customPos) const { return customPos >= 0 && customPos < ReservedCount(); }
    // Whether another template may be saved.
    bool CanSaveMore() const { return OwnCount() < kListPrintMaxTemplates; }
    // Rebuilds the address-list layout entry; its position in Custom.
    int UpdateListLayout(const std::vector<int>& listPrintItems, const TItemFormats& formats);

    // Saves columns under name (trimmed): over the custom template at selectedPos when it carries
    // that name, else as a new one at the end; then writes LPCustom.tpl into dataDir. The position
    // saved at, or nullopt after a message (no name, a reserved or unusable name, another
    // template's name, a file that could not be written).
    std::optional<int> SaveTemplate(std::string_view name, int selectedPos, const TListPrintColumns& columns,
                                    const std::filesystem::path& dataDir);
    // Asks, then removes the custom template of that name (trimmed) and writes LPCustom.tpl. False
    // after a message or a "No".
    bool DeleteTemplate(std::string_view name, const std::filesystem::path& dataDir);
    // Writes the own custom templates, in order, as the new LPCustom.tpl (empty when there are
    // none), replacing the old file whole. False when it could not be written.
    bool SaveCustomTemplates(const std::filesystem::path& dataDir) const;

    // Position in Custom of name, ignoring ASCII case as the file's sections do; -1 when none.
    int FindCustom(std::string_view name) const;
};

// A template name can become an ini section: valid CP932, no "[", "]", control characters or line
// breaks.
bool IsUsableTemplateName(std::string_view name);

// The chosen-column list's editing (rows 0..n-1 are the columns, row n the empty end row).
class TColumnEditor {
public:
    TListPrintColumns Columns;

    int Count() const { return int(Columns.size()); }
    bool IsEndRow(int row) const { return row >= Count(); }
    // Inserts item with its default width and alignment before row (at the end on the end row).
    // False after the message when 100 columns exist.
    bool Add(int item, int row, const TItemFormats& formats);
    // Removes the column of row (the last column on the end row); its item, or nullopt when nothing
    // was removed.
    std::optional<int> Remove(int row);
    void Clear() { Columns.clear(); }
    bool CanMoveUp(int row) const { return row >= 1 && row < Count(); }
    bool CanMoveDown(int row) const { return row >= 0 && row < Count() - 1; }
    bool MoveUp(int row);
    bool MoveDown(int row);
    // Width 1..999 of the column of row; false (nothing changed) outside it or on the end row.
    bool SetWidth(int row, int width);
    bool SetAlign(int row, int align);
    // The items the item list offers: all in item order, without those in use (the blank stays).
    std::vector<int> FreeItems() const;
};

}  // namespace qv
