// The text export read back by the text import: every item but the protected ones, exported with
// its header, imported with the automatic assignment and without the address completion into an
// empty book with the same group names and senders, comes back field for field.
#include <gtest/gtest.h>

#include <memory>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "platform/table/DateTime.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "dataexchange/textmodel/ImportAssignment.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "platform/LineFile.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// A field's value as text, whatever its type; a date-time to the second.
std::string AsText(const table::Table& t, const table::FieldDef& f) {
    switch (f.type) {
        case table::FieldType::Integer: return std::to_string(t.GetInteger(f.name));
        case table::FieldType::Boolean: return t.GetBoolean(f.name) ? "1" : "0";
        case table::FieldType::DateTime: {
            int y, mo, d, h, mi, s, ms;
            DecodeDateTime(t.GetDateTime(f.name), y, mo, d, h, mi, s, ms);
            return std::to_string(((((y * 100LL + mo) * 100 + d) * 100 + h) * 100 + mi) * 100 + s);
        }
        default: return t.GetString(f.name);
    }
}

std::unique_ptr<table::Table> NewBook(const fs::path& file) {
    fs::create_directories(file.parent_path());
    table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
    auto t = std::make_unique<table::Table>(file);
    t->Open(kBuiltInTablePassword);
    return t;
}

TEST(FileExportRoundTrip, TheImportBringsTheExportedFieldsBack) {
    TempDir tmp;
    auto source = NewBook(tmp.path() / "src" / "Adrs.DB");
    struct Entry {
        std::vector<std::pair<const char*, std::string>> texts;
        std::vector<std::pair<const char*, std::int64_t>> numbers;
    };
    const std::vector<Entry> entries = {
        {{{"CustomCode", "C001"}, {"Tel", "0312345678"}, {"Fax", "0312345679"}, {"PubDate", "201604"},
          {"Portable1", "09012345678"}, {"Pos", "1000005"}, {"Tdfkn", Sjis("東京都")}, {"Adrs1", Sjis("千代田区")},
          {"Adrs2", Sjis("丸の内1-1")}, {"Adrs3", Sjis("丸ビル 3F")}, {"AdrsKana", Sjis("ﾄｳｷｮｳﾄ")},
          {"JisCode", "13101"}, {"CorpKanji", Sjis("山田商事,\"本店\"")}, {"CorpKana", Sjis("ﾔﾏﾀﾞｼｮｳｼﾞ")},
          {"Dptmnt", Sjis("営業部")}, {"Post", Sjis("部長")}, {"EmployeeNo", "E-7"},
          {"NameKanji", EncodeWideHex(u"山田 太郎")}, {"NameKana", Sjis("ﾔﾏﾀﾞ ﾀﾛｳ")}, {"Honor", Sjis("様")},
          {"URL", "https://example.jp/"}, {"EMail1", "a@example.jp"}, {"Joint1", EncodeWideHex(u"花子")},
          {"JointHonor1", Sjis("様")}, {"Keyword1", Sjis("鍵")}, {"Note", Sjis("一行目\r\n二行目\r\n")},
          {"SymbolMark", Sjis("●")}},
         {{"Group", 2}, {"TelDiv", 3}, {"PrivCorp", 0}, {"IgnoreName", 1}, {"JointOwner", 1}, {"JointPrint", 1},
          {"JointPrint1", 1}, {"PrintTarget", 1}, {"Sender", 2}, {"SymbolColor", 255}}},
        // Line breaks in a value that the export leaves as they are (a quoted CR LF that an import
        // kept in a name, a lone LF or CR in the note) stay inside their field when read back.
        {{{"Tel", "0662223333"}, {"NameKanji", EncodeWideHex(u"鈴木")}, {"Pos", "5300001"},
          {"CorpKanji", Sjis("鈴木\r\n商店")}, {"Note", Sjis("一行目\n二行目\r三行目\r\n")}},
         // JointPrint on: the export writes an unset joint print as an empty value, which the
         // import reads as its default, set.
         {{"PrivCorp", 1}, {"PrintTarget", 2}, {"SymbolColor", 0}, {"JointPrint", 1}}},
    };
    const TDateTime added = EncodeDateTime(2023, 4, 5, 6, 7, 8), changed = EncodeDateTime(2024, 1, 2, 3, 4, 5);
    std::vector<std::int32_t> recNos;
    for (const Entry& e : entries) {
        source->Append();
        for (const auto& [f, v] : e.texts) source->SetString(f, v);
        for (const auto& [f, v] : e.numbers) source->SetInteger(f, v);
        source->SetDateTime("AddDateTime", added);
        source->SetDateTime("UpdDateTime", changed);
        source->Post();
        recNos.push_back(static_cast<std::int32_t>(recNos.size() + 1));
    }

    TExportContext ctx;
    for (int g = 1; g <= 10; ++g) ctx.groupNames[static_cast<std::size_t>(g)] = Sjis("グループ") + std::to_string(g);
    ctx.senderTitles = {{1, Sjis("本社")}, {2, Sjis("支店")}};
    TExportItemRows rows;
    for (int item = 1; item < kExportItemCount; ++item)  // the record number is the book's own
        if (!IsProtectedExportItem(item)) rows.Set(rows.Count(), item);
    TExportOptions options;
    options.editHyphen = false;
    std::array<std::string, 8> keywords;
    std::array<std::string, 10> memos;
    for (int i = 0; i < 8; ++i) keywords[static_cast<std::size_t>(i)] = Sjis("キーワード") + std::to_string(i + 1);
    for (int i = 0; i < 10; ++i) memos[static_cast<std::size_t>(i)] = Sjis("保護メモ") + std::to_string(i + 1);
    const fs::path file = tmp.path() / "book.csv";
    {
        TLineFile f;
        ASSERT_TRUE(f.Open(file, TLineFile::Mode::Create));
        ASSERT_EQ(WriteAddressTextFile(f, *source, recNos, rows, options, ctx, FileExportCaptions(keywords, memos)).status,
                  TExportWriteResult::Written);
    }

    auto dest = NewBook(tmp.path() / "dst" / "Adrs.DB");
    ImportLineReader reader(file);
    std::string header;
    ASSERT_TRUE(reader.Next(header));
    ImportAssignment assign;
    assign.LoadColumns(*SplitImportLine(header));
    assign.AutoSetAll();
    TImportJob job;
    job.assign = &assign;
    job.ctx.options.notAutoSupplement = true;
    job.ctx.groupNames = ctx.groupNames;
    job.ctx.senders = {{Sjis("本社"), 1}, {Sjis("支店"), 2}};
    job.ctx.now = EncodeDateTime(2025, 1, 1);
    job.errorFile = tmp.path() / "InError.txt";
    const TImportOutcome outcome = RunImport(reader, *dest, job);
    ASSERT_EQ(outcome.status, TImportOutcome::Completed);
    ASSERT_EQ(outcome.doneCount, static_cast<int>(entries.size()));
    EXPECT_TRUE(outcome.droppedValues.empty()) << "a value the export wrote is not one the import takes";

    // Every field the export writes, compared as the table gives it.
    std::vector<table::FieldDef> fields;
    for (const table::FieldDef& f : AdrsTableDef().fields) {
        const std::string& n = f.name;
        if (n == "RecNo" || n == "KajoCode" || n == "Latitude" || n == "Longitude" || n == "CodeMain" ||
            n == "CodeSub" || n == "CodeGenre" || n.rfind("MyNumber", 0) == 0 || n.rfind("JointMyNumber", 0) == 0 ||
            n.rfind("ProtectMemo", 0) == 0 || n == "ProtectNote" || n == "UpdDateTime")
            continue;  // the book's own numbers and codes, the protected items, the import's own stamp
        fields.push_back(f);
    }
    source->SetIndexName("");
    dest->SetIndexName("");
    for (std::int32_t recNo : recNos) {
        ASSERT_TRUE(source->FindKey({recNo}));
        ASSERT_TRUE(dest->FindKey({recNo}));
        for (const table::FieldDef& f : fields)
            EXPECT_EQ(AsText(*dest, f), AsText(*source, f)) << "entry " << recNo << ", field " << f.name;
    }
}

}  // namespace
}  // namespace qv
