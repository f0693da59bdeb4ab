// The import into an empty book, which builds the book's indexes after its rows, stores what the
// row-by-row import stores: over a varied source (a sample book written out by the export, with
// refused lines of every kind among its lines) the rows, every index's order, the error file and
// the histories come out the same; and a fill that fails leaves the empty book as it was.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/books/DBInfo.h"
#include "dataexchange/textmodel/FExportModel.h"
#include "app/shared/FieldCipher.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "app/bookdata/HisInfo.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "platform/LineFile.h"
#include "tools/samplebook/SampleBook.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "platform/text/WidthConvert.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

const TDateTime kNow = EncodeDateTime(2025, 2, 3, 4, 5, 6);

std::array<std::string, 11> GroupNames() {
    std::array<std::string, 11> names;
    for (int g = 1; g <= 10; ++g) names[static_cast<std::size_t>(g)] = Sjis("グループ") + std::to_string(g);
    return names;
}

std::array<std::string, 8> KeywordNames() {
    std::array<std::string, 8> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Sjis("キーワード") + width::FullWidthNumber(int(i) + 1);
    return names;
}
std::array<std::string, 10> MemoNames() {
    std::array<std::string, 10> names;
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = Sjis("保護メモ") + width::FullWidthNumber(int(i) + 1);
    return names;
}

// A sample book of 1,500 entries written out with every item and its header, then lines that the
// import refuses or takes apart: codes used twice, codes cut to one, codes in another letter case,
// codes of other characters, too many fields, a lone lead byte, empty lines, a memo of two lines.
std::string VariedSource(const fs::path& dir) {
    samplebook::SampleBookOptions options;
    options.count = 1500;
    samplebook::WriteSampleBook(dir / "sample", options);
    table::Table book(dir / "sample" / kAdrsTableName);
    book.Open(kBuiltInTablePassword);
    std::vector<std::int32_t> recNos;
    book.ReadColumns({book.FieldNo("RecNo")}, "", [&](const table::Table::ColumnRow& r) {
        recNos.push_back(r.Integer(0));
        return true;
    });
    TExportItemRows rows;
    for (int item = 1; item < kExportItemCount; ++item) rows.Set(rows.Count(), item);
    TExportOptions options2;
    options2.editHyphen = false;
    TExportContext context;
    context.groupNames = GroupNames();
    context.protectKey = ProtectKey();
    const fs::path file = dir / "export.csv";
    {
        TLineFile f;
        EXPECT_TRUE(f.Open(file, TLineFile::Mode::Create));
        EXPECT_EQ(WriteAddressTextFile(f, book, recNos, rows, options2, context,
                                       FileExportCaptions(KeywordNames(), MemoNames()))
                      .status,
                  TExportWriteResult::Written);
    }
    std::string csv = ReadFileBytes(file);
    const std::vector<std::string> header = SplitColumnNames(csv.substr(0, csv.find("\r\n")));
    auto at = [&](const char* caption) {
        const auto it = std::find(header.begin(), header.end(), Sjis(caption));
        EXPECT_NE(it, header.end()) << caption;
        return static_cast<std::size_t>(it - header.begin());
    };
    // A line of the file's columns with the values given by caption.
    auto line = [&](std::vector<std::pair<const char*, std::string>> values) {
        std::vector<std::string> fields(header.size());
        for (auto& [caption, value] : values) fields[at(caption)] = std::move(value);
        std::string out;
        for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
        return out + "\r\n";
    };
    csv += line({{"顧客コード", "DUP-1"}, {"会社名", Sjis("一つ目")}});
    csv += line({{"顧客コード", "DUP-1"}, {"会社名", Sjis("二つ目")}});
    csv += line({{"顧客コード", "dup-1"}});
    csv += line({{"顧客コード", "ABCDEFGHIJKLMNOPQRST-1"}});
    csv += line({{"顧客コード", " ABCDEFGHIJKLMNOPQRST-2 "}});
    csv += line({{"顧客コード", Sjis("コード")}});
    csv += line({{"顧客コード", "A B/C-9"}, {"グループ名", Sjis("グループ3")}});
    std::string tooMany = line({{"顧客コード", "X9"}});
    csv += tooMany.insert(tooMany.size() - 2, ",,,");
    csv += line({{"会社名", "bad\x82"}});
    csv += "\r\n\r\n";
    csv += line({{"会社名", Sjis("\"会社\r\n二行目\"")}, {"備考", Sjis("一\t二")}});
    return csv;
}

// Everything a run leaves in a book: the rows in RecNo order (RecNo left out) and each index's
// order as the positions of the rows in that list.
struct BookState {
    std::vector<std::vector<std::string>> rows;
    std::map<std::string, std::vector<std::size_t>> orders;
};

BookState StateOf(table::Table& t, std::int32_t skipRecNo) {
    BookState s;
    const table::TableDef& def = t.Definition();
    std::vector<int> fields;
    for (std::size_t f = 1; f < def.fields.size(); ++f) fields.push_back(static_cast<int>(f));
    std::map<std::int32_t, std::size_t> position;
    t.ReadColumns({0}, "", [&](const table::Table::ColumnRow& r) {
        if (r.Integer(0) != skipRecNo) position.emplace(r.Integer(0), position.size());
        return true;
    });
    t.ReadColumns(fields, "", [&](const table::Table::ColumnRow& r) {
        std::vector<std::string> row;
        for (std::size_t c = 0; c < fields.size(); ++c) row.emplace_back(r.Text(c));
        s.rows.push_back(std::move(row));
        return true;
    });
    if (skipRecNo) s.rows.erase(s.rows.begin());  // the seed is the first row
    for (std::size_t i = 1; i < def.indexes.size(); ++i) {
        std::vector<std::size_t>& order = s.orders[def.indexes[i].name];
        t.ReadColumns({0}, def.indexes[i].name, [&](const table::Table::ColumnRow& r) {
            if (r.Integer(0) != skipRecNo) order.push_back(position.at(r.Integer(0)));
            return true;
        });
    }
    return s;
}

int IndexCount(const table::Table& t) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(t.Handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL", -1, &s,
                       nullptr);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

class ImportFill : public ::testing::Test {
protected:
    struct Side {
        fs::path dir;
        std::unique_ptr<table::Table> book;
        std::array<std::unique_ptr<THistoryData>, 6> histories;
        TImportOutcome outcome;
    };

    // A book in its own folder with its histories; seeded with one entry (no customer code) it
    // is not empty, and the import then adds row by row with the indexes in place.
    void Prepare(Side& side, const char* name, bool seeded) {
        side.dir = tmp.path() / name;
        fs::create_directories(side.dir);
        table::Table::Create(side.dir / kAdrsTableName, AdrsTableDef(), kBuiltInTablePassword);
        side.book = std::make_unique<table::Table>(side.dir / kAdrsTableName);
        side.book->Open(kBuiltInTablePassword);
        if (seeded) {
            side.book->Append();
            side.book->SetString("NameKanji", "seed");
            side.book->Post();
        }
        const char* files[] = {"Dptmnt.mtd", "Post.mtd", "Honor.mtd", "Keyword1.mtd", "Keyword2.mtd", "Keyword3.mtd"};
        const int sizes[] = {100, 50, 10, 100, 100, 100};
        for (std::size_t i = 0; i < 6; ++i) {
            side.histories[i] = std::make_unique<THistoryData>(side.dir / files[i], sizes[i], true);
            side.histories[i]->LoadFromFile();
        }
    }

    TImportOutcome Run(Side& side, const fs::path& source) {
        ImportLineReader reader(source);
        std::string header;
        reader.Next(header);
        ImportAssignment assign;
        assign.LoadColumns(SplitColumnNames(header));
        assign.AutoSetAll();
        TImportJob job;
        job.assign = &assign;
        job.ctx.options.notAutoSupplement = true;
        job.ctx.groupNames = GroupNames();
        job.ctx.now = kNow;
        job.ctx.protectKey = ProtectKey();
        job.errorFile = side.dir / "InError.txt";
        job.histories = {side.histories[0].get(), side.histories[1].get(), side.histories[2].get(),
                         {side.histories[3].get(), side.histories[4].get(), side.histories[5].get()}};
        return RunImport(reader, *side.book, job);
    }

    TempDir tmp;
};

TEST_F(ImportFill, AnEmptyBookGetsWhatTheRowByRowRunStores) {
    const fs::path source = tmp.WriteFile("source.csv", VariedSource(tmp.path()));
    Side fill, rowByRow;
    Prepare(fill, "fill", false);
    Prepare(rowByRow, "rows", true);
    const TImportOutcome a = Run(fill, source);
    const TImportOutcome b = Run(rowByRow, source);
    ASSERT_EQ(a.status, TImportOutcome::Completed);
    ASSERT_EQ(b.status, TImportOutcome::Completed);
    EXPECT_EQ(a.readCount, b.readCount);
    EXPECT_EQ(a.doneCount, b.doneCount);
    EXPECT_GT(a.doneCount, 1500);
    EXPECT_LT(a.doneCount, a.readCount);

    const std::string errors = ReadFileBytes(fill.dir / "InError.txt");
    EXPECT_EQ(errors, ReadFileBytes(rowByRow.dir / "InError.txt"));
    for (const char* reason : {"同じ顧客コードのデータが登録済み", "顧客コードに使用不可な文字が含まれていた",
                               "１件目と項目数が不一致", "Shift-JISとして読めない文字が含まれていた"})
        EXPECT_NE(errors.find(Sjis(reason)), std::string::npos) << reason;
    for (const char* file : {"Dptmnt.mtd", "Post.mtd", "Honor.mtd", "Keyword1.mtd"})
        EXPECT_EQ(ReadFileBytes(fill.dir / file), ReadFileBytes(rowByRow.dir / file)) << file;

    EXPECT_EQ(IndexCount(*fill.book), IndexCount(*rowByRow.book));
    const BookState filled = StateOf(*fill.book, 0);
    const BookState rows = StateOf(*rowByRow.book, 1);
    ASSERT_EQ(filled.rows.size(), static_cast<std::size_t>(a.doneCount));
    EXPECT_TRUE(filled.rows == rows.rows);
    for (const auto& [index, order] : filled.orders) EXPECT_TRUE(order == rows.orders.at(index)) << index;
}

TEST_F(ImportFill, AFillThatFailsLeavesTheEmptyBookAsItWas) {
    const fs::path source = tmp.WriteFile("source.csv", VariedSource(tmp.path()));
    Side side;
    Prepare(side, "fill", false);
    const fs::path file = side.dir / kAdrsTableName;
    side.book->Close();
    const std::string before = ReadFileBytes(file);
    side.book->Open(kBuiltInTablePassword);
    TImportOutcome out;
    {
        // The rows of the fill outgrow what the disk has left.
        FileSizeLimit full(fs::file_size(file) + 64 * 1024);
        ASSERT_TRUE(full.Active());
        out = Run(side, source);
    }
    EXPECT_EQ(out.status, TImportOutcome::Failed);
    EXPECT_FALSE(side.book->InTransaction());
    EXPECT_EQ(side.book->RecordCount(), 0);
    EXPECT_EQ(IndexCount(*side.book), 21);
    side.book->Close();
    EXPECT_EQ(ReadFileBytes(file), before);
}

}  // namespace
}  // namespace qv
