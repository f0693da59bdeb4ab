// AdrsList.ini, in the data folder (a CP932 ini file, IniFile.h):
//
//   section        key              value                                   default / rule on reading
//   KEYWORD        Name1..Name8     caption of keyword item n               "キーワード" + n in full-width
//                                                                           digits, also when empty
//                  Mode1..Mode8     input mode 6, 8, 5, 7 or 1              6; any other value is 6
//   PROTECT MEMO   Name1..Name10    caption of protect memo n               "保護メモ" + n, full-width
//                  Mode1..Mode10    input mode                              6, as above
//   HEADER         HeaderIndex      comma list of the 50 slots' column Ids  0..49 in table order
//                  HeaderWidth      comma list of the 50 widths, 96-dpi px  the default widths
//                  HeaderView       comma list of 50 entries, "1" shown     the default visibility
//   GROUP          ViewGroup        0..11                                   0 (outside, also negative)
//   SORT           SortType         0..15                                   0 (outside, also negative)
//                  SortDir          true ascending                          true
//
// A comma list holds exactly 50 entries or it is not used; an entry of HeaderIndex or HeaderWidth
// that is not a whole number spoils its list. When HeaderIndex is not used, the widths and the
// visibility are the defaults too. The list window writes HEADER, GROUP and SORT; the item-name
// dialogs write KEYWORD and PROTECT MEMO.
#include "app/books/AdrsListDefs.h"

#include <optional>

#include <QGuiApplication>
#include <QScreen>

#include "app/shared/WorkArea.h"
#include "app/shared/AppSubText.h"
#include "platform/IniFile.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

namespace {

using text::Sjis;

// One row of the constant column table. Its position in the table is the column Id, so the row
// carries no Id of its own; AdrsListColumn adds it and converts the caption to CP932.
struct ColumnRow {
    const char* caption;  // UTF-8
    int alignment;
    int width;
    bool visible;
    int printItem;
};

// Row order is fixed by the Ids saved in HeaderIndex and by kColKeyword1..kColSymbol: row 34 must
// stay the first keyword and row 43 the symbol, or saved lists would show other columns. printItem
// cannot be derived from the row, since its numbers skip 13 and jump from 44 to 56. A missing row
// would still compile, but leave a null caption at the end.
constexpr std::array<ColumnRow, kAdrsListColumnCount> kColumnRows = {{
    {"No.", kAlignRight, 56, true, 1},
    {"グループ", kAlignLeft, 120, true, 2},
    {"顧客コード", kAlignLeft, 112, false, 3},
    {"電話番号", kAlignLeft, 116, true, 4},
    {"代表電話", kAlignLeft, 76, true, 5},
    {"FAX番号", kAlignLeft, 116, false, 6},
    {"初期掲載年月", kAlignLeft, 104, false, 7},
    {"携帯番号1", kAlignLeft, 116, false, 8},
    {"携帯番号2", kAlignLeft, 116, false, 9},
    {"〒", kAlignLeft, 76, false, 10},
    {"住所", kAlignLeft, 232, true, 11},
    {"住所カナ", kAlignLeft, 200, false, 12},
    {"個人会社区分", kAlignLeft, 104, false, 14},
    {"マイナンバー", kAlignLeft, 116, true, 15},
    {"会社名", kAlignLeft, 232, true, 16},
    {"会社名カナ", kAlignLeft, 180, false, 17},
    {"部署", kAlignLeft, 180, false, 18},
    {"役職", kAlignLeft, 120, false, 19},
    {"従業員番号", kAlignLeft, 124, false, 20},
    {"名前", kAlignLeft, 112, true, 21},
    {"名前カナ", kAlignLeft, 112, false, 22},
    {"URL", kAlignLeft, 200, false, 23},
    {"E-Mail1", kAlignLeft, 180, false, 24},
    {"E-Mail2", kAlignLeft, 180, false, 25},
    {"連名1", kAlignLeft, 112, false, 26},
    {"連名2", kAlignLeft, 112, false, 27},
    {"連名3", kAlignLeft, 112, false, 28},
    {"連名4", kAlignLeft, 112, false, 29},
    {"連名5", kAlignLeft, 112, false, 30},
    {"連名マイナンバー1", kAlignLeft, 116, false, 31},
    {"連名マイナンバー2", kAlignLeft, 116, false, 32},
    {"連名マイナンバー3", kAlignLeft, 116, false, 33},
    {"連名マイナンバー4", kAlignLeft, 116, false, 34},
    {"連名マイナンバー5", kAlignLeft, 116, false, 35},
    {"キーワード1", kAlignLeft, 128, false, 36},
    {"キーワード2", kAlignLeft, 128, false, 37},
    {"キーワード3", kAlignLeft, 128, false, 38},
    {"キーワード4", kAlignLeft, 128, false, 39},
    {"キーワード5", kAlignLeft, 128, false, 40},
    {"キーワード6", kAlignLeft, 128, false, 41},
    {"キーワード7", kAlignLeft, 128, false, 42},
    {"キーワード8", kAlignLeft, 128, false, 43},
    {"備考", kAlignLeft, 180, false, 44},
    {"シンボル", kAlignCenter, 68, false, 56},
    {"登録日時", kAlignLeft, 152, false, 57},
    {"登録日付", kAlignLeft, 92, false, 58},
    {"登録時刻", kAlignLeft, 72, false, 59},
    {"更新日時", kAlignLeft, 152, false, 60},
    {"更新日付", kAlignLeft, 92, false, 61},
    {"更新時刻", kAlignLeft, 72, false, 62},
}};

// Source row for AdrsListSortItem; the row's position is the SortType value stored in the ini
// file.
struct SortRow {
    const char* caption;  // UTF-8
    const char* index;
};

// Rows 8..15 must stay the keywords 1..8 in order, because SortItemCaption takes sortType - 8 as
// the keyword's place.
constexpr std::array<SortRow, kAdrsListSortCount> kSortRows = {{
    {"登録順", ""},
    {"顧客コード順", "CustomCode"},
    {"電話番号順", "Tel"},
    {"郵便番号順", "Pos"},
    {"住所順", "Adrs"},
    {"会社名順", "CorpKana"},
    {"従業員番号順", "EmployeeNo"},
    {"名前順", "NameKana"},
    {"キーワード１順", "Keyword1"},
    {"キーワード２順", "Keyword2"},
    {"キーワード３順", "Keyword3"},
    {"キーワード４順", "Keyword4"},
    {"キーワード５順", "Keyword5"},
    {"キーワード６順", "Keyword6"},
    {"キーワード７順", "Keyword7"},
    {"キーワード８順", "Keyword8"},
}};

constexpr const char* kKeywordSection = "KEYWORD";
constexpr const char* kProtectMemoSection = "PROTECT MEMO";
constexpr const char* kHeaderSection = "HEADER";
constexpr const char* kGroupSection = "GROUP";
constexpr const char* kSortSection = "SORT";
// Used both when a Mode key is missing and when its value is not one of the five modes.
constexpr int kDefaultInputMode = 6;

// A whole decimal number with optional blanks around it and an optional sign.
std::optional<int> ParseWhole(std::string_view s) {
    // Only spaces at the two ends are dropped: " -12 " gives -12, while "1 2" or a tab makes the
    // entry no number.
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    s = s.substr(b, e - b);
    std::size_t i = 0;
    bool negative = false;
    // The sign is stepped over whether it is plus or minus; only a minus sets the flag.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Catches empty and blank entries as well as a lone sign.
    if (i == s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Checked after every digit so that a long run of digits cannot overflow v. The limit is
        // one above the int maximum because the magnitude of -2147483648 must still pass here.
        if (v > 2147483648LL) return std::nullopt;
    }
    v = negative ? -v : v;
    // Refuses +2147483648, which the check in the loop let through for the negative case.
    if (v > 2147483647LL) return std::nullopt;
    return static_cast<int>(v);
}

// Empty parts are kept and nothing is trimmed: "a,,b" gives three entries and "1," gives two. A
// list of 50 values with a comma at its end therefore counts 51 and is refused by its readers.
std::vector<std::string> SplitCommas(std::string_view s) {
    std::vector<std::string> out;
    // Without this an empty text would give one empty entry instead of none.
    if (s.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = s.find(',', start);
        out.emplace_back(s.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// A comma list of exactly 50 whole numbers, or nothing.
std::optional<std::array<int, kAdrsListColumnCount>> ReadNumberList(const IniFile& ini, const char* key) {
    const auto entries = SplitCommas(ini.ReadString(kHeaderSection, key, ""));
    if (entries.size() != kAdrsListColumnCount) return std::nullopt;
    std::array<int, kAdrsListColumnCount> out{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto v = ParseWhole(entries[i]);
        // One bad entry drops the whole list, so a caller never gets a mix of stored and default
        // values.
        if (!v) return std::nullopt;
        out[i] = *v;
    }
    return out;
}

// N comes from the arrays, so the same code serves the 8 keywords and the 10 protect memos, and
// names and modes must have the same length.
template <std::size_t N>
void ReadNames(const IniFile& ini, const char* section, const char* prefix, std::array<std::string, N>& names,
               std::array<std::uint8_t, N>& modes) {
    for (std::size_t i = 0; i < N; ++i) {
        const std::string n = std::to_string(i + 1);
        names[i] = ini.ReadString(section, "Name" + n, "");
        if (names[i].empty()) names[i] = Sjis(prefix) + ToFullWidth(n);
        const int mode = ini.ReadInteger(section, "Mode" + n, kDefaultInputMode);
        // The mode is tested as an int before it is narrowed: 262 would become 6 if it were cast
        // first and would then pass as a valid mode.
        modes[i] = static_cast<std::uint8_t>(IsInputMode(mode) ? mode : kDefaultInputMode);
    }
}

// Without a screen the factor falls back to 96, the resolution of the stored widths, which leaves
// them unscaled.
double ScreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

int ReadRange(const IniFile& ini, const char* section, const char* key, int count) {
    const int v = ini.ReadInteger(section, key, 0);
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and fails like
    // any value too large. Such values become 0 and are not clamped to the nearest end.
    return static_cast<unsigned>(v) < static_cast<unsigned>(count) ? v : 0;
}

}  // namespace

// The table is converted once, on the first call, and kept for the rest of the program, so callers
// may hold on to the pointer. Captions here are the fixed ones; use ColumnCaption for the names
// the user gave the keywords.
const TAdrsListColumnDef* AdrsListColumn(int row) {
    static const auto defs = [] {
        std::array<TAdrsListColumnDef, kAdrsListColumnCount> out;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const ColumnRow& r = kColumnRows[i];
            out[i] = {static_cast<int>(i), Sjis(r.caption), r.alignment, r.width, r.visible, r.printItem};
        }
        return out;
    }();
    if (row < 0 || row >= kAdrsListColumnCount) return nullptr;
    return &defs[static_cast<std::size_t>(row)];
}

// Keyword columns are answered first, from the program-wide names that LoadListSettings fills: row
// 34 takes entry 0, row 41 entry 7. A row outside the table gives an empty text.
std::string ColumnCaption(int row) {
    if (row >= kColKeyword1 && row <= kColKeyword8) return G().gKeywordNames[static_cast<std::size_t>(row - kColKeyword1)];
    const TAdrsListColumnDef* def = AdrsListColumn(row);
    return def ? def->Caption : std::string();
}

// Built once like the table in AdrsListColumn, with the same lasting pointers.
const TAdrsListSortItem* AdrsListSortItem(int sortType) {
    static const auto items = [] {
        std::array<TAdrsListSortItem, kAdrsListSortCount> out;
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = {Sjis(kSortRows[i].caption), kSortRows[i].index};
        return out;
    }();
    if (sortType < 0 || sortType >= kAdrsListSortCount) return nullptr;
    return &items[static_cast<std::size_t>(sortType)];
}

// For example, sortType 10 gives the third keyword name followed by the suffix. The suffix is
// converted first because both halves must be CP932.
std::string SortItemCaption(int sortType) {
    if (sortType >= 8 && sortType < kAdrsListSortCount)
        return G().gKeywordNames[static_cast<std::size_t>(sortType - 8)] + Sjis("順");
    const TAdrsListSortItem* item = AdrsListSortItem(sortType);
    return item ? item->Caption : std::string();
}

// The values leave a gap at 2..4, so a plain range check would not do.
bool IsInputMode(int mode) { return mode == 6 || mode == 8 || mode == 5 || mode == 7 || mode == 1; }

// Only returns the names; the program-wide ones stay as they are until LoadListSettings copies
// them.
TItemNames ReadItemNames(const IniFile& ini) {
    TItemNames names;
    ReadNames(ini, kKeywordSection, "キーワード", names.KeywordNames, names.KeywordModes);
    ReadNames(ini, kProtectMemoSection, "保護メモ", names.ProtectMemoNames, names.ProtectMemoModes);
    return names;
}

// The lists depend on each other in the order Ids, widths, visibility: once one is refused, those
// after it take defaults, while the earlier ones stay in use. Because an unknown Id leaves a
// slot's Item alone, settings must come in with Items that are valid rows, as a new
// TAdrsListSettings has.
void ReadListSettings(const IniFile& ini, TAdrsListSettings& settings, double screenDpi) {
    auto& cols = settings.Columns;
    const auto ids = ReadNumberList(ini, "HeaderIndex");
    bool defaults = !ids;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        cols[i].Id = ids ? (*ids)[i] : static_cast<int>(i);
        // An Id such as 99 is kept in the slot, but Item is not changed, so the lookups through
        // Item below still find a row.
        if (AdrsListColumn(cols[i].Id)) cols[i].Item = cols[i].Id;
    }

    std::optional<std::array<int, kAdrsListColumnCount>> widths;
    if (!defaults) widths = ReadNumberList(ini, "HeaderWidth");
    // Refused widths also switch off HeaderView, even when the Ids were good.
    if (!widths) defaults = true;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // The default follows the column and not the slot: a first slot with Id 10 gets 232, not
        // the 56 of row 0. This needs the Items set in the loop above.
        const int w = widths ? (*widths)[i] : AdrsListColumn(cols[i].Item)->DefaultWidth;
        // Stored and default widths are both 96-dpi values, so both are scaled; at 144 dpi a width
        // of 56 becomes 84.
        cols[i].Width = ScaleByDpi(w, true, screenDpi);
    }

    std::vector<std::string> views;
    if (!defaults) views = SplitCommas(ini.ReadString(kHeaderSection, "HeaderView", ""));
    // Also false when defaults are in force, since views is then empty.
    const bool useViews = views.size() == kAdrsListColumnCount;
    for (std::size_t i = 0; i < cols.size(); ++i)
        cols[i].Visible = useViews ? views[i] == "1" : AdrsListColumn(cols[i].Item)->DefaultVisible;

    // Group and sort are read on their own and do not depend on whether the column lists were
    // usable.
    settings.ViewGroup = ReadRange(ini, kGroupSection, "ViewGroup", kViewGroupCount);
    settings.SortType = ReadRange(ini, kSortSection, "SortType", kAdrsListSortCount);
    settings.SortDir = ini.ReadBool(kSortSection, "SortDir", true);
}

// The three lists are built in one pass so that entry n of each describes the same slot. Item is
// not stored, as reading derives it from the Id. The changes reach the disk through UpdateFile,
// which SaveListSettings calls.
void WriteListSettings(IniFile& ini, const TAdrsListSettings& settings, double screenDpi) {
    std::string ids, widths, views;
    for (std::size_t i = 0; i < settings.Columns.size(); ++i) {
        const auto& c = settings.Columns[i];
        const char* sep = i ? "," : "";
        ids += sep + std::to_string(c.Id);
        // Converts back to 96 dpi, so the saved width does not depend on the screen it was set on.
        widths += sep + std::to_string(ScaleByDpi(c.Width, false, screenDpi));
        views += sep + std::string(c.Visible ? "1" : "0");
    }
    ini.WriteString(kHeaderSection, "HeaderIndex", ids);
    ini.WriteString(kHeaderSection, "HeaderWidth", widths);
    ini.WriteString(kHeaderSection, "HeaderView", views);
    ini.WriteInteger(kGroupSection, "ViewGroup", settings.ViewGroup);
    ini.WriteInteger(kSortSection, "SortType", settings.SortType);
    ini.WriteBool(kSortSection, "SortDir", settings.SortDir);
}

// Goes through ReadListSettings, so the fallback rules there are the single source of the
// defaults.
TAdrsListSettings DefaultListSettings(double screenDpi) {
    TAdrsListSettings s;
    ReadListSettings(IniFile(std::filesystem::path(), ""), s, screenDpi);
    return s;
}

// Replaces the program-wide names and modes as well as settings, so captions obtained earlier from
// ColumnCaption or SortItemCaption may be out of date afterwards.
void LoadListSettings(const std::filesystem::path& file, TAdrsListSettings& settings) {
    const IniFile ini(file);
    const TItemNames names = ReadItemNames(ini);
    G().gKeywordNames = names.KeywordNames;
    G().gKeywordModes = names.KeywordModes;
    G().gProtectMemoNames = names.ProtectMemoNames;
    G().gProtectMemoModes = names.ProtectMemoModes;
    ReadListSettings(ini, settings, ScreenDpi());
}

// Opens the existing file first, because the item names share it and are not written here.
bool SaveListSettings(const std::filesystem::path& file, const TAdrsListSettings& settings) {
    IniFile ini(file);
    WriteListSettings(ini, settings, ScreenDpi());
    return ini.UpdateFile();
}

// The results are slot numbers, not Ids: with only the first and third slots visible it gives 0
// and 2, whatever columns they hold. Empty when every slot is hidden.
std::vector<int> ShownColumns(const TAdrsListSettings& settings) {
    std::vector<int> shown;
    for (std::size_t i = 0; i < settings.Columns.size(); ++i)
        if (settings.Columns[i].Visible) shown.push_back(static_cast<int>(i));
    return shown;
}

}  // namespace qv
