// What the text import takes from where: the 79 import items, the up to nine parts each item is
// assembled from (a column of the source file or a fixed text), the commands that edit them with
// the button states they leave behind, and the automatic assignment by column names.
//
// No widgets here: the import window shows this model and forwards its commands to it, so that the
// rules can be exercised without a screen. Texts are CP932; items and parts are numbered from 1 as
// the window shows them, columns from 0 as the file holds them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kImportItemCount = 79;
inline constexpr int kImportPartCount = 9;

// The item's name in the grid (CP932). Items 55-62 and 64-73 take the user's current names of the
// keywords and protected memos from the program's globals.
std::string ImportItemName(int item);
// The longest fixed value the item takes, in CP932 bytes; 0 = no limit.
int ImportConstMaxLength(int item);

// The names a column must bear to be taken into an item by the automatic assignment, in the order
// they are tried (CP932). Item 10 is served twice: pass 0 the prefecture, pass 1 the address.
std::vector<std::string> ImportItemSynonyms(int item, int pass = 0);

enum class ImportPartKind : std::uint8_t {
    Empty,
    Column,         // a named column of the file
    UnnamedColumn,  // a column whose name is blank or just "" (shown as 項目 and its position)
    Fixed,          // a text typed by the user
};

struct ImportPart {
    ImportPartKind kind = ImportPartKind::Empty;
    int column = -1;   // 0-based, for the two column kinds
    std::string text;  // the grid cell's text; for a fixed value the value itself

    bool Empty() const { return kind == ImportPartKind::Empty; }
    bool operator==(const ImportPart&) const = default;
};

using ImportParts = std::array<ImportPart, kImportPartCount>;

// The assignment buttons as the last command left them. Set and Add share one place: exactly one
// of them is shown.
struct ImportButtons {
    bool setVisible = true;
    bool setEnabled = false;
    bool addVisible = false;
    bool addEnabled = false;
    bool constEnabled = false;
    bool deleteEnabled = false;
    bool rowClearEnabled = false;
    bool allClearEnabled = false;
    bool upEnabled = false;
    bool downEnabled = false;
    bool allSetEnabled = false;

    bool operator==(const ImportButtons&) const = default;
};

// Which of the window's choices can be used: the matching of existing entries (update mode, with a
// file read), the add mode's own (address completion, legal form) and the legal form's kind and
// priority (add mode with the legal form set).
struct ImportOptionsOpen {
    bool matching = false;
    bool addOptions = false;
    bool corpOptions = false;

    bool operator==(const ImportOptionsOpen&) const = default;
};
ImportOptionsOpen OpenImportOptions(bool updateMode, bool fileLoaded, bool setCorp);

// True when a column of this name (as read from the file) is shown by its position: its trimmed
// name without half- and full-width blanks is empty or exactly two double quotes.
bool IsUnnamedColumn(std::string_view name);
// The text a column reference shows: the trimmed name, or "項目" and the 1-based position.
std::string ColumnCellText(std::string_view name, int column);

// Compares two names as the automatic assignment does: both trimmed (the column's name also
// without enclosing double quotes) and made half-width, then equal ignoring the case of the letters.
bool SameImportName(std::string_view columnName, std::string_view listName);

class ImportAssignment {
public:
    ImportAssignment();

    // A newly read file: its column names as read (untrimmed, quotes kept). Every assignment is
    // dropped and the buttons become those of a freshly read file.
    void LoadColumns(std::vector<std::string> names);
    bool FileLoaded() const { return loaded_; }
    const std::vector<std::string>& Columns() const { return columns_; }

    const ImportParts& Parts(int item) const { return parts_[Index(item)]; }
    const ImportPart& Part(int item, int part) const { return parts_[Index(item)][static_cast<std::size_t>(part - 1)]; }
    bool Assigned(int item) const { return !Parts(item)[0].Empty(); }
    bool AnyAssigned() const;
    // Number of parts used (they are always 1 to n).
    int UsedParts(int item) const;

    int CurrentItem() const { return current_; }
    // The item grid's current row changed (a click, the keys, a drag over it).
    void SelectItem(int item);
    const ImportButtons& Buttons() const { return buttons_; }

    // ---- commands on the current item; column is the source list's current row ----
    // Set or Add, whichever is shown (double click, Insert, a drop). A column the file does not
    // have changes nothing.
    void SetOrAdd(int column);
    void Set(int column);
    void Add(int column);
    // A fixed value: false (nothing changes) when the text is blank or all nine parts are used.
    bool AddFixed(std::string_view text);
    void Delete();
    void RowClear();
    void AllClear();
    void Up();
    void Down();

    // The whole automatic assignment after the user said yes: every item cleared, then each
    // item's names tried against the columns. The caller checks "skip the first record".
    void AutoSetAll();
    // One pass for one item: the leftmost column whose name matches one of names goes into the
    // first empty part, its cell showing the list's name. False when nothing was assigned.
    bool AutoSetItem(int item, const std::vector<std::string>& names);

private:
    static std::size_t Index(int item) { return static_cast<std::size_t>(item - 1); }
    int FirstEmptyPart(int item) const;  // 1-9, 0 when all are used
    bool ValidColumn(int column) const;
    ImportPart ColumnPart(int column) const;  // column must be valid
    void PutPart(int item, int part, ImportPart value);
    void ResetRowButtons();
    void UpdateAllClearButton();
    void UpdateMoveButtons(int item);
    void ShowAssignedButtons();  // Set hidden / Add shown, Delete and Row clear enabled
    void Move(int delta);

    std::vector<std::string> columns_;
    std::array<ImportParts, kImportItemCount> parts_{};
    int current_ = 1;
    bool loaded_ = false;
    ImportButtons buttons_;
};

}  // namespace qv
