// Copy to another address book: the copy rules over two real books, the failure and cancel paths
// (the destination must come out untouched), the range arithmetic, and the window offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <map>
#include <optional>

#include "app/listtools/AdrsCopy.h"
#include "app/bookdata/AdrsCopyEngine.h"
#include "app/books/DBInfo.h"
#include "app/shared/FieldCipher.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "platform/testing/TempDir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// One row as the tests give it: field name to value (text as UTF-8, numbers as text).
using Row = std::map<std::string, std::string>;

// The three times lie years apart, so a copied time shows at once whether it was kept from the
// source or taken from the clock. kNow has 456 milliseconds on purpose: the time tests need a part
// of a second that can be seen to be dropped or kept.
const TDateTime kSourceAdd = EncodeDateTime(2020, 1, 2, 3, 4, 5, 0);
const TDateTime kSourceUpd = EncodeDateTime(2021, 6, 7, 8, 9, 10, 500);
const TDateTime kNow = EncodeDateTime(2026, 12, 14, 10, 20, 30, 456);

// Appends one row with the fixed source times and the given fields, and leaves RecNo to the table.
// Rows added to a new table in order get RecNo 1, 2, 3, which later tests rely on when they name
// rows by number.
void AppendRow(table::Table& t, const Row& row) {
    t.Append();
    t.SetDateTime("AddDateTime", kSourceAdd);
    t.SetDateTime("UpdDateTime", kSourceUpd);
    for (const auto& [field, value] : row) {
        // The field's type decides how the text goes in: Text and Memo are converted from UTF-8 to
        // Shift_JIS, and the rest goes through std::stoi, which throws if the value is not a
        // number.
        const table::FieldDef& def = t.Definition().fields[static_cast<std::size_t>(t.FieldNo(field))];
        if (def.type == table::FieldType::Text || def.type == table::FieldType::Memo) t.SetString(field, Sjis(value));
        else t.SetInteger(field, std::stoi(value));
    }
    t.Post();
}

// Two real table files in a temporary folder, one to copy from and one to copy into. The tables
// are optional so that a test can close them and start again with new books inside one test body.
class CopyBooks : public ::testing::Test {
protected:
    // Creates the book's file and fills it through a local table, which is gone when the function
    // returns, so the caller can open the file itself. The definition is a parameter because one
    // test needs a destination stricter than the source.
    fs::path Make(const char* name, const std::vector<Row>& rows, const table::TableDef& def = AdrsTableDef()) {
        const fs::path file = tmp.path() / name / kAdrsTableName;
        fs::create_directories(file.parent_path());
        table::Table::Create(file, def, kBuiltInTablePassword);
        table::Table t(file);
        t.Open(kBuiltInTablePassword);
        for (const Row& r : rows) AppendRow(t, r);
        return file;
    }
    // The arguments of emplace are evaluated first, so Make runs while an earlier table may still
    // be held in src or dst. A test that calls this twice must reset both and remove their folders
    // beforehand.
    void Open(const std::vector<Row>& source, const std::vector<Row>& dest, const table::TableDef& destDef = AdrsTableDef()) {
        src.emplace(Make("src", source));
        src->Open(kBuiltInTablePassword);
        dst.emplace(Make("dst", dest, destDef), true);
        dst->Open(kBuiltInTablePassword);
    }
    // Every source RecNo in order.
    std::vector<std::int32_t> AllRecNos() {
        std::vector<std::int32_t> out;
        for (src->First(); !src->Eof(); src->Next()) out.push_back(src->GetInteger("RecNo"));
        return out;
    }
    // Runs a whole copy with no progress callback, so nothing can cancel it, and with a clock
    // fixed at kNow, so that new times can be compared exactly. The counts land in the summary
    // member, which is not cleared here: tests that loop over cases rely on Run starting the
    // counts afresh.
    CopyOutcome Copy(const TAdrsCopyRules& rules, int maxRows = kMaxAdrsRecords,
                     std::function<TDateTime()> now = [] { return kNow; }) {
        TAdrsCopier copier(*src, *dst, rules, std::move(now), maxRows);
        return copier.Run(AllRecNos(), nullptr, summary);
    }
    // The destination's rows in RecNo order, one field each.
    std::vector<std::string> DestColumn(const char* field) {
        std::vector<std::string> out;
        dst->SetIndexName("");
        for (dst->First(); !dst->Eof(); dst->Next()) out.push_back(dst->GetString(field));
        return out;
    }

    // Declared before the tables because members are destroyed in reverse order: both tables close
    // before their folder is removed.
    TempDir tmp;
    std::optional<table::Table> src;
    std::optional<table::Table> dst;
    TAdrsCopySummary summary;
};

// Builds rules that keep a row out when its numbers match a destination row. The flags in kinds
// choose which numbers take part, the first two being Tel and Fax in the cases below; any asks for
// one match (OR) instead of all (AND).
TAdrsCopyRules NumberRule(std::array<bool, 4> kinds, bool any) {
    TAdrsCopyRules r;
    r.numberKinds = kinds;
    r.anyKindMatches = any;
    r.skipSameNumber = true;
    return r;
}

// ----- The same-number and customer-code rules ---------------------------------------------------

TEST_F(CopyBooks, SameNumberAndCustomerCodeRules) {
    struct Case {
        const char* what;
        std::vector<Row> source;
        std::vector<Row> dest;
        TAdrsCopyRules rules;
        int appended, overwritten, unprocessed;
        std::vector<std::string> destCorp;  // CorpKanji of the destination's rows afterwards (UTF-8)
    };
    // The other rules stay at their defaults, under which a row with a known customer code is kept
    // out; this flag turns that into an overwrite.
    TAdrsCopyRules overwrite;
    overwrite.overwriteSameCustomer = true;
    // Tel and Fax stay chosen while the check itself is off, which shows that skipSameNumber
    // decides and the chosen kinds alone keep nothing out.
    TAdrsCopyRules appendAnyway = NumberRule({true, true, false, false}, false);
    appendAnyway.skipSameNumber = false;
    // Under AND, a number the source row lacks is left out of the comparison: with Tel 0311112222
    // and no Fax, a destination row with that Tel is the same whatever its Fax. Under AND the
    // search must also go past a first row that shares the Tel but not the Fax, as the pair may
    // match further on. An overwritten row keeps its place, so C1 becomes 新 in the first row and
    // C2 follows as 別.
    const Case cases[] = {
        {"AND, the source has no fax: the telephone alone decides",
         {{{"CorpKanji", "新"}, {"Tel", "0311112222"}}},
         {{{"CorpKanji", "旧"}, {"Tel", "0311112222"}, {"Fax", "0399998888"}}},
         NumberRule({true, true, false, false}, false), 0, 0, 1, {"旧"}},
        {"AND, the fax differs: not the same",
         {{{"CorpKanji", "新"}, {"Tel", "0311112222"}, {"Fax", "0300000000"}}},
         {{{"CorpKanji", "旧"}, {"Tel", "0311112222"}, {"Fax", "0399998888"}}},
         NumberRule({true, true, false, false}, false), 1, 0, 0, {"旧", "新"}},
        {"AND, a second destination row with that telephone matches both",
         {{{"CorpKanji", "新"}, {"Tel", "0311112222"}, {"Fax", "0399998888"}}},
         {{{"CorpKanji", "旧1"}, {"Tel", "0311112222"}, {"Fax", "0300000000"}},
          {{"CorpKanji", "旧2"}, {"Tel", "0311112222"}, {"Fax", "0399998888"}}},
         NumberRule({true, true, false, false}, false), 0, 0, 1, {"旧1", "旧2"}},
        {"OR, the fax alone matches",
         {{{"CorpKanji", "新"}, {"Tel", "0300000000"}, {"Fax", "0399998888"}}},
         {{{"CorpKanji", "旧"}, {"Tel", "0311112222"}, {"Fax", "0399998888"}}},
         NumberRule({true, true, false, false}, true), 0, 0, 1, {"旧"}},
        {"OR, an empty number never matches an empty one",
         {{{"CorpKanji", "新"}}},
         {{{"CorpKanji", "旧"}}},
         NumberRule({true, true, true, true}, true), 1, 0, 0, {"旧", "新"}},
        {"append anyway: the numbers are not looked at",
         {{{"CorpKanji", "新"}, {"Tel", "0311112222"}}},
         {{{"CorpKanji", "旧"}, {"Tel", "0311112222"}}},
         appendAnyway, 1, 0, 0, {"旧", "新"}},
        {"the same customer code is kept out",
         {{{"CorpKanji", "新"}, {"CustomCode", "C1"}}},
         {{{"CorpKanji", "旧"}, {"CustomCode", "C1"}}},
         TAdrsCopyRules{}, 0, 0, 1, {"旧"}},
        {"the same customer code overwrites",
         {{{"CorpKanji", "新"}, {"CustomCode", "C1"}}, {{"CorpKanji", "別"}, {"CustomCode", "C2"}}},
         {{{"CorpKanji", "旧"}, {"CustomCode", "C1"}}},
         overwrite, 1, 1, 0, {"新", "別"}},
        {"an empty customer code is appended",
         {{{"CorpKanji", "新"}}},
         {{{"CorpKanji", "旧"}}},
         TAdrsCopyRules{}, 1, 0, 0, {"旧", "新"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are closed before their folders are removed, and the folders go before Open
        // creates the files again. Otherwise rows copied in one case would still be there in the
        // next.
        src.reset();
        dst.reset();
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        Open(c.source, c.dest);
        ASSERT_EQ(Copy(c.rules), CopyOutcome::Done);
        EXPECT_EQ(summary.appended, c.appended);
        EXPECT_EQ(summary.overwritten, c.overwritten);
        EXPECT_EQ(summary.unprocessed, c.unprocessed);
        std::vector<std::string> expected;
        for (const std::string& s : c.destCorp) expected.push_back(Sjis(s));
        EXPECT_EQ(DestColumn("CorpKanji"), expected);
    }
}

// ----- What a copied row carries ------------------------------------------------------------------

TEST_F(CopyBooks, EveryFieldGoesOverAsStoredWithTheEncipheredOnesStillEnciphered) {
    // Every text at its full width, in double-byte characters where the width is even.
    Row full;
    // Fills each Text field to its last byte, counting a kanji as two bytes in Shift_JIS. A width
    // of 5 takes two kanji (4 bytes) and then an x; a width of 1 takes the x alone. A copy that
    // cut a text or split a character would show up here.
    for (const table::FieldDef& f : AdrsTableDef().fields) {
        if (f.type == table::FieldType::Text) {
            std::string v;
            for (int i = 0; i + 2 <= f.width; i += 2) v += "漢";
            if (f.width % 2) v += "x";
            full[f.name] = v;
        } else if (f.type == table::FieldType::Integer) {
            full[f.name] = "7";
        }
    }
    // A memo is neither Text nor Integer, so the loop above passes it by. The line break inside
    // checks that a text of several lines goes over whole.
    full["Note"] = "一行目\r\n二行目";
    const std::string cipher = EncryptStr("123456789012", kDefaultProtectKey);
    Open({full}, {});
    {
        // The cipher is written straight into the stored row, in place of the kanji put there
        // above. AppendRow would pass it through Sjis, which expects UTF-8 text, while these bytes
        // must be stored exactly as they are.
        src->Edit();
        src->SetString("MyNumber", cipher);
        src->Post();
    }
    ASSERT_EQ(Copy(TAdrsCopyRules{}), CopyOutcome::Done);
    ASSERT_EQ(summary.appended, 1);
    dst->First();
    src->First();
    for (const table::FieldDef& f : AdrsTableDef().fields) {
        // The destination numbers its rows itself, so the automatic number need not equal the
        // source's.
        if (f.type == table::FieldType::AutoInc) continue;
        SCOPED_TRACE(f.name);
        EXPECT_EQ(dst->GetString(f.name), src->GetString(f.name));
    }
    // The loop shows that both books agree; this ties the value to the enciphered bytes
    // themselves, so a copy that deciphered the field on its way would fail.
    EXPECT_EQ(dst->GetString("MyNumber"), cipher);
}

// Checks the four combinations of keeping or renewing the registration and update times. Keeping
// the update time has an effect only when the registration time is kept too.
TEST_F(CopyBooks, TimesFollowTheTwoChoices) {
    struct Case {
        bool sameAdd, sameUpd;
        TDateTime add, upd;
    };
    // A new registration time is cut to the whole second, so 10:20:30.456 is stored as
    // 10:20:30.000, while a new update time keeps its 456 milliseconds.
    const TDateTime nowWhole = EncodeDateTime(2026, 12, 14, 10, 20, 30, 0);
    const Case cases[] = {
        {true, true, kSourceAdd, kSourceUpd},
        {true, false, kSourceAdd, kNow},
        {false, true, nowWhole, kNow},  // the update time cannot be older than a new registration
        {false, false, nowWhole, kNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sameAdd) + std::to_string(c.sameUpd));
        src.reset();
        dst.reset();
        fs::remove_all(tmp.path() / "src");
        fs::remove_all(tmp.path() / "dst");
        Open({{{"CorpKanji", "甲"}}}, {});
        TAdrsCopyRules r;
        r.sameAddDateTime = c.sameAdd;
        r.sameUpdDateTime = c.sameUpd;
        ASSERT_EQ(Copy(r), CopyOutcome::Done);
        dst->First();
        EXPECT_DOUBLE_EQ(dst->GetDateTime("AddDateTime"), c.add);
        EXPECT_DOUBLE_EQ(dst->GetDateTime("UpdDateTime"), c.upd);
    }
}

// ----- Limits, refusals, failures and cancel -----------------------------------------------------

TEST_F(CopyBooks, TheRowLimitKeepsWhatWasCopied) {
    Open({{{"CorpKanji", "一"}}, {{"CorpKanji", "二"}}, {{"CorpKanji", "三"}}}, {{{"CorpKanji", "旧1"}}, {{"CorpKanji", "旧2"}}});
    // Two rows are there already and the limit is 3, so there is room for one: 一 goes in, and 二
    // meets the limit. This is still Done, not a failure, and so the row already copied stays.
    ASSERT_EQ(Copy(TAdrsCopyRules{}, 3), CopyOutcome::Done);
    EXPECT_TRUE(summary.limitReached);
    EXPECT_EQ(summary.appended, 1);
    EXPECT_EQ(DestColumn("CorpKanji"), (std::vector<std::string>{Sjis("旧1"), Sjis("旧2"), Sjis("一")}));
}

TEST_F(CopyBooks, AFullDestinationTakesNothing) {
    Open({{{"CorpKanji", "一"}}}, {{{"CorpKanji", "旧1"}}, {{"CorpKanji", "旧2"}}});
    // The limit equals the rows already there, so the first source row is turned away. The outcome
    // is Done again, and it is limitReached that tells the caller why nothing was added.
    ASSERT_EQ(Copy(TAdrsCopyRules{}, 2), CopyOutcome::Done);
    EXPECT_TRUE(summary.limitReached);
    EXPECT_EQ(summary.appended, 0);
    EXPECT_EQ(DestColumn("CorpKanji").size(), 2u);
}

TEST_F(CopyBooks, ARowTheDestinationRefusesIsCountedAsNotProcessed) {
    // A destination that demands a field the second row lacks.
    table::TableDef strict = AdrsTableDef();
    // The requirement is set in the destination's definition alone. The source keeps the ordinary
    // one and can therefore hold the row without Adrs3.
    strict.fields[static_cast<std::size_t>(strict.FieldIndex("Adrs3"))].required = true;
    Open({{{"CorpKanji", "一"}, {"Adrs3", "一丁目"}}, {{"CorpKanji", "二"}}, {{"CorpKanji", "三"}, {"Adrs3", "三丁目"}}}, {},
         strict);
    // Unlike a write error, a row that the table refuses does not end the copy: 二 is counted and
    // passed over, and 三 still goes in after it.
    ASSERT_EQ(Copy(TAdrsCopyRules{}), CopyOutcome::Done);
    EXPECT_EQ(summary.appended, 2);
    EXPECT_EQ(summary.unprocessed, 1);
    EXPECT_EQ(DestColumn("CorpKanji"), (std::vector<std::string>{Sjis("一"), Sjis("三")}));
}

// Both halves stop the copy when rows have already gone in, and expect those rows to be taken
// back, leaving the one old row.
TEST_F(CopyBooks, AFailureOrACancelHalfWayLeavesTheDestinationAsItWas) {
    const std::vector<Row> source = {{{"CorpKanji", "一"}}, {{"CorpKanji", "二"}}, {{"CorpKanji", "三"}}};
    const std::vector<Row> dest = {{{"CorpKanji", "旧"}, {"CustomCode", "C9"}}};
    {
        SCOPED_TRACE("a write error at the third row");
        Open(source, dest);
        int calls = 0;
        std::string error;
        // The clock serves as the way to make a write fail: it throws the table's own I/O error on
        // its third call. This relies on the copier asking for the time once for each appended
        // row, so a change in how often it asks moves the point of failure.
        TAdrsCopier copier(*src, *dst, TAdrsCopyRules{}, [&] {
            if (++calls == 3) throw table::TableError(table::TableErrorCode::Io, "Adrs.DB");
            return kNow;
        });
        EXPECT_EQ(copier.Run(AllRecNos(), nullptr, summary, &error), CopyOutcome::Failed);
        EXPECT_FALSE(error.empty());
        // Two rows had gone in before the error, yet the count must be 0, because they were rolled
        // back and the summary must match what the book holds.
        EXPECT_EQ(summary.appended, 0);
        EXPECT_EQ(DestColumn("CorpKanji"), (std::vector<std::string>{Sjis("旧")}));
        // The transaction must be closed as well as undone, or the next write to this table would
        // fall into it.
        EXPECT_FALSE(dst->InTransaction());
    }
    src.reset();
    dst.reset();
    fs::remove_all(tmp.path() / "src");
    fs::remove_all(tmp.path() / "dst");
    {
        SCOPED_TRACE("cancelled after the second row");
        Open(source, dest);
        TAdrsCopier copier(*src, *dst, TAdrsCopyRules{}, [] { return kNow; });
        // The callback gets the number of rows done, and false cancels: 1 < 2 goes on, 2 < 2
        // stops. The cancel thus comes when two rows are already in, and both must disappear.
        EXPECT_EQ(copier.Run(AllRecNos(), [](int done) { return done < 2; }, summary), CopyOutcome::Cancelled);
        EXPECT_EQ(DestColumn("CorpKanji"), (std::vector<std::string>{Sjis("旧")}));
    }
}

TEST_F(CopyBooks, AnEntryGoneFromTheSourceIsPassedOver) {
    Open({{{"CorpKanji", "一"}}}, {});
    TAdrsCopier copier(*src, *dst, TAdrsCopyRules{}, [] { return kNow; });
    // No row has RecNo 999, as for an entry deleted after the list was made; 1 is the row that
    // exists. The missing one appears in no count, so the unprocessed figure covers rows that were
    // found but not copied.
    EXPECT_EQ(copier.Run({999, 1}, nullptr, summary), CopyOutcome::Done);
    EXPECT_EQ(summary.appended, 1);
    EXPECT_EQ(summary.unprocessed, 0);
}

// ----- Range and rows ----------------------------------------------------------------------------

class FakeRows : public IAdrsCopyRows {
public:
    int rows = 0;
    // Must be in ascending order, since the first and last selected rows are read from its two
    // ends.
    std::vector<int> selected;
    int RowCount() const override { return rows; }
    int SelCount() const override { return static_cast<int>(selected.size()); }
    int FirstSelected() const override { return selected.empty() ? -1 : selected.front(); }
    int LastSelected() const override { return selected.empty() ? -1 : selected.back(); }
    bool IsSelected(int row) const override {
        return std::find(selected.begin(), selected.end(), row) != selected.end();
    }
    // List rows count from 0 and RecNo from 1. This matches books filled in order, so selecting
    // row 1 means the entry with RecNo 2.
    int RecNo(int row) const override { return row + 1; }
};

// Each case starts from the full range and acts on it by typing or stepping. A bound that passes
// the other drags it along, while text that is refused leaves both bounds as they were.
TEST(CopyRange, TypedAndSteppedBoundsStayInsideAndInOrder) {
    struct Case {
        const char* what;
        int rows;
        std::function<void(TCopyRange&)> act;
        int begin, end;
        bool accepted = true;
    };
    // The lambdas write the result of the typed entry here by reference. It is set back to true
    // before each case, so cases that do not record an entry's result count as accepted.
    bool ok = true;
    // Begin typed as 6 with end at 4 gives 6 to 6. Stepping works differently from typing: it
    // stops at the limit instead of being refused, so three steps of 10 from 1 go 11, 21 and then
    // 30 of 30 rows, taking end along from 5.
    const Case cases[] = {
        {"limits of 10 rows", 10, [](TCopyRange&) {}, 1, 10},
        {"no rows: 0 to 0", 0, [](TCopyRange&) {}, 0, 0},
        {"begin typed above end drags end", 10, [&](TCopyRange& r) { r.SetEnd("4"); ok = r.SetBegin("6"); }, 6, 6},
        {"end typed below begin drags begin (3 to 2 cannot be entered)", 10,
         [&](TCopyRange& r) { r.SetBegin("3"); ok = r.SetEnd("2"); }, 2, 2},
        {"outside the limits is refused", 10, [&](TCopyRange& r) { ok = r.SetEnd("11"); }, 1, 10, false},
        {"a sign is refused", 10, [&](TCopyRange& r) { ok = r.SetBegin("-1"); }, 1, 10, false},
        {"empty is refused", 10, [&](TCopyRange& r) { ok = r.SetBegin(""); }, 1, 10, false},
        {"full-width digits are refused", 10, [&](TCopyRange& r) { ok = r.SetBegin("\x82\x52"); }, 1, 10, false},
        {"page up stops at the top and drags end", 30, [](TCopyRange& r) { r.SetEnd("5"); r.StepBegin(10); r.StepBegin(10); r.StepBegin(10); }, 30, 30},
        {"down stops at the bottom", 10, [](TCopyRange& r) { r.StepBegin(-1); }, 1, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ok = true;
        TCopyRange r;
        r.SetLimits(c.rows);
        c.act(r);
        EXPECT_EQ(r.begin, c.begin);
        EXPECT_EQ(r.end, c.end);
        EXPECT_EQ(ok, c.accepted);
    }
}

TEST(CopyRange, StoredBoundsAreTakenIntoTheLimits) {
    struct Case {
        int rows, storedBegin, storedEnd, begin, end;
    };
    // Stored bounds may come from a list of another length. Bounds of 0 give the full range, and
    // an end past the last row is cut to it (9 becomes 5 of 5 rows). When begin lies past end,
    // begin falls back to 1 and end stays, so 8 to 4 becomes 1 to 4; typing would have dragged one
    // bound to the other instead.
    for (const Case& c : {Case{10, 0, 0, 1, 10}, Case{10, 3, 7, 3, 7}, Case{10, 11, 5, 1, 5}, Case{10, 8, 4, 1, 4},
                          Case{5, 3, 9, 3, 5}, Case{0, 3, 7, 0, 0}}) {
        TCopyRange r;
        r.SetLimits(c.rows);
        r.Clamp(c.storedBegin, c.storedEnd);
        EXPECT_EQ(r.begin, c.begin) << c.rows << " " << c.storedBegin << " " << c.storedEnd;
        EXPECT_EQ(r.end, c.end) << c.rows << " " << c.storedBegin << " " << c.storedEnd;
    }
}

TEST(CopyRange, RowsOfEachDataChoice) {
    FakeRows rows;
    rows.rows = 8;
    rows.selected = {1, 4, 6};
    TCopyRange range;
    range.SetLimits(8);
    range.SetBegin("3");
    range.SetEnd("5");
    EXPECT_EQ(RowsToCopy(rows, 0, range), (std::vector<int>{1, 4, 6}));
    // The range counts from 1 and includes both ends, while rows count from 0: 3 to 5 means rows
    // 2, 3 and 4. Choice 0 takes the selection and 2 takes all rows.
    EXPECT_EQ(RowsToCopy(rows, 1, range), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(RowsToCopy(rows, 2, range).size(), 8u);
    EXPECT_EQ(CopyCount(rows, 0, range), 3);
    EXPECT_EQ(CopyCount(rows, 1, range), 3);
    EXPECT_EQ(CopyCount(rows, 2, range), 8);
    TCopyRange none;
    none.SetLimits(0);
    // An empty list has the range 0 to 0. Counting it as end minus begin plus one would give 1, so
    // this case has to come out as 0.
    EXPECT_EQ(CopyCount(rows, 1, none), 0);
    EXPECT_TRUE(RowsToCopy(rows, 1, none).empty());
}

// ----- The window --------------------------------------------------------------------------------

class CopyWindow : public ::testing::Test {
protected:
    // Order matters here: the data path is set before gAdrsPath is used to make the books, and the
    // globals are complete before the data module takes its settings from them.
    CopyWindow() {
        ResetGlobals();
        ProgramGlobals& g = G();
        g.gUserPath = (tmp.path() / "user").string() + "/";
        fs::create_directories(g.gUserPath);
        SetDataPath((tmp.path() / "data").string());
        for (const char* book : {"元", "先", "消"}) {
            const fs::path file = fs::path(g.gAdrsPath) / book / kAdrsTableName;
            fs::create_directories(file.parent_path());
            table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        }
        {
            // This table lives in its own block, so it is closed before the data module opens the
            // same book.
            table::Table t(fs::path(g.gAdrsPath) / "元" / kAdrsTableName);
            t.Open(kBuiltInTablePassword);
            for (const char* corp : {"一", "二", "三", "四"}) AppendRow(t, {{"CorpKanji", corp}});
        }
        // Names in the globals are Shift_JIS, while the folders above were made from the UTF-8
        // names. The book waiting for deletion stands between the other two, so leaving it out
        // must not disturb the entry after it.
        g.gAdrsFolders = {{Sjis("元"), Sjis("元"), kAdrsNormal},
                          {"", Sjis("消"), kAdrsDeletePending},
                          {Sjis("先"), Sjis("先"), kAdrsNormal}};
        g.gAdrsName = Sjis("元");
        dm = std::make_unique<TDMQuvarn215>(DataModuleSettingsFromGlobals());
        // The book already holds four rows at this point and they must survive this call, as the
        // tests copy them afterwards.
        dm->CreateAdrsTable(Sjis("元"));
        dm->OpenAdrs();
    }
    // The data module goes first, while the globals it was set up from are still in place; left to
    // the member's own destruction, it would outlive them.
    ~CopyWindow() override {
        dm.reset();
        ResetGlobals();
    }
    // Reads the destination from its file through a table of its own, so it shows what was really
    // stored and not what the window believes.
    std::vector<std::string> DestCorp() {
        table::Table t(fs::path(G().gAdrsPath) / "先" / kAdrsTableName);
        t.Open(kBuiltInTablePassword);
        std::vector<std::string> out;
        for (t.First(); !t.Eof(); t.Next()) out.push_back(t.GetString("CorpKanji"));
        return out;
    }

    TempDir tmp;
    std::unique_ptr<TDMQuvarn215> dm;
};

TEST_F(CopyWindow, OffersOnlyOtherBooksAndCopiesTheSelectedRows) {
    auto rows = std::make_unique<FakeRows>();
    rows->rows = 4;
    rows->selected = {1, 3};
    // The window takes ownership of the rows, so this pointer is the way to change the selection
    // later. It is valid as long as the window lives.
    FakeRows* rowsView = rows.get();
    TAddressCopy window(std::move(rows), *dm);
    window.SetClock([] { return kNow; });
    ASSERT_EQ(window.lvAdrs->count(), 1);  // neither the open book nor the one being deleted
    EXPECT_EQ(window.lvAdrs->item(0)->text(), QString::fromUtf8("先"));
    EXPECT_TRUE(window.rbList->isChecked());
    EXPECT_FALSE(window.rbNewAdd->isEnabled());
    EXPECT_TRUE(window.btnCopy->isEnabled());

    rowsView->selected.clear();
    // The fake rows do not announce changes, so the window has to be told. With the selected rows
    // as the data choice and none selected, there is nothing to copy and the button goes off.
    window.UpdateDataRange();
    EXPECT_FALSE(window.btnCopy->isEnabled());
    rowsView->selected = {1, 3};
    window.UpdateDataRange();

    {
        ScriptedMessageBox boxes;
        // The answers are used in order: yes to the question before the copy, then OK to the
        // report at its end, which is box 1.
        boxes.QueueAnswers({IDYES, IDOK});
        window.btnCopyClick();
        ASSERT_EQ(boxes.Count(), 2u);
        EXPECT_TRUE(boxes.TextIs(1, "アドレス帳のコピーが完了しました  \r\n\r\n対象件数 : \t2 件  \r\n登録件数 : \t2 件  "));
    }
    // Rows 1 and 3 of the list are RecNo 2 and 4, which are 二 and 四.
    EXPECT_EQ(DestCorp(), (std::vector<std::string>{Sjis("二"), Sjis("四")}));
    const IniFile ini(SettingsFilePath());
    // The default of -1 tells a missing key from a stored value. The window is still open here, so
    // the settings must already be in the file and not wait for it to close.
    EXPECT_EQ(ini.ReadInteger("ADRS COPY", "SameCustomCheck", -1), 1);
    EXPECT_TRUE(ini.ValueExists("ADRS COPY", "DataSelect"));
}

TEST_F(CopyWindow, TheOverwriteChoiceAsksAgainAndNoStopsEverything) {
    auto rows = std::make_unique<FakeRows>();
    rows->rows = 4;
    TAddressCopy window(std::move(rows), *dm);
    // Nothing is selected in these rows, so all of them are chosen; without this there would be
    // nothing to copy and no question to answer.
    window.rbAll->setChecked(true);
    window.rbDestUpdate->setChecked(true);
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDYES, IDNO});
    window.btnCopyClick();
    ASSERT_EQ(boxes.Count(), 2u);
    // Box 1 is the second question. Its default button is the second one, No, so pressing Enter
    // without reading does not overwrite entries.
    EXPECT_TRUE(boxes.FlagsAre(1, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2));
    EXPECT_TRUE(DestCorp().empty());
}

TEST_F(CopyWindow, TheRangeEditsPutBackWhatTheyCannotTake) {
    auto rows = std::make_unique<FakeRows>();
    rows->rows = 4;
    TAddressCopy window(std::move(rows), *dm);
    window.rbRange->setChecked(true);
    EXPECT_TRUE(window.edtRangeBegin->isEnabled());
    // Qt does not emit editingFinished for setText, so the test emits it to make the window take
    // the text. With 4 rows, 9 is refused and the edit goes back to 1, the bound still in force.
    window.edtRangeBegin->setText(QStringLiteral("9"));
    emit window.edtRangeBegin->editingFinished();
    EXPECT_EQ(window.edtRangeBegin->text(), QStringLiteral("1"));
    window.edtRangeEnd->setText(QStringLiteral("2"));
    emit window.edtRangeEnd->editingFinished();
    // The refused 9 left begin at 1 and end was accepted as 2, so the range is 1 to 2, two rows.
    EXPECT_EQ(window.Range().Count(), 2);
}

}  // namespace
}  // namespace qv
