/*
 * Reads and writes the table of search names and the three tables of target and exclusion names. A
 * name list is loaded by kind, and its rows are stored, removed or marked by RecNo; the time
 * written by the marking orders the history at the next load. The choice goes from three tables
 * into four lists in memory and back into Show flags, found again by name. The functions share the
 * caller's table cursors, so the writers drop a leftover range before they look rows up. Table
 * errors inside a write's transaction come back as a refusal, false or nullopt.
 */
#include "search/SearchNames.h"

#include <algorithm>

#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

using table::Key;
using table::KeyValue;
using table::Table;

namespace {

// Indexed by kind: the ten kana rows take 0 to 9, so the last two captions must stay at
// kNameKindOriginal and kNameKindHistory.
constexpr const char* kKindCaptions[kNameListKinds] = {"あ行", "か行", "さ行", "た行", "な行", "は行",
                                                        "ま行", "や行", "ら行", "わ行", "独自", "履歴"};
// The first bytes of the kana rows: ｱ ｶ ｻ ﾀ ﾅ ﾊ ﾏ ﾔ ﾗ ﾜ, and ﾝ closing the last.
constexpr unsigned char kRowStarts[11] = {0xB1, 0xB6, 0xBB, 0xC0, 0xC5, 0xCA, 0xCF, 0xD4, 0xD7, 0xDC, 0xDD};

// One more than the RecNo of the last row, 0 for an empty table. A range left set would make Last
// stop at the end of that range. The cursor and index are moved, so call it before Append.
std::int32_t NextRecNo(Table& t) {
    t.SetIndexName("");
    t.CancelRange();
    t.Last();
    return t.IsEmpty() ? 0 : t.GetInteger("RecNo") + 1;
}

// Every write of a step in one transaction: true when it landed, false when it was taken back.
template <class Fn>
bool InTransaction(Table& t, Fn&& fn) {
    try {
        // Lives inside the try block, so after an exception it is already destroyed, uncommitted,
        // when the handler runs. A false from fn also leaves without Commit.
        table::Transaction tx(t);
        if (!fn()) return false;
        tx.Commit();
        return true;
    } catch (const table::TableError&) {
        // An exception between Edit or Append and Post leaves a half-written row in the cursor;
        // Cancel drops it so that the next call starts from Browse.
        if (t.GetState() != Table::State::Browse) t.Cancel();
        return false;
    }
}

}  // namespace

const char* NameKindCaption(int kind) { return kind >= 0 && kind < kNameListKinds ? kKindCaptions[kind] : ""; }

std::vector<TNameRow> LoadNameKind(Table& category, int kind) {
    std::vector<TNameRow> rows;
    if (kind < 0 || kind >= kNameListKinds) return rows;
    // The order here fixes the column numbers used below: 0 RecNo, 1 Kana, 2 Kanji, 3 Original, 4
    // AxsDateTime.
    const std::vector<int> fields = {category.FieldNo("RecNo"), category.FieldNo("Kana"), category.FieldNo("Kanji"),
                                     category.FieldNo("Original"), category.FieldNo("AxsDateTime")};
    const auto row = [](const Table::ColumnRow& r) {
        return TNameRow{r.Integer(0), std::string(r.Text(1)), std::string(r.Text(2)), r.Boolean(3)};
    };
    if (kind == kNameKindHistory) {
        // The time index runs oldest first; the newest are its last rows.
        std::vector<std::pair<TDateTime, TNameRow>> chosen;
        // Rows without a time have never been chosen, or were taken out of the history, and are
        // left out. The whole index is read, as the wanted rows come last.
        category.ReadColumns(fields, "AxsDateTime", [&](const Table::ColumnRow& r) {
            if (!r.IsNull(4)) chosen.emplace_back(r.DateTime(4), row(r));
            return true;
        });
        // Newest first; being stable, the sort keeps rows of the same time in the order read.
        // Times 3, 5, 5 become 5, 5, 3 with the two 5s not swapped.
        std::stable_sort(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < chosen.size() && i < std::size_t(kNameHistoryRows); ++i)
            rows.push_back(std::move(chosen[i].second));
        return rows;
    }
    if (kind == kNameKindOriginal) {
        category.ReadColumns(fields, "Kana", [&](const Table::ColumnRow& r) {
            if (r.Boolean(3)) rows.push_back(row(r));
            return true;
        });
        return rows;
    }
    // The Kana index orders by bytes: a kana row is the run of rows whose first byte lies in its span.
    const unsigned char low = kRowStarts[kind], high = kRowStarts[kind + 1];
    // For kind 1 the span is 0xB6 up to but not including 0xBB: a row starting with 0xB2 is passed
    // over, 0xB8 is taken, and 0xBB answers false to end the read, since no later row can belong.
    category.ReadColumns(fields, "Kana", [&](const Table::ColumnRow& r) {
        const std::string_view kana = r.Text(1);
        // An empty reading counts as 0, below the lowest row start, so it appears in none of the
        // kana rows.
        const unsigned char first = kana.empty() ? 0 : static_cast<unsigned char>(kana.front());
        if (first >= high) return false;
        if (first >= low) rows.push_back(row(r));
        return true;
    });
    return rows;
}

std::string KanaHead(std::string_view kana) {
    const std::string_view marks[] = {"\xDE", "\xDF"};  // ﾞ ﾟ
    // In half-width katakana a voicing mark is a byte of its own. B6 DE B7 and B1 B6 DE both give
    // three bytes, so the mark is not cut from its kana; B1 B2 B3 gives B1 B2. Shorter readings
    // come back whole.
    const std::string_view three = kana.substr(0, 3);
    for (std::string_view m : marks)
        if (three.find(m) != std::string_view::npos) return std::string(three);
    return std::string(kana.substr(0, 2));
}

std::string ShownKanaHead(std::string_view kana, std::string_view kanaAbove) {
    // Heads are compared, not whole readings: B1 B2 B3 under B1 B2 B4 shows blank, as both heads
    // are B1 B2. With an empty kanaAbove the head is shown.
    std::string head = KanaHead(kana);
    return head == KanaHead(kanaAbove) && !kanaAbove.empty() ? std::string() : head;
}

const char* NameRefusalText(NameRefusal r) {
    switch (r) {
    case NameRefusal::EmptyKana: return "カナを入力してください  ";
    case NameRefusal::EmptyKanji: return "漢字を入力してください  ";
    case NameRefusal::KanaOutOfRange: return "カナの最初の１文字目は  \r\n「ｱ」～「ﾜ」の範囲で入力してください  ";
    case NameRefusal::Duplicate: return "同じ内容が既に登録されています  ";
    case NameRefusal::Gone: return "変更データを参照できませんでした  ";
    case NameRefusal::Full: return "最大登録件数10万件に達しました  \r\nこれ以上登録できません  ";
    case NameRefusal::WriteFailed: return "データを保存できませんでした  ";
    case NameRefusal::None:
    case NameRefusal::Unchanged: break;
    }
    return "";
}

// The checks run from the cheapest to those needing the table, and the first that fails decides
// the refusal. Nothing is written until all have passed.
NameRefusal StoreName(Table& category, const TNameEdit& edit, std::optional<std::int32_t> change, std::int32_t* recNo,
                      int maxRows) {
    const std::string kana(TrimBlanks(edit.Kana)), kanji(TrimBlanks(edit.Kanji));
    if (kana.empty()) return NameRefusal::EmptyKana;
    if (kanji.empty()) return NameRefusal::EmptyKanji;
    const unsigned char first = static_cast<unsigned char>(kana.front());
    // The same span as kRowStarts, whose closing 0xDD is exclusive. A reading accepted here
    // therefore falls into exactly one kana row of LoadNameKind.
    if (first < 0xB1 || first > 0xDC) return NameRefusal::KanaOutOfRange;

    category.CancelRange();
    category.SetIndexName("");
    TDateTime kept = 0;
    bool keptSet = false;
    if (change) {
        if (!category.FindKey({*change})) return NameRefusal::Gone;
        // Compared with the trimmed text, so blanks added around an unchanged name still count as
        // no change.
        if (category.GetString("Kana") == kana && category.GetString("Kanji") == kanji &&
            category.GetBoolean("Original") == edit.Original)
            return NameRefusal::Unchanged;
        // Read while the cursor stands on the row, because the duplicate search moves it. keptSet
        // stays false for a row without a time; writing a zero time there would put it into the
        // history.
        keptSet = !category.IsNull("AxsDateTime");
        kept = category.GetDateTime("AxsDateTime");
    }
    // Rows of the same reading: every one, wherever a case variant of it sorts.
    bool duplicate = false;
    category.SetIndexName("Kana");
    category.SetRange({KeyValue(kana)}, {KeyValue(kana)});
    // The row being changed is not its own duplicate: when only Original differs, the search meets
    // that row itself and passes on by its RecNo.
    for (category.First(); !category.Eof() && !duplicate; category.Next())
        duplicate = category.GetString("Kana") == kana && category.GetString("Kanji") == kanji &&
                    (!change || category.GetInteger("RecNo") != *change);
    category.CancelRange();
    // The lookups by RecNo below need the index switched back from Kana.
    category.SetIndexName("");
    if (duplicate) return NameRefusal::Duplicate;
    // Only a new row counts against the limit; a full table can still have its rows changed. With
    // maxRows 100000, the 100000th row is accepted and the next one refused.
    if (!change && category.RecordCount() >= maxRows) return NameRefusal::Full;

    std::int32_t stored = change.value_or(0);
    const bool ok = InTransaction(category, [&] {
        if (change) {
            // Looked up again because the duplicate search left the cursor elsewhere. A row that
            // has vanished meanwhile answers false, and the transaction ends uncommitted.
            if (!category.FindKey({*change})) return false;
            category.Edit();
        } else {
            // Must come before Append, since it moves the cursor to the last row.
            stored = NextRecNo(category);
            category.Append();
            category.SetInteger("RecNo", stored);
        }
        if (keptSet) category.SetDateTime("AxsDateTime", kept);
        category.SetBoolean("Original", edit.Original);
        category.SetString("Kana", kana);
        category.SetString("Kanji", kanji);
        category.Post();
        return true;
    });
    // After a failed change, a second lookup tells a row that no longer exists from one that could
    // not be written. A failed new row is always WriteFailed.
    if (!ok) return change && !category.FindKey({*change}) ? NameRefusal::Gone : NameRefusal::WriteFailed;
    if (recNo) *recNo = stored;
    return NameRefusal::None;
}

std::optional<int> RemoveNames(Table& category, int kind, const std::vector<std::int32_t>& recNos) {
    int changed = 0;
    category.CancelRange();
    category.SetIndexName("");
    const bool ok = InTransaction(category, [&] {
        for (std::int32_t recNo : recNos) {
            // A row already gone is no failure: it is skipped and not counted, so three numbers
            // with one missing answer 2.
            if (!category.FindKey({recNo})) continue;
            // Kinds 0 to 9 delete the row itself, which also takes it out of the user's names and
            // the history. The other two kinds only clear the field that lists it there.
            if (kind < kNameKindOriginal) {
                category.Delete();
            } else {
                category.Edit();
                if (kind == kNameKindOriginal) category.SetBoolean("Original", false);
                else category.SetNull("AxsDateTime");
                category.Post();
            }
            ++changed;
        }
        return true;
    });
    // nullopt means failure; 0 means that none of the rows were found.
    if (!ok) return std::nullopt;
    return changed;
}

std::string RemoveQuestion(int kind, int count) {
    const char* what = kind == kNameKindOriginal  ? "件のデータを「独自」欄から削除します"
                       : kind == kNameKindHistory ? "件のデータを「履歴」欄から削除します"
                                                  : "件のデータを削除します";
    // For kind 2 and count 3 the first line reads 3件のデータを削除します, with the question on the second.
    return std::to_string(count) + text::Sjis(what) + "\r\n" + text::Sjis("よろしいですか？  ");
}

bool MarkNameChosen(Table& category, std::int32_t recNo, TDateTime now) {
    category.CancelRange();
    category.SetIndexName("");
    return InTransaction(category, [&] {
        if (!category.FindKey({recNo})) return false;
        category.Edit();
        // LoadNameKind sorts by this time, so now must be later than the stored times for the row
        // to come first. Rows pushed past the twentieth keep their time and are merely not listed.
        category.SetDateTime("AxsDateTime", now);
        category.Post();
        return true;
    });
}

// ----- targets and exclusions ------------------------------------------------------------------------

int InsertByKey(std::vector<TKeyedName>& list, TKeyedName name) {
    // Strictly greater, so a name with an equal key goes after those already there: key 1 into 0,
    // 1, 3 lands at position 2.
    const auto at = std::find_if(list.begin(), list.end(), [&](const TKeyedName& n) { return n.Key > name.Key; });
    // Taken before the insert, which invalidates the iterator.
    const int pos = static_cast<int>(at - list.begin());
    list.insert(at, std::move(name));
    return pos;
}

namespace {

struct NameRow {
    std::int32_t RecNo;
    std::string Name;
    bool Show;
    std::int32_t Flag;
};

// The rows of t whose Category is exactly searchName, in Category index order. The index ignores
// case, so the range holds the case variants too; they are passed over, not taken as the end.
std::vector<NameRow> RowsOf(Table& t, std::string_view searchName) {
    std::vector<NameRow> rows;
    // The shipped tables have no Flag column; their rows get 0 instead of a read of a missing
    // field.
    const bool hasFlag = t.Definition().FieldIndex("Flag") >= 0;
    t.SetIndexName("Category");
    t.SetRange({KeyValue(searchName)}, {KeyValue(searchName)});
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.GetString("Category") != searchName) continue;
        rows.push_back({t.GetInteger("RecNo"), t.GetString("Name"), t.GetBoolean("Show"), hasFlag ? t.GetInteger("Flag") : 0});
    }
    t.CancelRange();
    return rows;
}

void LoadShipped(Table& t, std::string_view searchName, std::vector<TKeyedName>& chosen, std::vector<TKeyedName>& candidates) {
    for (NameRow& r : RowsOf(t, searchName)) {
        std::vector<TKeyedName>& list = r.Show ? chosen : candidates;
        // The key is the position within the name's own list: Show values true, false, true give
        // chosen keys 0 and 1 and candidate key 0. Keys can thus repeat between the two lists.
        list.push_back({std::move(r.Name), static_cast<std::int64_t>(list.size())});
    }
}

bool Contains(const std::vector<TKeyedName>& list, std::string_view name) {
    return std::any_of(list.begin(), list.end(), [&](const TKeyedName& n) { return n.Name == name; });
}

// The first row of t with these values and the Show flag !show gets show.
void SetShow(Table& t, std::string_view searchName, const std::string& name, std::optional<int> flag, bool show) {
    // Show is part of the search, so a row that already has the wanted value is not found and not
    // rewritten.
    std::vector<std::pair<std::string, KeyValue>> where = {
        {"Category", KeyValue(searchName)}, {"Name", KeyValue(name)}, {"Show", KeyValue(!show)}};
    // Given for the user's own table only, where one name may be both a target item and an
    // exclusion item.
    if (flag) where.push_back({"Flag", KeyValue(*flag)});
    if (!t.Locate(where)) return;
    t.Edit();
    t.SetBoolean("Show", show);
    t.Post();
}

}  // namespace

TTargetLists LoadTargetLists(Table& target, Table& exception, Table& original, std::string_view searchName) {
    TTargetLists lists;
    LoadShipped(target, searchName, lists.Targets, lists.TargetCandidates);
    LoadShipped(exception, searchName, lists.Exclusions, lists.ExclusionCandidates);
    // The user's items follow the shipped names in each list. Their key offset keeps them behind
    // when InsertByKey moves a name between lists: RecNo 5 becomes 100000005.
    for (NameRow& r : RowsOf(original, searchName)) {
        const bool targetItem = r.Flag == 0;
        std::vector<TKeyedName>& list = targetItem ? (r.Show ? lists.Targets : lists.TargetCandidates)
                                                   : (r.Show ? lists.Exclusions : lists.ExclusionCandidates);
        list.push_back({std::move(r.Name), std::int64_t(r.RecNo) + kOriginalItemKey});
    }
    return lists;
}

std::optional<std::string> TargetedAndExcluded(const TTargetLists& lists) {
    for (const TKeyedName& t : lists.Targets)
        if (Contains(lists.Exclusions, t.Name)) return t.Name;
    return std::nullopt;
}

bool StoreTargetChoice(Table& target, Table& exception, Table& original, std::string_view searchName,
                       const TTargetLists& lists) {
    for (Table* t : {&target, &exception, &original}) {
        t->CancelRange();
        t->SetIndexName("");
    }
    try {
        table::Transaction txTarget(target), txException(exception), txOriginal(original);
        const auto apply = [&](Table& shipped, int flag, const std::vector<TKeyedName>& chosen,
                               const std::vector<TKeyedName>& candidates) {
            // A list entry does not say which table it came from, so each name is tried in the
            // shipped table and in the user's own; where it is absent, SetShow does nothing.
            for (const TKeyedName& n : chosen) {
                SetShow(shipped, searchName, n.Name, std::nullopt, true);
                SetShow(original, searchName, n.Name, flag, true);
            }
            for (const TKeyedName& n : candidates) {
                SetShow(shipped, searchName, n.Name, std::nullopt, false);
                SetShow(original, searchName, n.Name, flag, false);
            }
        };
        apply(target, 0, lists.Targets, lists.TargetCandidates);
        apply(exception, 1, lists.Exclusions, lists.ExclusionCandidates);
        // The commits start only after the last flag is written, so an error in one of the writes
        // leaves all three transactions uncommitted.
        txTarget.Commit();
        txException.Commit();
        txOriginal.Commit();
        return true;
    } catch (const table::TableError&) {
        // Only a table with an edit still pending is cancelled; one in Browse or Inactive has
        // nothing to take back.
        for (Table* t : {&target, &exception, &original})
            if (t->GetState() != Table::State::Browse && t->GetState() != Table::State::Inactive) t->Cancel();
        return false;
    }
}

std::vector<std::string> LoadOriginalItems(Table& original, std::string_view searchName, int kind) {
    std::vector<std::string> items;
    // Show is not looked at: items the user has not chosen are listed too.
    for (NameRow& r : RowsOf(original, searchName))
        if (r.Flag == kind) items.push_back(std::move(r.Name));
    return items;
}

const char* ItemRefusalText(ItemRefusal r) {
    switch (r) {
    case ItemRefusal::Empty: return "登録したい項目名を入力してください  ";
    case ItemRefusal::SearchNameItself: return "検索名称自体を登録することはできません  ";
    case ItemRefusal::ShippedExclusion: return "既に同じ項目が除外項目に登録されています  ";
    case ItemRefusal::ShippedTarget: return "既に同じ項目が対象項目に登録されています  ";
    case ItemRefusal::Duplicate: return "既に同じ項目が登録されています  ";
    case ItemRefusal::WriteFailed: return "データを保存できませんでした  ";
    case ItemRefusal::None: break;
    }
    return "";
}

ItemRefusal AddOriginalItem(Table& original, Table& shipped, std::string_view searchName, int kind, std::string_view item) {
    const std::string name(TrimBlanks(item));
    if (name.empty()) return ItemRefusal::Empty;
    if (name == searchName) return ItemRefusal::SearchNameItself;
    shipped.CancelRange();
    // The refusal is picked by kind, so shipped must be the exclusion table for kind 1 and the
    // target table for kind 0.
    if (shipped.Locate({{"Category", KeyValue(searchName)}, {"Name", KeyValue(name)}}))
        return kind == 1 ? ItemRefusal::ShippedExclusion : ItemRefusal::ShippedTarget;
    original.CancelRange();
    // Flag is part of the search, so the same name may be registered once as a target and once as
    // an exclusion; TargetedAndExcluded finds such a pair when both are chosen.
    if (original.Locate({{"Category", KeyValue(searchName)}, {"Name", KeyValue(name)}, {"Flag", KeyValue(kind)}}))
        return ItemRefusal::Duplicate;
    const bool ok = InTransaction(original, [&] {
        // Before Append, as in StoreName, because it moves the cursor.
        const std::int32_t recNo = NextRecNo(original);
        original.Append();
        original.SetInteger("RecNo", recNo);
        original.SetString("Name", name);
        original.SetString("Category", searchName);
        original.SetString("CategoryKana", "");
        original.SetInteger("Flag", kind);
        original.SetBoolean("Show", true);
        original.Post();
        return true;
    });
    return ok ? ItemRefusal::None : ItemRefusal::WriteFailed;
}

std::optional<int> DeleteOriginalItems(Table& original, std::string_view searchName, int kind,
                                       const std::vector<std::string>& names) {
    int deleted = 0;
    original.CancelRange();
    original.SetIndexName("");
    const bool ok = InTransaction(original, [&] {
        for (const std::string& name : names) {
            // Each name deletes at most one row, the first match; a name not found is skipped and
            // not counted.
            if (!original.Locate({{"Category", KeyValue(searchName)}, {"Name", KeyValue(name)}, {"Flag", KeyValue(kind)}}))
                continue;
            original.Delete();
            ++deleted;
        }
        return true;
    });
    if (!ok) return std::nullopt;
    return deleted;
}

std::vector<TKeyedName> NewChosenItems(Table& original, std::string_view searchName, int kind,
                                       const std::vector<TKeyedName>& chosen, const std::vector<TKeyedName>& candidates) {
    std::vector<TKeyedName> added;
    for (NameRow& r : RowsOf(original, searchName)) {
        // Matched by name against both lists, so an item the user has just moved to the candidates
        // is not added again, though its stored Show is still true.
        if (r.Flag != kind || !r.Show || Contains(chosen, r.Name) || Contains(candidates, r.Name)) continue;
        // The same key as in LoadTargetLists, so an added item sorts as it would after a fresh
        // load.
        added.push_back({std::move(r.Name), std::int64_t(r.RecNo) + kOriginalItemKey});
    }
    return added;
}

}  // namespace qv
