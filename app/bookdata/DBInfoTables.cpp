// The six tables of the address books, the entry record's clearing and the shared item tables.
#include "app/bookdata/DBInfoTables.h"

#include "platform/text/SjisLiteral.h"
#include "platform/text/WidthConvert.h"

namespace qv {
namespace {

using table::FieldType;
using table::TableDef;
using table::ixCaseInsensitive;
using table::ixPrimary;
using table::ixUnique;

using text::Sjis;

// Adds one column per number, counting from 1: "Joint" with count 5 gives Joint1 to Joint5, all of
// the same type and width. Types without a text width leave width at 0.
void AddNumbered(TableDef& def, std::string_view family, int count, FieldType type, int width = 0) {
    for (int i = 1; i <= count; ++i) def.Field(NumberedField(family, i), type, width);
}

// TAdrsCopier finds columns and indexes of this table by name. Each name in kCopyNumberFields
// serves as both a field and an index name, so renaming Tel, Fax, Portable1 or Portable2 means
// changing the field, its index and that array together.
TableDef MakeAdrs() {
    TableDef d;
    // The only auto-numbered RecNo among the tables here; the others use a plain Integer, so
    // whoever writes a row there has to supply the number. The copier recognises this column by
    // its type and leaves it out.
    d.Field("RecNo", FieldType::AutoInc)
        .Field("Group", FieldType::Integer)
        .Field("CustomCode", FieldType::Text, 20)
        .Field("Tel", FieldType::Text, 11)
        .Field("TelDiv", FieldType::Integer)
        .Field("Fax", FieldType::Text, 11)
        .Field("PubDate", FieldType::Text, 6)
        .Field("Portable1", FieldType::Text, 11)
        .Field("Portable2", FieldType::Text, 11)
        .Field("Pos", FieldType::Text, 7)
        .Field("Tdfkn", FieldType::Text, 8)
        .Field("Adrs1", FieldType::Text, 32)
        .Field("Adrs2", FieldType::Text, 100)
        .Field("Adrs3", FieldType::Text, 116)
        .Field("AdrsKana", FieldType::Text, 100)
        .Field("JisCode", FieldType::Text, 5)
        .Field("KajoCode", FieldType::Text, 6)
        .Field("Latitude", FieldType::Integer)
        .Field("Longitude", FieldType::Integer)
        .Field("PrivCorp", FieldType::Boolean)
        .Field("MyNumber", FieldType::Text, 34)
        .Field("CorpKanji", FieldType::Text, 120)
        .Field("CorpKana", FieldType::Text, 80)
        .Field("Dptmnt", FieldType::Text, 100)
        .Field("Post", FieldType::Text, 50)
        .Field("EmployeeNo", FieldType::Text, 15)
        .Field("NameKanji", FieldType::Text, 75)
        .Field("NameKana", FieldType::Text, 25)
        .Field("Honor", FieldType::Text, 10)
        .Field("IgnoreName", FieldType::Boolean)
        .Field("URL", FieldType::Text, 128)
        .Field("EMail1", FieldType::Text, 64)
        .Field("EMail2", FieldType::Text, 64);
    // The three families run in parallel: number 2 of each belongs to the same joint person, so
    // their counts have to stay equal.
    AddNumbered(d, "Joint", 5, FieldType::Text, 55);
    AddNumbered(d, "JointHonor", 5, FieldType::Text, 10);
    AddNumbered(d, "JointMyNumber", 5, FieldType::Text, 34);
    // JointPrint without a number is a column of its own, beside JointPrint1 to JointPrint5 added
    // next.
    d.Field("JointOwner", FieldType::Integer).Field("JointPrint", FieldType::Boolean);
    AddNumbered(d, "JointPrint", 5, FieldType::Boolean);
    d.Field("PrintTarget", FieldType::Integer).Field("Sender", FieldType::Integer);
    AddNumbered(d, "Keyword", 8, FieldType::Text, 100);
    d.Field("Note", FieldType::Memo, 100);
    AddNumbered(d, "ProtectMemo", 10, FieldType::Text, 130);
    // AddDateTime and UpdDateTime are the columns the copier may stamp with the current time
    // instead of the source's value.
    d.Field("ProtectNote", FieldType::Memo, 100)
        .Field("ExtLink", FieldType::Memo, 100)
        .Field("SymbolMark", FieldType::Text, 10)
        .Field("SymbolColor", FieldType::Integer)
        .Field("AddDateTime", FieldType::DateTime)
        .Field("UpdDateTime", FieldType::DateTime)
        .Field("CodeMain", FieldType::Integer)
        .Field("CodeSub", FieldType::Integer)
        .Field("CodeGenre", FieldType::Integer);

    // Only the RecNo index is unique. The same telephone number or customer code may therefore
    // occur in several rows, which is why the copier walks all equal keys when it compares more
    // than one number. A semicolon joins columns into one key: the Adrs index sorts by JisCode,
    // then Adrs2, then Adrs3.
    d.Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Group", "Group")
        .Index("CustomCode", "CustomCode")
        .Index("Tel", "Tel")
        .Index("Fax", "Fax")
        .Index("Portable1", "Portable1")
        .Index("Portable2", "Portable2")
        .Index("Pos", "Pos")
        .Index("Adrs", "JisCode;Adrs2;Adrs3", ixCaseInsensitive)
        .Index("MyNumber", "MyNumber")
        .Index("CorpKana", "CorpKana", ixCaseInsensitive)
        .Index("EmployeeNo", "EmployeeNo")
        .Index("NameKana", "NameKana", ixCaseInsensitive);
    // The upper bound must match the eight Keyword columns added above, because each index here
    // names one of them. Index and column share the name, so Keyword3 is searched through index
    // Keyword3.
    for (int i = 1; i <= 8; ++i) {
        const std::string name = NumberedField("Keyword", i);
        d.Index(name, name, ixCaseInsensitive);
    }
    // Orders by CodeMain first, then CodeSub, then CodeGenre, so rows with the same main code lie
    // together.
    d.Index("Category", "CodeMain;CodeSub;CodeGenre", ixCaseInsensitive);
    return d;
}

// The telephone, postal code and address columns have the same widths as in MakeAdrs. Widening one
// table alone would let it hold text that does not fit the other. Rows are reached by RecNo only,
// as there is no second index.
TableDef MakeSender() {
    TableDef d;
    d.Field("RecNo", FieldType::Integer)
        .Field("Title", FieldType::Text, 30)
        .Field("Name", FieldType::Text, 75)
        .Field("Tel", FieldType::Text, 11)
        .Field("Fax", FieldType::Text, 11)
        .Field("Pos", FieldType::Text, 7)
        .Field("Tdfkn", FieldType::Text, 8)
        .Field("Adrs1", FieldType::Text, 32)
        .Field("Adrs2", FieldType::Text, 100)
        .Field("Adrs3", FieldType::Text, 116)
        .Field("SelectInfo", FieldType::Integer);
    // Joint and JointPrint need the same count, since each printed flag goes with the name of the
    // same number.
    AddNumbered(d, "Joint", 5, FieldType::Text, 55);
    AddNumbered(d, "Note", 5, FieldType::Text, 20);
    d.Field("NamePrint", FieldType::Boolean);
    AddNumbered(d, "JointPrint", 5, FieldType::Boolean);
    d.Field("Corp", FieldType::Text, 100).Field("Dptmnt", FieldType::Text, 100).Field("Post", FieldType::Text, 50);
    // Head, Addition and AdditionPrint likewise form four sets, matched by number.
    AddNumbered(d, "Head", 4, FieldType::Text, 10);
    AddNumbered(d, "Addition", 4, FieldType::Text, 128);
    AddNumbered(d, "AdditionPrint", 4, FieldType::Boolean);
    d.Index("", "RecNo", ixPrimary | ixUnique);
    return d;
}

// Besides the record number, rows can be walked in order of AxsDateTime or of Kana. Neither of
// these indexes is unique, so equal times or readings are allowed.
TableDef MakeCategory() {
    TableDef d;
    d.Field("RecNo", FieldType::Integer)
        .Field("AxsDateTime", FieldType::DateTime)
        .Field("Original", FieldType::Boolean)
        .Field("Kana", FieldType::Text, 30)
        .Field("Kanji", FieldType::Text, 50)
        .Index("", "RecNo", ixPrimary | ixUnique)
        .Index("AxsDateTime", "AxsDateTime")
        .Index("Kana", "Kana", ixCaseInsensitive);
    return d;
}

// Target.DB and Exception.DB; Original.DB adds Flag before Show.
TableDef MakeSearchNames(bool withFlag) {
    // Flag comes before Show, so Show is the fifth column without it and the sixth with it. Code
    // that handles both layouts has to find Show by name, not by a fixed position.
    TableDef d;
    d.Field("RecNo", FieldType::Integer)
        .Field("Name", FieldType::Text, 60)
        .Field("Category", FieldType::Text, 50)
        .Field("CategoryKana", FieldType::Text, 30);
    if (withFlag) d.Field("Flag", FieldType::Integer);
    d.Field("Show", FieldType::Boolean)
        .Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Name", "Name", ixCaseInsensitive)
        .Index("Category", "Category", ixCaseInsensitive)
        .Index("CategoryKana", "CategoryKana", ixCaseInsensitive);
    return d;
}

}  // namespace

// Counts from 1 without padding: "Keyword" and 3 give "Keyword3", "ProtectMemo" and 10 give
// "ProtectMemo10". The table definitions use it too, so names built here match the columns.
std::string NumberedField(std::string_view family, int number) { return std::string(family) + std::to_string(number); }

// The definition is built on the first call and then shared, so the returned reference stays valid
// until the program ends. A static inside the function also makes it usable while other static
// objects are still being set up. The other definition functions work the same way.
const TableDef& AdrsTableDef() {
    static const TableDef def = MakeAdrs();
    return def;
}
const TableDef& SenderTableDef() {
    static const TableDef def = MakeSender();
    return def;
}
const TableDef& CategoryTableDef() {
    static const TableDef def = MakeCategory();
    return def;
}
const TableDef& TargetTableDef() {
    static const TableDef def = MakeSearchNames(false);
    return def;
}
// The same layout as the Target table, but a separate object, so a later change to one need not
// touch the other.
const TableDef& ExceptionTableDef() {
    static const TableDef def = MakeSearchNames(false);
    return def;
}
const TableDef& OriginalTableDef() {
    static const TableDef def = MakeSearchNames(true);
    return def;
}

// Unlike the definitions above, these lists are filled during static initialisation, so static
// objects in other source files cannot count on finding them ready. Each list holds a single table
// name.
const std::vector<std::string> AdrsTableFiles = {kAdrsTableName};
const std::vector<std::string> SenderTableFiles = {kSenderTableName};
const std::vector<std::string> CategoryTableFiles = {kCategoryTableName};
const std::vector<std::string> TargetTableFiles = {kTargetTableName};
const std::vector<std::string> ExceptionTableFiles = {kExceptionTableName};
const std::vector<std::string> OriginalTableFiles = {kOriginalTableName};

const std::array<const char*, 3> KeywordHistoryFiles = {"Keyword1.mtd", "Keyword2.mtd", "Keyword3.mtd"};

// Assigning a fresh record resets every member to its default, so a member added later is cleared
// without a change here.
void ClearAdrsRecord(TAdrsRecord& data) { data = TAdrsRecord{}; }

// An item's number is its position as text: the first is "0" and the last of the fifteen is "14".
// Inserting or moving a row therefore renumbers all that follow, which matters wherever the
// numbers are stored.
const std::vector<TSearchExportItem>& SearchExportItems() {
    static const std::vector<TSearchExportItem> items = [] {
        const char* const rows[][2] = {
            {"電話番号", "0"},   {"代表電話", "0"}, {"FAX番号", "0"},      {"郵便番号", "1"},
            {"住所カナ", "1"},   {"都道府県", "0"}, {"住所１", "1"},       {"住所２", "1"},
            {"市町村コード", "1"}, {"会社名カナ", "1"}, {"会社名", "1"},    {"名前カナ", "1"},
            {"名前", "1"},       {"個人会社区分", "1"}, {"初期掲載年月", "0"},
        };
        // The size is read before the item is added, so it equals the item's own position. Sjis
        // converts the caption once, and the second column is passed on unchanged.
        std::vector<TSearchExportItem> out;
        for (const auto& row : rows)
            out.push_back({std::to_string(out.size()), Sjis(row[0]), row[1]});
        return out;
    }();
    return items;
}

// Captions are gathered first and numbered at the end, so the order of the add calls fixes the
// numbers. The first list takes 0 to 28, the three joint families 29 to 43, the keywords 47 to 54,
// and the last caption gets 72.
const std::vector<TAdrsExportItem>& AdrsExportItems() {
    static const std::vector<TAdrsExportItem> items = [] {
        std::vector<std::string> captions;
        auto add = [&](std::string_view utf8) { captions.push_back(Sjis(utf8)); };
        // The number is appended in full-width digits, so "連名" with count 5 gives "連名１" to "連名５",
        // in the style of the captions written out below.
        auto addNumbered = [&](std::string_view utf8, int count) {
            for (int i = 1; i <= count; ++i) captions.push_back(Sjis(utf8) + width::FullWidthNumber(i));
        };
        for (const char* c : {"グループ", "顧客コード", "環境設定マイナンバー", "電話番号", "代表電話", "FAX番号",
                              "初回掲載年月", "携帯番号１", "携帯番号２", "郵便番号", "都道府県", "住所１", "住所２",
                              "住所３", "連結住所", "住所カナ", "市町村コード", "マイナンバー", "会社名漢字",
                              "会社名カナ", "部署", "役職", "従業員番号", "名前漢字", "名前カナ", "敬称", "URL",
                              "メールアドレス１", "メールアドレス２"})
            add(c);
        addNumbered("連名", 5);
        addNumbered("連名敬称", 5);
        addNumbered("連名マイナンバー", 5);
        for (const char* c : {"連名主", "印刷指定", "差出人"}) add(c);
        addNumbered("キーワード", 8);
        add("備考");
        addNumbered("保護メモ", 10);
        for (const char* c : {"保護フリーメモ", "外部リンク", "シンボルマーク", "登録日付", "登録時刻", "更新日付", "更新時刻"})
            add(c);
        std::vector<TAdrsExportItem> out;
        // The number is taken before the push, as above. Each caption is moved out, which is
        // harmless because captions is discarded when the lambda returns.
        for (std::string& c : captions) out.push_back({std::to_string(out.size()), std::move(c)});
        return out;
    }();
    return items;
}

// Positions run from 0 to 5 with ● first. Reordering the marks changes what a position means, so
// new ones belong at the end, together with a larger array size.
const std::array<std::string, 6>& SymbolMarks() {
    static const std::array<std::string, 6> marks = {Sjis("●"), Sjis("▲"), Sjis("▼"),
                                                     Sjis("■"), Sjis("◆"), Sjis("★")};
    return marks;
}

}  // namespace qv
