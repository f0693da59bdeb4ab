/*
 * Turns address-book entries into the texts of the list's columns, and reads whole entries by list
 * row or by record number. A table gives each column a kind, and one formatter switches on that
 * kind for both the table's current row and a row of a bulk read, so both paths show the same
 * text. Reads of a single entry and the sender change first move the shared table's cursor to the
 * entry, which may also switch its index. Stepping between entries relies on CurrentIndex of the
 * row list, which a successful read by row sets and a successful read by record number resets to
 * -1.
 */
#include "app/books/RecordAccess.h"

#include <array>
#include <cstdio>

#include "app/books/AdrsListDefs.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/text/Cp932Wide.h"
#include "app/books/EntryFields.h"
#include "app/shared/FieldCipher.h"
#include "platform/MessageBoxService.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "app/shared/TelHyphen.h"

namespace qv {

namespace {

using text::Sjis;

constexpr const char* kMsgOutOfRange = "指定したIndexは範囲外です  ";
constexpr const char* kMsgCannotRead = "アドレス帳が読み出せませんでした  ";

// Strips every unit up to U+0020 from both ends, control characters included; the full-width space
// U+3000 stays. For all-blank input b reaches e and the result is empty.
std::u16string TrimWide(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= u' ') ++b;
    while (e > b && s[e - 1] <= u' ') --e;
    return std::u16string(s.substr(b, e - b));
}

std::u16string Wide(std::string_view cp932) { return cp932::ToWide(cp932); }

// What a column shows, by its Id.
enum class Cell : std::uint8_t {
    // Columns with the same formatting share a kind; the field name in kCells tells them apart.
    RowNumber, Group, Text, Tel, TelDiv, PubDate, Pos, Address, PrivCorp, Protected, WideName, Note, Symbol,
    DateTime, Date, Time,
};

struct ColumnCell {
    // An empty field name marks a column without a single source field; CellFieldsOf gives it the
    // number -1.
    Cell kind;
    const char* field;
};

// The position in this array is the column Id, so a new column must go in at its Id's place. A
// missing entry would still compile, but would leave a null field pointer that CellFieldsOf
// dereferences.
constexpr std::array<ColumnCell, kAdrsListColumnCount> kCells = {{
    {Cell::RowNumber, ""},          {Cell::Group, "Group"},          {Cell::Text, "CustomCode"},
    {Cell::Tel, "Tel"},             {Cell::TelDiv, "TelDiv"},        {Cell::Tel, "Fax"},
    {Cell::PubDate, "PubDate"},     {Cell::Tel, "Portable1"},        {Cell::Tel, "Portable2"},
    {Cell::Pos, "Pos"},             {Cell::Address, ""},             {Cell::Text, "AdrsKana"},
    {Cell::PrivCorp, "PrivCorp"},   {Cell::Protected, "MyNumber"},   {Cell::Text, "CorpKanji"},
    {Cell::Text, "CorpKana"},       {Cell::Text, "Dptmnt"},          {Cell::Text, "Post"},
    {Cell::Text, "EmployeeNo"},     {Cell::WideName, "NameKanji"},   {Cell::Text, "NameKana"},
    {Cell::Text, "URL"},            {Cell::Text, "EMail1"},          {Cell::Text, "EMail2"},
    {Cell::WideName, "Joint1"},     {Cell::WideName, "Joint2"},      {Cell::WideName, "Joint3"},
    {Cell::WideName, "Joint4"},     {Cell::WideName, "Joint5"},      {Cell::Protected, "JointMyNumber1"},
    {Cell::Protected, "JointMyNumber2"}, {Cell::Protected, "JointMyNumber3"}, {Cell::Protected, "JointMyNumber4"},
    {Cell::Protected, "JointMyNumber5"}, {Cell::Text, "Keyword1"},    {Cell::Text, "Keyword2"},
    {Cell::Text, "Keyword3"},       {Cell::Text, "Keyword4"},        {Cell::Text, "Keyword5"},
    {Cell::Text, "Keyword6"},       {Cell::Text, "Keyword7"},        {Cell::Text, "Keyword8"},
    {Cell::Note, "Note"},           {Cell::Symbol, "SymbolMark"},    {Cell::DateTime, "AddDateTime"},
    {Cell::Date, "AddDateTime"},    {Cell::Time, "AddDateTime"},     {Cell::DateTime, "UpdDateTime"},
    {Cell::Date, "UpdDateTime"},    {Cell::Time, "UpdDateTime"},
}};

// Goes to the entry on the primary index; false when there is none (or the table cannot answer).
bool Locate(table::Table& adrs, std::int32_t recNo) {
    if (!adrs.Active()) return false;
    try {
        // FindKey searches the index in use, and a record number is the key of the primary one
        // only. The table stays on that index afterwards.
        if (!adrs.IndexName().empty()) adrs.SetIndexName("");
        return adrs.FindKey({recNo});
    } catch (const table::TableError&) {
        return false;
    }
}

}  // namespace

namespace {

// With both flags off the result is the time alone, as for time without date. A null field gives
// an empty text rather than a zero date.
std::string DateTimeTextOf(bool isNull, TDateTime value, bool date, bool time) {
    if (isNull) return {};
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    char buf[32];
    if (date && time)
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
    else if (date)
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", y, mo, d);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
    return buf;
}

// The cell text of one column from a row's fields, which Fields gives by field number (the
// table's current row, or a row of a bulk read).
template <class Fields>
std::optional<std::u16string> CellTextOf(const Fields& t, const TCellFields& f, int columnId, int rowIndex) {
    // An unknown column is an empty text; nullopt is kept for a protected field that cannot be
    // deciphered.
    if (columnId < 0 || columnId >= kAdrsListColumnCount) return std::u16string();
    const ColumnCell& c = kCells[static_cast<std::size_t>(columnId)];
    const int field = f.Field[static_cast<std::size_t>(columnId)];
    auto trimmed = [&](int no) { return std::string(TrimBlanks(t.GetString(no))); };
    switch (c.kind) {
        // rowIndex counts from 0, the shown number from 1.
        case Cell::RowNumber: return Wide(std::to_string(rowIndex + 1));
        case Cell::Group: {
            const int g = t.GetInteger(field);
            // The range test also guards the array index; a group outside 1 to 10 shows as blank.
            return g >= 1 && g <= 10 ? Wide(G().gGroupNames[static_cast<std::size_t>(g)]) : std::u16string();
        }
        case Cell::Text: return Wide(trimmed(field));
        case Cell::Tel: return Wide(FormatTelHyphen(trimmed(field), ""));
        case Cell::TelDiv: return t.GetInteger(field) == 3 ? Wide(Sjis("代表")) : std::u16string();
        case Cell::PubDate: {
            const std::string d = trimmed(field);
            if (d.empty()) return std::u16string();
            // "202403" becomes "2024年03月". The min keeps the start of the second substr within the
            // text, since substr throws past the end: a short "20" gives "20年月".
            return Wide(d.substr(0, 4) + Sjis("年") + d.substr(std::min<std::size_t>(4, d.size()), 2) + Sjis("月"));
        }
        case Cell::Pos: {
            const std::string p = trimmed(field);
            // "1234567" becomes "123-4567" and "12345" becomes "123-45". Other lengths pass
            // unchanged, so an eight-character code that already has its hyphen does not get a
            // second one.
            return Wide(p.size() == 5 || p.size() == 7 ? p.substr(0, 3) + "-" + p.substr(3) : p);
        }
        case Cell::Address: {
            std::string a;
            // Each part is trimmed and joined without a separator, in the order CellFieldsOf
            // stored them.
            for (int no : f.Address) a += TrimBlanks(t.GetString(no));
            return Wide(a);
        }
        case Cell::PrivCorp: return Wide(Sjis(t.GetBoolean(field) ? "個人" : "会社"));
        case Cell::Protected: {
            std::string plain;
            try {
                // Deciphering comes before masking, so a value that cannot be read ends in nullopt
                // even when it would only have been shown as asterisks.
                plain = DecryptStr(std::string(t.GetString(field)), ProtectKey());
            } catch (const SilentAbort&) {
                return std::nullopt;
            } catch (const EAESError&) {
                return std::nullopt;
            }
            // The mask has one asterisk per character, not per CP932 byte, so the length remains
            // visible. An empty value stays empty.
            if (!plain.empty() && !G().gAdminPassword.empty() && !G().gAdminMode)
                return std::u16string(cp932::CharCount(plain), u'*');
            return Wide(plain);
        }
        // The blanks are inside the encoded text, so trimming has to follow decoding.
        case Cell::WideName: return TrimWide(DecodeWideHex(std::string(t.GetString(field))));
        case Cell::Note: return Wide(trimmed(field));
        case Cell::Symbol: {
            const std::string mark = trimmed(field);
            if (mark.empty()) return std::u16string();
            char color[16];
            // The colour follows the mark as eight hex digits: 255 gives ",$000000FF". The cast to
            // unsigned makes a negative colour print as its two's complement, -1 as FFFFFFFF.
            std::snprintf(color, sizeof color, "%08X", static_cast<unsigned>(t.GetInteger(f.SymbolColor)));
            return Wide(mark + ",$" + color);
        }
        case Cell::DateTime: return Wide(DateTimeTextOf(t.IsNull(field), t.GetDateTime(field), true, true));
        case Cell::Date: return Wide(DateTimeTextOf(t.IsNull(field), t.GetDateTime(field), true, false));
        case Cell::Time: return Wide(DateTimeTextOf(t.IsNull(field), t.GetDateTime(field), false, true));
    }
    return std::u16string();
}

// A row of a bulk read seen by field number.
class BulkFields {
public:
    // Both arguments are held by reference and must outlive this object; CellText uses it only as
    // a temporary within one call.
    BulkFields(const table::Table::ColumnRow& row, const std::vector<int>& columnOf) : row_(row), columnOf_(columnOf) {}
    std::string_view GetString(int field) const { return row_.Text(Column(field)); }
    std::int32_t GetInteger(int field) const { return row_.Integer(Column(field)); }
    bool GetBoolean(int field) const { return row_.Boolean(Column(field)); }
    bool IsNull(int field) const { return row_.IsNull(Column(field)); }
    TDateTime GetDateTime(int field) const { return row_.DateTime(Column(field)); }

private:
    // columnOf is indexed by field number and gives the column within the bulk row. There is no
    // bounds check, so each field the formatter asks for must have an entry; CellSourceFields
    // lists them for a column.
    std::size_t Column(int field) const { return static_cast<std::size_t>(columnOf_[static_cast<std::size_t>(field)]); }
    const table::Table::ColumnRow& row_;
    const std::vector<int>& columnOf_;
};

}  // namespace

TCellFields CellFieldsOf(const table::Table& adrs) {
    TCellFields f;
    for (std::size_t id = 0; id < kCells.size(); ++id)
        f.Field[id] = *kCells[id].field ? adrs.FieldNo(kCells[id].field) : -1;
    // This order is the order of the parts in the joined address.
    const char* const address[] = {"Tdfkn", "Adrs1", "Adrs2", "Adrs3"};
    for (std::size_t i = 0; i < f.Address.size(); ++i) f.Address[i] = adrs.FieldNo(address[i]);
    f.SymbolColor = adrs.FieldNo("SymbolColor");
    return f;
}

// Looks up every field number on each call; for many cells, get them once with CellFieldsOf as
// ReadRowCells does.
std::optional<std::u16string> CellText(const table::Table& t, int columnId, int rowIndex) {
    return CellTextOf(t, CellFieldsOf(t), columnId, rowIndex);
}

// The fields a bulk read has to fetch before CellText can format the column. Different columns can
// name the same field, as the three made from AddDateTime do, so a caller merging several columns
// may meet duplicates.
std::vector<int> CellSourceFields(const TCellFields& f, int columnId) {
    if (columnId < 0 || columnId >= kAdrsListColumnCount) return {};
    const Cell kind = kCells[static_cast<std::size_t>(columnId)].kind;
    if (kind == Cell::Address) return std::vector<int>(f.Address.begin(), f.Address.end());
    if (kind == Cell::Symbol) return {f.Field[static_cast<std::size_t>(columnId)], f.SymbolColor};
    if (kind == Cell::RowNumber) return {};
    return {f.Field[static_cast<std::size_t>(columnId)]};
}

std::optional<std::u16string> CellText(const table::Table::ColumnRow& row, const std::vector<int>& columnOf,
                                       const TCellFields& f, int columnId, int rowIndex) {
    return CellTextOf(BulkFields(row, columnOf), f, columnId, rowIndex);
}

std::optional<std::vector<std::u16string>> ReadRowCells(table::Table& adrs, std::int32_t recNo, int rowIndex,
                                                        const std::vector<int>& columnIds) {
    if (!Locate(adrs, recNo)) return std::nullopt;
    // The field numbers once a row, not once a cell: looking up some 35 names for every cell took a
    // fifth of the time of reading a shown row.
    const TCellFields fields = CellFieldsOf(adrs);
    std::vector<std::u16string> cells(columnIds.size());
    for (std::size_t i = 0; i < columnIds.size(); ++i) {
        auto text = CellTextOf(adrs, fields, columnIds[i], rowIndex);
        // A protected field that cannot be deciphered ends the row: with columns 0, 13 and 14 and
        // an unreadable 13, only the row number is filled and the other two stay empty. The caller
        // still gets a full-length vector; nullopt means the entry was not found.
        if (!text) break;
        cells[i] = std::move(*text);
    }
    return cells;
}

bool TRecordAccess::ReadRecord(int index, TAdrsRecord& data) {
    // An index outside the list fails silently, which ReadFirst and ReadLast rely on for an empty
    // list (indexes 0 and -1). Only a row whose record number is -1 brings up the message.
    if (index < 0 || index >= rows_.GetRecordCount()) return false;
    if (rows_.GetRecNo(index) == -1) {
        ShowMsgBoxPos(nullptr, Sjis(kMsgOutOfRange), std::string(), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!ReadRecordByRecNo(rows_.GetRecNo(index), data)) return false;
    // Must come after ReadRecordByRecNo, which sets CurrentIndex to -1 on success. When that read
    // fails, neither the index nor the selection changes.
    rows_.CurrentIndex = index;
    rows_.SelectRow(index, true, true);
    return true;
}

bool TRecordAccess::ReadRecordByRecNo(std::int32_t recNo, TAdrsRecord& data) {
    bool found = adrs_ && Locate(*adrs_, recNo);
    if (found) {
        try {
            // Filled in a local first, so a table error halfway leaves the caller's data as it
            // was.
            TAdrsRecord read;
            FillAdrsRecord(*adrs_, read);
            data = std::move(read);
        } catch (const table::TableError&) {
            found = false;
        }
    }
    if (!found) {
        ShowMsgBoxPos(nullptr, Sjis(kMsgCannotRead), std::string(), MB_OK | MB_ICONERROR);
        return false;
    }
    // An entry fetched by number is not tied to a list row; ReadRecord puts the row back
    // afterwards.
    rows_.CurrentIndex = -1;
    return true;
}

bool TRecordAccess::ReadFirst(TAdrsRecord& data) { return ReadRecord(0, data); }

bool TRecordAccess::ReadPrior(TAdrsRecord& data) {
    // At the first row this returns false without reading, and data keeps its contents.
    return !rows_.IsFirst() && ReadRecord(rows_.CurrentIndex - 1, data);
}

bool TRecordAccess::ReadNext(TAdrsRecord& data) { return !rows_.IsLast() && ReadRecord(rows_.CurrentIndex + 1, data); }

bool TRecordAccess::ReadLast(TAdrsRecord& data) { return ReadRecord(rows_.GetRecordCount() - 1, data); }

std::vector<TSenderItem> LoadSenderList(TDMQuvarn215& dm) {
    // Every open is paired with one close, whatever happens in between.
    struct Close {
        TDMQuvarn215& dm;
        // Runs on every return, including the one after a failed OpenSender.
        ~Close() { dm.CloseSender(); }
    } close{dm};
    std::vector<TSenderItem> senders;
    if (!dm.OpenSender() || !dm.SenderTable) return senders;
    table::Table& t = *dm.SenderTable;
    if (!t.IndexName().empty()) t.SetIndexName("");
    const int title = t.FieldNo("Title"), recNo = t.FieldNo("RecNo");
    for (t.First(); !t.Eof(); t.Next())
        senders.push_back({std::string(TrimBlanks(t.GetString(title))), t.GetInteger(recNo)});
    return senders;
}

bool SetSender(table::Table& adrs, std::int32_t recNo, std::int32_t senderRecNo) {
    if (!Locate(adrs, recNo)) return false;
    try {
        adrs.Edit();
        adrs.SetInteger("Sender", senderRecNo);
        adrs.Post();
    } catch (const table::TableError&) {
        // Edit itself may have failed, leaving the table in Browse with nothing to cancel.
        // Otherwise the pending edit is dropped, so the shared table is not left in edit state.
        if (adrs.GetState() != table::Table::State::Browse) adrs.Cancel();
        return false;
    }
    // Reached only once Post has succeeded.
    adrs.FlushBuffers();
    return true;
}

}  // namespace qv
