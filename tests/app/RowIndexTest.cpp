#include "app/books/RowIndex.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>
#include <set>

#include "app/books/BookCopy.h"
#include "platform/table/Collation.h"
#include "app/books/DBInfo.h"
#include "app/books/DupliData.h"
#include "tests/app/FakeEntry.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using qv::testing_support::FakeEntry;
using text::Sjis;
using Rows = TBlockVector<std::int32_t>;  // as the row index holds them
namespace fs = std::filesystem;

// ---- the copy's orders against the table's own walk ----

// A book whose sort fields come from small pools, so that every index has ties, case variants,
// prefixes of each other and double-byte characters whose second byte is a letter ("ヂ" is 83 61).
class SmallBook : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = tmp_.path() / kAdrsTableName;
        table::Table::Create(file_, AdrsTableDef(), kBuiltInTablePassword);
        adrs_.SetFileName(file_);
        adrs_.Open(kBuiltInTablePassword);
        const std::vector<std::string> pool = {"",   "a",    "A",    "ab",   "AB",   "abc", "Abd", "b",
                                               "ヂ", "ヂa", "アA", "ｱ",  "13",   "131", "1",   " a"};
        std::mt19937 rng(7);
        auto pick = [&] { return Sjis(pool[rng() % pool.size()]); };
        for (int i = 0; i < 80; ++i) {
            adrs_.Append();
            adrs_.SetInteger("Group", static_cast<int>(rng() % 3));
            for (const char* f : {"CustomCode", "Tel", "Pos", "JisCode", "Adrs2", "Adrs3", "CorpKana", "EmployeeNo",
                                  "NameKana", "Keyword1", "Keyword2", "Keyword3", "Keyword4", "Keyword5", "Keyword6",
                                  "Keyword7", "Keyword8"})
                adrs_.SetString(f, pick());
            adrs_.Post();
        }
    }

    Rows Walk(int sortType, bool ascending) {
        adrs_.SetIndexName(AdrsListSortItem(sortType)->IndexName);
        Rows out;
        if (ascending)
            for (adrs_.First(); !adrs_.Eof(); adrs_.Next()) out.push_back(adrs_.GetInteger("RecNo"));
        else
            for (adrs_.Last(); !adrs_.Bof(); adrs_.Prior()) out.push_back(adrs_.GetInteger("RecNo"));
        adrs_.SetIndexName("");
        return out;
    }

    TempDir tmp_;
    fs::path file_;
    table::Table adrs_;
};

TEST_F(SmallBook, EverySortKindFollowsItsIndex) {
    TBookCopy copy;
    copy.Load(adrs_);
    TRowIndex rows;
    for (int sortType = 0; sortType < kAdrsListSortCount; ++sortType) {
        for (bool ascending : {true, false}) {
            TRowQuery q;
            q.SortType = sortType;
            q.SortDir = ascending;
            rows.Rebuild(copy, q, -1);
            EXPECT_EQ(rows.Rows(), Walk(sortType, ascending)) << "sort " << sortType << (ascending ? " up" : " down");
        }
    }
}

TFieldNeeds AllFields() {
    TFieldNeeds all;
    all.Texts.set();
    all.TelDiv = all.PrivCorp = true;
    return all;
}

TEST_F(SmallBook, TheCopyHoldsWhatTheTableReads) {
    // Texts of 255 bytes and more are kept with a longer length, and the fields after them hold.
    for (const auto& [recNo, length] : {std::pair{3, 254}, {4, 255}, {5, 3000}}) {
        ASSERT_TRUE(adrs_.FindKey({recNo}));
        adrs_.Edit();
        adrs_.SetString("Note", std::string(static_cast<std::size_t>(length), 'n'));
        adrs_.Post();
    }
    TBookCopy copy;
    copy.Load(adrs_);
    copy.Require(AllFields());
    ASSERT_EQ(copy.Size(), 80u);
    std::size_t i = 0;
    for (adrs_.First(); !adrs_.Eof(); adrs_.Next(), ++i) {
        ASSERT_LT(i, copy.Size());
        const auto a = copy.At(i);
        ASSERT_EQ(a.RecNo(), adrs_.GetInteger("RecNo"));
        ASSERT_EQ(a.Group(), adrs_.GetInteger("Group"));
        ASSERT_EQ(a.TelDiv(), adrs_.GetInteger("TelDiv"));
        ASSERT_EQ(a.PrivCorp(), adrs_.GetBoolean("PrivCorp"));
        for (std::size_t f = 0; f < kEntryTextCount; ++f)
            ASSERT_EQ(a.Text(static_cast<EntryText>(f)), adrs_.GetString(kEntryTextFieldNames[f])) << "row " << i << " field " << f;
    }
    EXPECT_EQ(i, copy.Size());
    EXPECT_EQ(copy.At(5).Text(EntryText::CustomCode), adrs_.FindKey({6}) ? adrs_.GetString("CustomCode") : "?");
}

TEST_F(SmallBook, TheCopyKeepsRecNoOrderAcrossGaps) {
    // Deleted entries leave gaps in the RecNos: a few (every third gone), then far more gaps than
    // entries (three left of eighty).
    auto deleteAllBut = [&](auto keep) {
        for (std::int32_t recNo = 1; recNo <= 80; ++recNo) {
            if (keep(recNo) || !adrs_.FindKey({recNo})) continue;
            adrs_.Delete();
        }
    };
    auto expectTheTablesOrder = [&](const char* name) {
        TBookCopy copy;
        copy.Load(adrs_);
        std::size_t i = 0;
        for (adrs_.First(); !adrs_.Eof(); adrs_.Next(), ++i) {
            ASSERT_LT(i, copy.Size()) << name;
            EXPECT_EQ(copy.At(i).RecNo(), adrs_.GetInteger("RecNo")) << name << " row " << i;
            EXPECT_EQ(copy.At(i).Group(), adrs_.GetInteger("Group")) << name << " row " << i;
        }
        EXPECT_EQ(i, copy.Size()) << name;
    };
    deleteAllBut([](std::int32_t recNo) { return recNo % 3 != 0; });
    expectTheTablesOrder("every third deleted");
    deleteAllBut([](std::int32_t recNo) { return recNo == 2 || recNo == 41 || recNo == 80; });
    // Groups against RecNo order, so that the group index gives them backwards; one below zero,
    // as another program may leave it.
    for (const auto& [recNo, group] : {std::pair{2, 2}, {41, 1}, {80, -1}}) {
        ASSERT_TRUE(adrs_.FindKey({recNo}));
        adrs_.Edit();
        adrs_.SetInteger("Group", group);
        adrs_.Post();
    }
    expectTheTablesOrder("three left");
    // RecNos far beyond the entries' count, and below 1, as a copied-in or damaged book may hold
    // them: set apart while the copy reads and merged back in RecNo order, whatever the group.
    // (The table keeps its RecNos to itself: these are written by the engine.)
    adrs_.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_TRUE(table::RegisterCollations(db));
    const char* insert = R"(INSERT INTO "Adrs"("RecNo", "Group") VALUES (2000000000, 0), (70000, 2), (0, 1), (-5, 0),
                           (140000, 1), (65600, 0), (131000, 2))";
    EXPECT_EQ(sqlite3_exec(db, insert, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    adrs_.Open(kBuiltInTablePassword);
    expectTheTablesOrder("far apart");
}

TEST_F(SmallBook, TheCopyFollowsTheTable) {
    TBookCopy copy;
    EXPECT_FALSE(copy.IsCurrent(adrs_));
    copy.Load(adrs_);
    EXPECT_TRUE(copy.IsCurrent(adrs_));
    TFieldNeeds tel;
    tel.Add(EntryText::Tel);
    copy.Require(tel);
    for (std::size_t i = 0; i < copy.Size(); ++i)  // not asked for: not read
        ASSERT_EQ(copy.At(i).Text(EntryText::CustomCode), "") << i;

    // A write through the copy's own connection...
    ASSERT_TRUE(adrs_.FindKey({1}));
    adrs_.Edit();
    adrs_.SetString("Tel", "0312345678");
    adrs_.Post();
    EXPECT_FALSE(copy.IsCurrent(adrs_));
    copy.Require(tel);
    EXPECT_EQ(copy.At(0).Text(EntryText::Tel), "0312345678");
    EXPECT_TRUE(copy.IsCurrent(adrs_));

    // ...and through another one: the order is read again with the new entry in it.
    {
        table::Table other(file_);
        other.Open(kBuiltInTablePassword);
        other.Append();
        other.SetString("Tel", "");
        other.Post();
    }
    EXPECT_FALSE(copy.IsCurrent(adrs_));
    const auto& order = copy.Order(2);
    EXPECT_EQ(copy.Size(), 81u);
    EXPECT_EQ(order.size(), 81u);
    EXPECT_TRUE(copy.IsCurrent(adrs_));
}

// ---- building rows ----

// A book of the given entries, appended in order (their RecNos are 1, 2, ...).
class Entries {
public:
    explicit Entries(const std::vector<FakeEntry>& entries) {
        const fs::path file = tmp_.path() / kAdrsTableName;
        table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        adrs_.SetFileName(file);
        adrs_.Open(kBuiltInTablePassword);
        for (const auto& e : entries) {
            adrs_.Append();
            adrs_.SetInteger("Group", e.group);
            adrs_.SetInteger("TelDiv", e.telDiv);
            adrs_.SetBoolean("PrivCorp", e.privCorp);
            for (std::size_t f = 0; f < kEntryTextCount; ++f) adrs_.SetString(kEntryTextFieldNames[f], e.texts[f]);
            adrs_.Post();
        }
        copy.Load(adrs_);
    }
    void CloseTable() { adrs_.Close(); }
    TBookCopy copy;

private:
    TempDir tmp_;
    table::Table adrs_;
};

FakeEntry Entry(int group, const char* tel, const char* corp = "") {
    FakeEntry e(0, {{EntryText::Tel, tel}, {EntryText::CorpKanji, corp}});
    e.group = group;
    return e;
}

TEST(RowIndexBuild, TiesKeepRecNoOrderAndDescendingReversesThem) {
    auto kana = [](const char* k) { return FakeEntry(0, {{EntryText::CorpKana, k}, {EntryText::CustomCode, k}}); };
    Entries book({kana("b"), kana("A"), kana("a"), kana("B"), kana("")});
    TRowIndex rows;
    const struct {
        int sortType;
        bool ascending;
        Rows rows;
    } cases[] = {
        {5, true, {5, 2, 3, 1, 4}},   // 会社名順: case-insensitive, equal names by RecNo
        {5, false, {4, 1, 3, 2, 5}},  // the same walked backwards
        {1, true, {5, 2, 4, 3, 1}},   // 顧客コード順: case-sensitive, A B a b
        {0, false, {5, 4, 3, 2, 1}},  // 登録順
    };
    for (const auto& c : cases) {
        TRowQuery q;
        q.SortType = c.sortType;
        q.SortDir = c.ascending;
        rows.Rebuild(book.copy, q, -1);
        EXPECT_EQ(rows.Rows(), c.rows) << c.sortType << (c.ascending ? " up" : " down");
    }
}

TEST(RowIndexBuild, NarrowDownGroupAndCurrentRow) {
    ResetGlobals();
    Entries book({Entry(0, "0311"), Entry(1, "0622"), Entry(1, "0333"), Entry(2, "0344")});
    TBookCopy& copy = book.copy;
    TNarrowDownCondition c;
    TNarrowDownItem tel;
    tel.ItemNo = kFieldTel;
    tel.Text = "03";
    tel.Match = kMatchPrefix;
    c.Items = {tel};
    TRowIndex rows;
    TRowQuery q;
    q.NarrowDown = &c;
    q.SortType = 2;  // telephone order
    q.SortDir = false;
    rows.Rebuild(copy, q, 3);
    EXPECT_EQ(rows.Rows(), (Rows{4, 3, 1}));
    EXPECT_EQ(rows.CurrentIndex, 1);

    // The entry being kept is hidden by the new condition: no current row.
    q.ViewGroup = 3;  // group 2
    rows.Rebuild(copy, q, rows.CurrentRecNo());
    EXPECT_EQ(rows.Rows(), (Rows{4}));
    EXPECT_EQ(rows.CurrentIndex, -1);

    // Switched off: every entry of the group.
    q.ViewGroup = 2;
    q.DisableSearch = true;
    rows.Rebuild(copy, q, 2);
    EXPECT_EQ(rows.Rows(), (Rows{2, 3}));
    EXPECT_EQ(rows.CurrentIndex, 0);
}

TEST(RowIndexBuild, DuplicateDisplayAndItsSuspension) {
    Entries book({Entry(0, "0311"), Entry(0, "0622"), Entry(0, "0311"), Entry(0, "0622"), Entry(0, "0999")});
    TBookCopy& copy = book.copy;
    TRowIndex rows;
    TRowQuery q;
    q.DupliItem1 = kDupliTel;
    q.SortType = 2;
    q.SortDir = false;  // the duplicate display has an order of its own
    rows.Rebuild(copy, q, 4);
    EXPECT_EQ(rows.Rows(), (Rows{1, 3, 2, 4}));
    EXPECT_EQ(rows.CurrentIndex, 3);
    q.DisableSearch = true;
    rows.Rebuild(copy, q, 4);
    EXPECT_EQ(rows.Rows(), (Rows{5, 4, 2, 3, 1}));
    EXPECT_EQ(rows.CurrentIndex, 1);
}

// ---- selection and navigation ----

// A list control: a selection that reports every change back, as the list's events do.
class FakeView : public IRowView {
public:
    TRowIndex* rows = nullptr;
    std::set<int> selected;
    int focused = -1;
    int count = 0;
    int scrolledTo = -1;
    int resets = 0;

    void ResetRows(int n) override {
        count = n;
        selected.clear();
        focused = -1;
        ++resets;
    }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    int FocusedRow() const override { return focused; }
    void SetRowSelected(int row, bool select) override {
        if (select ? !selected.insert(row).second : selected.erase(row) == 0) return;
        rows->SelectItemChanged(row, select);
    }
    void FocusRow(int row) override { focused = row; }
    void ScrollIntoView(int row) override { scrolledTo = row; }
    // The user selects a range with the mouse.
    void SelectRange(int from, int to) {
        for (int i = from; i <= to; ++i) selected.insert(i);
        rows->StateRangeChanged(from, to, true);
    }
};

class Selection : public ::testing::Test {
protected:
    void SetUp() override {
        view.rows = &rows;
        rows.SetView(&view);
        rows.OnFirstSelectedChanged = [this](int first) { announced.push_back(first); };
        rows.Rebuild(book.copy, TRowQuery{}, -1);
    }

    FakeView view;
    TRowIndex rows;
    Entries book{std::vector<FakeEntry>(10, Entry(0, ""))};
    std::vector<int> announced;
};

TEST_F(Selection, RowsAndAccessors) {
    EXPECT_EQ(view.count, 10);
    EXPECT_EQ(rows.GetRecNo(0), 1);
    EXPECT_EQ(rows.GetRecNo(10), -1);
    EXPECT_EQ(rows.GetRecNo(-1), -1);
    EXPECT_EQ(rows.IndexOfRecNo(7), 6);
    EXPECT_EQ(rows.IndexOfRecNo(-5), -1);
    EXPECT_EQ(rows.IndexOfRecNo(11), -1);
    EXPECT_TRUE(rows.IsFirst());
    EXPECT_FALSE(rows.IsLast());
    rows.SetCurrentIndex(9);
    EXPECT_TRUE(rows.IsLast());
    rows.SetCurrentIndex(10);  // beyond: nothing
    EXPECT_EQ(rows.CurrentIndex, 9);
    rows.SetCurrentIndex(-1);
    EXPECT_EQ(rows.CurrentIndex, -1);
}

TEST_F(Selection, SelectRowClampsAndSelectsAlone) {
    view.SelectRange(2, 4);
    rows.SelectRow(1000, true, true);
    EXPECT_EQ(view.selected, (std::set<int>{9}));
    EXPECT_EQ(view.focused, 9);
    EXPECT_EQ(view.scrolledTo, 9);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(rows.IsSelected(i)) << i;
    EXPECT_TRUE(rows.IsSelected(9));
    rows.SelectRow(-3, false, false);
    EXPECT_EQ(view.selected, (std::set<int>{0, 9}));
    EXPECT_EQ(view.scrolledTo, 9);
}

TEST_F(Selection, RangesAndTheFirstAndLastSelectedRow) {
    EXPECT_EQ(rows.GetSelectedIndex(), -1);
    EXPECT_EQ(rows.GetLastSelectedIndex(), -1);
    rows.SetSelected(3, true);
    rows.SetSelected(7, true);
    EXPECT_EQ(rows.GetSelectedIndex(), 3);
    EXPECT_EQ(rows.GetLastSelectedIndex(), 7);
    EXPECT_EQ(rows.GetSelCount(), 2);
    view.SelectRange(1, 5);
    EXPECT_EQ(rows.GetSelectedIndex(), 1);
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(rows.IsSelected(i)) << i;
    // A range losing its selection clears its marks.
    view.selected.clear();
    rows.StateRangeChanged(0, 9, false);
    EXPECT_EQ(rows.GetSelectedIndex(), -1);
    EXPECT_FALSE(rows.IsSelected(7));
    EXPECT_FALSE(rows.IsSelected(11));
    EXPECT_EQ(announced, (std::vector<int>{3, 1}));
}

TEST_F(Selection, AllRowsChangedClearsTheCache) {
    view.SelectRange(0, 9);
    view.selected.clear();
    rows.SelectItemChanged(-1, false);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(rows.IsSelected(i));
}

TEST_F(Selection, ARebuildForgetsTheSelection) {
    rows.SetSelected(4, true);
    TRowQuery q;
    q.ViewGroup = 5;  // no entry in group 4
    rows.Rebuild(book.copy, q, -1);
    EXPECT_EQ(rows.GetRecordCount(), 0);
    EXPECT_EQ(rows.LastSelAnnounced, -1);
    EXPECT_FALSE(rows.IsSelected(4));
    rows.SelectRow(0, true, true);  // no rows: nothing
    EXPECT_TRUE(view.selected.empty());
}

TEST_F(Selection, ATableThatCannotBeReadLeavesNoRows) {
    rows.SetSelected(2, true);
    book.CloseTable();
    TRowQuery q;
    q.SortType = 2;
    EXPECT_ANY_THROW(rows.Rebuild(book.copy, q, -1));
    EXPECT_EQ(rows.GetRecordCount(), 0);
    EXPECT_EQ(view.count, 0);
    EXPECT_FALSE(rows.IsSelected(2));
}

}  // namespace
