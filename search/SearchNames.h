// The search names of the name-and-address search and their tables, apart from the dialogs:
//
//   Category.DB   RecNo, AxsDateTime (when last chosen; empty = not in the history), Original (one
//                 of the user's own names), Kana (half-width katakana reading, 30), Kanji (the
//                 name, 50). Browsed by kana row, by the user's names and by the last 20 chosen.
//   Target.DB,    RecNo, Name (60), Category (the search name, 50), CategoryKana, Show: one name
//   Exception.DB  searched together with (Target) or excluded from (Exception) the search name;
//                 Show = chosen.
//   Original.DB   the same plus Flag (0 target item, 1 exclusion item): the user's own items.
//
// Names reach the tables only as bound values (keys, ranges, locates). Writes of several rows run
// in one transaction: a failure leaves the table as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DateTime.h"

namespace qv {

namespace table {
class Table;
}

// ----- the name list ---------------------------------------------------------------------------------

inline constexpr int kNameListKinds = 12;
inline constexpr int kNameKindOriginal = 10;  // 独自
inline constexpr int kNameKindHistory = 11;   // 履歴
inline constexpr int kNameHistoryRows = 20;
inline constexpr int kMaxCategoryRows = 100000;

// The kinds' captions (UTF-8): あ行 .. わ行, 独自, 履歴.
const char* NameKindCaption(int kind);

struct TNameRow {
    std::int32_t RecNo = 0;
    std::string Kana, Kanji;  // CP932
    bool Original = false;
};

// The rows of kind: a kana row in Kana order, the user's names in Kana order, or the history by
// time chosen, newest first, at most 20.
std::vector<TNameRow> LoadNameKind(table::Table& category, int kind);

// Column 0 of a row: the kana head (two bytes, three when one of them is a voiced or semi-voiced
// mark), blank when it equals the head of the row above.
std::string KanaHead(std::string_view kana);
std::string ShownKanaHead(std::string_view kana, std::string_view kanaAbove);

enum class NameRefusal { None, EmptyKana, EmptyKanji, KanaOutOfRange, Unchanged, Duplicate, Gone, Full, WriteFailed };
// The message of a refusal (UTF-8); empty for None and Unchanged, which say nothing.
const char* NameRefusalText(NameRefusal r);

struct TNameEdit {
    std::string Kana, Kanji;  // as typed (trimmed here)
    bool Original = false;
};
// Registers a new name (change: nullopt) or changes row *change. Answers the refusal and, when
// stored, the row's RecNo in recNo.
NameRefusal StoreName(table::Table& category, const TNameEdit& edit, std::optional<std::int32_t> change,
                      std::int32_t* recNo = nullptr, int maxRows = kMaxCategoryRows);

// Removes the rows from kind: deleted (kana rows), unmarked as the user's (独自) or taken out of
// the history (履歴). All or none: nullopt after a failure; else the rows changed.
std::optional<int> RemoveNames(table::Table& category, int kind, const std::vector<std::int32_t>& recNos);
// The question before removing count rows from kind (CP932).
std::string RemoveQuestion(int kind, int count);

// 決定: the row goes to the head of the history. False when it could not be written.
bool MarkNameChosen(table::Table& category, std::int32_t recNo, TDateTime now);

// ----- targets and exclusions ------------------------------------------------------------------------

inline constexpr std::int32_t kOriginalItemKey = 100000000;

// One name of the four lists with its sort key.
struct TKeyedName {
    std::string Name;  // CP932
    std::int64_t Key = 0;
};
// Inserts before the first entry with a greater key, else at the end; answers the position.
int InsertByKey(std::vector<TKeyedName>& list, TKeyedName name);

struct TTargetLists {
    std::vector<TKeyedName> Targets, TargetCandidates, Exclusions, ExclusionCandidates;
};
// The lists of searchName from the three tables (rows whose Category is exactly the name).
TTargetLists LoadTargetLists(table::Table& target, table::Table& exception, table::Table& original,
                             std::string_view searchName);
// A name both targeted and excluded: the first one, or nullopt.
std::optional<std::string> TargetedAndExcluded(const TTargetLists& lists);
// Writes the choice into the Show flags of the three tables, all or nothing. False after a
// failure (every table as it was).
bool StoreTargetChoice(table::Table& target, table::Table& exception, table::Table& original,
                       std::string_view searchName, const TTargetLists& lists);

// The user's items of one kind (0 target, 1 exclusion) for searchName, in Category order.
std::vector<std::string> LoadOriginalItems(table::Table& original, std::string_view searchName, int kind);
enum class ItemRefusal { None, Empty, SearchNameItself, ShippedExclusion, ShippedTarget, Duplicate, WriteFailed };
const char* ItemRefusalText(ItemRefusal r);
// Registers item (trimmed) as a user's item of kind, chosen (Show true).
ItemRefusal AddOriginalItem(table::Table& original, table::Table& shipped, std::string_view searchName, int kind,
                            std::string_view item);
// Deletes the user's items names of kind, all or none: the rows deleted, or nullopt.
std::optional<int> DeleteOriginalItems(table::Table& original, std::string_view searchName, int kind,
                                       const std::vector<std::string>& names);
// The chosen user's items of kind not yet in either list, to append after the item creator changed
// the table.
std::vector<TKeyedName> NewChosenItems(table::Table& original, std::string_view searchName, int kind,
                                       const std::vector<TKeyedName>& chosen, const std::vector<TKeyedName>& candidates);

}  // namespace qv
