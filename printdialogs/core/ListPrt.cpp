/*
 * Supplies the columns of a printed address list: the fixed table of printable items, the text
 * form of a column layout, the template lists read from and written to ini files, and the edits on
 * the layout being composed. A stored layout is three parallel comma lists, which are parsed,
 * checked for equal length and then normalized before they become columns. The custom template
 * list carries reserved, generated layouts at its front, followed by the user's own; saving and
 * deleting work only on the part after the reserved ones. Loading has to come first, since it sets
 * both the lists and the flag that the positions depend on. A change to the templates is kept in
 * memory only if the file could be written.
 */
#include "printdialogs/core/ListPrt.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/text/PathText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace {

using text::Sjis;

// The shipped templates are read from the Common folder under the program directory, while the
// custom ones are read from and written to the data directory.
constexpr const char* kTemplateFile = "LstPrint.tpl";
constexpr const char* kCustomFile = "LPCustom.tpl";
// These three keys are used for reading and for writing, so renaming one makes the templates
// already stored unreadable.
constexpr const char* kKeyItemNo = "ItemNo";
constexpr const char* kKeyItemSize = "ItemSize";
constexpr const char* kKeyItemAlign = "ItemAlign";

// The limit of 100 is spelt out in the text, while the test in Add uses kListPrintMaxColumns; the
// two have to be changed together.
constexpr const char* kMsgTooMany = "設定できる項目数は100項目です  \r\nこれ以上追加できません  ";
constexpr const char* kMsgNoName = "保存するにはテンプレート名をつけてください  ";
constexpr const char* kMsgReservedName = "その名称はアプリケーションで使われています  \r\n別の名称で保存してください  ";
constexpr const char* kMsgSameName = "同じ名称のカスタムテンプレートが保存されています  \r\n別の名称で保存してください  ";
constexpr const char* kMsgBadName = "テンプレート名に使用できない文字が含まれています  ";
constexpr const char* kMsgReservedDelete = "その名称はアプリケーションで使われているため  \r\n削除できません  ";
constexpr const char* kMsgNotFound = "指定したテンプレート名が見つかりません  ";
constexpr const char* kMsgAskDelete = "このテンプレートを削除してもよろしいですか？  ";
constexpr const char* kMsgDamagedTemplates = "テンプレートファイルが壊れているため一部のテンプレートを読み込めませんでした  \r\n";

// Caption, default width, alignment of every item, as the unit keeps them: texts.
struct ItemRow {
    // UTF-8 here; BuildItemFormats converts it with Sjis before it is shown or compared.
    const char* caption;
    const char* width;
    const char* align;
};
// A row's position is its item number, the same number that templates store under ItemNo.
// Inserting or reordering rows would therefore change the meaning of every saved layout and put
// the kItem constants out of step.
constexpr std::array<ItemRow, kListPrintItemCount> kItems = {{
    {"＜空白＞", "2", "0"},         {"＜通番＞", "4", "0"},         {"グループ", "12", "0"},
    {"顧客コード", "20", "0"},      {"電話番号", "13", "0"},        {"代表電話", "4", "1"},
    {"FAX番号", "13", "0"},         {"初期掲載年月", "8", "0"},     {"携帯番号１", "13", "0"},
    {"携帯番号２", "13", "0"},      {"郵便番号", "8", "0"},         {"住所", "50", "0"},
    {"住所カナ", "30", "0"},        {"市町村コード", "5", "0"},     {"個人会社区分", "4", "0"},
    {"マイナンバー", "13", "0"},    {"会社名", "50", "0"},          {"会社名カナ", "30", "0"},
    {"部署", "40", "0"},            {"役職", "30", "0"},            {"従業員番号", "15", "0"},
    {"名前", "14", "0"},            {"名前カナ", "14", "0"},        {"URL", "50", "0"},
    {"メールアドレス１", "30", "0"}, {"メールアドレス２", "30", "0"}, {"連名１", "8", "0"},
    {"連名２", "8", "0"},           {"連名３", "8", "0"},           {"連名４", "8", "0"},
    {"連名５", "8", "0"},           {"連名マイナンバー１", "13", "0"}, {"連名マイナンバー２", "13", "0"},
    {"連名マイナンバー３", "13", "0"}, {"連名マイナンバー４", "13", "0"}, {"連名マイナンバー５", "13", "0"},
    {"キーワード１", "30", "0"},    {"キーワード２", "30", "0"},    {"キーワード３", "30", "0"},
    {"キーワード４", "30", "0"},    {"キーワード５", "30", "0"},    {"キーワード６", "30", "0"},
    {"キーワード７", "30", "0"},    {"キーワード８", "30", "0"},    {"備考", "60", "0"},
    {"保護メモ１", "30", "0"},      {"保護メモ２", "30", "0"},      {"保護メモ３", "30", "0"},
    {"保護メモ４", "30", "0"},      {"保護メモ５", "30", "0"},      {"保護メモ６", "30", "0"},
    {"保護メモ７", "30", "0"},      {"保護メモ８", "30", "0"},      {"保護メモ９", "30", "0"},
    {"保護メモ１０", "30", "0"},    {"保護フリーメモ", "60", "0"},  {"シンボル", "5", "1"},
    {"登録日時", "19", "0"},        {"登録日付", "10", "0"},        {"登録時刻", "8", "0"},
    {"更新日時", "19", "0"},        {"更新日付", "10", "0"},        {"更新時刻", "8", "0"},
}};

// Takes the whole text or nothing: "12" gives 12, while "12x", " 12", an empty text, a lone "+"
// and a number too large for int all give nullopt.
std::optional<int> ParseInt(std::string_view s) {
    int v = 0;
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over by hand.
    if (*b == '+') ++b;  // a sign is part of a decimal integer
    const auto r = std::from_chars(b, e, v);
    if (r.ec != std::errc() || r.ptr != e || b == e) return std::nullopt;
    return v;
}

// Entries a column list can hold: known items, each other than the blank once, widths within
// 1..999 and alignments 0..2. A file or setting edited by hand cannot give the window a column
// it could not show.
TListPrintColumns Normalized(const TListPrintColumns& in) {
    // Order is kept, and of a repeated item the first entry wins with its own width and alignment.
    // Unknown and repeated items are dropped, whereas a bad width or alignment is repaired: width
    // 0 becomes 1 and alignment 7 becomes 0. The result can be empty even when the input was not.
    TListPrintColumns out;
    std::set<int> used;
    for (TListPrintColumn c : in) {
        if (c.Item < 0 || c.Item >= kListPrintItemCount) continue;
        // The blank is tested first, so it never enters the set and may appear any number of
        // times.
        if (c.Item != kItemBlank && !used.insert(c.Item).second) continue;
        c.Width = std::clamp(c.Width, 1, kListPrintMaxWidth);
        if (c.Align < 0 || c.Align > 2) c.Align = 0;
        out.push_back(c);
    }
    return out;
}

bool SameNameNoCase(std::string_view a, std::string_view b) { return cp932::CompareBytesNoCase(a, b) == 0; }

void Inform(const char* utf8) { ShowMsgBoxPos(nullptr, Sjis(utf8), std::string(), MB_OK | MB_ICONINFORMATION); }

// Builds columns from bare item numbers, giving each the default width and alignment of its item.
// The range test has to precede the lookup, because the number indexes formats directly; repeats
// are left for Normalized to remove.
TListPrintColumns ListLayout(const std::vector<int>& items, const TItemFormats& formats) {
    TListPrintColumns columns;
    for (int item : items) {
        if (item < 0 || item >= kListPrintItemCount) continue;
        const TItemFormat& f = formats[static_cast<std::size_t>(item)];
        columns.push_back({item, f.Width, f.Align});
    }
    return Normalized(columns);
}

}  // namespace

// Works in two passes: the table fills every item, then the user's own names replace the captions
// of the keyword and protected memo items. The second pass counts up from kItemKeyword1 and
// kItemProtectMemo1, so those 8 and 10 items must stay consecutive in the table.
TItemFormats BuildItemFormats(const std::array<std::string, 8>& keywordNames,
                              const std::array<std::string, 10>& protectMemoNames) {
    TItemFormats formats;
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        TItemFormat& f = formats[i];
        f.Caption = Sjis(kItems[i].caption);
        f.Width = ParseInt(kItems[i].width).value_or(0);
        f.Align = ParseInt(kItems[i].align).value_or(0);
        f.MaxWidth = kListPrintMaxWidth;
    }
    for (int i = 0; i < 8; ++i) formats[std::size_t(kItemKeyword1 + i)].Caption = keywordNames[std::size_t(i)];
    for (int i = 0; i < 10; ++i) formats[std::size_t(kItemProtectMemo1 + i)].Caption = protectMemoNames[std::size_t(i)];
    return formats;
}

// Uses the names held in the settings at the time of the call; formats built earlier keep the old
// captions after a rename.
TItemFormats BuildItemFormats() { return BuildItemFormats(G().gKeywordNames, G().gProtectMemoNames); }

// An item outside the table gives a default-constructed format instead of an out-of-range access.
TItemFormat GetItemFormat(const TItemFormats& formats, int item) {
    if (item < 0 || item >= kListPrintItemCount) return {};
    return formats[std::size_t(item)];
}

// Relies on the order of the item numbers: the five joint numbers are consecutive, and everything
// from the first protected memo up to and including the protected note counts as protected. An
// item inserted into that range becomes protected too.
bool IsProtectedItem(int item) {
    return item == kItemMyNumber || (item >= kItemJointMyNumber1 && item < kItemJointMyNumber1 + 5) ||
           (item >= kItemProtectMemo1 && item <= kItemProtectNote);
}

int CountCommas(std::string_view text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ',') ++n;
        // Steps by whole characters, so a comma byte inside a double-byte character is not
        // counted. The minimum of 1 keeps the loop moving even if the character length comes back
        // as 0.
        i += std::max<std::size_t>(1, cp932::CharLength(text, i));
    }
    return n;
}

std::string JoinCommaList(const std::vector<int>& values) {
    std::string s;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(values[i]);
    }
    return s;
}

// One bad entry rejects the whole list, since skipping it would shift the later entries against
// the two parallel lists. "3,,5", "3," and an empty text all give nullopt, because an empty piece
// is not a number.
std::optional<std::vector<int>> SplitCommaList(std::string_view text) {
    std::vector<int> values;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const auto v = ParseInt(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string_view::npos) return values;
        start = comma + 1;
    }
}

// Joins the three lists position by position. For a non-blank item 3, the lists "3,5,3", "20,0,9"
// and "0,7,1" give item 3 with width 20 and alignment 0, then item 5 with width 1 and alignment 0;
// the second 3 is dropped as a repeat. nullopt means the lists could not be read, while an empty
// result means they were read but no entry named a known item.
std::optional<TListPrintColumns> ParseColumnLists(std::string_view itemNo, std::string_view itemSize,
                                                  std::string_view itemAlign) {
    if (itemNo.empty() || itemSize.empty() || itemAlign.empty()) return std::nullopt;
    const int count = CountCommas(itemNo);
    // The count is of commas, one less than the number of entries, so >= still admits a list of
    // exactly kListPrintMaxColumns columns.
    if (CountCommas(itemSize) != count || CountCommas(itemAlign) != count || count >= kListPrintMaxColumns)
        return std::nullopt;
    const auto items = SplitCommaList(itemNo), sizes = SplitCommaList(itemSize), aligns = SplitCommaList(itemAlign);
    if (!items || !sizes || !aligns) return std::nullopt;
    // A comma inside a double-byte character is not counted but splits: such a list is damaged.
    if (items->size() != sizes->size() || items->size() != aligns->size()) return std::nullopt;
    TListPrintColumns columns;
    for (std::size_t i = 0; i < items->size(); ++i) columns.push_back({(*items)[i], (*sizes)[i], (*aligns)[i]});
    return Normalized(columns);
}

// The inverse of ParseColumnLists: entry n of each text describes the same column. No columns give
// three empty texts, which ParseColumnLists refuses.
TColumnLists FormatColumnLists(const TListPrintColumns& columns) {
    std::vector<int> items, sizes, aligns;
    for (const TListPrintColumn& c : columns) {
        items.push_back(c.Item);
        sizes.push_back(c.Width);
        aligns.push_back(c.Align);
    }
    return {JoinCommaList(items), JoinCommaList(sizes), JoinCommaList(aligns)};
}

// This name and the next mark the generated layouts. SaveTemplate and DeleteTemplate compare
// against them without regard to case, so the user can neither take nor delete them.
std::string LastLayoutName() { return Sjis("前回のレイアウト"); }
std::string ListLayoutName() { return Sjis("アドレス帳一覧のレイアウト"); }

// Appends to the list without clearing it. A file that does not exist counts as sound, so a first
// start without custom templates gives no warning.
bool ReadTemplateFile(const std::filesystem::path& file, TListTemplateList& list) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;
    const IniFile ini(file);
    bool sound = true;
    for (const std::string& section : ini.ReadSections()) {
        const std::string no = ini.ReadString(section, kKeyItemNo, "");
        const std::string size = ini.ReadString(section, kKeyItemSize, "");
        const std::string align = ini.ReadString(section, kKeyItemAlign, "");
        auto columns = ParseColumnLists(no, size, align);
        if (!columns) continue;
        // A template left without a column the window can show would be saved with empty lists,
        // which no reading takes: it would be lost at the next save.
        if (columns->empty() || !IsUsableTemplateName(section)) {
            sound = false;
            continue;
        }
        if (list.size() >= std::size_t(kListPrintMaxTemplates)) break;
        list.push_back({section, std::move(*columns)});
    }
    return sound;
}

// Applied both when reading a file and before saving, so a name that is accepted for saving is
// also accepted at the next load.
bool IsUsableTemplateName(std::string_view name) {
    // A section without a name is read, but the ini file does not write one back: the template
    // would be lost at the next save.
    if (name.empty() || !cp932::IsValid(name)) return false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = std::max<std::size_t>(1, cp932::CharLength(name, i));
        // Only single-byte characters are tested. The second byte of a double-byte character can
        // equal a bracket: "ー" is 0x81 0x5B in CP932, and 0x5B is '['. A plain byte search would
        // refuse such names. Real brackets would break the section header of the ini file, and
        // control characters such as line breaks would split its line.
        if (len == 1) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F || c == '[' || c == ']') return false;
        }
        i += len;
    }
    return true;
}

void TListTemplates::Load(const std::filesystem::path& exeDir, const std::filesystem::path& dataDir,
                          const std::vector<int>& listPrintItems, const TListPrintColumns& lastLayout,
                          const TItemFormats& formats) {
    // Both lists are emptied first, because ReadTemplateFile appends and a second Load would
    // otherwise double them.
    Shipped.clear();
    Custom.clear();
    const std::pair<std::filesystem::path, TListTemplateList*> files[] = {
        {exeDir / "Common" / kTemplateFile, &Shipped}, {dataDir / kCustomFile, &Custom}};
    for (const auto& [file, list] : files)
        if (!ReadTemplateFile(file, *list))
            ShowMsgBoxPos(nullptr, Sjis(kMsgDamagedTemplates) + text::PathText(file) + "  ", std::string(),
                          MB_OK | MB_ICONWARNING);
    // The generated layouts go in after the file has been read and always at the front. The list
    // layout is inserted at 0 and then pushed to 1 if there is a last layout, giving the order
    // last layout, list layout, user templates. UpdateListLayout and the loops that start at
    // ReservedCount() depend on this order.
    Custom.insert(Custom.begin(), {ListLayoutName(), ListLayout(listPrintItems, formats)});
    HasLastLayout = !lastLayout.empty();
    if (HasLastLayout) Custom.insert(Custom.begin(), {LastLayoutName(), lastLayout});
}

// Rebuilds the list layout in place after its items have changed and returns its position: 1
// behind a last layout, otherwise 0. Nothing is written to disk, as this entry is generated anew
// by each Load.
int TListTemplates::UpdateListLayout(const std::vector<int>& listPrintItems, const TItemFormats& formats) {
    const int pos = HasLastLayout ? 1 : 0;
    if (std::size_t(pos) < Custom.size()) Custom[std::size_t(pos)].Columns = ListLayout(listPrintItems, formats);
    return pos;
}

// Searches the reserved entries as well and returns the first match, or -1 if there is none.
int TListTemplates::FindCustom(std::string_view name) const {
    for (std::size_t i = 0; i < Custom.size(); ++i)
        if (SameNameNoCase(Custom[i].Name, name)) return int(i);
    return -1;
}

// Returns the position of the saved template, or nullopt if nothing was saved. An existing
// template is overwritten only if it is the selected one; it then keeps its stored spelling, even
// if the name was typed with different case.
std::optional<int> TListTemplates::SaveTemplate(std::string_view rawName, int selectedPos,
                                                const TListPrintColumns& columns,
                                                const std::filesystem::path& dataDir) {
    const std::string name(TrimBlanks(rawName));
    if (name.empty()) {
        Inform(kMsgNoName);
        return std::nullopt;
    }
    if (SameNameNoCase(name, LastLayoutName()) || SameNameNoCase(name, ListLayoutName())) {
        Inform(kMsgReservedName);
        return std::nullopt;
    }
    if (!IsUsableTemplateName(name)) {
        Inform(kMsgBadName);
        return std::nullopt;
    }
    const int found = FindCustom(name);
    int pos = found;
    if (found >= 0) {
        // A match elsewhere in the list means the user typed the name of another template, which
        // must not be replaced unnoticed.
        if (found != selectedPos || IsReserved(found)) {
            Inform(kMsgSameName);
            return std::nullopt;
        }
    } else {
        if (!CanSaveMore()) return std::nullopt;  // the window keeps the button disabled then
        Custom.push_back({name, {}});
        pos = int(Custom.size()) - 1;
    }
    // Taken after a new entry has been appended, so the copy already contains it, still without
    // columns.
    const TListTemplateList before = Custom;
    Custom[std::size_t(pos)].Columns = columns;
    if (!SaveCustomTemplates(dataDir)) {
        Custom = before;
        // The restored copy still holds the appended entry, so a new template has to be taken off
        // separately; an overwritten one has its old columns back already.
        if (found < 0) Custom.pop_back();
        ShowSaveFailed(nullptr, dataDir / kCustomFile);
        return std::nullopt;
    }
    return pos;
}

// Returns true only once the file has been rewritten without the template. The reserved names are
// refused first with their own message, since the search below skips those entries and would
// report them as not found.
bool TListTemplates::DeleteTemplate(std::string_view rawName, const std::filesystem::path& dataDir) {
    const std::string name(TrimBlanks(rawName));
    if (SameNameNoCase(name, LastLayoutName()) || SameNameNoCase(name, ListLayoutName())) {
        Inform(kMsgReservedDelete);
        return false;
    }
    // Deleting asks for the exact name: the user sees what goes.
    int pos = -1;
    for (std::size_t i = std::size_t(ReservedCount()); i < Custom.size(); ++i)
        if (Custom[i].Name == name) pos = int(i);
    if (pos < 0) {
        Inform(kMsgNotFound);
        return false;
    }
    const std::string ask = Sjis("「") + name + Sjis("」  \r\n\r\n") + Sjis(kMsgAskDelete);
    if (ShowMsgBoxPos(nullptr, ask, std::string(), MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
    // Kept so that a failed save can put the template back at the same position, leaving the
    // positions of the others unchanged.
    const TListTemplate removed = Custom[std::size_t(pos)];
    Custom.erase(Custom.begin() + pos);
    if (!SaveCustomTemplates(dataDir)) {
        Custom.insert(Custom.begin() + pos, removed);
        ShowSaveFailed(nullptr, dataDir / kCustomFile);
        return false;
    }
    return true;
}

bool TListTemplates::SaveCustomTemplates(const std::filesystem::path& dataDir) const {
    // Built over empty text and swapped in whole: the old file stays until the new one is complete.
    IniFile ini(dataDir / kCustomFile, std::string_view());
    // The reserved layouts are left out because Load generates them again; written to the file,
    // they would come back as ordinary templates beside the generated ones.
    for (std::size_t i = std::size_t(ReservedCount()); i < Custom.size(); ++i) {
        const TColumnLists lists = FormatColumnLists(Custom[i].Columns);
        ini.WriteString(Custom[i].Name, kKeyItemNo, lists.ItemNo);
        ini.WriteString(Custom[i].Name, kKeyItemSize, lists.ItemSize);
        ini.WriteString(Custom[i].Name, kKeyItemAlign, lists.ItemAlign);
    }
    return ini.UpdateFile();
}

// Inserts before the given row with the item's default width and alignment. Only a full list is
// reported to the user; an unknown item or a non-blank one already present just returns false.
bool TColumnEditor::Add(int item, int row, const TItemFormats& formats) {
    if (Count() >= kListPrintMaxColumns) {
        Inform(kMsgTooMany);
        return false;
    }
    if (item < 0 || item >= kListPrintItemCount) return false;
    if (item != kItemBlank && std::any_of(Columns.begin(), Columns.end(), [&](const auto& c) { return c.Item == item; }))
        return false;
    const TItemFormat& f = formats[std::size_t(item)];
    // With 3 columns, row -1 inserts at 0, and row 3 or any higher row appends at the end.
    const int at = std::clamp(row, 0, Count());
    Columns.insert(Columns.begin() + at, {item, f.Width, f.Align});
    return true;
}

// A row past the last column removes the last one: with 3 columns, row 5 removes index 2. The item
// number is returned so that the caller knows which item has become free again.
std::optional<int> TColumnEditor::Remove(int row) {
    if (Columns.empty() || row < 0) return std::nullopt;
    const int at = std::min(row, Count() - 1);
    const int item = Columns[std::size_t(at)].Item;
    Columns.erase(Columns.begin() + at);
    return item;
}

// The index row - 1 is not checked here, so CanMoveUp has to refuse row 0.
bool TColumnEditor::MoveUp(int row) {
    if (!CanMoveUp(row)) return false;
    std::swap(Columns[std::size_t(row)], Columns[std::size_t(row - 1)]);
    return true;
}

bool TColumnEditor::MoveDown(int row) {
    if (!CanMoveDown(row)) return false;
    std::swap(Columns[std::size_t(row)], Columns[std::size_t(row + 1)]);
    return true;
}

// Refuses a width outside 1..kListPrintMaxWidth and leaves the column as it was, unlike
// Normalized, which clamps the widths of stored layouts.
bool TColumnEditor::SetWidth(int row, int width) {
    if (IsEndRow(row) || row < 0 || width < 1 || width > kListPrintMaxWidth) return false;
    Columns[std::size_t(row)].Width = width;
    return true;
}

bool TColumnEditor::SetAlign(int row, int align) {
    if (IsEndRow(row) || row < 0 || align < 0 || align > 2) return false;
    Columns[std::size_t(row)].Align = align;
    return true;
}

// Lists, in ascending item number, what Add would still accept apart from its limit on the number
// of columns; the blank is therefore always included.
std::vector<int> TColumnEditor::FreeItems() const {
    std::vector<int> items;
    for (int item = 0; item < kListPrintItemCount; ++item)
        if (item == kItemBlank || std::none_of(Columns.begin(), Columns.end(), [&](const auto& c) { return c.Item == item; }))
            items.push_back(item);
    return items;
}

}  // namespace qv
