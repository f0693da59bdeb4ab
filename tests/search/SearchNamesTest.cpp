// The search names' tables: the name list's kinds, register and change with their refusals,
// removal by kind, the history; the target and exclusion lists, their order, the choice written
// into the Show flags, and the user's own items.
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "search/CtgryLst.h"
#include "app/books/DBInfo.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "tests/support/SingleByteFields.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "search/SearchNames.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "search/TgtExcpt.h"
#include "tests/support/TestFolders.h"

namespace {

using namespace qv;
using text::Sjis;

// Creates the table file under the built-in password, then opens it through a second object and
// hands that one out open. The caller owns the table, and the folder behind tmp has to outlive it.
std::unique_ptr<table::Table> NewNamesTable(const TempDir& tmp, const char* name, const table::TableDef& def) {
    const auto file = tmp.path() / name;
    table::Table::Create(file, def, kBuiltInTablePassword);
    auto t = std::make_unique<table::Table>(file);
    t->Open(kBuiltInTablePassword);
    return t;
}

void AddName(table::Table& t, int recNo, const std::string& kana, const std::string& kanji, bool original = false,
             double chosen = 0) {
    t.Append();
    t.SetInteger("RecNo", recNo);
    t.SetString("Kana", kana);
    t.SetString("Kanji", kanji);
    t.SetBoolean("Original", original);
    // A row without a date stays out of the history, so 0 here means "not chosen yet". Small
    // numbers such as 5 and 9 do as dates, since only their order matters to the tests.
    if (chosen > 0) t.SetDateTime("AxsDateTime", chosen);
    t.Post();
}

// Keeps the order of the rows, so that one comparison checks both which names came and in which
// sequence.
std::vector<std::string> Kanjis(const std::vector<TNameRow>& rows) {
    std::vector<std::string> out;
    for (const TNameRow& r : rows) out.push_back(r.Kanji);
    return out;
}

class NameList : public ::testing::Test {
protected:
    // The seven rows take the numbers 0 to 6, and the tests rely on these positions: 1 and 2 are
    // the user's own, 0 and 2 have a date, and 7 is the next number. A row added here shifts the
    // counts and numbers expected below.
    NameList() : category(NewNamesTable(tmp, "Category.DB", CategoryTableDef())) {
        AddName(*category, 0, Sjis("ｱｲｽ"), "ice", false, 5);
        AddName(*category, 1, Sjis("ｶﾞｯｺｳ"), "school", true);
        AddName(*category, 2, Sjis("ｱﾒ"), "rain", true, 9);
        AddName(*category, 3, Sjis("ｶｲｼｬ"), "company");
        AddName(*category, 4, Sjis("ﾝｰ"), "n");
        AddName(*category, 5, "ABC", "latin");
        AddName(*category, 6, Sjis("ﾜｲﾝ"), "wine");
    }
    // Has to stay above the table: members are built in this order and destroyed in reverse, so
    // the folder exists before the table is made in it and goes only after the table has closed.
    TempDir tmp;
    std::unique_ptr<table::Table> category;
};

TEST_F(NameList, KindsShowTheirRowsInTheirOrder) {
    struct Case {
        int kind;
        std::vector<std::string> names;
    } const cases[] = {
        {0, {"ice", "rain"}},          // ｱ..ｶ in kana order
        {1, {"company", "school"}},    // ｶｲｼｬ sorts before ｶﾞｯｺｳ by bytes
        {9, {"wine"}},                 // ﾜ..ﾝ: ﾝ itself and latin letters appear nowhere
        {kNameKindOriginal, {"rain", "school"}},
        {kNameKindHistory, {"rain", "ice"}},
    };
    // Within a kana row the order is by CP932 bytes: ｱｲｽ comes before ｱﾒ because ｲ (B2) is below ﾒ
    // (D2). The history goes by date instead, newest first, so rain with 9 stands before ice with
    // 5.
    for (const Case& c : cases) EXPECT_EQ(Kanjis(LoadNameKind(*category, c.kind)), c.names) << c.kind;
}

TEST_F(NameList, TheHistoryKeepsTheTwentyNewest) {
    // With ice and rain there are now 27 dated rows. The new ones are dated 100 to 124, so the
    // twenty newest are n24 down to n5, and the two old ones drop out as well.
    for (int i = 0; i < 25; ++i) AddName(*category, 100 + i, Sjis("ｻ"), "n" + std::to_string(i), false, 100 + i);
    const auto rows = LoadNameKind(*category, kNameKindHistory);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.front().Kanji, "n24");
    EXPECT_EQ(rows.back().Kanji, "n5");
    // Row 3 had no date at all; 1000 is later than 124, so marking it brings company straight to
    // the front.
    EXPECT_TRUE(MarkNameChosen(*category, 3, 1000));
    EXPECT_EQ(LoadNameKind(*category, kNameKindHistory).front().Kanji, "company");
}

TEST_F(NameList, KanaHeadsShowOncePerGroup) {
    // In half-width kana the voiced mark is a character of its own. It counts with the kana before
    // it, so this head is three characters long where ｶｲ is two.
    EXPECT_EQ(KanaHead(Sjis("ｶﾞｯｺｳ")), Sjis("ｶﾞｯ"));
    EXPECT_EQ(KanaHead(Sjis("ｶｲｼｬ")), Sjis("ｶｲ"));
    // Both kana have the head ｶｲ, so it is not shown a second time; with an empty second argument
    // there is nothing to repeat and the head appears.
    EXPECT_EQ(ShownKanaHead(Sjis("ｶｲｼｬ"), Sjis("ｶｲﾄ")), "");
    EXPECT_EQ(ShownKanaHead(Sjis("ｶｲｼｬ"), ""), Sjis("ｶｲ"));
}

TEST_F(NameList, RegisterAndChangeRefusals) {
    struct Case {
        const char* what;
        TNameEdit edit;
        std::optional<std::int32_t> change;
        NameRefusal refusal;
    } const cases[] = {
        {"blank kana", {"  ", "x"}, std::nullopt, NameRefusal::EmptyKana},
        {"blank name", {Sjis("ｱ"), " "}, std::nullopt, NameRefusal::EmptyKanji},
        {"kana ﾝ", {Sjis("ﾝｺﾞ"), "x"}, std::nullopt, NameRefusal::KanaOutOfRange},
        {"small kana", {Sjis("ｧｲ"), "x"}, std::nullopt, NameRefusal::KanaOutOfRange},
        {"latin kana", {"AB", "x"}, std::nullopt, NameRefusal::KanaOutOfRange},
        {"same kana and name", {Sjis(" ｱﾒ "), "rain"}, std::nullopt, NameRefusal::Duplicate},
        {"change to another row", {Sjis("ｱﾒ"), "rain"}, 0, NameRefusal::Duplicate},
        {"change to itself", {Sjis("ｱﾒ"), "rain", true}, 2, NameRefusal::Unchanged},
        {"change of a gone row", {Sjis("ｱ"), "x"}, 77, NameRefusal::Gone},
    };
    // Without a change number the edit is a registration; with one it is aimed at the row of that
    // RecNo. The blanks around ｱﾒ do not hide the duplicate. Row 2 given its own values is
    // Unchanged rather than Duplicate, so a row must not be compared with itself when duplicates
    // are looked for.
    for (const Case& c : cases) EXPECT_EQ(StoreName(*category, c.edit, c.change), c.refusal) << c.what;
    // A refusal must leave nothing behind: still the seven rows of the fixture.
    EXPECT_EQ(category->RecordCount(), 7);
    // The last argument is the limit on rows. The table already holds 7, so a valid new name is
    // refused as well.
    EXPECT_EQ(StoreName(*category, {Sjis("ｻｸﾗ"), "x"}, std::nullopt, nullptr, 7), NameRefusal::Full);
}

TEST_F(NameList, StoredNamesKeepTheirHistoryAndNewOnesStayOutOfIt) {
    std::int32_t recNo = -1;
    ASSERT_EQ(StoreName(*category, {Sjis("ｻｸﾗ"), "cherry"}, std::nullopt, &recNo), NameRefusal::None);
    EXPECT_EQ(recNo, 7);
    EXPECT_EQ(Kanjis(LoadNameKind(*category, kNameKindHistory)), (std::vector<std::string>{"rain", "ice"}));
    // Changing row 2 keeps its date 9, so under its new name it still stands before ice. The edit
    // also takes its own-item flag away, which leaves only school in that list.
    ASSERT_EQ(StoreName(*category, {Sjis("ｱﾒ"), "heavy rain", false}, 2), NameRefusal::None);
    EXPECT_EQ(Kanjis(LoadNameKind(*category, kNameKindHistory)), (std::vector<std::string>{"heavy rain", "ice"}));
    EXPECT_EQ(Kanjis(LoadNameKind(*category, kNameKindOriginal)), (std::vector<std::string>{"school"}));
}

TEST_F(NameList, RemovalDependsOnTheKind) {
    // Removing from the user's own names only takes the rows out of that list; the rows themselves
    // stay, hence the unchanged count of 7.
    EXPECT_EQ(RemoveNames(*category, kNameKindOriginal, {1, 2}), 2);
    EXPECT_EQ(category->RecordCount(), 7);
    EXPECT_TRUE(LoadNameKind(*category, kNameKindOriginal).empty());
    // Likewise only the history entry goes: rain leaves this list, but its row is still there for
    // the next step to delete.
    EXPECT_EQ(RemoveNames(*category, kNameKindHistory, {2}), 1);
    EXPECT_EQ(Kanjis(LoadNameKind(*category, kNameKindHistory)), (std::vector<std::string>{"ice"}));
    // In a kana row the removal deletes for good. Number 99 does not exist and is not counted, so
    // the result is 2 and the table goes from 7 rows to 5.
    EXPECT_EQ(RemoveNames(*category, 0, {0, 2, 99}), 2);
    EXPECT_EQ(category->RecordCount(), 5);
    EXPECT_EQ(RemoveQuestion(kNameKindHistory, 3), "3" + Sjis("件のデータを「履歴」欄から削除します\r\nよろしいですか？  "));
}

TEST_F(NameList, TheDialogChoosesOneNameAndRecordsIt) {
    ScriptedMessageBox boxes;
    TCategoryList dialog(nullptr, category.get());
    EXPECT_EQ(dialog.Kind(), kNameKindHistory);
    dialog.SetKind(1);
    // Two selected rows are one too many: the choice is refused with a message, and the dialog
    // stays usable for the second try below.
    dialog.SelectRows({0, 1});
    boxes.QueueAnswer(IDOK);
    dialog.ChooseClick();
    EXPECT_TRUE(boxes.TextIs(0, "決定するには１件だけ選択してください  "));
    // Kind 1 lists company and then school, so row 1 is school.
    dialog.SelectRows({1});
    dialog.ChooseClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSelectedName(), "school");
    // Choosing also dates the row. School had no date before and now stands ahead of rain and ice.
    EXPECT_EQ(LoadNameKind(*category, kNameKindHistory).front().Kanji, "school");
}

TEST_F(NameList, TheDialogRegistersAndSelectsTheNewName) {
    ScriptedMessageBox boxes;
    TCategoryList dialog(nullptr, category.get());
    // The fixture has no name in this row of the kana table, so after the registration cherry is
    // the only row and its index is 0.
    dialog.SetKind(2);
    // The edit field holds Unicode while the tables keep CP932 bytes, hence the conversion.
    dialog.findChild<QLineEdit*>("edtKana")->setText(FromCp932(Sjis("ｻｸﾗ")));
    dialog.findChild<QLineEdit*>("edtKanji")->setText(QStringLiteral("cherry"));
    dialog.EntryClick();
    ASSERT_EQ(dialog.Rows().size(), 1u);
    EXPECT_EQ(dialog.SelectedRows(), (std::vector<int>{0}));
    EXPECT_EQ(boxes.Count(), 0u);
}

// ----- targets and exclusions ------------------------------------------------------------------------

class TargetLists : public ::testing::Test {
protected:
    TargetLists()
        : target(NewNamesTable(tmp, "Target.DB", TargetTableDef())),
          exception(NewNamesTable(tmp, "Exception.DB", ExceptionTableDef())),
          original(NewNamesTable(tmp, "Original.DB", OriginalTableDef())) {
        // One count runs through all three tables: targets 0 to 3, exclusions 4 and 5, the user's
        // items 6 and 7.
        int recNo = 0;
        const auto add = [&](table::Table& t, const char* category, const char* name, bool show, int flag = -1) {
            t.Append();
            t.SetInteger("RecNo", recNo++);
            t.SetString("Category", category);
            t.SetString("Name", name);
            t.SetBoolean("Show", show);
            // Flag is set only for the user's items, where it tells the kind: 0 for a target, 1
            // for an exclusion. The default -1 leaves it alone for the shipped tables.
            if (flag >= 0) t.SetInteger("Flag", flag);
            t.Post();
        };
        // A case variant of the search name sorts before it in the case-insensitive index.
        add(*target, "CAFE", "other", true);
        add(*target, "Cafe", "tea", false);
        add(*target, "Cafe", "bakery", true);
        add(*target, "Cafe", "coffee", false);
        add(*exception, "Cafe", "bar", false);
        add(*exception, "Cafe", "pub", true);
        // Show decides between the chosen list and the candidates: mine (shown, 0) loads among the
        // targets, notmine (not shown, 1) among the exclusion candidates.
        add(*original, "Cafe", "mine", true, 0);
        add(*original, "Cafe", "notmine", false, 1);
    }
    static std::vector<std::string> Names(const std::vector<TKeyedName>& list) {
        std::vector<std::string> out;
        for (const auto& n : list) out.push_back(n.Name);
        return out;
    }
    // Hands out plain pointers; the fixture keeps the tables, so a dialog given them must be gone
    // before the fixture is.
    TSearchNameTables Tables() { return {target.get(), exception.get(), original.get()}; }

    TempDir tmp;
    std::unique_ptr<table::Table> target, exception, original;
};

TEST_F(TargetLists, EveryRowOfTheExactNameIsLoaded) {
    // The order is that of the records and not the alphabet (tea before coffee), with the user's
    // items after the shipped ones. "other" belongs to CAFE and must not turn up in any of the
    // four lists.
    const TTargetLists l = LoadTargetLists(*target, *exception, *original, "Cafe");
    EXPECT_EQ(Names(l.Targets), (std::vector<std::string>{"bakery", "mine"}));
    EXPECT_EQ(Names(l.TargetCandidates), (std::vector<std::string>{"tea", "coffee"}));
    EXPECT_EQ(Names(l.Exclusions), (std::vector<std::string>{"pub"}));
    EXPECT_EQ(Names(l.ExclusionCandidates), (std::vector<std::string>{"bar", "notmine"}));
}

TEST_F(TargetLists, MovesReturnEntriesToTheirPlaceAndUserItemsFollow) {
    ScriptedMessageBox boxes;
    TTargetException dialog(nullptr, Tables());
    dialog.SetSearchName("Cafe");
    using L = TTargetException;
    dialog.Select(L::TargetCandidates, 0);  // tea
    dialog.Move(L::TargetCandidates);
    EXPECT_EQ(Names(dialog.Names(L::Targets)), (std::vector<std::string>{"bakery", "tea", "mine"}));
    // Tea was put between bakery and mine, so it is now at index 1; moved back, it returns to its
    // place before coffee.
    dialog.Select(L::Targets, 1);
    dialog.Move(L::Targets);
    EXPECT_EQ(Names(dialog.Names(L::TargetCandidates)), (std::vector<std::string>{"tea", "coffee"}));
    // With true the whole list moves, whatever is selected.
    dialog.Move(L::Targets, true);
    // Keys count per list as loaded: bakery (0 among the targets) follows tea (0 among the candidates).
    EXPECT_EQ(Names(dialog.Names(L::TargetCandidates)), (std::vector<std::string>{"tea", "bakery", "coffee", "mine"}));
    EXPECT_TRUE(dialog.Names(L::Targets).empty());
    // This fits a move from the bottom up: mine goes in first at the end, then bakery at index 1
    // between tea and coffee.
    EXPECT_EQ(dialog.Selected(L::TargetCandidates), 1);  // the last insertion position
}

// The name the lists are for is shown, not edited: an input method left on adds nothing to it.
TEST_F(TargetLists, TheSearchNameTakesNoInputMethodText) {
    ScriptedMessageBox boxes;
    TTargetException dialog(nullptr, Tables());
    dialog.SetSearchName("Cafe");
    ExpectReadOnlyFields(dialog, {"edtSearchName"});
}

TEST_F(TargetLists, TheChoiceIsWrittenIntoTheShowFlags) {
    ScriptedMessageBox boxes;
    using L = TTargetException;
    {
        // The block ends the dialog before the tables are read again, so what is checked below
        // comes from the stored flags and not from its lists.
        TTargetException dialog(nullptr, Tables());
        dialog.SetSearchName("Cafe");
        dialog.Select(L::ExclusionCandidates, 0);  // bar
        dialog.Move(L::ExclusionCandidates);
        dialog.Select(L::Targets, 1);  // mine
        dialog.Move(L::Targets);
        // Until this call the moves live in the dialog's lists alone; here they go into the
        // tables.
        dialog.SetClick();
        EXPECT_TRUE(dialog.Changed());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // Bar (record 4) comes before pub (record 5) although it was chosen later, since a fresh load
    // goes by record again. Mine stays the user's item and is now a candidate.
    const TTargetLists l = LoadTargetLists(*target, *exception, *original, "Cafe");
    EXPECT_EQ(Names(l.Targets), (std::vector<std::string>{"bakery"}));
    EXPECT_EQ(Names(l.Exclusions), (std::vector<std::string>{"bar", "pub"}));
    EXPECT_EQ(Names(l.TargetCandidates), (std::vector<std::string>{"tea", "coffee", "mine"}));
    EXPECT_EQ(boxes.Count(), 0u);
    // The variant's row was left alone.
    ASSERT_TRUE(target->Locate({{"Category", table::KeyValue("CAFE")}}));
    EXPECT_TRUE(target->GetBoolean("Show"));
}

TEST_F(TargetLists, TheSameNameTargetedAndExcludedIsRefused) {
    ScriptedMessageBox boxes;
    {
        TTargetException opener(nullptr, Tables());
        opener.SetSearchName("Cafe");
        // The creator works on the tables and also knows the dialog that opened it, so opener has
        // to be declared first and outlive it.
        TOriginalEdit creator(nullptr, Tables(), &opener);
        creator.SetItemKind(1);
        creator.SetSearchName("Cafe");
        creator.findChild<QLineEdit*>("edtItem")->setText(QStringLiteral("bakery"));
        creator.EntryClick();  // a shipped target: allowed as an exclusion item
        EXPECT_TRUE(creator.Changed());
        EXPECT_EQ(creator.Items(), (std::vector<std::string>{"notmine", "bakery"}));
        // Index 0 is notmine. Bakery has to remain, as the refusal further down depends on it.
        creator.SelectItems({0});
        boxes.QueueAnswer(IDYES);
        creator.DeleteClick();  // leaves the opener's lists too
        using L = TTargetException;
        EXPECT_EQ(Names(opener.Names(L::ExclusionCandidates)), (std::vector<std::string>{"bar"}));
    }
    // A new dialog loads bakery twice: as a shipped target and as the user's exclusion item. That
    // clash is what SetClick refuses.
    TTargetException dialog(nullptr, Tables());
    dialog.SetSearchName("Cafe");
    boxes.QueueAnswer(IDOK);
    dialog.SetClick();
    // One box for the delete question and one for the refusal.
    EXPECT_EQ(boxes.Count(), 2u);
    // 0 is the result of a dialog that was not accepted.
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.Changed());
}

TEST_F(TargetLists, TheItemCreatorsRefusals) {
    ScriptedMessageBox boxes;
    struct Case {
        int kind;
        const char* item;
        ItemRefusal refusal;
    } const cases[] = {
        {0, "  ", ItemRefusal::Empty},
        {0, "Cafe", ItemRefusal::SearchNameItself},
        {0, "tea", ItemRefusal::ShippedTarget},
        {1, "pub", ItemRefusal::ShippedExclusion},
        {0, "mine", ItemRefusal::Duplicate},
        {1, "tea", ItemRefusal::None},  // a target candidate may be made an exclusion item
        {0, "notmine", ItemRefusal::None},  // the other kind's user item
    };
    // The shipped table passed in is the one of the item's own kind, which is why tea is refused
    // as a target but taken as an exclusion. The cases share the table and run in order: the two
    // that succeed leave the rows that the checks below count on.
    for (const Case& c : cases)
        EXPECT_EQ(AddOriginalItem(*original, c.kind == 1 ? *exception : *target, "Cafe", c.kind, c.item), c.refusal)
            << c.item;
    EXPECT_EQ(LoadOriginalItems(*original, "Cafe", 0), (std::vector<std::string>{"mine", "notmine"}));
    // "gone" is not in the list and is not counted. The exclusion item also called notmine
    // survives, because the deletion keeps to its kind.
    EXPECT_EQ(DeleteOriginalItems(*original, "Cafe", 0, {"notmine", "gone"}), 1);
    EXPECT_EQ(LoadOriginalItems(*original, "Cafe", 1), (std::vector<std::string>{"notmine", "tea"}));
}

// The names the program ships: every kana row has names, and the shipped
// targets and exclusions load for their search names.
TEST(ShippedSearchNames, LoadAsTheDialogsReadThem) {
    // These are the program's own tables, opened where they lie, so the test must only read them.
    const std::filesystem::path folder = test_folders::Program() / "Category";
    table::Table category(folder / kCategoryTableName), target(folder / kTargetTableName),
        exception(folder / kExceptionTableName);
    for (table::Table* t : {&category, &target, &exception}) t->Open(kBuiltInTablePassword);
    int names = 0;
    for (int kind = 0; kind < 10; ++kind) {
        const auto rows = LoadNameKind(category, kind);
        EXPECT_FALSE(rows.empty()) << NameKindCaption(kind);
        names += int(rows.size());
    }
    // The ten kana rows together have to account for the whole table. A name whose kana begins
    // with ﾝ or a Latin letter would show in none of them and leave the sum short.
    EXPECT_EQ(names, category.RecordCount());
    // No shipped name may carry a date, or a new user would start with a history.
    EXPECT_TRUE(LoadNameKind(category, kNameKindHistory).empty());

    TempDir tmp;
    // An empty table of user items, so the counts below come from the shipped rows alone.
    auto original = NewNamesTable(tmp, "Original.DB", OriginalTableDef());
    const TTargetLists l = LoadTargetLists(target, exception, *original, Sjis("病院"));
    EXPECT_EQ(l.Targets.size(), 2u);
    EXPECT_EQ(l.TargetCandidates.size(), 2u);
    EXPECT_EQ(l.Exclusions.size(), 1u);
    // If the shipped lists clashed, the dialog would refuse the choice before the user had changed
    // anything.
    EXPECT_FALSE(TargetedAndExcluded(l));
}

}  // namespace
