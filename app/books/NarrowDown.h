// Narrow-down conditions of the address list: the items a condition can compare (AdrsFieldDefs),
// the test of one entry against the list's condition and group choice, and the two files of
// conditions in the data folder, Search.lst (the list's current condition) and Search.ptn (named
// patterns of the narrow-down dialog). NarrowDown.cpp describes both file layouts.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/books/EntryFields.h"

namespace qv {

// ValueKind of an item.
enum : std::int32_t {
    kNarrowText = 0,        // compares Text with a field
    kNarrowList = 1,        // a choice of the item's fixed list (Value1)
    kNarrowYearMonth = 11,  // Value1 <= year x 100 + month <= Value2
};

// Match of a text item.
enum : std::int32_t {
    kMatchNone = -1,    // blank test, or not a text item
    kMatchPrefix = 0,   // "前方一致"
    kMatchContains = 1, // "あいまい"
    kMatchSuffix = 2,   // "後方一致"
};

struct TNarrowDownItem {
    std::int32_t ItemNo = 0;  // row of AdrsFieldDefs
    std::int32_t ValueKind = kNarrowText;
    std::string Text;  // CP932; for 名前 and 連名1-5 in the "@XXXX" form (read as plain text when it is not)
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::int32_t Match = kMatchNone;
    bool NotFlag = false;

    bool operator==(const TNarrowDownItem&) const = default;
};

struct TNarrowDownCondition {
    std::vector<TNarrowDownItem> Items;
    bool AndAll = true;  // true: "すべて一致"; false: "いずれかが一致"

    void Clear() {
        Items.clear();
        AndAll = true;
    }
    bool operator==(const TNarrowDownCondition&) const = default;
};

// ---- the items a condition compares ----

// Input types of AdrsFieldDefs.
enum : int {
    kInputFree = 0,       // free text
    kInputHistory = 1,    // text with a drop-down of earlier inputs
    kInputList = 2,       // fixed list
    kInputYearMonth = 3,  // year-month range
};

inline constexpr int kAdrsFieldDefCount = 34;

// Rows of AdrsFieldDefs that the dialog and the test name.
enum : int {
    kFieldTel = 1,
    kFieldTelDiv = 2,
    kFieldFax = 3,
    kFieldPubDate = 4,
    kFieldPortable1 = 5,
    kFieldPortable2 = 6,
    kFieldPos = 7,
    kFieldAddress = 8,
    kFieldPrivCorp = 9,
    kFieldMyNumber = 10,
    kFieldName = 15,
    kFieldJoint1 = 19,
    kFieldJoint5 = 23,
    kFieldKeyword1 = 24,
    kFieldKeyword8 = 31,
    kFieldSymbolMark = 33,
};

struct TAdrsFieldDef {
    std::string Caption;  // CP932
    int InputType;
    int MaxLength;  // 0: no limit; rows 15 and 19-23 count wide characters, the others bytes
};

// Row 0..33; nullptr outside.
const TAdrsFieldDef* AdrsFieldDef(int row);
// The value kind that the dialog gives a row's items.
int ValueKindOfRow(int row);
// The fixed list of a type-2 row (CP932), empty for the other rows.
const std::vector<std::string>& AdrsFieldList(int row);

// ---- the test ----

// What the test reads besides the entry: the list window's group choice and condition, and the
// administrator state of the protected fields.
struct TNarrowDownContext {
    int ViewGroup = 0;  // 0 all, 1 only entries without group, 2..11 only group 1..10
    const TNarrowDownCondition* Condition = nullptr;
    bool DisableSearch = false;   // the list's "絞り込みと重複表示の無効化" is checked
    bool MyNumberHidden = false;  // an administrator password is set and administrator mode is off
    std::string ProtectKey;       // key of the enciphered fields
};

// A context from the program-wide administrator state and protected-field key.
TNarrowDownContext MakeNarrowDownContext(int viewGroup, const TNarrowDownCondition* condition, bool disableSearch);

// The fields the condition's items read (none when the condition has no items).
TFieldNeeds NeedsOf(const TNarrowDownCondition& condition);
// The fields that some condition may read: every item's.
TFieldNeeds EveryNarrowDownNeed();

// Tests entries against one context. Items that only a hand-made file can carry (a value kind the
// dialog never gives the row, an ItemNo outside the table, a text with no match kind) never hold,
// and neither does a My Number that cannot be deciphered.
class TNarrowDownMatcher {
public:
    explicit TNarrowDownMatcher(TNarrowDownContext context);
    bool Match(const TEntryView& entry);
    // Whether Match holds for every entry: no group chosen and no condition that applies.
    bool AcceptsEvery() const;
    // The group choice alone (the duplicate display filters by it too).
    static bool InViewGroup(int viewGroup, std::int32_t group);

private:
    // Whether the condition tests entries at all (it has items and is not switched off).
    bool ConditionApplies() const;
    bool MatchItem(const TNarrowDownItem& item, const TEntryView& entry);
    bool MatchText(const TNarrowDownItem& item, std::string_view field) const;
    bool MatchWideText(const TNarrowDownItem& item, std::string_view field) const;

    TNarrowDownContext context_;
    std::string joined_;  // scratch for the joined address
};

// ---- files ----

// Search.lst bytes of a condition; nullopt when it cannot be stored (more than 255 items, a text
// longer than the 32-bit length).
std::optional<std::string> EncodeSearchList(const TNarrowDownCondition& condition);
// The condition of Search.lst bytes; nullopt when anything is cut short.
std::optional<TNarrowDownCondition> DecodeSearchList(std::string_view bytes);

struct TNarrowDownPattern {
    std::string Name;  // CP932
    TNarrowDownCondition Condition;
    bool operator==(const TNarrowDownPattern&) const = default;
};

// Search.ptn bytes; nullopt when more than 255 patterns or a name of more than 255 bytes.
std::optional<std::string> EncodePatterns(const std::vector<TNarrowDownPattern>& patterns);
// The patterns of Search.ptn bytes: reading stops at the first pattern that is cut short, keeping
// those before it.
std::vector<TNarrowDownPattern> DecodePatterns(std::string_view bytes);

inline constexpr const char* kSearchListFile = "Search.lst";
inline constexpr const char* kSearchPatternFile = "Search.ptn";

// Reads Search.lst into condition (cleared first). True when the file exists and was read whole;
// a short file leaves the condition cleared.
bool LoadSearchList(const std::filesystem::path& file, TNarrowDownCondition& condition);
// Writes Search.lst, or removes it when the condition has no items. A failure shows
// "絞り込み条件が保存できませんでした  " and leaves the file as it was.
bool SaveSearchList(const std::filesystem::path& file, const TNarrowDownCondition& condition);

// Reads Search.ptn; no file, no patterns.
std::vector<TNarrowDownPattern> LoadPatterns(const std::filesystem::path& file);
// Writes Search.ptn, or removes it when there is no pattern. A failure shows
// "パターンが保存できませんでした  " and leaves the file as it was.
bool SavePatterns(const std::filesystem::path& file, const std::vector<TNarrowDownPattern>& patterns);

}  // namespace qv
