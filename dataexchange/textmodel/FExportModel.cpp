/*
 * Turns address records into lines of comma-separated text, with one output column for each chosen
 * item and the items joined to it. A static table gives every item its field and kind, and an
 * item's index there is its number in the rows, the captions and the stored settings.
 * TExportItemRows keeps the choice; TExportLineBuilder resolves it once into table fields and then
 * formats one record at a time. WriteAddressTextFile runs the builder over a single read of the
 * table, holds the lines in memory and writes them only after the whole read has succeeded.
 */
#include "dataexchange/textmodel/FExportModel.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <cstdio>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932Wide.h"
#include "app/bookdata/DBInfoTables.h"
#include "platform/table/DateTime.h"
#include "app/shared/FieldCipher.h"
#include "platform/IniFile.h"
#include "platform/LineFile.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "app/shared/TelHyphen.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
using text::Sjis;

namespace {

// Picks the branch of SourceValue that formats an item. kRecNo is 0, so a zero-initialised Source
// reads as a record number.
enum Kind : int {
    kRecNo, kGroup, kTrim, kTel, kTelDiv, kPubDate, kPos, kPrivCorp, kProtected, kWideName, kIgnoreName,
    kJointOwner, kPrintFlag, kPrintTarget, kSender, kMemo, kSymbolColor, kDate, kTime
};
// Tells the kTel items apart, so that each follows its own edit switch in TExportOptions.
enum Hyphen : int { kNoHyphen, kHyphenTel, kHyphenFax, kHyphenPortable1, kHyphenPortable2 };

struct ExportItemDef {
    const char* caption;  // UTF-8; empty for the user's names
    std::string field;
    int kind;
    int hyphen = kNoHyphen;
};

// The order is fixed: the index ranges in IsProtectedExportItem and FileExportCaptions, the name
// items of kJointOwner and the numbers stored under the Layout keys all rely on it. An item put in
// the middle would shift every later one.
const std::vector<ExportItemDef>& ItemDefs() {
    static const std::vector<ExportItemDef> defs = [] {
        std::vector<ExportItemDef> d = {
            {"レコード番号", "RecNo", kRecNo},       {"グループ名", "Group", kGroup},
            {"顧客コード", "CustomCode", kTrim},     {"電話番号", "Tel", kTel, kHyphenTel},
            {"代表電話", "TelDiv", kTelDiv},         {"FAX番号", "Fax", kTel, kHyphenFax},
            {"初期掲載年月", "PubDate", kPubDate},   {"携帯番号１", "Portable1", kTel, kHyphenPortable1},
            {"携帯番号２", "Portable2", kTel, kHyphenPortable2}, {"郵便番号", "Pos", kPos},
            {"都道府県", "Tdfkn", kTrim},            {"住所１", "Adrs1", kTrim},
            {"住所２", "Adrs2", kTrim},              {"住所３", "Adrs3", kTrim},
            {"住所カナ", "AdrsKana", kTrim},         {"市町村コード", "JisCode", kTrim},
            {"個人会社区分", "PrivCorp", kPrivCorp}, {"マイナンバー", "MyNumber", kProtected},
            {"会社名", "CorpKanji", kTrim},          {"会社名カナ", "CorpKana", kTrim},
            {"部署", "Dptmnt", kTrim},               {"役職", "Post", kTrim},
            {"従業員番号", "EmployeeNo", kTrim},     {"名前", "NameKanji", kWideName},
            {"名前カナ", "NameKana", kTrim},         {"敬称", "Honor", kTrim},
            {"宛名印刷名前未使用", "IgnoreName", kIgnoreName}, {"URL", "URL", kTrim},
            {"メールアドレス１", "EMail1", kTrim},   {"メールアドレス２", "EMail2", kTrim},
        };
        const char* const digits[] = {"１", "２", "３", "４", "５"};
        // Items 30 to 44, and 47 to 51 below, have a null caption. FileExportCaptions has to give
        // them their text before it reaches its general branch, which hands the caption to Sjis.
        for (int i = 0; i < 5; ++i) d.push_back({nullptr, NumberedField("Joint", i + 1), kWideName});
        for (int i = 0; i < 5; ++i) d.push_back({nullptr, NumberedField("JointHonor", i + 1), kTrim});
        for (int i = 0; i < 5; ++i) d.push_back({nullptr, NumberedField("JointMyNumber", i + 1), kProtected});
        d.push_back({"連名主", "JointOwner", kJointOwner});
        d.push_back({"連名印刷対象", "JointPrint", kPrintFlag});
        for (int i = 0; i < 5; ++i) d.push_back({nullptr, NumberedField("JointPrint", i + 1), kPrintFlag});
        d.push_back({"印刷指定", "PrintTarget", kPrintTarget});
        d.push_back({"差出人", "Sender", kSender});
        for (int i = 0; i < 8; ++i) d.push_back({"", NumberedField("Keyword", i + 1), kTrim});
        d.push_back({"備考", "Note", kMemo});
        for (int i = 0; i < 10; ++i) d.push_back({"", NumberedField("ProtectMemo", i + 1), kProtected});
        d.push_back({"保護フリーメモ", "ProtectNote", kMemo});
        d.push_back({"外部リンク", "ExtLink", kMemo});
        d.push_back({"シンボルマーク", "SymbolMark", kTrim});
        d.push_back({"シンボル色", "SymbolColor", kSymbolColor});
        d.push_back({"登録日付", "AddDateTime", kDate});
        d.push_back({"登録時刻", "AddDateTime", kTime});
        d.push_back({"更新日付", "UpdDateTime", kDate});
        d.push_back({"更新時刻", "UpdDateTime", kTime});
        (void)digits;
        return d;
    }();
    return defs;
}

std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }

// Every CR LF pair becomes one TAB; a lone CR or LF stays.
std::string CrLfToTab(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += '\t';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string TwoDigits(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The whole text must be a number: "12a" stops before the end and fails, and so do an empty text,
// a leading blank and a value too large for int. A minus sign is accepted, so callers check the
// range themselves.
bool ToInt(std::string_view s, int& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

}  // namespace

// By the order of ItemDefs these are the MyNumber item (17), the five JointMyNumber items (40-44),
// the ten ProtectMemo items (63-72) and ProtectNote (73).
bool IsProtectedExportItem(int item) { return item == 17 || (item >= 40 && item <= 44) || (item >= 63 && item <= 73); }

std::vector<std::string> FileExportCaptions(const std::array<std::string, 8>& keywordNames,
                                            const std::array<std::string, 10>& protectMemoNames) {
    std::vector<std::string> captions;
    const char* const digits[] = {"１", "２", "３", "４", "５"};
    for (int i = 0; i < kExportItemCount; ++i) {
        const ExportItemDef& d = ItemDefs()[static_cast<std::size_t>(i)];
        // The offset in each range is the number of its first item, so item 32 takes digits[2] and
        // item 54 takes keywordNames[0]. The user's names are passed through without Sjis because
        // they are CP932 already.
        if (i >= 30 && i <= 34) captions.push_back(Sjis(std::string("連名") + digits[i - 30]));
        else if (i >= 35 && i <= 39) captions.push_back(Sjis(std::string("連名敬称") + digits[i - 35]));
        else if (i >= 40 && i <= 44) captions.push_back(Sjis(std::string("連名マイナンバー") + digits[i - 40]));
        else if (i >= 47 && i <= 51) captions.push_back(Sjis(std::string("連名印刷対象") + digits[i - 47]));
        else if (i >= 54 && i <= 61) captions.push_back(keywordNames[static_cast<std::size_t>(i - 54)]);
        else if (i >= 63 && i <= 72) captions.push_back(protectMemoNames[static_cast<std::size_t>(i - 63)]);
        else captions.push_back(Sjis(d.caption));
    }
    return captions;
}

// ---- the chosen rows ----

void TExportItemRows::Renumber() {
    // A joined row has nothing before it to join at the top of the list, so the first row is made
    // a column start. The loop then counts only the non-zero rows: positions 0, 1, 0, 1 become 1,
    // 2, 0, 3.
    if (!rows_.empty()) rows_.front().Position = std::max(rows_.front().Position, 1);
    int n = 0;
    for (TExportItemRow& r : rows_)
        if (r.Position != 0) r.Position = ++n;
}

int TExportItemRows::Set(int row, int item) {
    // A full list is left alone and the cursor stays where it was.
    if (Full()) return row;
    row = std::clamp(row, 0, Count());
    // The 1 only marks a column start; Renumber gives the real number. Joined rows that follow the
    // insertion point now belong to the new item: with A and a joined B, setting C at row 1 gives
    // A, C and B joined to C.
    rows_.insert(rows_.begin() + row, {1, item});
    Renumber();
    return row + 1;
}

int TExportItemRows::Join(int row, int item) {
    if (Full()) return row;
    // The first row cannot be a joined one, so joining into an empty list sets an output item
    // instead.
    if (rows_.empty()) return Set(0, item);
    const int at = row >= Count() || row < 0 ? Count() : row + 1;
    // A joined row has position 0 and takes no number, so the other positions stay right without
    // Renumber.
    rows_.insert(rows_.begin() + at, {0, item});
    return std::min(row + 1, Count());
}

void TExportItemRows::SetAll() {
    rows_.clear();
    for (int i = 0; i < kExportItemCount; ++i) rows_.push_back({i + 1, i});
}

int TExportItemRows::Delete(int row) {
    if (rows_.empty()) return -1;
    // Any index outside the rows, the blank row included, means the last row.
    if (row < 0 || row >= Count()) row = Count() - 1;
    const bool began = rows_[static_cast<std::size_t>(row)].Position != 0;
    rows_.erase(rows_.begin() + row);
    // Without this the joined rows of the removed item would fall to the column before it. With A,
    // a joined B and C, deleting A leaves B as column 1 and C as column 2.
    if (began && row < Count() && rows_[static_cast<std::size_t>(row)].Position == 0)
        rows_[static_cast<std::size_t>(row)].Position = 1;
    Renumber();
    return row;
}

bool TExportItemRows::CanUp(int row) const {
    // A joined row at index 1 may not rise, because it would become the first row and lose its
    // joined state.
    return row > 0 && row < Count() && !(row == 1 && rows_[1].Position == 0);
}

bool TExportItemRows::CanDown(int row) const { return row >= 0 && row < Count() - 1; }

int TExportItemRows::Up(int row) {
    if (row <= 0) return 0;
    if (row >= Count()) return row - 1;  // from the blank row only the cursor moves
    if (!CanUp(row)) return row;
    // The whole row moves, position included, so a joined row stays joined but may change column.
    // With A, B and C joined to B, moving C up gives A, C joined to A, and B.
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(row - 1)]);
    Renumber();
    return row - 1;
}

int TExportItemRows::Down(int row) {
    if (row >= Count()) return row;
    // The last row cannot move further, so only the cursor goes on to the blank row.
    if (row == Count() - 1) return row + 1;
    if (row < 0) return row;
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(row + 1)]);
    // When the first item trades places with a row joined to it, the joined row takes the lead. A
    // with B joined becomes B in column 1 and A in column 2.
    if (row == 0 && rows_[0].Position == 0) rows_[0].Position = 1;
    Renumber();
    return row + 1;
}

std::vector<std::vector<int>> TExportItemRows::Columns() const {
    std::vector<std::vector<int>> columns;
    for (const TExportItemRow& r : rows_) {
        // A non-zero position opens a column and a zero adds to the last one. The test for empty
        // keeps back() from being called on an empty vector.
        if (r.Position != 0 || columns.empty()) columns.emplace_back();
        columns.back().push_back(r.Item);
    }
    return columns;
}

void TExportItemRows::SetColumns(const std::vector<std::string>& layouts) {
    rows_.clear();
    for (const std::string& layout : layouts) {
        // Columns accepted before the stop are kept; nothing after it is looked at.
        if (layout.empty()) break;
        std::vector<int> items;
        std::string_view rest = layout;
        bool ok = true;
        while (ok) {
            const std::size_t comma = rest.find(',');
            int v = 0;
            // An empty piece fails ToInt, so "3,,4" and a trailing comma both reject the column.
            ok = ToInt(rest.substr(0, comma), v) && v >= 0 && v < kExportItemCount;
            if (ok) items.push_back(v);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        // A column is taken whole or not at all, which is why its items are gathered first. One
        // that would push the list past kMaxExportRows also ends the reading.
        if (!ok || items.empty() || Count() + static_cast<int>(items.size()) > kMaxExportRows) break;
        // The first item starts the column and the others join it: "23,25" becomes a row with
        // position 1 for item 23 and a row with 0 for item 25.
        for (std::size_t i = 0; i < items.size(); ++i) rows_.push_back({i == 0 ? 1 : 0, items[i]});
    }
    Renumber();
}

bool TExportItemRows::HasProtected() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const TExportItemRow& r) { return IsProtectedExportItem(r.Item); });
}

// ---- values and lines ----

TExportLineBuilder::TExportLineBuilder(const table::Table& adrs, const TExportItemRows& rows,
                                       const TExportOptions& options, const TExportContext& context)
    : columns_(rows.Columns()), options_(options), context_(context) {
    // Maps a table field number to its index in fields_, so a field used by several items is read
    // once; the date and time items of AddDateTime share one column. The builder keeps only a
    // reference to the context, which must outlive it.
    std::map<int, int> columnOf;
    auto need = [&](const std::string& name) {
        const int field = adrs.FieldNo(name);
        auto [it, added] = columnOf.emplace(field, static_cast<int>(fields_.size()));
        if (added) fields_.push_back(field);
        return it->second;
    };
    // Must come first: WriteAddressTextFile takes the record number from column 0 of each row.
    need("RecNo");
    auto prepare = [&](int item) {
        const ExportItemDef& d = ItemDefs()[static_cast<std::size_t>(item)];
        sources_[static_cast<std::size_t>(item)] = {d.kind, need(d.field), -1, d.hyphen};
    };
    for (const auto& column : columns_)
        for (int item : column) {
            prepare(item);
            // Which name item 45 shows depends on the record, so all six candidates need a source
            // and a field even if the user chose none of them.
            if (item == 45)
                for (int name : {23, 30, 31, 32, 33, 34}) prepare(name);
        }
}

// Only for items prepared in the constructor. Another item still has the zeroed Source, which
// gives the record number instead of its own value.
std::string TExportLineBuilder::ItemValue(int item, const table::Table::ColumnRow& row) const {
    bool replaced = false;
    return Value(item, row, replaced);
}

// replaced is only ever set here, never cleared, so Line can pass one flag through all items of a
// column.
std::string TExportLineBuilder::Value(int item, const table::Table::ColumnRow& row, bool& replaced) const {
    const Source& s = sources_[static_cast<std::size_t>(item)];
    const auto c = static_cast<std::size_t>(s.column);
    // A text that another program wrote into the book may hold characters CP932 lacks too.
    std::string value = SourceValue(s, row, replaced);
    if (row.Replaced(c)) replaced = true;
    return value;
}

std::string TExportLineBuilder::SourceValue(const Source& s, const table::Table::ColumnRow& row,
                                            bool& replaced) const {
    const auto c = static_cast<std::size_t>(s.column);
    switch (s.kind) {
        case kRecNo: return std::to_string(row.Integer(c));
        case kGroup: {
            const int g = row.Integer(c);
            // The range test guards the unchecked index into the eleven groupNames; a number
            // outside 1 to 10 gives an empty value.
            return g >= 1 && g <= 10 ? context_.groupNames[static_cast<std::size_t>(g)] : std::string();
        }
        case kTrim: return Trimmed(row.Text(c));
        case kTel: {
            const std::string tel = Trimmed(row.Text(c));
            // Hyphens are edited only when both the general switch and the one for this number are
            // on.
            const bool edit = options_.editHyphen &&
                              ((s.option == kHyphenTel && options_.editTel) || (s.option == kHyphenFax && options_.editFax) ||
                               (s.option == kHyphenPortable1 && options_.editPortable1) ||
                               (s.option == kHyphenPortable2 && options_.editPortable2));
            return edit ? FormatTelHyphen(tel, context_.hyphenDicFolder) : tel;
        }
        case kTelDiv: return row.Integer(c) == 3 ? Sjis("代表") : std::string();
        case kPubDate: {
            const std::string d = Trimmed(row.Text(c));
            // "200103" becomes "2001/03", while "2001" becomes "2001/". The size test matters
            // because substr throws when its start lies past the end.
            return d.empty() ? d : d.substr(0, 4) + "/" + (d.size() > 4 ? d.substr(4, 2) : "");
        }
        case kPos: {
            const std::string p = Trimmed(row.Text(c));
            // "1234567" becomes "123-4567" and "12345" becomes "123-45". Other lengths stay as
            // they are, among them a code of eight characters that already has its hyphen.
            if (options_.editHyphen && options_.editPos && (p.size() == 5 || p.size() == 7))
                return p.substr(0, 3) + "-" + p.substr(3);
            return p;
        }
        case kPrivCorp: return Sjis(row.Boolean(c) ? "個人" : "会社");
        case kProtected: {
            const std::string_view v = row.Text(c);
            // Empty text is not passed to DecryptStr, so an entry without protected data cannot
            // fail the export here.
            return v.empty() ? std::string() : DecryptStr(v, context_.protectKey);
        }
        case kWideName: {
            // Names are kept as wide text, so they may hold characters that CP932 lacks.
            std::size_t lost = 0;
            std::string name = Trimmed(cp932::FromWide(DecodeWideHex(row.Text(c)), lost));
            if (lost) replaced = true;
            return name;
        }
        case kIgnoreName: return Sjis(row.Boolean(c) ? "印刷しない" : "印刷する");
        case kJointOwner: {
            const int owner = row.Integer(c);
            // Goes back through Value rather than SourceValue so that replaced characters in the
            // name's own column are noticed as well.
            if (owner == 0) return Value(23, row, replaced);
            // Owners 1 to 5 map to items 30 to 34, so owner 3 gives item 32.
            if (owner >= 1 && owner <= 5) return Value(29 + owner, row, replaced);
            return {};
        }
        case kPrintFlag: return row.Boolean(c) ? Sjis("印刷") : std::string();
        case kPrintTarget: {
            const int t = row.Integer(c);
            static const char* const texts[] = {"指定なし", "印刷対象", "印刷除外"};
            return t >= 0 && t <= 2 ? Sjis(texts[t]) : std::string();
        }
        case kSender: {
            const auto it = context_.senderTitles.find(row.Integer(c));
            // A number below 1 gives an empty value even if the map should hold it.
            return row.Integer(c) >= 1 && it != context_.senderTitles.end() ? it->second : std::string();
        }
        case kMemo: return CrLfToTab(row.Text(c));
        case kSymbolColor: {
            char b[12];
            // The cast makes a negative number print as its 32-bit pattern, so -1 gives FFFFFFFF
            // and 255 gives 000000FF. Eight digits and the terminator fit the buffer.
            std::snprintf(b, sizeof b, "%08X", static_cast<std::uint32_t>(row.Integer(c)));
            return b;
        }
        case kDate:
        case kTime: {
            // An entry without a usable date gives an empty column instead of a made-up one, and
            // DecodeDateTime sees only values that passed the check.
            if (row.IsNull(c) || !IsValidDateTime(row.DateTime(c))) return {};
            int y, mo, d, h, mi, sec, ms;
            DecodeDateTime(row.DateTime(c), y, mo, d, h, mi, sec, ms);
            if (s.kind == kDate) return std::to_string(y) + "/" + TwoDigits(mo) + "/" + TwoDigits(d);
            return TwoDigits(h) + ":" + TwoDigits(mi) + ":" + TwoDigits(sec);
        }
        default: return {};
    }
}

std::string TExportLineBuilder::Line(const table::Table::ColumnRow& row, std::int64_t* replacedValues) const {
    std::string line;
    for (std::size_t k = 0; k < columns_.size(); ++k) {
        std::string value;
        bool replaced = false;
        // Joined values follow each other with no separator.
        for (int item : columns_[k]) value += Value(item, row, replaced);
        // Counts a column once, however many of its characters or joined items were replaced.
        if (replaced && replacedValues) ++*replacedValues;
        if (k > 0) line += ',';
        line += ExportColumn(value, options_.bindDblQuote);
    }
    return line;
}

std::string ExportColumn(std::string_view value, bool quote) {
    // A value with a separator, a quote or a line break of its own is quoted whatever the setting:
    // bare, it would end its field or its line when the file is read back.
    if (!quote && value.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(value);
    std::string out = "\"";
    for (char ch : value) {
        // A quote inside the value is doubled, so a"b is written as "a""b".
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
    return out;
}

std::string ExportHeaderLine(const TExportItemRows& rows, const std::vector<std::string>& captions) {
    std::string line;
    bool first = true;
    for (const TExportItemRow& r : rows.Rows()) {
        // A column start puts a comma before its caption and a joined row a plus sign, except on
        // the first row. Items A, B joined to A, and C give A＋B,C.
        if (r.Position != 0 && !first) line += ',';
        else if (r.Position == 0 && !first) line += Sjis("＋");
        first = false;
        const std::size_t i = static_cast<std::size_t>(r.Item);
        if (i < captions.size()) line += RemoveBlanksW(cp932::ToWide(captions[i]));
    }
    return line;
}

// ---- settings ----

TFileExportSettings ReadFileExportSettings(const IniFile& ini) {
    const char* const section = kFileExportSection;
    TFileExportSettings s;
    std::vector<std::string> layouts;
    for (int k = 1; k <= kMaxExportRows; ++k) {
        std::string v = ini.ReadString(section, "Layout" + std::to_string(k), "");
        // The Layout keys must run without a gap, as the first missing or empty one ends the list.
        // kMaxExportRows is enough keys because a column takes at least one row.
        if (v.empty()) break;
        layouts.push_back(std::move(v));
    }
    s.rows.SetColumns(layouts);
    s.dataSelect = ini.ReadInteger(section, "DataSelect", 0);
    // A stored value outside the known choices falls back to 0, as the type does below.
    if (s.dataSelect < 0 || s.dataSelect > 2) s.dataSelect = 0;
    s.beginPos = ini.ReadInteger(section, "BeginPos", 0);
    s.endPos = ini.ReadInteger(section, "EndPos", 0);
    s.outputType = ini.ReadInteger(section, "Type", 0);
    if (s.outputType != 0 && s.outputType != 1) s.outputType = 0;
    TExportOptions& o = s.options;
    o.outHeader = ini.ReadBool(section, "OutHeader", true);
    o.bindDblQuote = ini.ReadBool(section, "BindDblQuote", false);
    o.editHyphen = ini.ReadBool(section, "EditHyphen", true);
    o.editTel = ini.ReadBool(section, "EditTel", true);
    o.editFax = ini.ReadBool(section, "EditFax", true);
    o.editPos = ini.ReadBool(section, "EditPos", true);
    o.editPortable1 = ini.ReadBool(section, "EditPortable1", true);
    o.editPortable2 = ini.ReadBool(section, "EditPortable2", true);
    s.encryptFile = ini.ReadString(section, "FileEncrypt", "");
    s.normalFile = ini.ReadString(section, "FileNormal", "");
    return s;
}

void WriteFileExportSettings(IniFile& ini, const TFileExportSettings& s) {
    const char* const section = kFileExportSection;
    // The old keys go first. If a shorter list only overwrote its own keys, the next read would
    // run on into the columns left from the longer one.
    for (int k = 1; k <= kMaxExportRows; ++k) ini.DeleteKey(section, "Layout" + std::to_string(k));
    int k = 0;
    for (const auto& column : s.rows.Columns()) {
        std::string v;
        // Writes the form SetColumns reads: an item and two joined to it give three numbers with
        // commas between them.
        for (int item : column) v += (v.empty() ? "" : ",") + std::to_string(item);
        ini.WriteString(section, "Layout" + std::to_string(++k), v);
    }
    ini.WriteInteger(section, "DataSelect", s.dataSelect);
    ini.WriteInteger(section, "BeginPos", s.beginPos);
    ini.WriteInteger(section, "EndPos", s.endPos);
    ini.WriteInteger(section, "Type", s.outputType);
    const TExportOptions& o = s.options;
    ini.WriteBool(section, "OutHeader", o.outHeader);
    ini.WriteBool(section, "BindDblQuote", o.bindDblQuote);
    ini.WriteBool(section, "EditHyphen", o.editHyphen);
    ini.WriteBool(section, "EditTel", o.editTel);
    ini.WriteBool(section, "EditFax", o.editFax);
    ini.WriteBool(section, "EditPos", o.editPos);
    ini.WriteBool(section, "EditPortable1", o.editPortable1);
    ini.WriteBool(section, "EditPortable2", o.editPortable2);
    ini.WriteString(section, "FileEncrypt", s.encryptFile);
    ini.WriteString(section, "FileNormal", s.normalFile);
}

}  // namespace qv

namespace qv {

TExportWriteResult WriteAddressTextFile(TLineFile& file, table::Table& adrs, const std::vector<std::int32_t>& recNos,
                                        const TExportItemRows& rows, const TExportOptions& options,
                                        const TExportContext& context, const std::vector<std::string>& captions) {
    // Adapts a line file to the TExportLines interface so that both overloads share one writing
    // routine. It only borrows the file, which stays with the caller.
    class Lines final : public TExportLines {
    public:
        explicit Lines(TLineFile& file) : file_(file) {}
        bool WriteLine(std::string_view line) override { return file_.WriteLine(line); }
        bool Commit() override { return file_.Commit(); }
        void Abandon() override { file_.Abandon(); }

    private:
        TLineFile& file_;
    } lines(file);
    return WriteAddressTextFile(lines, adrs, recNos, rows, options, context, captions);
}

TExportWriteResult WriteAddressTextFile(TExportLines& file, table::Table& adrs, const std::vector<std::int32_t>& recNos,
                                        const TExportItemRows& rows, const TExportOptions& options,
                                        const TExportContext& context, const std::vector<std::string>& captions) {
    TExportWriteResult result;
    const TExportLineBuilder builder(adrs, rows, options, context);
    std::unordered_map<std::int32_t, std::size_t> wanted;
    wanted.reserve(recNos.size());
    // Maps a record number to its place in the output. emplace keeps the first place of a repeated
    // number, so the later one is never marked found and the entry is written once.
    for (std::size_t i = 0; i < recNos.size(); ++i) wanted.emplace(recNos[i], i);
    // The table is read in its own order, so each line is stored at its place in recNos and
    // written afterwards in that order.
    std::vector<std::string> lines(recNos.size());
    std::vector<bool> found(recNos.size(), false);
    // By line: only the lines written count.
    std::vector<std::int64_t> replacedValues(recNos.size(), 0);
    try {
        adrs.ReadColumns(builder.Fields(), "", [&](const table::Table::ColumnRow& row) {
            const auto it = wanted.find(row.Integer(0));
            if (it == wanted.end()) return true;
            // Set before the line is built: if a protected value stops the read, this already
            // names the entry at fault.
            result.recNo = row.Integer(0);
            lines[it->second] = builder.Line(row, &replacedValues[it->second]);
            found[it->second] = true;
            return true;
        });
    } catch (const SilentAbort&) {
        file.Abandon();
        result.status = TExportWriteResult::Undecipherable;
        return result;
    } catch (const std::exception&) {
        file.Abandon();
        result.status = TExportWriteResult::FileError;
        return result;
    }
    // Nothing, not even the header, has been written up to here, so a failed read leaves only the
    // Abandon to do.
    bool ok = !options.outHeader || file.WriteLine(ExportHeaderLine(rows, captions));
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
        // A number that the read did not meet has no line, and skipping it keeps an empty line out
        // of the file.
        if (!found[i]) continue;
        ok = file.WriteLine(lines[i]);
        // Both totals grow only after a successful write, so after a failure they cover just the
        // lines that were accepted.
        if (ok) {
            ++result.lines;
            result.replacedValues += replacedValues[i];
        }
    }
    // Commit runs only if every line was written, and its own failure also ends in Abandon.
    if (!ok || !file.Commit()) {
        file.Abandon();
        result.status = TExportWriteResult::FileError;
    }
    return result;
}

}  // namespace qv
