#include "platform/table/Table.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/table/Collation.h"
#include "platform/text/Cp932.h"
#include "platform/table/DateTime.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/NamedPipeInPlace.h"

namespace fs = std::filesystem;
using namespace qv::table;

namespace {

std::string Sjis(std::string_view utf8) { return qv::cp932::FromUtf8(utf8).value(); }

class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (fs::temp_directory_path() / "qvtable-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A table like the search-name tables: a plain integer key, texts under a case-insensitive and a
// case-sensitive index, a date-time that may be empty, a memo.
TableDef NamesDef() {
    TableDef def;
    def.Field("RecNo", FieldType::Integer)
        .Field("Name", FieldType::Text, 20)
        .Field("Code", FieldType::Text, 10)
        .Field("Used", FieldType::DateTime)
        .Field("Show", FieldType::Boolean)
        .Field("Count", FieldType::Integer)
        .Field("Note", FieldType::Memo, 100)
        .Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Name", "Name", ixCaseInsensitive)
        .Index("Code", "Code")
        .Index("Used", "Used")
        .Index("NameCode", "Name;Code", ixCaseInsensitive);
    return def;
}

constexpr const char* kPassword = "wexdol738";

class TableTest : public ::testing::Test {
protected:
    fs::path File(const char* name = "Names.DB") const { return dir_.path() / name; }

    // Creates Names.DB and opens it, with rows (RecNo, Name, Code) appended.
    void CreateWith(const std::vector<std::tuple<int, std::string, std::string>>& rows) {
        Table::Create(File(), NamesDef(), kPassword);
        table_.SetFileName(File());
        table_.Open(kPassword);
        Transaction tx(table_);
        for (const auto& [no, name, code] : rows) {
            table_.Append();
            table_.SetInteger("RecNo", no);
            table_.SetString("Name", name);
            table_.SetString("Code", code);
            table_.Post();
        }
        tx.Commit();
    }

    // RecNos in the order of the current index, walking forward or backward.
    std::vector<int> Walk(bool forward = true) {
        std::vector<int> out;
        if (forward)
            for (table_.First(); !table_.Eof(); table_.Next()) out.push_back(table_.GetInteger("RecNo"));
        else
            for (table_.Last(); !table_.Bof(); table_.Prior()) out.push_back(table_.GetInteger("RecNo"));
        return out;
    }

    TempFolder dir_;
    Table table_;
};

// --- create, open, append, edit, delete, walk -------------------------------------------------------

TEST_F(TableTest, AppendEditDeleteAndWalk) {
    CreateWith({{3, "c", "x"}, {1, "a", "y"}, {2, "b", "z"}});
    EXPECT_EQ(table_.RecordCount(), 3);
    EXPECT_EQ(Walk(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Walk(false), (std::vector<int>{3, 2, 1}));

    ASSERT_TRUE(table_.FindKey({2}));
    table_.Edit();
    table_.SetString("Name", "bb");
    table_.SetInteger("Count", 7);
    table_.Post();
    EXPECT_EQ(table_.GetString("Name"), "bb");

    table_.Close();
    table_.Open(kPassword);
    ASSERT_TRUE(table_.FindKey({2}));
    EXPECT_EQ(table_.GetString("Name"), "bb");
    EXPECT_EQ(table_.GetInteger("Count"), 7);
    EXPECT_EQ(table_.GetString("Code"), "z");

    table_.Delete();
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);  // the next row becomes current
    table_.Delete();
    EXPECT_EQ(table_.GetInteger("RecNo"), 1);  // at the end, the prior one
    EXPECT_TRUE(table_.Eof());
    table_.Delete();
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_TRUE(table_.Bof() && table_.Eof());
    EXPECT_EQ(table_.RecordCount(), 0);
    EXPECT_EQ(table_.GetString("Name"), "");
}

TEST_F(TableTest, BofAndEofFollowTheWalk) {
    CreateWith({{1, "a", ""}, {2, "b", ""}});
    table_.First();
    EXPECT_TRUE(table_.Bof());
    EXPECT_FALSE(table_.Eof());
    table_.Next();
    EXPECT_FALSE(table_.Bof());
    EXPECT_FALSE(table_.Eof());
    table_.Next();
    EXPECT_TRUE(table_.Eof());
    EXPECT_EQ(table_.GetInteger("RecNo"), 2);  // stays on the last row
    table_.Prior();
    EXPECT_EQ(table_.GetInteger("RecNo"), 1);
    EXPECT_FALSE(table_.Eof());
    table_.Prior();
    EXPECT_TRUE(table_.Bof());
    EXPECT_EQ(table_.GetInteger("RecNo"), 1);
}

TEST_F(TableTest, CancelDropsTheRowAndKeyViolationLeavesItInEdit) {
    CreateWith({{1, "a", ""}});
    table_.Append();
    table_.SetInteger("RecNo", 2);
    table_.Cancel();
    EXPECT_EQ(table_.RecordCount(), 1);

    table_.Append();
    table_.SetInteger("RecNo", 1);
    try {
        table_.Post();
        FAIL() << "duplicate key posted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::KeyViolation);
    }
    EXPECT_EQ(table_.GetState(), Table::State::Insert);
    table_.Cancel();
    EXPECT_EQ(table_.RecordCount(), 1);
}

TEST_F(TableTest, AutoIncrementNumbersRowsAndNeverReusesANumber) {
    TableDef def;
    def.Field("RecNo", FieldType::AutoInc).Field("Tel", FieldType::Text, 11).Index("", "RecNo", ixPrimary | ixUnique);
    Table::Create(File("Adrs.DB"), def, kPassword);
    Table t(File("Adrs.DB"));
    t.Open(kPassword);
    for (int i = 0; i < 3; ++i) {
        t.Append();
        t.SetString("Tel", "0312345678");
        t.Post();
        EXPECT_EQ(t.GetInteger("RecNo"), i + 1);
    }
    t.Last();
    t.Delete();
    t.Append();
    EXPECT_THROW(t.SetInteger("RecNo", 9), TableError);
    t.Post();
    EXPECT_EQ(t.GetInteger("RecNo"), 4);
    // Nor after every row went at once.
    ASSERT_TRUE(t.DeleteKeys({1, 2, 4}).has_value());
    EXPECT_TRUE(t.IsEmpty());
    t.Append();
    t.Post();
    EXPECT_EQ(t.GetInteger("RecNo"), 5);
}

TEST_F(TableTest, FieldTypesRoundTrip) {
    CreateWith({});
    const std::string memo = Sjis("一行目\r\n二行目\r\n") + std::string(3000, 'x');
    table_.Append();
    table_.SetInteger("RecNo", 5);
    table_.SetBoolean("Show", true);
    table_.SetDateTime("Used", 45000.5);
    table_.SetString("Note", memo);
    table_.Post();
    table_.Close();
    table_.Open(kPassword);
    EXPECT_TRUE(table_.GetBoolean("Show"));
    EXPECT_DOUBLE_EQ(table_.GetDateTime("Used"), 45000.5);
    EXPECT_EQ(table_.GetString("Note"), memo);
    EXPECT_TRUE(table_.IsNull("Name"));
    EXPECT_FALSE(table_.IsNull("Used"));
    table_.Edit();
    table_.SetNull("Used");
    table_.Post();
    EXPECT_TRUE(table_.IsNull("Used"));
    EXPECT_EQ(table_.GetDateTime("Used"), 0.0);
    EXPECT_THROW(table_.GetString("NoSuchField"), TableError);
}

TEST_F(TableTest, TextIsStoredAsUtf8) {
    CreateWith({{1, Sjis("東京ｶﾌﾞｼｷ"), ""}});
    table_.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT Name FROM Names", -1, &s, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))), "東京ｶﾌﾞｼｷ");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// --- widths and invalid bytes --------------------------------------------------------------------------

TEST_F(TableTest, TextsAreCutToTheirWidthInCp932BytesWithoutSplittingACharacter) {
    struct Case {
        std::string in;
        std::string stored;  // Code is 10 bytes wide
    } cases[] = {
        {"0123456789AB", "0123456789"},
        {Sjis("あいうえおか"), Sjis("あいうえお")},
        {"a" + Sjis("あいうえお"), "a" + Sjis("あいうえ")},  // the 10th byte would start お
        {Sjis("ｱｲｳｴｵｶｷｸｹｺｻ"), Sjis("ｱｲｳｴｵｶｷｸｹｺ")},
        {"abcd" + Sjis("ん") + "def" + Sjis("あ"), "abcd" + Sjis("ん") + "def"},
        {"", ""},
    };
    CreateWith({});
    int no = 0;
    for (const Case& c : cases) {
        table_.Append();
        table_.SetInteger("RecNo", ++no);
        table_.SetString("Code", c.in);
        table_.Post();
        ASSERT_TRUE(table_.FindKey({no}));
        EXPECT_EQ(table_.GetString("Code"), c.stored) << no;
        EXPECT_TRUE(qv::cp932::IsValid(table_.GetString("Code")));
    }
}

TEST_F(TableTest, InvalidBytesAreRefusedNamingTheFieldAndNothingIsWritten) {
    CreateWith({{1, "a", "b"}});
    const std::string bad[] = {"abc\x82", std::string("\x82\x20", 2), "\xA0", "ok\x85\x40" /* undefined code */};
    for (const std::string& text : bad) {
        table_.Append();
        table_.SetInteger("RecNo", 2);
        table_.SetString("Name", "fine");
        try {
            table_.SetString("Code", text);
            FAIL() << "accepted invalid bytes";
        } catch (const TableError& e) {
            EXPECT_EQ(e.Code(), TableErrorCode::InvalidText);
            EXPECT_EQ(e.Subject(), "Code");
            EXPECT_NE(std::string(e.what()).find("Code"), std::string::npos);
        }
        // A caller that posts anyway writes nothing.
        EXPECT_THROW(table_.Post(), TableError);
        table_.Cancel();
        EXPECT_EQ(table_.RecordCount(), 1);
    }
    // The same on an edit: the row keeps its old values.
    ASSERT_TRUE(table_.FindKey({1}));
    table_.Edit();
    table_.SetString("Name", "changed");
    EXPECT_THROW(table_.SetString("Note", "\x9F"), TableError);
    EXPECT_THROW(table_.Post(), TableError);
    table_.Cancel();
    table_.Refresh();
    EXPECT_EQ(table_.GetString("Name"), "a");
}

// --- index order -----------------------------------------------------------------------------------

// Texts of mixed kinds: ASCII of both cases, half-width katakana, hiragana, kanji, symbols, the NEC
// and IBM extensions; some equal, some differing only in case.
std::vector<std::string> MixedTexts() {
    const char* pieces[] = {"a", "A", "b", "Z", "z", "0", "9", " ", "~", "\\", "ｱ", "ｶ", "ﾞ", "ﾝ", "あ", "ア", "亜",
                            "漢", "字", "①", "Ⅰ", "髙", "﨑", "－", "ー", "・", "＠", "ａ", "Ａ", "ぁ"};
    std::mt19937 rng(17);
    std::vector<std::string> out;
    for (int i = 0; i < 400; ++i) {
        std::string s;
        const int len = static_cast<int>(rng() % 5);
        for (int k = 0; k < len; ++k) s += Sjis(pieces[rng() % std::size(pieces)]);
        out.push_back(qv::cp932::CutBytes(s, 20));
    }
    out.push_back("abc");
    out.push_back("ABC");
    out.push_back("abc");
    return out;
}

TEST_F(TableTest, IndexOrderIsTheCp932ByteOrderWithTiesByRecNo) {
    const std::vector<std::string> texts = MixedTexts();
    std::vector<std::tuple<int, std::string, std::string>> rows;
    std::vector<int> recNos;
    for (std::size_t i = 0; i < texts.size(); ++i) recNos.push_back(static_cast<int>(i) + 1);
    std::shuffle(recNos.begin(), recNos.end(), std::mt19937(5));
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.emplace_back(recNos[i], texts[i], qv::cp932::CutBytes(texts[i], 10));
    CreateWith(rows);

    auto expected = [&](bool noCase, bool useCode) {
        std::vector<std::tuple<int, std::string, std::string>> sorted = rows;
        std::sort(sorted.begin(), sorted.end(), [&](const auto& x, const auto& y) {
            const std::string& a = useCode ? std::get<2>(x) : std::get<1>(x);
            const std::string& b = useCode ? std::get<2>(y) : std::get<1>(y);
            const int c = noCase ? qv::cp932::CompareBytesNoCase(a, b) : qv::cp932::CompareBytes(a, b);
            return c != 0 ? c < 0 : std::get<0>(x) < std::get<0>(y);
        });
        std::vector<int> out;
        for (const auto& r : sorted) out.push_back(std::get<0>(r));
        return out;
    };
    struct Case {
        const char* index;
        bool noCase;
        bool code;
    } cases[] = {{"Name", true, false}, {"Code", false, true}};
    for (const Case& c : cases) {
        table_.SetIndexName(c.index);
        const std::vector<int> want = expected(c.noCase, c.code);
        EXPECT_EQ(Walk(), want) << c.index;
        std::vector<int> back = Walk(false);
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(back, want) << c.index;
    }
}

// --- finding and ranges -------------------------------------------------------------------------------

TEST_F(TableTest, FindKeyComparesAsTheIndexDoes) {
    CreateWith({{1, "ABC", "abc"}, {2, "abc", "ABC"}, {3, "abd", "x"}, {4, Sjis("ｱｲｳ"), Sjis("ｱｲｳ")}});
    struct Case {
        const char* index;
        Key key;
        int found;  // RecNo, 0 = not found
    } cases[] = {
        {"", {3}, 3},
        {"", {9}, 0},
        {"Name", {"abc"}, 1},  // case-insensitive: the first of ABC and abc by RecNo
        {"Name", {"ABD"}, 3},
        {"Name", {"ab"}, 0},
        {"Code", {"abc"}, 1},  // case-sensitive
        {"Code", {"Abc"}, 0},
        {"Code", {Sjis("ｱｲｳ")}, 4},
        {"NameCode", {"ABD", "X"}, 3},
        {"NameCode", {"ABC"}, 1},
        {"Code", {std::string("\x82", 1)}, 0},  // bytes that cannot be stored match nothing
    };
    for (const Case& c : cases) {
        table_.SetIndexName(c.index);
        table_.First();
        const int before = table_.GetInteger("RecNo");
        const bool found = table_.FindKey(c.key);
        EXPECT_EQ(found, c.found != 0) << c.index;
        EXPECT_EQ(table_.GetInteger("RecNo"), found ? c.found : before) << c.index;
    }
}

TEST_F(TableTest, FindNearestAndLocate) {
    CreateWith({{1, "b", "2"}, {2, "d", "4"}, {3, "f", "6"}});
    table_.SetIndexName("Name");
    table_.FindNearest({"c"});
    EXPECT_EQ(table_.GetInteger("RecNo"), 2);
    table_.FindNearest({"D"});
    EXPECT_EQ(table_.GetInteger("RecNo"), 2);
    table_.FindNearest({"z"});
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);
    table_.FindNearest({""});
    EXPECT_EQ(table_.GetInteger("RecNo"), 1);

    EXPECT_TRUE(table_.Locate("Code", "6"));
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);
    EXPECT_FALSE(table_.Locate("Name", "B"));  // Locate is case-sensitive
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);
    EXPECT_TRUE(table_.Locate({{"Name", "d"}, {"Code", "4"}}));
    EXPECT_EQ(table_.GetInteger("RecNo"), 2);
}

TEST_F(TableTest, RangesLimitWalksCountsAndFinds) {
    // Readings of the kana rows, as the name list browses them ("ｶ" up to but not including "ｻ").
    CreateWith({{1, Sjis("ｱｲ"), ""},
                {2, Sjis("ｶ"), ""},
                {3, Sjis("ｶﾞｸ"), ""},
                {4, Sjis("ｺｺ"), ""},
                {5, Sjis("ｻｸﾗ"), ""},
                {6, Sjis("ｻ"), ""},
                {7, Sjis("ｷ"), ""}});
    table_.SetIndexName("Name");
    table_.SetRange({Sjis("ｶ")}, {Sjis("ｻ")}, false, true);
    EXPECT_EQ(Walk(), (std::vector<int>{2, 3, 7, 4}));
    EXPECT_EQ(Walk(false), (std::vector<int>{4, 7, 3, 2}));
    EXPECT_EQ(table_.RecordCount(), 4);
    EXPECT_FALSE(table_.FindKey({Sjis("ｱｲ")}));
    EXPECT_TRUE(table_.FindKey({Sjis("ｷ")}));
    EXPECT_EQ(table_.RecordNumber(), 3);
    EXPECT_FALSE(table_.Locate("Name", Sjis("ｻ")));
    table_.FindNearest({Sjis("ｽ")});
    EXPECT_EQ(table_.GetInteger("RecNo"), 4);  // clamped to the range's last row

    table_.SetRange({Sjis("ｻ")}, {Sjis("ｻ")});  // both bounds inclusive: the key "ｻ" only
    EXPECT_EQ(Walk(), (std::vector<int>{6}));
    table_.SetRange({}, {Sjis("ｶ")});
    EXPECT_EQ(Walk(), (std::vector<int>{1, 2}));
    EXPECT_EQ(table_.RecordCount(), 2);
    table_.SetRange({Sjis("ﾝ")}, {});
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_EQ(table_.RecordCount(), 0);

    table_.CancelRange();
    EXPECT_EQ(table_.RecordCount(), 7);
}

TEST_F(TableTest, EmptyDateTimesSortFirstAndWalkingBackStopsAtThem) {
    CreateWith({{1, "", ""}, {2, "", ""}, {3, "", ""}, {4, "", ""}});
    const double used[] = {0, 300.5, -1, 100.25};  // -1: left empty
    for (int no = 1; no <= 4; ++no) {
        ASSERT_TRUE(table_.FindKey({no}));
        table_.Edit();
        if (used[no - 1] >= 0) table_.SetDateTime("Used", used[no - 1]);
        table_.Post();
    }
    table_.SetIndexName("Used");
    EXPECT_EQ(Walk(), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(Walk(false), (std::vector<int>{2, 4, 1, 3}));
    // Newest first, up to the first empty one.
    std::vector<int> history;
    for (table_.Last(); !table_.Bof() && !table_.IsNull("Used"); table_.Prior())
        history.push_back(table_.GetInteger("RecNo"));
    EXPECT_EQ(history, (std::vector<int>{2, 4, 1}));
    EXPECT_TRUE(table_.FindKey({KeyValue()}));
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);
    table_.SetRange({KeyValue()}, {KeyValue()});
    EXPECT_EQ(table_.RecordCount(), 1);
}

TEST_F(TableTest, ChangingTheIndexKeepsTheCurrentRow) {
    CreateWith({{1, "z", ""}, {2, "a", ""}, {3, "m", ""}});
    ASSERT_TRUE(table_.FindKey({3}));
    table_.SetIndexName("Name");
    EXPECT_EQ(table_.GetInteger("RecNo"), 3);
    table_.Next();
    EXPECT_EQ(table_.GetInteger("RecNo"), 1);
    EXPECT_THROW(table_.SetIndexName("Nope"), TableError);
}

TEST_F(TableTest, LongWalksAcrossReadAheadBatchesSeeOwnWrites) {
    std::vector<std::tuple<int, std::string, std::string>> rows;
    for (int i = 1; i <= 3000; ++i) rows.emplace_back(i, std::to_string(i % 97), "c" + std::to_string(i));
    CreateWith(rows);
    // A long walk that has read only RecNo so far still gives every other field when asked.
    table_.SetIndexName("Name");
    int n = 0;
    for (table_.First(); !table_.Eof(); table_.Next(), ++n) {
        const int recNo = table_.GetInteger("RecNo");
        if (n % 700 == 699 || n == 2999) {
            EXPECT_EQ(table_.GetString("Code"), "c" + std::to_string(recNo));
            EXPECT_EQ(table_.GetString("Name"), std::to_string(recNo % 97));
        }
    }
    EXPECT_EQ(n, 3000);
    table_.SetIndexName("Name");
    std::vector<int> walked = Walk();
    EXPECT_EQ(walked.size(), 3000u);
    // A row deleted in the middle of a walk is not met again.
    table_.First();
    for (int i = 0; i < 10; ++i) table_.Next();
    const int current = table_.GetInteger("RecNo");
    ASSERT_TRUE(table_.Locate("RecNo", walked[11]));
    table_.Delete();
    ASSERT_TRUE(table_.Locate("RecNo", current));
    table_.Next();
    EXPECT_EQ(table_.GetInteger("RecNo"), walked[12]);
}

// --- transactions ----------------------------------------------------------------------------------------

std::vector<std::string> Dump(Table& t) {
    std::vector<std::string> out;
    t.SetIndexName("");
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.GetString("RecNo") + "|" + t.GetString("Name") + "|" + t.GetString("Code"));
    return out;
}

TEST_F(TableTest, AFailedTransactionLeavesTheTableAsBefore) {
    CreateWith({{1, "a", "x"}, {2, "b", "y"}, {3, "c", "z"}});
    const std::vector<std::string> before = Dump(table_);
    try {
        Transaction tx(table_);
        ASSERT_TRUE(table_.FindKey({2}));
        table_.Edit();
        table_.SetString("Name", "changed");
        table_.Post();
        ASSERT_TRUE(table_.FindKey({3}));
        table_.Delete();
        for (int no : {10, 11, 1}) {  // the third one collides
            table_.Append();
            table_.SetInteger("RecNo", no);
            table_.Post();
        }
        tx.Commit();
        FAIL() << "the duplicate key went through";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::KeyViolation);
    }
    EXPECT_FALSE(table_.InTransaction());
    EXPECT_EQ(Dump(table_), before);
    table_.Close();
    table_.Open(kPassword);
    EXPECT_EQ(Dump(table_), before);

    {
        Transaction tx(table_);
        table_.Append();
        table_.SetInteger("RecNo", 4);
        table_.Post();
        tx.Commit();
    }
    EXPECT_EQ(table_.RecordCount(), 4);
}

// --- bulk reads and change stamps ----------------------------------------------------------------------

// Every field of every row, as ReadColumns gives it in the order of an index.
std::vector<std::vector<std::string>> ReadAll(Table& t, const char* index) {
    std::vector<int> fields;
    for (std::size_t f = 0; f < t.Definition().fields.size(); ++f) fields.push_back(static_cast<int>(f));
    std::vector<std::vector<std::string>> rows;
    t.ReadColumns(fields, index, [&](const Table::ColumnRow& row) {
        std::vector<std::string> values;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            values.emplace_back(row.Text(k));
            EXPECT_EQ(row.Text(k), values.back());  // a second read of the row gives the same text
        }
        rows.push_back(std::move(values));
        return true;
    });
    return rows;
}

// The same through the cursor's walk of the index.
std::vector<std::vector<std::string>> WalkAll(Table& t, const char* index) {
    t.SetIndexName(index);
    std::vector<std::vector<std::string>> rows;
    for (t.First(); !t.Eof(); t.Next()) {
        std::vector<std::string> values;
        for (std::size_t f = 0; f < t.Definition().fields.size(); ++f) values.push_back(t.GetString(static_cast<int>(f)));
        rows.push_back(std::move(values));
    }
    t.SetIndexName("");
    return rows;
}

// --- deleting many rows ----------------------------------------------------------------------------------

// Names that sort differently from the RecNos, so that an index left wrong shows in its walk.
std::vector<std::tuple<int, std::string, std::string>> ManyRows(int count) {
    std::vector<std::tuple<int, std::string, std::string>> rows;
    for (int no = 1; no <= count; ++no)
        rows.emplace_back(no, "name" + std::to_string((no * 7) % count + 100), std::to_string(count - no));
    return rows;
}

int SecondaryIndexCount(Table& t) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(t.Handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL AND tbl_name = 'Names'",
                       -1, &s, nullptr);
    sqlite3_step(s);
    const int n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return n;
}

// The rows of every index, as the cursor walks them.
std::vector<std::vector<std::vector<std::string>>> EveryIndex(Table& t) {
    std::vector<std::vector<std::vector<std::string>>> out;
    for (const char* index : {"", "Name", "Code", "Used", "NameCode"}) out.push_back(WalkAll(t, index));
    return out;
}

struct DeleteCase {
    const char* what;
    std::vector<std::int64_t> keys;  // of rows 1..40
    bool rebuilds;                   // the indexes are built again rather than row by row
};

const std::vector<DeleteCase>& DeleteCases() {
    static const std::vector<DeleteCase> cases = [] {
        std::vector<std::int64_t> all, most, few;
        for (int no = 1; no <= 40; ++no) all.push_back(no);
        for (int no = 40; no >= 1; --no)
            if (no % 5 != 0) most.push_back(no);  // unordered, as a selection in another sort order
        few = {3, 17, 17, 99, -1, 40};           // a repeat and keys without a row
        return std::vector<DeleteCase>{{"every row", all, true}, {"most rows", most, true}, {"a few rows", few, false}};
    }();
    return cases;
}

TEST_F(TableTest, DeleteKeysDeletesTheRowsThatExistAndEveryIndexFollows) {
    for (const DeleteCase& c : DeleteCases()) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Table::Create(folder.path() / "Names.DB", NamesDef(), kPassword);
        Table t(folder.path() / "Names.DB");
        t.Open(kPassword);
        Table reference(folder.path() / "Reference.DB");
        Table::Create(folder.path() / "Reference.DB", NamesDef(), kPassword);
        reference.Open(kPassword);
        for (Table* table : {&t, &reference}) {
            Transaction tx(*table);
            for (const auto& [no, name, code] : ManyRows(40)) {
                table->Append();
                table->SetInteger("RecNo", no);
                table->SetString("Name", name);
                table->SetString("Code", code);
                table->Post();
            }
            tx.Commit();
        }
        std::vector<std::int64_t> expected;
        for (std::int64_t key : c.keys)
            if (key >= 1 && key <= 40) expected.push_back(key);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(Table::RebuildsIndexesToDelete(expected.size(), 40, 4), c.rebuilds);
        // The reference loses the same rows one Delete at a time.
        for (std::int64_t key : expected) {
            ASSERT_TRUE(reference.FindKey({static_cast<int>(key)}));
            reference.Delete();
        }

        ASSERT_TRUE(t.FindKey({3}));
        std::size_t calls = 0;
        const auto deleted = t.DeleteKeys(c.keys, [&](std::size_t done, std::size_t total) {
            EXPECT_LE(done, total);
            ++calls;
            return true;
        });
        ASSERT_TRUE(deleted.has_value());
        EXPECT_EQ(*deleted, expected);
        EXPECT_GT(calls, 0u);
        EXPECT_FALSE(t.InTransaction());
        EXPECT_EQ(SecondaryIndexCount(t), 4);
        EXPECT_EQ(t.RecordCount(), static_cast<int>(40 - expected.size()));
        // The row after the deleted current one became current, as after Delete.
        if (t.RecordCount() > 0) {
            EXPECT_EQ(t.GetInteger("RecNo"), c.keys == DeleteCases()[2].keys ? 4 : 5);
        }
        EXPECT_EQ(EveryIndex(t), EveryIndex(reference));
        t.Close();
        t.Open(kPassword);
        EXPECT_EQ(EveryIndex(t), EveryIndex(reference));
        // The book goes on taking rows.
        t.Append();
        t.SetInteger("RecNo", 41);
        t.SetString("Name", "new");
        t.Post();
        EXPECT_TRUE(t.FindKey({41}));
    }
}

// A delete that is stopped, at any point, puts back every row and every index, and the work of
// the caller's transaction around it goes on.
TEST_F(TableTest, AStoppedDeleteKeysPutsEveryRowBack) {
    for (const DeleteCase& c : DeleteCases()) {
        for (bool outer : {false, true}) {
            // Count the steps first, then stop at each one in turn.
            std::size_t steps = 0;
            for (std::size_t stopAt = 0;; ++stopAt) {
                SCOPED_TRACE(std::string(c.what) + (outer ? ", in a transaction" : "") + ", stopped at step " + std::to_string(stopAt));
                TempFolder folder;
                Table::Create(folder.path() / "Names.DB", NamesDef(), kPassword);
                Table t(folder.path() / "Names.DB");
                t.Open(kPassword);
                {
                    Transaction tx(t);
                    for (const auto& [no, name, code] : ManyRows(40)) {
                        t.Append();
                        t.SetInteger("RecNo", no);
                        t.SetString("Name", name);
                        t.SetString("Code", code);
                        t.Post();
                    }
                    tx.Commit();
                }
                const auto before = EveryIndex(t);
                std::optional<Transaction> tx;
                if (outer) {
                    tx.emplace(t);
                    t.Append();
                    t.SetInteger("RecNo", 50);
                    t.Post();
                }
                std::size_t call = 0;
                const auto deleted = t.DeleteKeys(c.keys, [&](std::size_t, std::size_t) { return call++ != stopAt; });
                if (deleted) {
                    steps = call;
                    break;
                }
                EXPECT_EQ(t.InTransaction(), outer);
                EXPECT_EQ(SecondaryIndexCount(t), 4);
                if (outer) {
                    EXPECT_TRUE(t.FindKey({50}));  // the caller's own write is still there
                    t.Delete();
                    tx->Commit();
                }
                EXPECT_EQ(EveryIndex(t), before);
                t.Close();
                t.Open(kPassword);
                EXPECT_EQ(EveryIndex(t), before);
                ASSERT_LT(stopAt, 1000u);
            }
            EXPECT_GT(steps, 1u) << c.what;
        }
    }
}

// Deleting every row leaves none of their texts in the file: the freed pages are not kept.
TEST_F(TableTest, DeletingEveryRowLeavesNoneOfItsTextsInTheFile) {
    std::vector<std::tuple<int, std::string, std::string>> rows;
    for (int no = 1; no <= 300; ++no) rows.emplace_back(no, "secret" + std::to_string(no), "code" + std::to_string(no));
    CreateWith(rows);
    std::vector<std::int64_t> keys;
    for (int no = 1; no <= 300; ++no) keys.push_back(no);
    ASSERT_TRUE(table_.DeleteKeys(keys).has_value());
    EXPECT_EQ(table_.RecordCount(), 0);
    table_.Close();
    std::ifstream in(File(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("secret"), std::string::npos);
    EXPECT_EQ(bytes.find("code1"), std::string::npos);
    table_.Open(kPassword);
    EXPECT_EQ(SecondaryIndexCount(table_), 4);
}

// Killed as its statement starts: the engine reports each statement before it runs it.
int KillAtStatement(unsigned, void* prefix, void*, void* sql) {
    const std::string_view text(static_cast<const char*>(sql));
    if (text.rfind(static_cast<const char*>(prefix), 0) == 0) ::raise(SIGKILL);
    return 0;
}

// A delete of every row killed on its way: before its commit every row is back; after it (before
// the pack that clears the freed pages) the rows are gone and, once the table is opened again, so
// is every text of theirs in the file.
TEST_F(TableTest, DeletingEveryRowLeavesNoneOfItsTextsInTheFileAlsoWhenKilled) {
    const struct {
        const char* killedAt;
        int rowsAfter;
    } cases[] = {{"COMMIT", 300}, {"VACUUM", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.killedAt);
        fs::remove(File());
        std::vector<std::tuple<int, std::string, std::string>> rows;
        for (int no = 1; no <= 300; ++no) rows.emplace_back(no, "secret" + std::to_string(no), "code" + std::to_string(no));
        CreateWith(rows);
        table_.Close();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Table t(File());
            t.Open(kPassword);
            sqlite3_trace_v2(t.Handle(), SQLITE_TRACE_STMT, KillAtStatement, const_cast<char*>(c.killedAt));
            std::vector<std::int64_t> keys;
            for (int no = 1; no <= 300; ++no) keys.push_back(no);
            t.DeleteKeys(keys);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the delete never came to " << c.killedAt;
        table_.Open(kPassword);
        EXPECT_EQ(table_.RecordCount(), c.rowsAfter);
        const bool whole = table_.IntegrityFindings().empty();
        EXPECT_TRUE(whole);
        table_.Close();
        if (c.rowsAfter > 0) continue;
        std::ifstream in(File(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("secret"), std::string::npos);
        EXPECT_EQ(bytes.find("code1"), std::string::npos);
    }
}

TEST_F(TableTest, ColumnReadsGiveWhatTheCursorReadsInTheOrderOfEachIndex) {
    const std::vector<std::string> texts = MixedTexts();
    std::vector<std::tuple<int, std::string, std::string>> rows;
    for (std::size_t i = 0; i < texts.size(); ++i)
        rows.emplace_back(static_cast<int>(texts.size() - i), texts[i], qv::cp932::CutBytes(texts[i], 10));
    CreateWith(rows);
    {
        Transaction tx(table_);
        for (int no = 1; no <= static_cast<int>(texts.size()); no += 3) {  // the other types on some rows
            ASSERT_TRUE(table_.FindKey({no}));
            table_.Edit();
            table_.SetDateTime("Used", 45000.25 + no % 7);
            table_.SetBoolean("Show", no % 2 != 0);
            table_.SetInteger("Count", -no);
            table_.SetString("Note", Sjis("メモ") + std::string(static_cast<std::size_t>(no), 'm'));
            table_.Post();
        }
        tx.Commit();
    }
    for (const char* index : {"", "Name", "Code", "Used", "NameCode"}) {
        const auto read = ReadAll(table_, index);
        EXPECT_EQ(read.size(), texts.size()) << index;
        EXPECT_EQ(read, WalkAll(table_, index)) << index;
    }

    // The numbers and the empty values as the cursor reads them; the cursor is left alone.
    table_.SetIndexName("Code");
    table_.SetRange({"a"}, {"b"});
    ASSERT_FALSE(table_.IsEmpty());
    const int current = table_.GetInteger("RecNo");
    const int fRecNo = table_.FieldNo("RecNo"), fUsed = table_.FieldNo("Used"), fShow = table_.FieldNo("Show"),
              fCount = table_.FieldNo("Count"), fName = table_.FieldNo("Name");
    int seen = 0;
    table_.ReadColumns({fRecNo, fUsed, fShow, fCount, fName}, "", [&](const Table::ColumnRow& row) {
        const int no = row.Integer(0);
        EXPECT_EQ(no, ++seen);  // RecNo order, the range not applied
        const bool set = (no - 1) % 3 == 0;
        EXPECT_EQ(row.IsNull(1), !set) << no;
        EXPECT_DOUBLE_EQ(row.DateTime(1), set ? 45000.25 + no % 7 : 0.0) << no;
        EXPECT_EQ(row.Boolean(2), set && no % 2 != 0) << no;
        EXPECT_EQ(row.Integer(3), set ? -no : 0) << no;
        EXPECT_EQ(row.Float(3), set ? -no : 0) << no;
        EXPECT_EQ(row.IsNull(4), row.Text(4).empty()) << no;
        return true;
    });
    EXPECT_EQ(seen, static_cast<int>(texts.size()));
    EXPECT_EQ(table_.IndexName(), "Code");
    EXPECT_TRUE(table_.HasRange());
    EXPECT_EQ(table_.GetInteger("RecNo"), current);
}

// The code of the table error that read throws (Io when it throws none).
template <class Read>
TableErrorCode CodeOf(Read read) {
    try {
        read();
    } catch (const TableError& e) {
        return e.Code();
    }
    return TableErrorCode::Io;
}

TEST_F(TableTest, ColumnReadsStopWhenToldAndHoldNoLockAfterwards) {
    CreateWith({{1, "a", ""}, {2, "b", ""}, {3, "c", ""}, {4, "d", ""}});
    // Another connection that writes: it could not while this one still held its read.
    Table other(File());
    other.Open(kPassword);
    auto writeThroughTheOther = [&](int no) {
        other.Append();
        other.SetInteger("RecNo", no);
        other.Post();
    };
    const int fName = table_.FieldNo("Name");
    std::string names;
    table_.ReadColumns({fName}, "", [&](const Table::ColumnRow& row) {
        names += row.Text(0);
        return names.size() < 2;
    });
    EXPECT_EQ(names, "ab");
    writeThroughTheOther(10);
    EXPECT_THROW(table_.ReadColumns({fName}, "", [](const Table::ColumnRow&) -> bool { throw std::runtime_error("x"); }),
                 std::runtime_error);
    writeThroughTheOther(11);

    auto keepAll = [](const Table::ColumnRow&) { return true; };
    EXPECT_EQ(CodeOf([&] { table_.ReadColumns({fName, 99}, "", keepAll); }), TableErrorCode::UnknownField);
    EXPECT_EQ(CodeOf([&] { table_.ReadColumns({-1}, "", keepAll); }), TableErrorCode::UnknownField);
    EXPECT_EQ(CodeOf([&] { table_.ReadColumns({fName}, "NoSuchIndex", keepAll); }), TableErrorCode::UnknownIndex);
    table_.Close();
    EXPECT_EQ(CodeOf([&] { table_.ReadColumns({0}, "", keepAll); }), TableErrorCode::NotOpen);
}

TEST_F(TableTest, IntegerReadsRefuseOtherFieldsAndPassOnWhatStopsThem) {
    CreateWith({{3, "c", ""}, {1, "a", ""}, {2, "b", ""}});
    const int fRecNo = table_.FieldNo("RecNo"), fShow = table_.FieldNo("Show");
    std::set<std::pair<int, int>> rows;
    table_.ReadIntegers({fShow, fRecNo}, [&](const std::int32_t* row) { rows.emplace(row[0], row[1]); });
    EXPECT_EQ(rows, (std::set<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}}));

    int taken = 0;
    EXPECT_THROW(table_.ReadIntegers({fRecNo},
                                     [&](const std::int32_t*) {
                                         if (++taken == 2) throw std::runtime_error("enough");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(taken, 2);
    // The table goes on as before: another reading, a write.
    taken = 0;
    table_.ReadIntegers({fRecNo}, [&](const std::int32_t*) { ++taken; });
    EXPECT_EQ(taken, 3);
    table_.Append();
    table_.SetInteger("RecNo", 4);
    table_.Post();

    auto none = [](const std::int32_t*) {};
    EXPECT_EQ(CodeOf([&] { table_.ReadIntegers({table_.FieldNo("Name")}, none); }), TableErrorCode::UnknownField);
    EXPECT_EQ(CodeOf([&] { table_.ReadIntegers({table_.FieldNo("Used")}, none); }), TableErrorCode::UnknownField);
    EXPECT_EQ(CodeOf([&] { table_.ReadIntegers({fRecNo, 99}, none); }), TableErrorCode::UnknownField);
    // A statement of the file's own (a view) that calls the reading's function is refused.
    EXPECT_NE(sqlite3_exec(table_.Handle(), "CREATE VIEW taken AS SELECT qv_take_integers(RecNo) FROM Names; SELECT * FROM taken",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    table_.Close();
    EXPECT_EQ(CodeOf([&] { table_.ReadIntegers({0}, none); }), TableErrorCode::NotOpen);
}

// A reading in parts: each from a key on, in key order, over keys with gaps.
TEST_F(TableTest, ColumnReadsFromAKeyOnGoInKeyOrder) {
    CreateWith({{7, "g", ""}, {2, "b", ""}, {30, "z", ""}, {5, "e", ""}});
    const int fRecNo = table_.FieldNo("RecNo"), fName = table_.FieldNo("Name");
    table_.SetIndexName("Name");
    struct Case {
        std::int64_t from;
        std::string names;
    };
    for (const Case& c : {Case{-100, "begz"}, Case{2, "begz"}, Case{3, "egz"}, Case{8, "z"}, Case{31, ""}}) {
        std::string names;
        table_.ReadColumnsFrom({fRecNo, fName}, c.from, [&](const Table::ColumnRow& row) {
            EXPECT_GE(row.Integer(0), c.from);
            names += row.Text(1);
            return true;
        });
        EXPECT_EQ(names, c.names) << "from " << c.from;
    }
    EXPECT_EQ(table_.IndexName(), "Name");  // the cursor's index stays
}

TEST_F(TableTest, TextsThatAnotherToolWroteReadAsQuestionMarksWhereCp932HasNoCharacter) {
    CreateWith({{1, "", ""}});
    table_.ReadColumns({table_.FieldNo("Name")}, "", [&](const Table::ColumnRow& row) {
        EXPECT_FALSE(row.Replaced(0)) << "before the text is read";
        (void)row.Text(0);
        EXPECT_FALSE(row.Replaced(0));
        return true;
    });
    // U+1F600, a cut sequence, a lone continuation byte, a surrogate, an overlong slash, U+00E9.
    const std::string stored = "x\xF0\x9F\x98\x80y\xE6\x9D" "A\x80" "\xED\xA0\x80" "\xC0\xAF" "\xC3\xA9" "\xE6\x9D\xB1";
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(table_.Handle(), "UPDATE Names SET Name = ?1", -1, &s, nullptr), SQLITE_OK);
    sqlite3_bind_text(s, 1, stored.data(), static_cast<int>(stored.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    const std::string want = "x?y??A???????" + Sjis("東");
    table_.Refresh();
    EXPECT_EQ(table_.GetString("Name"), want);
    table_.ReadColumns({table_.FieldNo("Name")}, "", [&](const Table::ColumnRow& row) {
        EXPECT_EQ(row.Text(0), want);
        EXPECT_TRUE(row.Replaced(0)) << "a writer can say what its file did not get";
        return true;
    });
}

TEST_F(TableTest, TheChangeStampMovesWithEveryWriteOfAnyConnection) {
    CreateWith({{1, "a", ""}});
    const auto first = table_.Stamp();
    ASSERT_TRUE(first);
    ASSERT_TRUE(table_.FindKey({1}));
    (void)table_.GetString("Name");
    EXPECT_EQ(table_.Stamp(), first);  // reading changes nothing

    table_.Edit();
    table_.SetString("Name", "b");
    table_.Post();
    const auto own = table_.Stamp();
    EXPECT_NE(own, first);
    {
        Table other(File());
        other.Open(kPassword);
        other.Append();
        other.SetInteger("RecNo", 2);
        other.Post();
    }
    EXPECT_NE(table_.Stamp(), own);
    table_.Close();
    EXPECT_FALSE(table_.Stamp());

    // The file may be put back from a copy while the table is closed: a stamp of one open is
    // never a stamp of the next, written or not.
    table_.Open(kPassword);
    const auto opened = table_.Stamp();
    table_.Close();
    table_.Open(kPassword);
    EXPECT_NE(table_.Stamp(), opened);
    table_.Close();

    // An exclusive open keeps the engine's lock, and the engine then moves its counter only once.
    table_.SetExclusive(true);
    table_.Open(kPassword);
    for (int no : {3, 4}) {
        const auto before = table_.Stamp();
        table_.Append();
        table_.SetInteger("RecNo", no);
        table_.Post();
        EXPECT_NE(table_.Stamp(), before) << no;
    }
}

TEST_F(TableTest, ReadingTheStampInsideATransactionKeepsOtherProcessesOut) {
    CreateWith({{1, "a", ""}});
    Transaction tx(table_);
    table_.Append();
    table_.SetInteger("RecNo", 2);
    table_.Post();
    ASSERT_TRUE(table_.Stamp());
    // POSIX drops a process's locks on a file when it closes any descriptor of it: a stamp read
    // through a descriptor of its own would leave the engine's write lock (the byte after its
    // "pending" byte, 0x40000001) free for another process. The child asks the kernel directly.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(File().c_str(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000001;
        probe.l_len = 1;
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(held ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
    tx.Commit();
    EXPECT_EQ(table_.RecordCount(), 2);
}

// --- locks, passwords, damaged files -------------------------------------------------------------------------

// Runs open in a child process; its exit status tells what happened there.
int OpenInChild(const fs::path& file, bool exclusive) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            Table t(file, exclusive);
            t.Open(kPassword);
            code = 0;
        } catch (const TableError& e) {
            code = e.Code() == TableErrorCode::Locked ? 1 : 2;
        } catch (...) {
            code = 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(TableTest, ExclusiveOpensAreRefusedFromAnotherProcessAndThisOne) {
    CreateWith({{1, "a", ""}});
    table_.Close();

    struct Case {
        bool mine;    // how this process holds the table
        bool theirs;  // how the other process asks
        int result;   // 0 opened, 1 refused
    } cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}, {true, true, 1}};
    for (const Case& c : cases) {
        Table mine(File(), c.mine);
        mine.Open(kPassword);
        EXPECT_EQ(OpenInChild(File(), c.theirs), c.result) << c.mine << c.theirs;
        Table again(File(), c.theirs);
        if (c.result == 0) {
            EXPECT_NO_THROW(again.Open(kPassword));
        } else {
            try {
                again.Open(kPassword);
                ADD_FAILURE() << "second open in this process went through";
            } catch (const TableError& e) {
                EXPECT_EQ(e.Code(), TableErrorCode::Locked);
            }
        }
    }
    // Every lock went with its table.
    EXPECT_EQ(OpenInChild(File(), true), 0);
}

TEST_F(TableTest, ATableCreatedWithOnePasswordRefusesAnother) {
    Table::Create(File(), NamesDef(), "first-password");
    Table t(File());
    try {
        t.Open("second");
        FAIL() << "opened with the wrong password";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::WrongPassword);
    }
    EXPECT_FALSE(t.Active());
    EXPECT_NO_THROW(t.Open("first-password"));
    t.Close();

    std::ifstream in(File(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("first-password"), std::string::npos);
}

TEST_F(TableTest, FilesThatAreNotTablesOrWhoseDescriptionWasTamperedWithAreDamaged) {
    Table::Create(File(), NamesDef(), kPassword);
    struct Case {
        const char* what;
        const char* sql;  // run on the good file; nullptr writes garbage instead
    } cases[] = {
        {"garbage", nullptr},
        {"width out of range", "UPDATE qv_fields SET width = 999 WHERE name = 'Name'"},
        {"unknown type", "UPDATE qv_fields SET type = 'Blob' WHERE name = 'Name'"},
        {"index on a missing field", "UPDATE qv_indexes SET fields = 'Nope' WHERE name = 'Name'"},
        {"short salt", "UPDATE qv_meta SET value = x'01' WHERE key = 'salt'"},
        {"other format", "UPDATE qv_meta SET value = 'Other' WHERE key = 'format'"},
        {"column and description disagree", "UPDATE qv_fields SET name = 'Other' WHERE name = 'Note'"},
    };
    for (const Case& c : cases) {
        const fs::path copy = File((std::string(c.what) + ".DB").c_str());
        if (c.sql) {
            fs::copy_file(File(), copy);
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(copy.c_str(), &db), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.what;
            sqlite3_close(db);
        } else {
            std::ofstream(copy, std::ios::binary) << std::string(5000, 'Q');
        }
        Table t(copy);
        try {
            t.Open(kPassword);
            ADD_FAILURE() << c.what << " opened";
        } catch (const TableError& e) {
            EXPECT_EQ(e.Code(), TableErrorCode::Damaged) << c.what;
        }
    }
    Table missing(File("Missing.DB"));
    try {
        missing.Open(kPassword);
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::NotFound);
    }
}

TEST_F(TableTest, ANamedPipeInPlaceOfATableIsDamagedAndTheOpenNeverWaits) {
    const qv::NamedPipeInPlace pipe(File());
    for (const bool exclusive : {false, true}) {
        std::optional<TableErrorCode> code;
        EXPECT_TRUE(pipe.ReturnsWithin(
            [&] {
                Table t(File(), exclusive);
                try {
                    t.Open(kPassword);
                } catch (const TableError& e) {
                    code = e.Code();
                }
            },
            std::chrono::seconds(10)))
            << "the open waited for a writer";
        EXPECT_EQ(code, TableErrorCode::Damaged) << (exclusive ? "exclusive" : "shared");
    }
    EXPECT_TRUE(fs::is_fifo(File()));
}

TEST_F(TableTest, DatesNoCalendarHoldsReadAsNoDateAndTheRowIsStillThere) {
    CreateWith({{1, "a", ""}, {2, "b", ""}, {3, "c", ""}, {4, "d", ""}, {5, "e", ""}});
    table_.Close();
    // What another program or a damaged file may hold; the table layer never writes these.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE Names SET Used = CASE RecNo WHEN 1 THEN 1e300 WHEN 2 THEN -1e300 "
                           "WHEN 3 THEN 2958466.0 WHEN 4 THEN -693594.5 ELSE 2958465.5 END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);

    table_.Open(kPassword);
    std::vector<int> seen;
    for (table_.First(); !table_.Eof(); table_.Next()) {
        const int no = table_.GetInteger("RecNo");
        seen.push_back(no);
        EXPECT_EQ(table_.IsNull("Used"), no != 5) << no;
        EXPECT_EQ(table_.GetString("Used").empty(), no != 5) << no;
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(table_.FindKey({5}));
    EXPECT_EQ(table_.GetString("Used"), "9999/12/31 12:00:00");

    int y = -1, mo = -1, d = -1, h = -1, mi = -1, sec = -1, ms = -1;
    qv::DecodeDateTime(1e300, y, mo, d, h, mi, sec, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, sec, ms}), std::vector<int>(7, 0));
    qv::DecodeDateTime(-693593.5, y, mo, d, h, mi, sec, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h}), (std::vector<int>{1, 1, 1, 12}));
}

// A table that opens but whose row pages the engine finds corrupt: every reading that meets them
// fails as a damaged table, not as a failed read or write.
TEST_F(TableTest, RowPagesTheEngineFindsCorruptAreDamage) {
    CreateWith({});
    {
        Transaction tx(table_);
        for (int no = 1; no <= 60; ++no) {
            table_.Append();
            table_.SetInteger("RecNo", no);
            table_.SetString("Name", "n" + std::to_string(no));
            table_.SetString("Note", std::string(3000, 'x'));
            table_.Post();
        }
        tx.Commit();
    }
    table_.Close();
    {
        // The description sits in the first pages; the rows come after it.
        std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(0, std::ios::end);
        const std::streamoff size = f.tellp();
        f.seekp(size / 2);
        const std::string junk(static_cast<std::size_t>(size - size / 2), '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    table_.Open(kPassword);
    try {
        for (table_.First(); !table_.Eof(); table_.Next()) table_.GetString("Note");
        ADD_FAILURE() << "the damaged rows were read";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::Damaged) << e.Detail();
        EXPECT_EQ(std::string(e.what()), Sjis("テーブル「Names.DB」が壊れています"));
    }
    // The engine's own reading of the rows' integers meets the same pages (no index holds Count).
    EXPECT_EQ(CodeOf([&] { table_.ReadIntegers({table_.FieldNo("RecNo"), table_.FieldNo("Count")}, [](const std::int32_t*) {}); }),
              TableErrorCode::Damaged);
}

// --- the check of a copy ------------------------------------------------------------------------

// A raw connection on a closed table file, with the collations its indexes need.
struct RawFile {
    sqlite3* db = nullptr;
    explicit RawFile(const fs::path& file) {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_TRUE(RegisterCollations(db));
    }
    ~RawFile() { sqlite3_close_v2(db); }
    void Exec(const std::string& sql) const { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // The engine's full check looks every row up in every index; its quick check does not.
    bool WholeToTheEngine(const char* check = "PRAGMA integrity_check") const {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, check, -1, &s, nullptr);
        const bool ok = sqlite3_step(s) == SQLITE_ROW && std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))) == "ok";
        sqlite3_finalize(s);
        return ok;
    }
};

// Runs change on the rows while the index Names.Code is kept out of the engine's sight (made a
// partial index of no rows), then gives the index its own definition back: the index no longer
// holds what the rows hold, and every page is well formed.
void ChangeRowsBehindTheCodeIndex(const fs::path& file, const std::string& change) {
    const std::string index = "'Names.Code'";
    {
        RawFile f(file);
        f.Exec("PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = sql || ' WHERE 0' WHERE name = " + index + ";");
    }
    {
        RawFile f(file);
        f.Exec(change);
        f.Exec("PRAGMA writable_schema=ON; UPDATE sqlite_schema SET sql = substr(sql, 1, length(sql) - 8) WHERE name = " + index + ";");
    }
}

// Changes the first byte of text in the file where it stands on a page of the kind wanted (an
// index's leaf page, or a leaf page of rows): the record keeps its form, only its value changes.
void ChangeTextOnPage(const fs::path& file, const std::string& text, bool onIndexPage) {
    std::string bytes = qv::ReadFileBytes(file);
    ASSERT_GT(bytes.size(), 100u);
    const std::size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17])) * (bytes[17] == 1 && bytes[16] == 0 ? 65536 : 1);
    const char wanted = onIndexPage ? 0x0A : 0x0D;
    for (std::size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) {
        const std::size_t page = at / pageSize * pageSize;
        if (bytes[page == 0 ? 100 : page] != wanted) continue;
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(at));
        f.put('X');
        return;
    }
    FAIL() << text << " is on no page of that kind";
}

// Whether a checked copy of the file is refused as damaged; the copy's place stays empty then.
bool CopyRefused(const fs::path& file) {
    const fs::path dest = file.parent_path() / "copy.DB";
    try {
        Table::CopyFile(file, dest, kPassword, Table::CopyCheck::Whole);
        fs::remove(dest);
        return false;
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::Damaged) << e.Detail();
        EXPECT_FALSE(fs::exists(dest));
        return true;
    }
}

TEST_F(TableTest, ACheckedCopyRefusesATableWhoseIndexesAndRowsDisagree) {
    // Texts of one length, so that each stands once in the rows and once in each index holding it.
    const auto code = [](int no) { return "code" + std::to_string(1000 + no); };
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a whole table", [](const fs::path&) {}, false},
        {"an index lost a row",
         [](const fs::path& f) { ChangeRowsBehindTheCodeIndex(f, "INSERT INTO Names(RecNo, Name, Code) VALUES(9999, 'n', 'c');"); },
         true},
        {"an index holds the entry of a row that is gone",
         [](const fs::path& f) { ChangeRowsBehindTheCodeIndex(f, "DELETE FROM Names WHERE RecNo = 150;"); }, true},
        {"an index entry holds another value than its row", [&](const fs::path& f) { ChangeTextOnPage(f, code(150), true); }, true},
        {"a row holds another value than its index entries", [&](const fs::path& f) { ChangeTextOnPage(f, code(150), false); }, true},
        {"a row's value changed behind its index",
         [](const fs::path& f) { ChangeRowsBehindTheCodeIndex(f, "UPDATE Names SET Code = 'other' WHERE RecNo = 150;"); }, true},
        {"a page of rows damaged in its header",
         [](const fs::path& f) {
             std::string bytes = qv::ReadFileBytes(f);
             const std::size_t page = bytes.find("note1150") / 4096 * 4096;
             std::fstream out(f, std::ios::in | std::ios::out | std::ios::binary);
             out.seekp(static_cast<std::streamoff>(page + 3));
             out.write(std::string(200, '\x5a').data(), 200);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(File());
        CreateWith({});
        {
            Transaction tx(table_);
            for (int no = 1; no <= 400; ++no) {
                table_.Append();
                table_.SetInteger("RecNo", no);
                table_.SetString("Name", "name" + std::to_string(1000 + no));
                table_.SetString("Code", code(no));
                // Whole and fractional dates, and none: the index and the rows keep them alike.
                if (no % 3) table_.SetDateTime("Used", 45000 + no * (no % 2 ? 0.25 : 1));
                table_.SetInteger("Count", no * 7);
                table_.SetString("Note", "note" + std::to_string(1000 + no) + std::string(200, 'n'));
                table_.Post();
            }
            tx.Commit();
        }
        table_.Close();
        ASSERT_EQ(qv::ReadFileBytes(File()).substr(16, 2), std::string("\x10\x00", 2)) << "pages of 4096 bytes";
        c.damage(File());
        EXPECT_EQ(RawFile(File()).WholeToTheEngine(), !c.refused) << "the damage is not as the case says";
        EXPECT_EQ(CopyRefused(File()), c.refused);
        if (!c.refused) {
            table_.Open(kPassword);
            EXPECT_EQ(table_.IntegrityFindings(), "");
            table_.Close();
        }
    }
}

TEST_F(TableTest, ACheckedCopyRefusesEveryChangeOfItsBytesThatTheEngineFullCheckFinds) {
    // 200 bytes changed at places all over a table file, in several ways: every change that the
    // engine's full check finds (the pages, and every row looked up in every index) is refused.
    CreateWith({});
    {
        Transaction tx(table_);
        for (int no = 1; no <= 1500; ++no) {
            table_.Append();
            table_.SetInteger("RecNo", no);
            table_.SetString("Name", "n" + std::to_string(no * 7919 % 1500));
            table_.SetString("Code", std::to_string(no % 97));
            if (no % 4) table_.SetDateTime("Used", 40000 + no % 300);
            table_.SetString("Note", std::string(static_cast<std::size_t>(no % 50), 'm'));
            table_.Post();
        }
        tx.Commit();
    }
    table_.Close();
    const std::string good = qv::ReadFileBytes(File());
    std::mt19937 random(112);
    struct Way {
        const char* name;
        std::size_t length;
        std::function<char(std::size_t, char)> byte;  // the new byte at position k, from the old one
    };
    const std::vector<Way> ways = {
        {"200 Z", 200, [](std::size_t, char) { return 'Z'; }},
        {"200 zeros", 200, [](std::size_t, char) { return '\0'; }},
        {"200 random", 200, [&](std::size_t, char) { return static_cast<char>(random()); }},
        {"200 digits", 200, [](std::size_t k, char) { return static_cast<char>('0' + k % 10); }},
        {"200 with one bit flipped", 200, [](std::size_t, char old) { return static_cast<char>(old ^ 0x04); }},
        {"2 Z", 2, [](std::size_t, char) { return 'Z'; }},
        {"1 with one bit flipped", 1, [](std::size_t, char old) { return static_cast<char>(old ^ 0x01); }},
    };
    int foundByTheEngine = 0, foundOnlyByLookingRowsUp = 0;
    for (const Way& way : ways) {
        for (int place = 1; place < 60; ++place) {
            const std::size_t at = good.size() * static_cast<std::size_t>(place) / 60 + static_cast<std::size_t>(place % 7) * 13;
            SCOPED_TRACE(std::string(way.name) + " at " + std::to_string(at));
            std::string bytes = good;
            for (std::size_t k = 0; k < way.length && at + k < bytes.size(); ++k) bytes[at + k] = way.byte(k, bytes[at + k]);
            std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
            const RawFile raw(File());
            if (raw.WholeToTheEngine()) continue;
            ++foundByTheEngine;
            foundOnlyByLookingRowsUp += raw.WholeToTheEngine("PRAGMA quick_check");
            EXPECT_TRUE(CopyRefused(File()));
        }
    }
    // The places reach the pages' structure and the values alike.
    EXPECT_GT(foundByTheEngine, 100);
    EXPECT_GT(foundOnlyByLookingRowsUp, 10);
}

TEST_F(TableTest, CreateRefusesAnExistingFile) {
    Table::Create(File(), NamesDef(), kPassword);
    try {
        Table::Create(File(), NamesDef(), kPassword);
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::AlreadyExists);
    }
    // Only the table file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// --- upkeep ----------------------------------------------------------------------------------------------

TEST_F(TableTest, IndexesBuiltAfterABulkFillAndPack) {
    Table::Create(File(), NamesDef(), kPassword, /*buildIndexes=*/false);
    Table t(File(), true);
    t.Open(kPassword);
    {
        Transaction tx(t);
        for (int i = 1; i <= 2000; ++i) {
            t.Append();
            t.SetInteger("RecNo", i);
            t.SetString("Name", std::to_string(3000 - i));
            t.SetString("Note", std::string(500, 'n'));
            t.Post();
        }
        tx.Commit();
    }
    auto indexCount = [&]() {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(t.Handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL",
                           -1, &s, nullptr);
        sqlite3_step(s);
        const int n = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
        return n;
    };
    EXPECT_EQ(indexCount(), 0);
    t.RegenerateIndexes();
    EXPECT_EQ(indexCount(), 4);
    t.SetIndexName("Name");
    t.First();
    EXPECT_EQ(t.GetInteger("RecNo"), 2000);  // "1000" is the smallest name

    {
        Transaction tx(t);
        for (t.First(); !t.Eof();)
            if (t.GetInteger("RecNo") > 10) t.Delete();
            else t.Next();
        tx.Commit();
    }
    t.Close();
    const auto sizeBefore = fs::file_size(File());
    Table::Pack(File(), kPassword);
    EXPECT_LT(fs::file_size(File()), sizeBefore / 4);
    t.Open(kPassword);
    EXPECT_EQ(t.RecordCount(), 10);

    Table shared(File("Other.DB"));
    Table::Create(File("Other.DB"), NamesDef(), kPassword);
    shared.Open(kPassword);
    try {
        shared.RegenerateIndexes();
        FAIL();
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::NotExclusive);
    }
}

TEST_F(TableTest, IndexesDeferredForAFillAreBuiltByTheCommitAndBackAfterARollback) {
    CreateWith({});
    auto indexSql = [&] {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(table_.Handle(), "SELECT sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        return out;
    };
    const std::vector<std::string> indexes = indexSql();
    ASSERT_EQ(indexes.size(), 4u);
    auto fill = [&] {
        table_.StartTransaction();
        table_.DeferIndexes();
        EXPECT_TRUE(table_.IndexesDeferred());
        EXPECT_TRUE(indexSql().empty());
        for (int i = 1; i <= 300; ++i) {
            table_.Append();
            table_.SetInteger("RecNo", i);
            table_.SetString("Name", std::to_string(1000 - i));
            table_.SetString("Code", std::to_string(i % 7));
            table_.Post();
        }
        // Reads in an index's order still work, by scanning.
        table_.SetIndexName("Name");
        table_.First();
        EXPECT_EQ(table_.GetInteger("RecNo"), 300);
        table_.SetIndexName("");
    };
    struct Case {
        const char* what;
        bool commit;
        int rows;
    } cases[] = {{"rolled back", false, 0}, {"committed", true, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fill();
        if (c.commit) table_.Commit();
        else table_.Rollback();
        EXPECT_FALSE(table_.IndexesDeferred());
        EXPECT_EQ(indexSql(), indexes);
        EXPECT_EQ(table_.RecordCount(), c.rows);
        // The build's own temporary store does not outlast it: later sorts stay in memory.
        sqlite3_stmt* store = nullptr;
        sqlite3_prepare_v2(table_.Handle(), "PRAGMA temp_store", -1, &store, nullptr);
        ASSERT_EQ(sqlite3_step(store), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(store, 0), 2);
        sqlite3_finalize(store);
    }
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(table_.Handle(), "PRAGMA integrity_check", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok");
    sqlite3_finalize(s);
    table_.SetIndexName("NameCode");
    ASSERT_TRUE(table_.FindKey({"701", "5"}));
    EXPECT_EQ(table_.GetInteger("RecNo"), 299);
    try {
        table_.DeferIndexes();
        FAIL() << "outside a transaction";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::TransactionState);
    }
}

// A fill of a table that numbers its rows: the rows wait and are written many at a time, the
// indexes whose key every row shared so far are kept up, the others built by the commit. What is
// stored must be what posting the same rows one by one stores.
TEST_F(TableTest, AFillOfNumberedRowsStoresWhatPostingThemOneByOneStores) {
    TableDef def;
    def.Field("RecNo", FieldType::AutoInc)
        .Field("Name", FieldType::Text, 20)
        .Field("Code", FieldType::Text, 10)
        .Field("Kind", FieldType::Integer)
        .Field("Rate", FieldType::Float)
        .Field("Used", FieldType::DateTime)
        .Field("Show", FieldType::Boolean)
        .Field("Note", FieldType::Memo, 100)
        .Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Name", "Name", ixCaseInsensitive)
        .Index("Code", "Code")
        .Index("Kind", "Kind")
        .Index("KindCode", "Kind;Code");
    constexpr int kRows = 1000;  // several statements' worth and a remainder
    // Row i: a name of its own; the code empty but on one late row, so that its index goes
    // mid-fill; the kind always 0; the other fields now set, now left as a new row has them.
    auto post = [](Table& t, int i) {
        t.Append();
        t.SetString("Name", "n" + std::to_string((i * 7919) % kRows));
        if (i == 700) t.SetString("Code", "x");
        if (i % 3 == 0) t.SetFloat("Rate", i % 2 ? 0.0 : i / 4.0);
        if (i % 5 == 0) t.SetDateTime("Used", 45000 + i);
        if (i % 7 == 0) t.SetBoolean("Show", true);
        if (i % 11 == 0) t.SetString("Note", std::string(static_cast<std::size_t>(i % 90), 'm'));
        t.Post();
    };
    auto dump = [](Table& t) {
        std::vector<std::string> out;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(t.Handle(),
                           "SELECT quote(RecNo)||quote(Name)||quote(Code)||quote(Kind)||quote(Rate)||quote(Used)||"
                           "quote(Show)||quote(Note)||typeof(Rate)||typeof(Used) FROM Fill ORDER BY RecNo",
                           -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        for (const char* q : {"SELECT group_concat(name || sql, ';') FROM (SELECT name, sql FROM sqlite_schema "
                              "WHERE type = 'index' AND sql IS NOT NULL ORDER BY name)",
                              "SELECT seq FROM sqlite_sequence", "PRAGMA integrity_check"}) {
            sqlite3_prepare_v2(t.Handle(), q, -1, &s, nullptr);
            if (sqlite3_step(s) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
            sqlite3_finalize(s);
        }
        return out;
    };
    // Both books start with three rows of which the last was deleted: numbering goes on at 4.
    auto start = [&](const char* name) {
        fs::create_directories(File(name).parent_path());
        Table::Create(File(name), def, kPassword);
        auto t = std::make_unique<Table>(File(name));
        t->Open(kPassword);
        for (int i = 0; i < 3; ++i) post(*t, kRows + i);
        t->Last();
        t->Delete();
        return t;
    };
    auto plain = start("plain/Fill.DB");
    {
        Transaction tx(*plain);
        for (int i = 0; i < kRows; ++i) post(*plain, i);
        tx.Commit();
    }
    const std::vector<std::string> expected = dump(*plain);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRows + 2 + 3));
    EXPECT_EQ(expected.back(), "ok");

    auto filled = start("fill/Fill.DB");
    const std::vector<std::string> before = dump(*filled);
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        filled->StartTransaction();
        filled->DeferIndexes();
        for (int i = 0; i < kRows; ++i) {
            post(*filled, i);
            // The row just posted is the current one, with its number.
            if (i == 5) {
                EXPECT_EQ(filled->GetInteger("RecNo"), 4 + i);
                EXPECT_EQ(filled->GetString("Name"), "n" + std::to_string((i * 7919) % kRows));
            }
            // Reads meanwhile see every row posted so far, in an index's order too.
            if (i == 599) {
                EXPECT_EQ(filled->RecordCount(), 2 + 600);
                filled->SetIndexName("KindCode");
                filled->Last();
                EXPECT_EQ(filled->GetInteger("RecNo"), 4 + i);
                filled->SetIndexName("");
            }
        }
        if (commit) {
            filled->Commit();
            EXPECT_EQ(dump(*filled), expected);
        } else {
            filled->Rollback();
            EXPECT_EQ(dump(*filled), before);
        }
        EXPECT_FALSE(filled->IndexesDeferred());
    }
    filled->SetIndexName("Code");
    ASSERT_TRUE(filled->FindKey({"x"}));
    EXPECT_EQ(filled->GetInteger("RecNo"), 4 + 700);
    // The numbering goes on after the fill.
    filled->Append();
    filled->Post();
    EXPECT_EQ(filled->GetInteger("RecNo"), 4 + kRows);
}

// A table closed in the middle of a fill, with a batch of rows written and rows waiting, keeps
// none of them.
TEST_F(TableTest, ATableClosedMidFillKeepsNoneOfItsRows) {
    TableDef def;
    def.Field("RecNo", FieldType::AutoInc).Field("Name", FieldType::Text, 20).Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Name", "Name");
    Table::Create(File("Fill.DB"), def, kPassword);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Table t(File("Fill.DB"));
        t.Open(kPassword);
        t.StartTransaction();
        t.DeferIndexes();
        for (int i = 0; i < 257 + round; ++i) {  // one batch written, and a row after it
            t.Append();
            t.SetString("Name", "n" + std::to_string(i));
            t.Post();
        }
        t.Close();
        t.Open(kPassword);
        EXPECT_EQ(t.RecordCount(), 0);
    }
}

// A numbered table with one secondary index, as a fill writes it.
TableDef FillDef() {
    TableDef def;
    def.Field("RecNo", FieldType::AutoInc).Field("Name", FieldType::Text, 20).Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Name", "Name");
    return def;
}

long long Scalar(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    long long v = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}

// Rows of a fill that the engine does not store, whether the file is full or an index cannot be
// dropped under a read, leave a transaction that only Rollback ends: the Post that meets the
// failure keeps its row in edit, unnumbered; every later Post, read, copy and Commit throws the
// same failure, though the cause is gone by then; and no row posted is committed without the
// others.
TEST_F(TableTest, ARowsWriteThatFailsInAFillRefusesEverythingButRollback) {
    struct Cause {
        const char* what;
        // Posts rows until one throws; the rows posted before it.
        std::function<int(Table&, sqlite3*, std::optional<TableError>&)> fill;
    };
    const auto post = [](Table& t, int i) {
        t.Append();
        t.SetString("Name", "name number " + std::to_string(i));
        t.Post();
    };
    const Cause causes[] = {
        {"the file is full",
         [&](Table& t, sqlite3* db, std::optional<TableError>& failure) {
             const std::string limit = "PRAGMA max_page_count=" + std::to_string(Scalar(db, "PRAGMA page_count") + 8);
             sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr);
             int posted = 0;
             try {
                 for (; posted < 100000; ++posted) post(t, posted);
             } catch (const TableError& e) {
                 failure = e;
             }
             sqlite3_exec(db, "PRAGMA max_page_count=1000000", nullptr, nullptr, nullptr);
             return posted;
         }},
        {"an index cannot be dropped under a read",
         [&](Table& t, sqlite3*, std::optional<TableError>& failure) {
             int posted = 0;
             try {
                 t.ReadColumns({0}, "", [&](const Table::ColumnRow&) {
                     for (; posted < 1000; ++posted) post(t, posted);
                     return false;
                 });
             } catch (const TableError& e) {
                 failure = e;
             }
             return posted;
         }},
    };
    for (const Cause& cause : causes) {
        SCOPED_TRACE(cause.what);
        const fs::path file = dir_.path() / std::to_string(&cause - causes) / "Fill.DB";
        fs::create_directories(file.parent_path());
        Table::Create(file, FillDef(), kPassword);
        Table t(file);
        t.Open(kPassword);
        t.Append();
        t.SetString("Name", "kept");
        t.Post();
        sqlite3* const db = t.Handle();  // kept, to make room while the table refuses every use
        t.StartTransaction();
        t.DeferIndexes();
        std::optional<TableError> failure;
        const int posted = cause.fill(t, db, failure);
        ASSERT_TRUE(failure) << posted;
        EXPECT_FALSE(IsFieldCheck(*failure));
        EXPECT_GE(posted, 256);
        EXPECT_EQ(t.GetState(), Table::State::Insert);
        EXPECT_EQ(t.GetInteger("RecNo"), 0);
        EXPECT_FALSE(t.TransactionHeld());
        EXPECT_FALSE(t.Stamp());
        const std::pair<const char*, std::function<void()>> uses[] = {
            {"the same Post again", [&] { t.Post(); }},
            {"another row", [&] { t.Cancel(), post(t, -1); }},
            {"a count", [&] { t.Cancel(), t.RecordCount(); }},
            {"a walk", [&] { t.Cancel(), t.First(); }},
            {"a bulk read", [&] { t.ReadColumns({0}, "", [](const Table::ColumnRow&) { return true; }); }},
            {"a reading of integers", [&] { t.ReadIntegers({0}, [](const std::int32_t*) {}); }},
            {"the check", [&] { t.IntegrityFindings(); }},
            {"a copy", [&] { t.CopyTo(File("Copy.DB")); }},
            {"the connection", [&] { t.Handle(); }},
            {"the commit", [&] { t.Commit(); }},
            {"the commit again", [&] { t.Commit(); }},
        };
        for (const auto& [what, use] : uses) {
            SCOPED_TRACE(what);
            try {
                use();
                ADD_FAILURE() << "not refused";
            } catch (const TableError& e) {
                EXPECT_EQ(e.Code(), failure->Code());
                EXPECT_EQ(e.Detail(), failure->Detail());
            }
        }
        EXPECT_FALSE(fs::exists(File("Copy.DB")));
        t.Rollback();
        EXPECT_EQ(t.RecordCount(), 1);
        EXPECT_EQ(Scalar(t.Handle(), "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL"), 1);
        EXPECT_EQ(t.IntegrityFindings(), "");
        // The same rows, with room and no read under way, are stored whole.
        t.StartTransaction();
        t.DeferIndexes();
        for (int i = 0; i <= posted; ++i) post(t, i);
        t.Commit();
        EXPECT_EQ(t.RecordCount(), posted + 2);
        EXPECT_EQ(Scalar(t.Handle(), "SELECT max(RecNo) FROM Fill"), posted + 2);
    }
}

// Whatever uses the connection in the middle of a fill (a second open refused, the stamp, the
// check, a copy refused, reads whose callbacks post rows) waits for a batch being written on the
// fill's thread, so that the connection never has two threads in it (the batch's statement here
// lingers in the engine for a while), and finds every row posted so far in the table.
TEST_F(TableTest, EveryUseOfTheConnectionMidFillWaitsForTheBatchAndSeesEveryRowPosted) {
    Table::Create(File("Fill.DB"), FillDef(), kPassword);
    Table t(File("Fill.DB"));
    t.Open(kPassword);
    // The statements under way on each thread, and the statements begun while another thread had
    // one under way.
    struct Threads {
        std::mutex mutex;
        std::map<std::thread::id, int> running;
        int overlaps = 0;
        std::thread::id caller = std::this_thread::get_id();
    } threads;
    sqlite3_trace_v2(t.Handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, [](unsigned event, void* context, void* stmt, void*) {
        auto* seen = static_cast<Threads*>(context);
        const std::thread::id self = std::this_thread::get_id();
        {
            const std::lock_guard<std::mutex> lock(seen->mutex);
            if (event == SQLITE_TRACE_PROFILE) {
                --seen->running[self];
                return 0;
            }
            for (const auto& [id, n] : seen->running)
                if (id != self && n > 0) ++seen->overlaps;
            ++seen->running[self];
        }
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        if (self != seen->caller && sql && std::string_view(sql).starts_with("INSERT"))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 0;
    }, &threads);
    const std::optional<Table::ChangeStamp> start = t.Stamp();
    ASSERT_TRUE(start);
    // The same name on every row: its index is kept up as the rows are written.
    int posted = 0;
    const auto post = [&](int rows) {
        for (int i = 0; i < rows; ++i, ++posted) {
            t.Append();
            t.SetString("Name", "same");
            t.Post();
        }
    };
    t.StartTransaction();
    t.DeferIndexes();
    post(300);  // a batch and some rows after it
    try {
        t.Open(kPassword);
        ADD_FAILURE() << "opened twice";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::AlreadyOpen);
    }
    const std::optional<Table::ChangeStamp> stamp = t.Stamp();
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->ownChanges - start->ownChanges, 300);
    post(300);
    EXPECT_EQ(t.IntegrityFindings(), "");
    post(300);
    // The engine copies no file that a transaction is writing: refused whole, the fill going on.
    try {
        t.CopyTo(File("Copy.DB"));
        ADD_FAILURE() << "a copy mid-transaction";
    } catch (const TableError& e) {
        EXPECT_EQ(e.Code(), TableErrorCode::Io);
    }
    EXPECT_FALSE(fs::exists(File("Copy.DB")));
    // Each callback posts more than a batch while its statement runs.
    int read = 0;
    t.ReadColumns({0}, "", [&](const Table::ColumnRow&) {
        if (read++ == 0) post(260);
        return read < 10;
    });
    t.ReadIntegers({0}, [&](const std::int32_t*) {
        if (read++ == 10) post(260);
    });
    EXPECT_EQ(t.RecordCount(), posted);
    t.Commit();
    EXPECT_EQ(t.RecordCount(), 1420);
    EXPECT_EQ(Scalar(t.Handle(), "SELECT count(*) FROM Fill WHERE Name = 'same'"), 1420);
    EXPECT_EQ(t.IntegrityFindings(), "");
    t.CopyTo(File("Copy.DB"));
    {
        Table copy(File("Copy.DB"));
        copy.Open(kPassword);
        EXPECT_EQ(copy.RecordCount(), 1420);
    }
    EXPECT_EQ(threads.overlaps, 0);
    sqlite3_trace_v2(t.Handle(), 0, nullptr, nullptr);
}

// A callback of the engine's that runs on the fill's thread (a trace hook, a collation, a progress
// handler) and turns back to the table would wait for its own batch for ever, or race with the
// caller: the door stops it there, naming the table, instead.
TEST_F(TableTest, AUseOfTheTableFromTheFillsOwnThreadStopsAtTheDoor) {
    Table::Create(File("Fill.DB"), FillDef(), kPassword);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Table t(File("Fill.DB"));
        t.Open(kPassword);
        const std::thread::id caller = std::this_thread::get_id();
        struct Hook {
            Table& table;
            std::thread::id caller;
        } hook{t, caller};
        sqlite3_trace_v2(t.Handle(), SQLITE_TRACE_STMT, [](unsigned, void* context, void*, void*) {
            auto* h = static_cast<Hook*>(context);
            if (std::this_thread::get_id() != h->caller) h->table.RecordCount();
            return 0;
        }, &hook);
        t.StartTransaction();
        t.DeferIndexes();
        for (int i = 0; i < 600; ++i) {
            t.Append();
            t.SetString("Name", "same");
            t.Post();
        }
        t.Commit();
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; waited < 200 && (done = waitpid(child, &status, WNOHANG)) == 0; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the fill's thread waited on itself";
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << "the use from the fill's thread went through";
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

TEST_F(TableTest, AJournalLeftByACrashIsRolledBackOnOpen) {
    CreateWith({{1, "a", ""}});
    table_.Close();
    // A child starts a write and dies before it commits, leaving the journal behind.
    const pid_t pid = ::fork();
    if (pid == 0) {
        Table t(File());
        t.Open(kPassword);
        sqlite3_exec(t.Handle(), "PRAGMA cache_size=5", nullptr, nullptr, nullptr);  // spill to the file early
        t.StartTransaction();
        for (int i = 2; i < 500; ++i) {
            t.Append();
            t.SetInteger("RecNo", i);
            t.SetString("Note", std::string(1000, 'j'));
            t.Post();
        }
        ::_exit(0);  // no commit, no close
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(fs::exists(File().string() + "-journal"));
    table_.Open(kPassword);
    EXPECT_EQ(table_.RecordCount(), 1);
}


// --- values of a type their field does not hold -------------------------------------------------------

// Another program (or damage) can leave a text, a real or a blob in an integer column and a text in
// a date-time column. Such a value reads as no value, and a walk in the order of an index over the
// column visits every row once, in the engine's order (numbers, then texts, then blobs), both ways
// and across the read-ahead batches, however the values fall on their edges.
TEST_F(TableTest, AValueOfAWrongTypeReadsAsNoValueAndWalksGoOn) {
    TableDef def;
    def.Field("RecNo", FieldType::Integer)
        .Field("Count", FieldType::Integer)
        .Field("Used", FieldType::DateTime)
        .Index("", "RecNo", ixPrimary | ixUnique)
        .Index("Count", "Count")
        .Index("Used", "Used");
    Table::Create(File("Counts.DB"), def, kPassword);
    Table t(File("Counts.DB"));
    t.Open(kPassword);
    // RecNo 1-20 integers 10, 20, ... with a real at the fifth place; 21-30 texts; 31-32 blobs.
    for (int no = 1; no <= 32; ++no) {
        std::string value = no == 5 ? "45.5" : no <= 20 ? std::to_string(no * 10) : no <= 30 ? "'t" + std::to_string(no) + "'"
                                                                                               : "x'00ff" + std::to_string(no) + "'";
        const std::string sql = "INSERT INTO Counts(RecNo, Count, Used) VALUES(" + std::to_string(no) + ", " + value + ", " +
                                (no == 7 ? "'yesterday'" : "NULL") + ")";
        ASSERT_EQ(sqlite3_exec(t.Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    t.Refresh();

    const auto walk = [&](bool forward) {
        std::vector<int> seen;
        if (forward)
            for (t.First(); !t.Eof() && seen.size() < 100; t.Next()) seen.push_back(t.GetInteger("RecNo"));
        else
            for (t.Last(); !t.Bof() && seen.size() < 100; t.Prior()) seen.push_back(t.GetInteger("RecNo"));
        return seen;
    };
    t.SetIndexName("Count");
    std::vector<int> order = {1, 2, 3, 4, 5};  // 10 ... 40, then 45.5
    for (int no = 6; no <= 32; ++no) order.push_back(no);
    EXPECT_EQ(walk(true), order);
    EXPECT_EQ(walk(false), std::vector<int>(order.rbegin(), order.rend()));
    t.SetIndexName("Used");
    std::vector<int> byUsed;  // the empty dates by RecNo, then the text
    for (int no = 1; no <= 32; ++no)
        if (no != 7) byUsed.push_back(no);
    byUsed.push_back(7);
    EXPECT_EQ(walk(true), byUsed);
    EXPECT_EQ(walk(false), std::vector<int>(byUsed.rbegin(), byUsed.rend()));

    const struct {
        int recNo;
        const char* field;
        std::string text;
        std::int32_t integer;
        bool null;
    } reads[] = {
        {4, "Count", "40", 40, false},
        {5, "Count", "", 0, true},
        {21, "Count", "", 0, true},
        {31, "Count", "", 0, true},
        {7, "Used", "", 0, true},
    };
    t.SetIndexName("");
    for (const auto& r : reads) {
        SCOPED_TRACE(std::to_string(r.recNo) + " " + r.field);
        ASSERT_TRUE(t.FindKey({r.recNo}));
        EXPECT_EQ(t.GetString(r.field), r.text);
        EXPECT_EQ(t.GetInteger(r.field), r.integer);
        EXPECT_EQ(t.IsNull(r.field), r.null);
        EXPECT_EQ(t.GetFloat(r.field), r.integer);
    }
    std::vector<std::string> texts;
    t.ReadColumns({t.FieldNo("Count")}, "Count", [&](const Table::ColumnRow& row) {
        texts.emplace_back(row.Text(0));
        EXPECT_EQ(row.IsNull(0), texts.back().empty());
        return true;
    });
    ASSERT_EQ(texts.size(), 32u);
    EXPECT_EQ(texts[0], "10");
    EXPECT_EQ(texts[4], "");   // the real
    EXPECT_EQ(texts[25], "");  // a text
    EXPECT_EQ(texts[31], "");  // a blob
    // The engine's own reading of the integers gives every row once, each value as the cursor
    // reads it.
    std::map<int, int> counts;
    t.ReadIntegers({t.FieldNo("RecNo"), t.FieldNo("Count")}, [&](const std::int32_t* row) {
        EXPECT_TRUE(counts.emplace(row[0], row[1]).second) << row[0];
    });
    ASSERT_EQ(counts.size(), 32u);
    for (const auto& [recNo, count] : counts) {
        ASSERT_TRUE(t.FindKey({recNo}));
        EXPECT_EQ(count, t.GetInteger("Count")) << recNo;
    }

    // Setting the field gives it a value again.
    ASSERT_TRUE(t.FindKey({21}));
    t.Edit();
    t.SetInteger("Count", 210);
    t.Post();
    ASSERT_TRUE(t.FindKey({21}));
    EXPECT_EQ(t.GetInteger("Count"), 210);
}

}  // namespace
