/*
 * Holds the fixed tables of import items and the model through which the columns of a text file
 * are assigned to them. LoadColumns supplies the column names and drops older assignments; after
 * that the commands change the parts of the current item and leave the button states to match. An
 * item's parts are filled from the first without gaps, and the tests for empty, used and full all
 * rest on that. The automatic assignment runs from ImportItemSynonyms through AutoSetItem to
 * SameImportName and writes parts without touching the buttons, so AutoSetAll brings those up to
 * date at its end.
 */
#include "dataexchange/textmodel/ImportAssignment.h"

#include <utility>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace {

using text::Sjis;

struct ImportItemDef {
    const char* name;  // UTF-8; nullptr for the items named by the user
    // Handed out by ImportConstMaxLength; the commands of the model don't consult it.
    int constMax;
};

// Items 1-79 in grid order.
constexpr std::array<ImportItemDef, kImportItemCount> kItems = {{
    {"グループ名", 20}, {"顧客コード", 20}, {"電話番号", 13}, {"代表電話", 4}, {"FAX番号", 13},
    {"初期掲載年月", 7}, {"携帯番号１", 13}, {"携帯番号２", 13}, {"郵便番号", 8}, {"住所１", 40},
    {"住所２", 100}, {"住所３", 116}, {"住所カナ", 100}, {"市町村コード", 5}, {"緯度", 10},
    {"経度", 10}, {"個人会社区分", 4}, {"マイナンバー", 13}, {"会社名", 120}, {"会社名カナ", 80},
    {"部署", 100}, {"役職", 50}, {"従業員番号", 15}, {"名前", 30}, {"名前カナ", 25},
    {"敬称", 10}, {"宛名印刷名前未使用", 10}, {"URL", 128}, {"メールアドレス１", 64}, {"メールアドレス２", 64},
    {"連名１", 22}, {"連名２", 22}, {"連名３", 22}, {"連名４", 22}, {"連名５", 22},
    {"連名敬称１", 10}, {"連名敬称２", 10}, {"連名敬称３", 10}, {"連名敬称４", 10}, {"連名敬称５", 10},
    {"連名マイナンバー１", 13}, {"連名マイナンバー２", 13}, {"連名マイナンバー３", 13}, {"連名マイナンバー４", 13},
    {"連名マイナンバー５", 13}, {"連名主", 30}, {"連名印刷対象", 4}, {"連名印刷対象１", 4}, {"連名印刷対象２", 4},
    {"連名印刷対象３", 4}, {"連名印刷対象４", 4}, {"連名印刷対象５", 4}, {"印刷指定", 8}, {"差出人", 30},
    {nullptr, 100}, {nullptr, 100}, {nullptr, 100}, {nullptr, 100}, {nullptr, 100},
    {nullptr, 100}, {nullptr, 100}, {nullptr, 100}, {"備考", 0}, {nullptr, 60},
    {nullptr, 60}, {nullptr, 60}, {nullptr, 60}, {nullptr, 60}, {nullptr, 60},
    {nullptr, 60}, {nullptr, 60}, {nullptr, 60}, {nullptr, 60}, {"保護フリーメモ", 0},
    {"外部リンク", 0}, {"シンボルマーク", 2}, {"シンボル色", 8}, {"登録日付", 10}, {"登録時刻", 8},
}};

// Keywords are items 55-62 and protected memos 64-73. Item 63 between them and item 74 after them
// have fixed names, so the two ranges can't be merged.
constexpr int kFirstKeywordItem = 55;
constexpr int kFirstMemoItem = 64;

// The upper bound is exclusive: 55 + 8 = 63 is no longer a keyword.
bool IsKeywordItem(int item) { return item >= kFirstKeywordItem && item < kFirstKeywordItem + 8; }
bool IsMemoItem(int item) { return item >= kFirstMemoItem && item < kFirstMemoItem + 10; }

using Names = std::vector<const char*>;

// The fixed names tried for each item, in order; the keyword and protected-memo items get the
// user's own name appended. Item 10's second pass is kAddressPass.
const std::array<Names, kImportItemCount>& SynonymTable() {
    // Built at the first call. A row's position is the item number less one, as in kItems, and a
    // row left out would shift all later items while the last one silently got an empty list.
    static const std::array<Names, kImportItemCount> table = {{
        {"グループ", "グループ名"},
        {"顧客コード"},
        {"電話番号", "電話番号１", "電話", "TEL"},
        {"代表", "代表電話"},
        {"FAX番号", "FAX"},
        {"初期掲載年月"},
        {"携帯番号", "携帯番号１", "携帯電話", "携帯電話１", "携帯", "携帯１"},
        {"携帯番号２", "携帯電話２", "携帯２"},
        {"郵便番号", "〒"},
        {"都道府県"},
        {"住所２", "残り住所"},
        {"住所３"},
        {"住所カナ", "住所フリガナ", "フリガナ（住所）"},
        {"市町村コード", "住所コード", "市区郡町村コード"},
        {"緯度", "緯度(msec)"},
        {"経度", "経度(msec)"},
        {"個人会社区分", "個人法人区分"},
        {"マイナンバー", "個人番号", "法人番号"},
        {"会社名", "会社名漢字"},
        {"会社名カナ", "会社名フリガナ", "フリガナ（会社）"},
        {"部署", "部署１", "部署名", "部署名１"},
        {"役職", "役職名"},
        {"従業員番号", "社員番号"},
        {"名前", "名前漢字", "名称", "名称漢字", "掲載名", "掲載名漢字", "氏名", "氏名漢字"},
        {"名前カナ", "名前フリガナ", "名称カナ", "掲載名カナ", "氏名カナ"},
        {"敬称"},
        {"宛名印刷名前未使用"},
        {"URL", "URL1", "ホームページ", "HPアドレス"},
        {"メールアドレス", "メールアドレス１", "メール", "E-MAIL", "E-MAIL1", "MAIL"},
        {"メールアドレス２", "E-MAIL2"},
        {"連名", "連名１"},
        {"連名２"}, {"連名３"}, {"連名４"}, {"連名５"},
        {"連名敬称", "連名敬称１", "連名１敬称"},
        {"連名敬称２", "連名２敬称"}, {"連名敬称３", "連名３敬称"}, {"連名敬称４", "連名４敬称"},
        {"連名敬称５", "連名５敬称"},
        {"連名マイナンバー１"}, {"連名マイナンバー２"}, {"連名マイナンバー３"}, {"連名マイナンバー４"},
        {"連名マイナンバー５"},
        {"連名主"},
        {"連名印刷対象"},
        {"連名印刷対象１"}, {"連名印刷対象２"}, {"連名印刷対象３"}, {"連名印刷対象４"}, {"連名印刷対象５"},
        {"印刷指定"},
        {"差出人"},
        {"キーワード", "キーワード１"},
        {"キーワード２"}, {"キーワード３"}, {"キーワード４"}, {"キーワード５"}, {"キーワード６"},
        {"キーワード７"}, {"キーワード８"},
        {"備考"},
        {"保護メモ１"}, {"保護メモ２"}, {"保護メモ３"}, {"保護メモ４"}, {"保護メモ５"},
        {"保護メモ６"}, {"保護メモ７"}, {"保護メモ８"}, {"保護メモ９"}, {"保護メモ１０"},
        {"保護フリーメモ"},
        {"外部リンク", "外部ファイル"},
        {"シンボルマーク"},
        {"シンボル色"},
        {"登録日付"},
        {"登録時刻"},
    }};
    return table;
}

// Tried after the prefecture column, so that a file with both gives item 10 two parts, prefecture
// first.
const Names kAddressPass = {"住所１", "住所"};

// s without its half-width and full-width blanks.
std::string WithoutBlanks(std::string_view s) {
    std::string out;
    // Walks by character, not by byte: 81 40 can also arise from the trail byte of one character
    // and a following "@", as in メ (83 81) before "@", and must not be taken for a blank there.
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = cp932::CharLength(s, i);
        const std::string_view ch = s.substr(i, len);
        if (ch != " " && ch != "\x81\x40") out.append(ch);
        i += len;
    }
    return out;
}

char AssignFoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Equal ignoring the case of the single-byte letters; double-byte characters compare whole, so a
// trail byte is never folded. Both sides are half-width already, so these are all the letters
// that have a case.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // Equal sizes keep every index taken from a inside b. Character lengths are read from a alone,
    // which is enough because all bytes before the current one have already matched.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t len = cp932::CharLength(a, i);
        if (len == 1) {
            if (AssignFoldAscii(a[i]) != AssignFoldAscii(b[i])) return false;
        } else if (a.substr(i, len) != b.substr(i, len)) {
            return false;
        }
        i += len;
    }
    return true;
}

}  // namespace

// The user's names are tested for first because kItems holds nullptr at those items, which must
// not reach Sjis. They are read anew at each call, so a renamed keyword shows at once: item 57
// gives gKeywordNames[2]. A number outside 1-79 gives an empty name.
std::string ImportItemName(int item) {
    if (item < 1 || item > kImportItemCount) return {};
    if (IsKeywordItem(item)) return G().gKeywordNames[static_cast<std::size_t>(item - kFirstKeywordItem)];
    if (IsMemoItem(item)) return G().gProtectMemoNames[static_cast<std::size_t>(item - kFirstMemoItem)];
    return Sjis(kItems[static_cast<std::size_t>(item - 1)].name);
}

int ImportConstMaxLength(int item) {
    // A number out of range gets the same 0 as items 63, 74 and 75, which have no limit.
    if (item < 1 || item > kImportItemCount) return 0;
    return kItems[static_cast<std::size_t>(item - 1)].constMax;
}

// The pass matters for item 10 alone; any other item gives the same list whatever the pass. The
// user's own name comes last and may be empty, which AutoSetItem skips.
std::vector<std::string> ImportItemSynonyms(int item, int pass) {
    std::vector<std::string> out;
    if (item < 1 || item > kImportItemCount) return out;
    const Names& names = (item == 10 && pass == 1) ? kAddressPass : SynonymTable()[static_cast<std::size_t>(item - 1)];
    for (const char* n : names) out.push_back(Sjis(n));
    if (IsKeywordItem(item) || IsMemoItem(item)) out.push_back(ImportItemName(item));
    return out;
}

ImportOptionsOpen OpenImportOptions(bool updateMode, bool fileLoaded, bool setCorp) {
    // In the order matching, addOptions, corpOptions. Add mode with setCorp gives {false, true,
    // true} whether or not a file is read; update mode without a file opens none of them.
    return {updateMode && fileLoaded, !updateMode, !updateMode && setCorp};
}

bool IsUnnamedColumn(std::string_view name) {
    // Blanks inside the name go too, so a quoted blank such as " " shrinks to the two quotes and
    // counts as unnamed.
    const std::string bare = WithoutBlanks(TrimBlanks(name));
    return bare.empty() || bare == "\"\"";
}

std::string ColumnCellText(std::string_view name, int column) {
    // Column 0 without a name shows as 項目1. A named column keeps its enclosing quotes here; they
    // are taken off just for comparing.
    if (IsUnnamedColumn(name)) return Sjis("項目") + std::to_string(column + 1);
    return std::string(TrimBlanks(name));
}

namespace {

// A column name as the file means it: trimmed, and without the double quotes that enclose it in
// the usual export of other programs ("氏名"), a doubled quote inside standing for one.
std::string UnquotedName(std::string_view name) {
    name = TrimBlanks(name);
    // Both quotes are needed, and the size test keeps a lone quote from being taken for an opening
    // and a closing one at once.
    if (name.size() < 2 || name.front() != '"' || name.back() != '"') return std::string(name);
    std::string out;
    const std::string_view inner = name.substr(1, name.size() - 2);
    // Going byte by byte is enough, since a double quote can't be the trail byte of a CP932
    // character. Of a doubled quote the first is copied and the second skipped: "a""b" becomes
    // a"b.
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return std::string(TrimBlanks(out));
}

}  // namespace

bool SameImportName(std::string_view columnName, std::string_view listName) {
    // The quotes come off before the widths are converted, so just half-width quotes count as
    // enclosing. listName is expected without quotes.
    return EqualIgnoringCase(ToHalfWidth(UnquotedName(columnName)), ToHalfWidth(listName));
}

// ---- ImportAssignment ----

ImportAssignment::ImportAssignment() = default;

// Parts refer to columns by position, so none may outlive the old list. AllClear comes last and
// sets the buttons that depend on the row; setEnabled and allSetEnabled are switched on here and
// nowhere else.
void ImportAssignment::LoadColumns(std::vector<std::string> names) {
    columns_ = std::move(names);
    loaded_ = true;
    buttons_.setEnabled = true;
    buttons_.constEnabled = true;
    buttons_.allSetEnabled = true;
    buttons_.deleteEnabled = buttons_.rowClearEnabled = buttons_.allClearEnabled = false;
    buttons_.upEnabled = buttons_.downEnabled = false;
    AllClear();
}

bool ImportAssignment::AnyAssigned() const {
    // Looking at each item's first part is enough, as parts have no gaps.
    for (int item = 1; item <= kImportItemCount; ++item)
        if (Assigned(item)) return true;
    return false;
}

int ImportAssignment::UsedParts(int item) const {
    // First empty part 4 means three are used; 0 means that all nine are.
    const int free = FirstEmptyPart(item);
    return free == 0 ? kImportPartCount : free - 1;
}

int ImportAssignment::FirstEmptyPart(int item) const {
    const ImportParts& parts = Parts(item);
    for (int p = 1; p <= kImportPartCount; ++p)
        if (parts[static_cast<std::size_t>(p - 1)].Empty()) return p;
    return 0;
}

// Doesn't check the column: callers pass one that ValidColumn accepted or an index from a loop
// over columns_.
ImportPart ImportAssignment::ColumnPart(int column) const {
    ImportPart part;
    const std::string_view name = columns_[static_cast<std::size_t>(column)];
    part.kind = IsUnnamedColumn(name) ? ImportPartKind::UnnamedColumn : ImportPartKind::Column;
    part.column = column;
    part.text = ColumnCellText(name, column);
    return part;
}

// Overwrites what is there. To keep parts without gaps, callers pass part 1, the first empty part
// or, for emptying, the last used one.
void ImportAssignment::PutPart(int item, int part, ImportPart value) {
    parts_[Index(item)][static_cast<std::size_t>(part - 1)] = std::move(value);
}

// Works out the row's buttons from its parts. allClearEnabled depends on all items and isn't
// touched here, so commands that may change it see to it themselves.
void ImportAssignment::SelectItem(int item) {
    if (item < 1 || item > kImportItemCount) return;
    current_ = item;
    const bool assigned = Assigned(item);
    buttons_.setVisible = !assigned;
    buttons_.addVisible = assigned;
    buttons_.deleteEnabled = assigned;
    buttons_.rowClearEnabled = assigned;
    // The ninth part is filled last, so it alone tells whether the item is full.
    const bool full = !Part(item, kImportPartCount).Empty();
    buttons_.addEnabled = !full;
    buttons_.constEnabled = !full;
    UpdateMoveButtons(item);
}

// Up and Down are left to UpdateMoveButtons, since they also depend on the item's number.
void ImportAssignment::ShowAssignedButtons() {
    buttons_.setVisible = false;
    buttons_.addVisible = true;
    buttons_.deleteEnabled = true;
    buttons_.rowClearEnabled = true;
    buttons_.allClearEnabled = true;
}

// The buttons for a current item without parts. Call it after the parts have changed, because
// UpdateAllClearButton looks through the model as it then stands.
void ImportAssignment::ResetRowButtons() {
    buttons_.setVisible = true;
    buttons_.addVisible = false;
    buttons_.addEnabled = true;
    buttons_.constEnabled = true;
    buttons_.deleteEnabled = false;
    buttons_.rowClearEnabled = false;
    UpdateAllClearButton();
    buttons_.upEnabled = false;
    buttons_.downEnabled = false;
}

void ImportAssignment::UpdateAllClearButton() { buttons_.allClearEnabled = AnyAssigned(); }

void ImportAssignment::UpdateMoveButtons(int item) {
    const bool assigned = Assigned(item);
    buttons_.upEnabled = assigned && item != 1;
    buttons_.downEnabled = assigned && item != kImportItemCount;
}

void ImportAssignment::SetOrAdd(int column) {
    // A visible but disabled button makes the whole command do nothing.
    if (buttons_.setVisible) {
        if (buttons_.setEnabled) Set(column);
    } else if (buttons_.addEnabled) {
        Add(column);
    }
}

bool ImportAssignment::ValidColumn(int column) const {
    return column >= 0 && static_cast<std::size_t>(column) < columns_.size();
}

// Replaces part 1 and leaves any later parts as they are.
void ImportAssignment::Set(int column) {
    if (!ValidColumn(column)) return;
    PutPart(current_, 1, ColumnPart(column));
    ShowAssignedButtons();
    UpdateMoveButtons(current_);
}

void ImportAssignment::Add(int column) {
    const int part = FirstEmptyPart(current_);
    if (part == 0 || !ValidColumn(column)) return;
    PutPart(current_, part, ColumnPart(column));
    // Add is shown for items that already have a part, so no other button changes until the ninth
    // part is filled.
    if (part == kImportPartCount) buttons_.addEnabled = buttons_.constEnabled = false;
}

bool ImportAssignment::AddFixed(std::string_view text) {
    const std::string_view value = TrimBlanks(text);
    const int part = FirstEmptyPart(current_);
    if (value.empty() || part == 0) return false;
    PutPart(current_, part, ImportPart{ImportPartKind::Fixed, -1, std::string(value)});
    // A fixed value can be the first part of an empty item, in which case the row changes to its
    // assigned state as it does after Set.
    if (part == 1) {
        ShowAssignedButtons();
        UpdateMoveButtons(current_);
    }
    if (part == kImportPartCount) buttons_.addEnabled = buttons_.constEnabled = false;
    return true;
}

// Takes away the last part, so that no gap arises. Going from nine parts to eight opens Add and
// the fixed value again; going from one to none brings Set back.
void ImportAssignment::Delete() {
    const int used = UsedParts(current_);
    if (used == 0) return;
    PutPart(current_, used, ImportPart{});
    if (used == kImportPartCount) buttons_.addEnabled = buttons_.constEnabled = true;
    if (used == 1) ResetRowButtons();
}

void ImportAssignment::RowClear() {
    parts_[Index(current_)] = ImportParts{};
    ResetRowButtons();
}

// Makes item 1 current as well, which AutoSetAll builds on.
void ImportAssignment::AllClear() {
    parts_.fill(ImportParts{});
    SelectItem(1);
    ResetRowButtons();
}

// Swaps all parts with the neighbouring item, which may be empty, and the selection follows the
// moved parts. The number of assigned items stays the same, so allClearEnabled needs no update.
void ImportAssignment::Move(int delta) {
    const int other = current_ + delta;
    if (!Assigned(current_) || other < 1 || other > kImportItemCount) return;
    std::swap(parts_[Index(current_)], parts_[Index(other)]);
    SelectItem(other);
}

void ImportAssignment::Up() { Move(-1); }
void ImportAssignment::Down() { Move(1); }

bool ImportAssignment::AutoSetItem(int item, const std::vector<std::string>& names) {
    const int part = FirstEmptyPart(item);
    if (part == 0) return false;
    // Columns form the outer loop, so position in the file beats the order of names: with columns
    // TEL and 電話番号, item 3 takes TEL. Columns used by other items aren't excluded, so one column
    // can serve several.
    for (std::size_t col = 0; col < columns_.size(); ++col) {
        for (const std::string& name : names) {
            // A name the user left blank would take the first blank column; it names nothing.
            if (name.empty()) continue;
            if (!SameImportName(columns_[col], name)) continue;
            ImportPart p = ColumnPart(static_cast<int>(col));
            p.text = name;
            PutPart(item, part, std::move(p));
            return true;
        }
    }
    return false;
}

void ImportAssignment::AutoSetAll() {
    AllClear();
    for (int item = 1; item <= kImportItemCount; ++item) {
        AutoSetItem(item, ImportItemSynonyms(item, 0));
        if (item == 10) AutoSetItem(item, ImportItemSynonyms(item, 1));
    }
    // AutoSetItem changed parts but no buttons. current_ is 1 since AllClear, and SelectItem
    // leaves allClearEnabled alone, hence the separate call.
    SelectItem(current_);
    UpdateAllClearButton();
}

}  // namespace qv
