// The text import's run and conversions over a temporary book: the golden run of another
// program's CSV, the result codes of refused lines and the error file, update mode, the value
// conversions, and a failure in the middle that must leave the book as it was.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <memory>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932Wide.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "app/bookdata/HisInfo.h"
#include "dataexchange/textmodel/ImportRun.h"
#include "dataexchange/textmodel/ImportSource.h"
#include "platform/testing/NamedPipeInPlace.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "dataexchange/textmodel/TelRewrite.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const TDateTime kAfter2000 = EncodeDateTime(2024, 5, 1, 10, 30, 15, 250);
const TDateTime kBefore2000 = EncodeDateTime(1999, 12, 31, 23, 0, 0);

TEST(TelRewrite, OldNumbersAndTheClock) {
    struct Case {
        const char* in;
        TDateTime today;
        const char* out;
    } cases[] = {
        {"0101234567", kAfter2000, "09011234567"},  // 010 + 7 digits: 090, the 1, the rest
        {"0801234567", kAfter2000, "09081234567"},
        {"0501234567", kAfter2000, "07051234567"},
        {"0601234567", kAfter2000, "07061234567"},
        {"061234567", kAfter2000, "0661234567"},
        {"0720123456", kAfter2000, "0728123456"},
        {"0720123456", kBefore2000, "0720123456"},
        {"0312345678", kAfter2000, "0312345678"},
        {"010", kAfter2000, "010"},
        {"09012345678", kAfter2000, "09012345678"},
    };
    for (const Case& c : cases) EXPECT_EQ(RewriteOldTelNumber(c.in, c.today), c.out) << c.in;
}

// Reads file with the address space held to `room` above what the process has now: 0 when the
// reader refuses line 2 as too long, else what went wrong.
int ReadUnderLimit(const fs::path& file, rlim_t room) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + room;
    const rlimit bound{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bound) != 0) return 4;
    try {
        ImportLineReader reader(file);
        return 1;
    } catch (const ImportLineTooLong& e) {
        return e.line == 2 ? 0 : 2;
    } catch (const std::bad_alloc&) {
        return 3;
    }
}

// A file of one line of a gigabyte (sparse: nothing is written to the disc) read with the address
// space held to a quarter of that: the reader refuses the line without taking the file in, where it
// once held it whole and then copies of it.
TEST(ImportLineReaderDeathTest, AHugeLineIsRefusedWithinAQuarterOfItsSize) {
    TempDir tmp;
    const fs::path file = tmp.WriteFile("huge.csv", "code,name\r\nA1,");
    fs::resize_file(file, std::uintmax_t{1} << 30);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(ReadUnderLimit(file, rlim_t{256} << 20)), ::testing::ExitedWithCode(0), "");
}

// A quoted field may join lines that are each short into one that is too long.
TEST(ImportLineReader, AQuotedFieldOverTheBoundIsALineTooLong) {
    TempDir tmp;
    std::string quoted = "\"";
    while (quoted.size() <= kMaxImportLineBytes) quoted += std::string(1000, 'x') + "\r\n";
    try {
        ImportLineReader reader(tmp.WriteFile("q.csv", "a,b\r\n1," + quoted + "\"\r\n"));
        FAIL() << "read";
    } catch (const ImportLineTooLong& e) {
        EXPECT_EQ(e.line, 2u);
    }
    // At the bound itself the line is read.
    ImportLineReader reader(tmp.WriteFile("b.csv", "a\r\n" + std::string(kMaxImportLineBytes, 'y') + "\r\nz"));
    EXPECT_EQ(reader.LineCount(), 3u);
}

TEST(ImportLine, FieldsAndQuotes) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"x,y\",z", {"x,y", "z"}},
        {"\"He said \"\"hi\"\"\",2", {"He said \"hi\"", "2"}},
        {"\"\"\"\",", {"\"", ""}},
        {"a\nb,c\r", {"a\nb", "c\r"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        const auto got = SplitImportLine(c.line);
        ASSERT_TRUE(got) << c.line;
        EXPECT_EQ(*got, c.fields) << c.line;
    }
    EXPECT_FALSE(SplitImportLine("\"open,b"));
    // A double-byte character whose trail byte is a quote's neighbour stays whole.
    const std::string sjis = Sjis("\"表,示\",ソ");
    EXPECT_EQ(*SplitImportLine(sjis), (std::vector<std::string>{Sjis("表,示"), Sjis("ソ")}));
}

TEST(ImportLine, LinesEndAtCrLfOnly) {
    TempDir tmp;
    std::string line;
    ImportLineReader crlf(tmp.WriteFile("a.csv", "a\nb,c\r\nd\re\r\n"));
    EXPECT_EQ(crlf.LineCount(), 2u);
    ASSERT_TRUE(crlf.Next(line));
    EXPECT_EQ(line, "a\nb,c");
    ASSERT_TRUE(crlf.Next(line));
    EXPECT_EQ(line, "d\re");
    EXPECT_FALSE(crlf.Next(line));
    ImportLineReader lf(tmp.WriteFile("b.csv", "1\n2\n3"));
    EXPECT_EQ(lf.LineCount(), 3u);
}

TEST(ImportLine, ALineEndInsideQuotesStaysInItsField) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a memo of two lines, as the export quotes it", Sjis("\"CRLF入り\r\n二行目\",b\r\nc,d\r\n"),
         {Sjis("\"CRLF入り\r\n二行目\",b"), "c,d"}},
        {"a doubled quote before the line end", "\"x\"\"\r\ny\",z\r\n", {"\"x\"\"\r\ny\",z"}},
        {"the last field, closed at the end of the file", "a,\"1\r\n2\"", {"a,\"1\r\n2\""}},
        {"a file of LF lines", "\"a\nb\",c\nd\n", {"\"a\nb\",c", "d"}},
        {"a quote that never closes", "a,\"open\r\nb,c\r\n", {"a,\"open", "b,c"}},
        {"a quote closed inside the next line's field", "a,\"x\r\ny\"z,c\r\n", {"a,\"x", "y\"z,c"}},
        {"a quote inside a field opens nothing", "a\"b\r\nc\",d\r\n", {"a\"b", "c\",d"}},
        {"a lone lead byte before the line end", "a\x82\r\nb\r\n", {"a\x82", "b"}},
    };
    TempDir tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportLineReader reader(tmp.WriteFile("q.csv", c.bytes));
        std::vector<std::string> lines;
        for (std::string line; reader.Next(line);) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(reader.LineCount(), c.lines.size());
    }
}

TEST(ImportLine, ANamedPipeInPlaceOfTheFileIsRefusedWithoutWaiting) {
    TempDir tmp;
    NamedPipeInPlace pipe(tmp.path() / "in.csv");
    bool refused = false;
    EXPECT_TRUE(pipe.ReturnsWithin(
        [&] {
            try {
                ImportLineReader reader(pipe.path());
            } catch (const std::ios_base::failure&) {
                refused = true;
            }
        },
        std::chrono::seconds(10)));
    EXPECT_TRUE(refused);
}

// ---- conversions ----

class Convert : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.now = kAfter2000;
        ctx.protectKey = "0123456789abcdef";
        ctx.groupNames[0] = Sjis("指定なし");
        ctx.groupNames[3] = Sjis("取引先");
        ctx.senders = {{Sjis("本社"), 7}};
    }
    TAdrsRecord Build() {
        TAdrsRecord r;
        BuildEntry(v, ctx, r);
        return r;
    }
    TImportValues v;
    TImportContext ctx;
};

TEST_F(Convert, AddressSplitsAtByte32WithoutHalfCharacters) {
    // 5 single bytes after the prefecture, then double-byte characters: byte 32 begins one.
    v[10] = Sjis("東京都abcde") + Sjis("一二三四五六七八九十一二三四五六七八");
    v[11] = Sjis("ビル");
    const TAdrsRecord r = Build();
    EXPECT_EQ(r.Tdfkn.str(), Sjis("東京都"));
    EXPECT_EQ(r.Adrs1.str(), Sjis("abcde一二三四五六七八九十一二三"));  // 31 bytes, no blank kept
    EXPECT_EQ(r.Adrs2.str(), Sjis("四五六七八ビル"));
    EXPECT_TRUE(r.Adrs3.empty());
}

TEST_F(Convert, ItemRules) {
    v[3] = "03-1234-5678";
    v[24] = Sjis("一二三四五六七八九十一二三四五六七八九十");  // 20 characters
    v[77] = "FF";
    v[78] = "2023/01/15";
    v[17] = "";
    v[1] = Sjis("取引先");
    v[54] = Sjis("本社");
    v[53] = Sjis("印刷除外");
    v[18] = "1234-5678-9012";
    v[76] = Sjis("★");
    const TAdrsRecord r = Build();
    EXPECT_EQ(r.Tel.str(), "0312345678");
    EXPECT_EQ(r.NameKanji.str(), EncodeWideHex(cp932::ToWide(Sjis("一二三四五六七八九十一二三四五"))));
    EXPECT_EQ(r.SymbolColor, 255);
    EXPECT_EQ(r.AddDateTime, EncodeDateTime(2023, 1, 15));
    EXPECT_EQ(r.UpdDateTime, kAfter2000);
    EXPECT_TRUE(r.PrivCorp);
    EXPECT_EQ(r.Group, 3);
    EXPECT_EQ(r.Sender, 7);
    EXPECT_EQ(r.PrintTarget, 2);
    EXPECT_EQ(DecryptStr(r.MyNumber.str(), ctx.protectKey), "123456789012");
    EXPECT_EQ(r.SymbolMark.str(), Sjis("★"));

    v = {};
    v[77] = "zz";
    v[78] = "20231301";  // no 13th month: the time of the run
    v[17] = Sjis("会社");
    const TAdrsRecord r2 = Build();
    EXPECT_EQ(r2.SymbolColor, 0x7FDF3F);
    EXPECT_EQ(r2.AddDateTime, EncodeDateTime(2024, 5, 1, 10, 30, 15));
    EXPECT_FALSE(r2.PrivCorp);

    v = {};
    v[15] = "12a";
    EXPECT_THROW(Build(), EImportValueError);
}

TEST_F(Convert, CompanyHandling) {
    struct Case {
        bool noName, priority;
        const char* kind;
        const char* name;
        bool priv;
    } cases[] = {
        {false, true, "", "", false},          // all companies
        {true, true, "", "山田", true},        // a name: a person
        {true, true, "", "", false},           // no name: a company
        {false, true, "個人", "", true},       // the given kind wins
        {false, false, "個人", "", false},     // unless the kind does not come first
    };
    for (const Case& c : cases) {
        v = {};
        ctx.options.setCorp = true;
        ctx.options.setCorpNoName = c.noName;
        ctx.options.priorityClass = c.priority;
        v[19] = Sjis("株式会社テスト");
        v[17] = Sjis(c.kind);
        v[24] = Sjis(c.name);
        EXPECT_EQ(Build().PrivCorp, c.priv) << c.kind << c.name;
    }
}

TEST_F(Convert, JointOwner) {
    struct Case {
        const char* owner;
        int expected;
    } cases[] = {{"", 0}, {"本人", 0}, {"山田", 0}, {"花子", 1}, {"連名１", 1}, {"1", 1}, {"2", 0}, {"連名3", 0}};
    for (const Case& c : cases) {
        v = {};
        v[24] = Sjis("山田");
        v[31] = Sjis("花子");
        v[46] = Sjis(c.owner);
        EXPECT_EQ(Build().JointOwner, c.expected) << c.owner;
    }
}

TEST_F(Convert, SupplementFillsWhatIsMissing) {
    v[10] = Sjis("東京都千代田区");
    v[9] = "100";
    int asked = 0;
    ctx.lookupAddress = [&](const std::string& address) -> std::optional<TConAdrsResult> {
        ++asked;
        EXPECT_EQ(address, Sjis("東京都千代田区"));
        TConAdrsResult r{};
        std::snprintf(r.Pos, sizeof r.Pos, "100-0001");
        std::snprintf(r.JisCode, sizeof r.JisCode, "13101");
        std::snprintf(r.KajoCode, sizeof r.KajoCode, "131010");
        r.Latitude = 128000000;
        r.Longitude = 503000000;
        return r;
    };
    const TAdrsRecord r = Build();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(r.Pos.str(), "1000001");
    EXPECT_EQ(r.JisCode.str(), "13101");
    EXPECT_EQ(r.KajoCode.str(), "131010");
    EXPECT_EQ(r.Latitude, 128000000);
    ctx.options.notAutoSupplement = true;
    Build();
    EXPECT_EQ(asked, 1);
}

// ---- runs over a book ----

class ImportBook : public ::testing::Test {
protected:
    void SetUp() override {
        book = tmp.path() / "Adrs.DB";
        table::Table::Create(book, AdrsTableDef(), kBuiltInTablePassword);
        adrs = std::make_unique<table::Table>(book);
        adrs->Open(kBuiltInTablePassword);
        job.assign = &assign;
        job.ctx.now = kAfter2000;
        job.ctx.protectKey = "0123456789abcdef";
        job.errorFile = tmp.path() / "InError.txt";
        job.matchColumn = 0;
    }
    // Columns of the file and the items they feed, as (item, column).
    void Assign(std::vector<std::string> columns, std::vector<std::pair<int, int>> items) {
        assign.LoadColumns(std::move(columns));
        for (auto [item, column] : items) {
            assign.SelectItem(item);
            assign.SetOrAdd(column);
        }
    }
    TImportOutcome Run(std::string_view bytes) {
        ImportLineReader reader(tmp.WriteFile("in.csv", bytes));
        return RunImport(reader, *adrs, job);
    }
    std::vector<std::string> Column(const char* field) {
        std::vector<std::string> out;
        adrs->SetIndexName("");
        for (adrs->First(); !adrs->Eof(); adrs->Next()) out.push_back(adrs->GetString(field));
        return out;
    }

    TempDir tmp;
    fs::path book;
    std::unique_ptr<table::Table> adrs;
    ImportAssignment assign;
    TImportJob job;
};

TEST_F(ImportBook, GoldenRunOfAnotherProgramsCsv) {
    Assign({"code", "name", "tel", "address", "note"}, {{2, 0}, {24, 1}, {3, 2}, {10, 3}, {63, 4}});
    const std::string csv = Sjis(
        "\"顧客コード\",\"氏名\",\"電話\",\"住所\",\"備考\"\r\n"
        "A1,\"山田, 太郎\",03-1111-2222,\"東京都港区\",\"メモ \"\"一\"\"\"\r\n"
        "A2,佐藤,0720-12-3456,大阪府堺市\r\n"
        "A1,重複,,,\r\n"
        "A3,多い,,,,x\r\n"
        "表,不可,,,\r\n"
        "\"開いたまま,,,,\r\n");
    ImportLineReader reader(tmp.WriteFile("in.csv", csv));
    std::string header;
    ASSERT_TRUE(reader.Next(header));  // the first line skipped
    const TImportOutcome out = RunImport(reader, *adrs, job);
    ASSERT_EQ(out.status, TImportOutcome::Completed);
    EXPECT_EQ(out.readCount, 6);
    EXPECT_EQ(out.doneCount, 2);
    EXPECT_EQ(Column("CustomCode"), (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(Column("NameKanji")[0], EncodeWideHex(cp932::ToWide(Sjis("山田, 太郎"))));
    EXPECT_EQ(Column("Tel"), (std::vector<std::string>{"0311112222", "0728123456"}));
    EXPECT_EQ(Column("Tdfkn"), (std::vector<std::string>{Sjis("東京都"), Sjis("大阪府")}));
    EXPECT_EQ(Column("Adrs1"), (std::vector<std::string>{Sjis("港区"), Sjis("堺市")}));
    EXPECT_EQ(Column("Note")[0], Sjis("メモ \"一\"\r\n"));
    EXPECT_EQ(ReadAll(job.errorFile),
              Sjis("3,同じ顧客コードのデータが登録済み,A1,重複,,,\r\n"
                   "4,１件目と項目数が不一致,A3,多い,,,,x\r\n"
                   "5,顧客コードに使用不可な文字が含まれていた,表,不可,,,\r\n"
                   "6,１件目と項目数が不一致,\"開いたまま,,,,\r\n"));
    EXPECT_EQ(fs::status(job.errorFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(out.refused, (std::map<int, int>{{kImportFieldCount, 2}, {kImportBadCode, 1}, {kImportCodeUsed, 1}}));
}

TEST_F(ImportBook, PaddingEmptyLinesAndTheErrorFileFromRunToRun) {
    Assign({"code", "name", "tel"}, {{2, 0}, {24, 1}});
    Run("A1\r\n\r\n");
    EXPECT_EQ(Column("CustomCode"), (std::vector<std::string>{"A1", ""}));
    EXPECT_FALSE(fs::exists(job.errorFile));
    Run("A1\r\nB1,x,y,z\r\n");
    EXPECT_EQ(ReadAll(job.errorFile), Sjis("1,同じ顧客コードのデータが登録済み,A1,,\r\n2,１件目と項目数が不一致,B1,x,y,z\r\n"));
    Run("C1\r\n");  // a clean run leaves the file
    EXPECT_EQ(ReadAll(job.errorFile), Sjis("1,同じ顧客コードのデータが登録済み,A1,,\r\n2,１件目と項目数が不一致,B1,x,y,z\r\n"));
    Run("D1,,,,\r\n");  // the next refusal starts it anew
    EXPECT_EQ(ReadAll(job.errorFile), Sjis("1,１件目と項目数が不一致,D1,,,,\r\n"));
}

TEST_F(ImportBook, ALineTheTableRefusesLeavesNothingAndTheRunGoesOn) {
    Assign({"code", "post"}, {{2, 0}, {22, 1}});
    // A lone lead byte is no CP932 text: the line is refused before the table would refuse the row.
    const TImportOutcome out = Run("A1,ok\r\nA2,bad\x82\r\nA3,ok\r\n");
    EXPECT_EQ(out.status, TImportOutcome::Completed);
    EXPECT_EQ(out.doneCount, 2);
    EXPECT_EQ(out.refused, (std::map<int, int>{{kImportNotCp932, 1}}));
    EXPECT_EQ(Column("CustomCode"), (std::vector<std::string>{"A1", "A3"}));
    EXPECT_EQ(ReadAll(job.errorFile), Sjis("2,Shift-JISとして読めない文字が含まれていた,A2,bad") + "\x82\r\n");
}

// An empty book fills many rows at a time on a thread of the table's own: lines refused among
// them (a code used twice, bytes that are not Shift-JIS) leave the others whole, numbered in turn
// and found by their indexes.
TEST_F(ImportBook, ManyLinesIntoAnEmptyBookKeepTheirOrderAroundRefusedOnes) {
    Assign({"code", "keyword"}, {{2, 0}, {55, 1}});
    std::string lines;
    std::vector<std::string> codes;
    for (int i = 1; i <= 1200; ++i) {
        const std::string code = "C" + std::to_string(i);
        if (i == 400) lines += "C17,dup\r\n";
        else if (i == 900) lines += code + ",bad\x82\r\n";
        else lines += code + "," + (i % 100 == 0 ? Sjis("部長") : "") + "\r\n", codes.push_back(code);
    }
    const TImportOutcome out = Run(lines);
    EXPECT_EQ(out.status, TImportOutcome::Completed);
    EXPECT_EQ(out.doneCount, 1198);
    EXPECT_EQ(Column("CustomCode"), codes);
    const std::vector<std::string> recNos = Column("RecNo");
    ASSERT_EQ(recNos.size(), codes.size());
    EXPECT_EQ(recNos.back(), "1198");
    EXPECT_FALSE(adrs->IndexesDeferred());
    adrs->SetIndexName("CustomCode");
    ASSERT_TRUE(adrs->FindKey({"C1100"}));
    EXPECT_EQ(adrs->GetInteger("RecNo"), 1098);
    adrs->SetIndexName("Keyword1");
    ASSERT_TRUE(adrs->FindKey({Sjis("部長")}));
    EXPECT_EQ(adrs->GetString("CustomCode"), "C100");
}

TEST_F(ImportBook, NoStoredAddressLineEndsInABlank) {
    // The 32nd byte after the prefecture begins 丁: the split leaves 31 bytes.
    const std::string single(31, 'x');
    Assign({"code", "adrs", "adrs2"}, {{2, 0}, {10, 1}, {11, 2}});
    const std::string line = "A1," + Sjis("東京都") + single + Sjis("丁目ABCDEFG") + ",\r\n";
    ASSERT_EQ(Run(line).doneCount, 1);
    EXPECT_EQ(Column("Adrs1"), (std::vector<std::string>{single}));
    EXPECT_EQ(Column("Adrs2"), (std::vector<std::string>{Sjis("丁目ABCDEFG")}));

    // Update mode splits the same way: a changed address is stored without the blank as well.
    job.ctx.options.updateMode = true;
    job.ctx.options.matchByCustomCode = true;
    const std::string other(31, 'y');
    Assign({"code", "adrs", "adrs2"}, {{10, 1}, {11, 2}});
    ASSERT_EQ(Run("A1," + Sjis("東京都") + other + Sjis("丁目") + ",  " + Sjis("ビル") + "  \r\n").doneCount, 1);
    EXPECT_EQ(Column("Adrs1"), (std::vector<std::string>{other}));
    EXPECT_EQ(Column("Adrs2"), (std::vector<std::string>{Sjis("丁目  ビル")}));
}

// A value longer than its field comes in cut to the field's width, and is counted: in add mode where
// the conversion cuts it, in update mode also where the table does; values of a refused line are
// not counted, nor values that fit.
TEST_F(ImportBook, ValuesCutToTheirFieldAreCounted) {
    const std::string longName = Sjis(std::string(3000, 'x') + "株式会社");
    const struct {
        const char* what;
        std::string line;
        int cut;
    } adds[] = {
        {"values that fit", "A1," + Sjis("港物流") + ",03-1234-5678," + Sjis("様"), 0},
        {"a company name of 3,004 bytes", "A2," + longName + ",,", 1},
        {"twenty digits of a number and a long honorific", "A3,," + std::string(20, '9') + "," + Sjis("御中御中御中"), 2},
        {"a refused line", "A3," + longName + ",,", 0},
    };
    Assign({"code", "company", "tel", "honor"}, {{2, 0}, {19, 1}, {3, 2}, {26, 3}});
    for (const auto& c : adds) {
        const TImportOutcome out = Run(c.line + "\r\n");
        EXPECT_EQ(out.cutValues, c.cut) << c.what;
    }
    EXPECT_EQ(Column("CorpKanji")[1], std::string(112, 'x'));

    job.ctx.options.updateMode = true;
    job.ctx.options.matchByCustomCode = true;
    Assign({"code", "company", "post"}, {{19, 1}, {22, 2}});
    const TImportOutcome out = Run("A1," + longName + "," + Sjis("部長") + "\r\nA2,x," + Sjis(std::string(60, 'p')) + "\r\n");
    EXPECT_EQ(out.doneCount, 2);
    EXPECT_EQ(out.cutValues, 2);
    EXPECT_EQ(Column("Post")[1], std::string(50, 'p'));
}

// A number keeps eleven digits in its field, though the conversion works on thirteen: a longer
// number is one value cut, in add mode where the table cuts it unseen by the conversion, and in
// update mode where both cut it.
TEST_F(ImportBook, ANumberLongerThanItsFieldIsOneValueCut) {
    const struct {
        const char* what;
        std::string digits;
        int cut;
    } numbers[] = {
        {"eleven digits", "09012345678", 0},
        {"twelve digits", "090123456789", 1},
        {"twenty digits", std::string(20, '9'), 1},
    };
    for (const bool update : {false, true}) {
        job.ctx.options.updateMode = update;
        job.ctx.options.matchByCustomCode = update;
        for (std::size_t i = 0; i < std::size(numbers); ++i) {
            const auto& n = numbers[i];
            SCOPED_TRACE(std::string(update ? "update: " : "add: ") + n.what);
            if (update) Assign({"code", "tel", "fax", "portable"}, {{3, 1}, {5, 2}, {7, 3}});
            else Assign({"code", "tel", "fax", "portable"}, {{2, 0}, {3, 1}, {5, 2}, {7, 3}});
            // The entries added are the ones updated: the number changed in its last digit, so that
            // one that fits is an update too.
            const std::string code = "A" + std::to_string(i);
            const std::string digits = update ? n.digits.substr(0, n.digits.size() - 1) + "0" : n.digits;
            const TImportOutcome out = Run(code + "," + digits + "," + digits + "," + digits + "\r\n");
            EXPECT_EQ(out.doneCount, 1);
            EXPECT_EQ(out.cutValues, 3 * n.cut);
            for (const char* field : {"Tel", "Fax", "Portable1"}) EXPECT_EQ(Column(field)[i], digits.substr(0, 11)) << field;
        }
    }
}

// A value of which nothing is stored is counted with why, in the lines stored: a header line not
// marked as one (「電話番号」 in the number's column), a group and a sender the book does not have, a
// joint's honorific without the joint, a word that is none of 個人/会社's, a latitude out of range;
// in add mode and in update mode alike. Values stored, cut or whole, are not counted.
TEST_F(ImportBook, ValuesNotStoredAreCountedWithWhy) {
    job.ctx.groupNames[1] = Sjis("取引先");
    job.ctx.senders = {{Sjis("本社"), 1}};
    using D = TDroppedValue;
    const struct {
        const char* what;
        std::string values;  // 電話番号, グループ名, 個人会社区分, 差出人, 連名敬称1, 緯度
        TDroppedValues dropped;
    } cases[] = {
        {"values stored", "03-1234-5678," + Sjis("取引先,会社,本社,,") + "35000000", {}},
        {"a header line not marked as one", Sjis("電話番号,グループ名,個人会社区分,差出人,連名敬称1,"),
         {{D::NoDigits, 1}, {D::NotFound, 3}, {D::NotAChoice, 1}}},
        {"a group and a sender of another book", "," + Sjis("仕入先,,支店,,"), {{D::NotFound, 2}}},
        {"a word that is none of the choices, a latitude past its range", "0312345678,," + Sjis("団体") + ",,,99999999999",
         {{D::NotAChoice, 1}, {D::NotValid, 1}}},
        {"a number without a digit", Sjis("なし") + ",,,,,", {{D::NoDigits, 1}}},
    };
    // The last column (役職) changes every entry the update mode's lines name.
    const std::vector<std::string> columns = {"code", "tel", "group", "kind", "sender", "honor1", "lat", "post"};
    const std::vector<std::pair<int, int>> items = {{3, 1}, {1, 2}, {17, 3}, {54, 4}, {36, 5}, {15, 6}, {22, 7}};
    for (const bool update : {false, true}) {
        job.ctx.options.updateMode = update;
        job.ctx.options.matchByCustomCode = update;
        std::vector<std::pair<int, int>> assigned = items;
        if (!update) assigned.insert(assigned.begin(), {2, 0});
        Assign(columns, assigned);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(std::string(update ? "update: " : "add: ") + c.what);
            const std::string code = "A" + std::to_string(i);
            const TImportOutcome out = Run(code + "," + c.values + "," + (update ? "u" : "a") + "\r\n");
            ASSERT_EQ(out.doneCount, 1);
            EXPECT_EQ(out.droppedValues, c.dropped);
            EXPECT_EQ(out.cutValues, 0);
        }
    }
}

TEST_F(ImportBook, AQuotedCrLfStaysInItsEntry) {
    Assign({"name", "company"}, {{24, 0}, {19, 1}});
    const TImportOutcome out = Run(Sjis("\"CRLF入り\r\n二行目\",\"会社\"\r\n次,社\r\n"));
    EXPECT_EQ(out.readCount, 2);
    EXPECT_EQ(out.doneCount, 2);
    EXPECT_EQ(Column("NameKanji"), (std::vector<std::string>{EncodeWideHex(cp932::ToWide(Sjis("CRLF入り\r\n二行目"))),
                                                              EncodeWideHex(cp932::ToWide(Sjis("次")))}));
    EXPECT_EQ(Column("CorpKanji"), (std::vector<std::string>{Sjis("会社"), Sjis("社")}));
}

TEST_F(ImportBook, ABookOf99999TakesOneMore) {
    adrs->Close();
    fs::remove(book);
    table::Table::Create(book, AdrsTableDef(), kBuiltInTablePassword, false);
    {
        table::Table fill(book, true);
        fill.Open(kBuiltInTablePassword);
        fill.StartTransaction();
        for (int i = 0; i < kMaxAdrsRecords - 1; ++i) {
            fill.Append();
            fill.Post();
        }
        fill.Commit();
        fill.RegenerateIndexes();
    }
    adrs->Open(kBuiltInTablePassword);
    Assign({"code"}, {{2, 0}});
    int limits = 0;
    job.onLimit = [&] { ++limits; };
    const TImportOutcome out = Run("x1\r\nx2\r\nx3\r\n");
    EXPECT_EQ(out.doneCount, 1);
    EXPECT_EQ(out.readCount, 2);
    EXPECT_EQ(limits, 1);
    EXPECT_EQ(adrs->RecordCount(), kMaxAdrsRecords);
    EXPECT_FALSE(fs::exists(job.errorFile));
}

TEST_F(ImportBook, UpdateModeByNumberAndByCode) {
    Assign({"no", "code", "name", "honor1"}, {{2, 1}, {24, 2}, {31, 2}, {36, 3}});
    Run(Sjis("1,A1,山田,様\r\n2,B1,田中,殿\r\n"));
    job.ctx.options.updateMode = true;
    // Record numbers: 12a is no number; same content gives 21.
    const TImportOutcome out = Run(Sjis("12a,X,x,x\r\n1,A1,山田,様\r\n2,B1,鈴木,殿\r\n9,Z,z,z\r\n"));
    EXPECT_EQ(out.doneCount, 1);
    EXPECT_EQ(ReadAll(job.errorFile), Sjis("1,突き合わす項目と一致するデータが無い,12a,X,x,x\r\n"
                                            "2,内容が同じなので更新の必要が無い,1,A1,山田,様\r\n"
                                            "4,突き合わす項目と一致するデータが無い,9,Z,z,z\r\n"));
    EXPECT_EQ(Column("NameKanji")[1], EncodeWideHex(cp932::ToWide(Sjis("鈴木"))));

    // By customer code (trimmed), clearing the joint clears its honorific too.
    job.ctx.options.matchByCustomCode = true;
    job.matchColumn = 1;
    Assign({"no", "code", "joint"}, {{31, 2}});
    EXPECT_EQ(Run("1, A1 ,\r\n").doneCount, 1);
    adrs->SetIndexName("");
    ASSERT_TRUE(adrs->FindKey({1}));
    EXPECT_EQ(adrs->GetString("Joint1"), "");
    EXPECT_EQ(adrs->GetString("JointHonor1"), "");
    EXPECT_EQ(adrs->GetString("CustomCode"), "A1");
}

// Fails after a given number of lines, as a file that cannot be read further.
class FailingReader : public ImportLineReader {
public:
    explicit FailingReader(int failAt) : failAt_(failAt) {}
    bool Next(std::string& line) override {
        if (++n_ == failAt_) throw std::ios_base::failure("read error");
        line = "R" + std::to_string(n_) + ",name";
        return true;
    }

private:
    int failAt_;
    int n_ = 0;
};

TEST_F(ImportBook, AReadFailureLeavesTheBookAsItWas) {
    Assign({"code", "name"}, {{2, 0}, {22, 1}});
    Run("A1,x\r\n");
    adrs->Close();
    const std::string before = ReadAll(book);
    adrs->Open(kBuiltInTablePassword);
    THistoryData posts(tmp.path() / "Post.mtd", 50, true);
    ASSERT_TRUE(posts.LoadFromFile());
    job.histories.Post = &posts;
    FailingReader reader(500);
    const TImportOutcome out = RunImport(reader, *adrs, job);
    EXPECT_EQ(out.status, TImportOutcome::Failed);
    EXPECT_EQ(posts.Count(), 0);
    EXPECT_FALSE(fs::exists(tmp.path() / "Post.mtd"));
    adrs->Close();
    EXPECT_EQ(ReadAll(book), before);
}

TEST_F(ImportBook, AReadFailureInTheFillOfAnEmptyBookLeavesItAsItWas) {
    Assign({"code", "name"}, {{2, 0}, {22, 1}});
    adrs->Close();
    const std::string before = ReadAll(book);
    adrs->Open(kBuiltInTablePassword);
    FailingReader reader(500);
    EXPECT_EQ(RunImport(reader, *adrs, job).status, TImportOutcome::Failed);
    EXPECT_FALSE(adrs->InTransaction());
    EXPECT_FALSE(adrs->IndexesDeferred());
    adrs->Close();
    EXPECT_EQ(ReadAll(book), before);
}

TEST_F(ImportBook, HistoriesAreSavedOnceAfterTheCommit) {
    Assign({"code", "post", "kw6"}, {{22, 1}, {60, 2}});
    THistoryData posts(tmp.path() / "Post.mtd", 50, true);
    THistoryData kw(tmp.path() / "Keyword1.mtd", 100, true);
    ASSERT_TRUE(posts.LoadFromFile());
    ASSERT_TRUE(kw.LoadFromFile());
    job.histories.Post = &posts;
    job.histories.Keyword[0] = &kw;
    Run(Sjis("1,部長,赤\r\n2,課長,\r\n3,部長,\r\n"));
    THistoryData saved(tmp.path() / "Post.mtd", 50, true);
    ASSERT_TRUE(saved.LoadFromFile());
    ASSERT_EQ(saved.Count(), 2);
    std::string first;
    saved.GetText(0, first);
    EXPECT_EQ(first, Sjis("部長"));
    EXPECT_EQ(kw.Count(), 1);
}

}  // namespace
}  // namespace qv
