// The saved search conditions: the file's layout byte for byte, damaged files, and the recent list
// across a save and the next start.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "search/conditions/SearchCond.h"
#include "search/SearchCondBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;

// Writes the value as four bytes, lowest first, so Int(1) is 01 00 00 00. The cast to unsigned
// comes before the shift so that a negative value yields its plain bit pattern: Int(-1) is four FF
// bytes.
std::string Int(std::int32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF));
    return s;
}
// One length byte, the text, then zeros up to size, so the field always takes size + 1 bytes. The
// text must not be longer than size: the subtraction is unsigned and would wrap to a huge padding
// length.
std::string Short(const std::string& s, std::size_t size) { return std::string(1, static_cast<char>(s.size())) + s + std::string(size - s.size(), '\0'); }

// The kind is also the number of digits in each code (2, 5 or 8), and 0 stands for the whole
// country, which callers pass with a single empty code.
TSearchConditionEntry Entry(const std::string& name, int kind, std::vector<std::string> codes) {
    TSearchConditionEntry e;
    e.Name = name;
    e.MatchKind = 1;
    e.Reserved = 1;
    e.TelKindMask = 9;
    e.CorpForm = 2;
    e.PubFrom = "200001";
    e.PubTo = "";
    e.PageSize = 50;
    e.SetArea(kind == 0 ? 0 : 3, codes, kind);
    return e;
}

// The bytes of an entry written by hand after the layout.
std::string EntryBytes(const TSearchConditionEntry& e, bool category) {
    // The fixed part is 85 bytes: 35 for the name, 16 for four integers, 9 + 9 for the two dates,
    // and 16 for page size, area choice, code count and code kind. The size checks in the tests
    // below build on this number.
    std::string b = Short(e.Name, 34) + Int(e.MatchKind) + Int(e.Reserved) + Int(e.TelKindMask) + Int(e.CorpForm) +
                    Short(e.PubFrom, 8) + Short(e.PubTo, 8) + Int(e.PageSize) + Int(e.AreaChoice) + Int(e.CodeCount) +
                    Int(e.CodeKind);
    // Each code is a length byte plus as many characters as the kind says, so two codes of kind 2
    // add 2 * 3 bytes. Kind 0 writes no code bytes, even though the entry holds an empty code.
    if (e.CodeKind != 0)
        for (const auto& c : e.Codes) b += Short(c, static_cast<std::size_t>(e.CodeKind));
    if (category) b += Int(e.MainCode) + Int(e.SubCode);
    return b;
}

// Comparing with bytes built by hand matters because a writer and a reader that share the same
// mistake would still pass a plain round trip.
TEST(ShcFile, EntriesRoundTripByteForByte) {
    TSearchConditionEntry category = Entry(Sjis("山田"), 2, {"13", "14"});
    category.MainCode = 120;
    category.SubCode = 999;
    struct Case {
        const char* what;
        TSearchConditionEntry entry;
        ShcLayout layout;
        std::size_t size;
    };
    const std::vector<Case> cases = {
        {"category entry: 8 bytes longer", category, ShcLayout::Category, 4 + 85 + 2 * 3 + 8},
        {"whole country: no code bytes", Entry("abc", 0, {""}), ShcLayout::NameAddress, 4 + 85},
        {"three districts", Entry("x", 8, {"13101100", "13101200", "13101300"}), ShcLayout::NameAddress, 4 + 85 + 3 * 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = WriteShc({&c.entry}, c.layout);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes, Int(1) + EntryBytes(c.entry, c.layout == ShcLayout::Category));
        const auto back = ReadShc(bytes, c.layout, 10);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].Codes, c.entry.Codes);
        EXPECT_EQ(back[0].MainCode, c.entry.MainCode);
        // Writing the entry again covers the fields that are not compared one by one: any that was
        // lost or altered in reading would change the bytes.
        EXPECT_EQ(WriteShc({&back[0]}, c.layout), bytes);
    }
}

TEST(ShcFile, CutAtEveryByteKeepsTheWholeEntriesBefore) {
    const TSearchConditionEntry a = Entry("a", 5, {"13101"});
    const TSearchConditionEntry b = Entry("b", 0, {""});
    const std::string bytes = WriteShc({&a, &b}, ShcLayout::Category);
    // The count, the fixed part, one five-digit code (6 bytes) and the two category integers make
    // 103 bytes. The second entry has no codes and adds 85 + 8, so the whole file is 196 bytes.
    const std::size_t firstEnd = 4 + 85 + 6 + 8;
    for (std::size_t len = 0; len <= bytes.size(); ++len) {
        SCOPED_TRACE(len);
        const auto got = ReadShc(std::string_view(bytes).substr(0, len), ShcLayout::Category, 10);
        // The count in the header says 2 throughout, yet an entry is expected only once its last
        // byte is there: none up to length 102, one from 103 to 195, both at 196.
        const std::size_t expected = len == bytes.size() ? 2 : len >= firstEnd ? 1 : 0;
        ASSERT_EQ(got.size(), expected);
        if (expected > 0) { EXPECT_EQ(got[0].Codes, a.Codes); }
    }
}

TEST(ShcFile, DamagedEntriesEndTheReading) {
    const TSearchConditionEntry good = Entry("g", 2, {"13"});
    const std::string first = EntryBytes(good, false);
    // Builds an entry that is sound up to the area choice and then carries the given count, kind
    // and code bytes, which may contradict each other.
    auto withCodes = [&](std::int32_t count, std::int32_t kind, const std::string& codes) {
        TSearchConditionEntry e = good;
        e.CodeCount = 0;  // replaced below
        std::string b = EntryBytes(e, false);
        // Byte 77 is where the code count starts (35 + 16 + 18 + 4 + 4). Cutting there drops the
        // count, the kind and the codes, and the caller's values take their place.
        b.resize(77);
        return b + Int(count) + Int(kind) + codes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t entries;
    };
    // Where a good entry comes first, the result must be 1: the damage ends the reading but does
    // not discard what was read before it. The name length 0x23 is 35, one more than the 34
    // characters of its field. The last case gives its length explicitly because the literal
    // contains a zero byte.
    const std::vector<Case> cases = {
        {"a count of 2^31-1", Int(0x7FFFFFFF) + first, 1},
        {"a negative count", Int(-1) + first, 0},
        {"code count 0", Int(2) + first + withCodes(0, 2, ""), 1},
        {"code count 2^31-1", Int(2) + first + withCodes(0x7FFFFFFF, 2, Short("13", 2)), 1},
        {"unknown code kind", Int(2) + first + withCodes(1, 3, Short("131", 3)), 1},
        {"code of the wrong length", Int(2) + first + withCodes(1, 5, Short("131", 5)), 1},
        {"code with letters", Int(2) + first + withCodes(1, 2, Short("1A", 2)), 1},
        {"name length beyond its field", Int(1) + std::string(1, '\x23') + first.substr(1), 0},
        {"short count", std::string("\x01\x00", 2), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadShc(c.bytes, ShcLayout::NameAddress, 100).size(), c.entries);
    }
}

// GoogleTest makes a new fixture object for each test. The path is built from dir, so dir has to
// stay declared first.
class History : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir.path() / "NmAd.shc";
};

TEST_F(History, NoHistoryStillKeepsTheLastConditions) {
    SearchConditionHistory h(file, ShcLayout::NameAddress);
    // Nothing has been saved at this point, so these are the values a first start begins with.
    h.Load(0);
    EXPECT_EQ(h.Current().PageSize, 20);
    EXPECT_EQ(h.Current().CodeCount, 0);
    h.AddCurrent(Entry("one", 2, {"13"}), 0);
    h.AddCurrent(Entry("two", 2, {"13"}), 0);
    EXPECT_TRUE(h.Saved().empty());

    // A second object on the same path plays the next start of the program. No test calls a save
    // function, so what it loads must have been written by AddCurrent itself.
    SearchConditionHistory next(file, ShcLayout::NameAddress);
    next.Load(0);
    EXPECT_EQ(next.Current().Name, "two");
    EXPECT_TRUE(next.Saved().empty());
    // The count, the fixed part and one two-digit code: the file holds a single entry, the last
    // conditions, although two were added.
    EXPECT_EQ(std::filesystem::file_size(file), 4u + 85 + 3);
}

TEST_F(History, SameConditionsInOtherCaseMoveToTheFront) {
    SearchConditionHistory h(file, ShcLayout::NameAddress);
    h.Load(5);
    h.AddCurrent(Entry("abc", 2, {"13"}), 5);
    h.AddCurrent(Entry("xyz", 2, {"13"}), 5);
    h.AddCurrent(Entry("ABC", 2, {"13"}), 5);
    // The saved entry moves up but keeps its first spelling, "abc", while the current conditions
    // take the new one, "ABC".
    ASSERT_EQ(h.Names(), (std::vector<std::string>{"abc", "xyz"}));
    EXPECT_EQ(h.Chosen(), 0);
    EXPECT_EQ(h.Current().Name, "ABC");
    // Another match kind is another entry; the oldest falls off beyond the limit.
    TSearchConditionEntry other = Entry("abc", 2, {"13"});
    other.MatchKind = 3;
    // With the limit now 2, the new entry and the older "abc" fill the list and "xyz" drops out.
    // Equal names are therefore possible, and only the match kind tells these two apart.
    h.AddCurrent(other, 2);
    EXPECT_EQ(h.Names(), (std::vector<std::string>{"abc", "abc"}));
    EXPECT_EQ(h.Saved()[0].MatchKind, 3);
}

TEST_F(History, DeletedEntryStaysGoneAndTheOthersStay) {
    SearchConditionHistory h(file, ShcLayout::Category);
    h.Load(10);
    // The newest entry goes to the front, so the list is c, b, a and index 1 is "b".
    for (const char* n : {"a", "b", "c"}) h.AddCurrent(Entry(n, 0, {""}), 10);
    ASSERT_TRUE(h.Choose(1));
    EXPECT_EQ(h.Choose(1)->Name, "b");
    ASSERT_TRUE(h.Delete(0));  // the newest, "c"
    EXPECT_EQ(h.Chosen(), 1);
    // Two entries are left, so index 5 is out of range; it must be refused and leave the list as
    // it is.
    EXPECT_FALSE(h.Delete(5));

    SearchConditionHistory next(file, ShcLayout::Category);
    next.Load(10);
    EXPECT_EQ(next.Names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(next.Current().Name, "b");

    // The shorter list has to reach the file too: the next object loads with a limit of 10 and
    // still finds just one entry.
    next.ApplyHistoryLimit(1);
    SearchConditionHistory last(file, ShcLayout::Category);
    last.Load(10);
    EXPECT_EQ(last.Names(), std::vector<std::string>{"b"});
}

TEST_F(History, NameIsCutWithoutSplittingACharacter) {
    SearchConditionHistory h(file, ShcLayout::NameAddress);
    // The name is 33 + 2 = 35 bytes for a field of 34. A cut at 34 would keep only the first half
    // of the two-byte character, so the whole character has to go.
    h.AddCurrent(Entry(std::string(33, 'x') + Sjis("あ"), 0, {""}), 3);
    EXPECT_EQ(h.Current().Name, std::string(33, 'x'));
}

TEST_F(History, EachFormReadsOnlyItsOwnLayout) {
    SearchConditionHistory h(file, ShcLayout::Category);
    h.AddCurrent(Entry("a", 2, {"13"}), 3);
    h.AddCurrent(Entry("b", 2, {"13"}), 3);
    // An entry here takes 85 + 3 + 8 = 96 bytes, but this layout steps only 88, so the second read
    // starts at the first entry's category codes.
    SearchConditionHistory other(file, ShcLayout::NameAddress);
    other.Load(3);
    // Read with the other layout the second entry is out of step: only the first survives.
    EXPECT_EQ(other.Names(), std::vector<std::string>{"b"});
}

}  // namespace

// ----- The name box and the controls ---------------------------------------------------------------

namespace {

using namespace qv;

// Members are destroyed in reverse order, so the form and its child controls go before the
// history, and the history before its directory. The form must also be declared before the
// controls that take it as parent.
class NameBox : public ::testing::Test {
protected:
    TempDir dir;
    SearchConditionHistory history{dir.path() / "Ctgry.shc", ShcLayout::Category};
    QWidget form;
    QComboBox* combo = new QComboBox(&form);
    QLineEdit* edit = new QLineEdit(&form);
};

TEST_F(NameBox, SwitchesWithTheHistoryAndDeletesTheHighlightedEntry) {
    for (const char* n : {"a", "b", "c"}) history.AddCurrent(Entry(n, 0, {""}), 5);
    SearchConditionBox box(history, combo, edit);
    std::string chosen;
    box.onChoose = [&](const TSearchConditionEntry& e) { chosen = e.Name; };
    // isVisible() is true only when the parents are shown as well, so without this the visibility
    // checks below would fail.
    form.show();
    box.ShowByHistory(5);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_FALSE(edit->isVisible());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "c");

    // Emitting the signal directly stands in for the user picking the second row.
    combo->activated(1);
    EXPECT_EQ(chosen, "b");
    EXPECT_EQ(history.Chosen(), 1);

    // The open list highlights the chosen entry again a moment after it opens.
    combo->view()->setCurrentIndex(combo->model()->index(2, 0));
    combo->showPopup();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 600 && combo->view()->currentIndex().row() != 1) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(combo->view()->currentIndex().row(), 1);
    // The delay itself is checked: if the row were already right when the list opened, the wait
    // would end at once and this would fail. The 20 ms leave room for a timer that fires slightly
    // early.
    EXPECT_GE(waited.elapsed(), SearchConditionBox::kReselectMs - 20);

    // The highlight is put on "c" while "b" is the chosen entry, which shows that the Delete key
    // acts on the highlighted row. sendEvent delivers at once, so the event can live on the stack.
    combo->view()->setCurrentIndex(combo->model()->index(0, 0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(combo->view(), &del);
    EXPECT_EQ(history.Names(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(combo->count(), 2);

    // The name is set while the combo box is showing and read back after the line edit has
    // replaced it, so the text must survive the switch.
    box.SetNameText("typed");
    box.ApplyHistoryLimit(0);
    EXPECT_TRUE(history.Saved().empty());
    EXPECT_FALSE(combo->isVisible());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(box.NameText(), "typed");
}

// The box filters the events of the combo box's list and pop-up, which the combo box destroys
// before the form destroys the box: the filter then sees their last events and must not ask the
// half-destroyed combo box anything.
TEST_F(NameBox, AFormWithItsListOpenedBeforeCanBeDestroyed) {
    for (const char* n : {"a", "b"}) history.AddCurrent(Entry(n, 0, {""}), 5);
    for (int round = 0; round < 20; ++round) {
        auto* owner = new QWidget;
        auto* names = new QComboBox(owner);
        auto* typed = new QLineEdit(owner);
        auto* box = new SearchConditionBox(history, names, typed, owner);  // made after the controls, as the form's
        owner->show();
        box->ShowByHistory(5);
        names->showPopup();
        QCoreApplication::processEvents();
        // Even rounds close the list first; odd rounds destroy the form with the list still open.
        if (round % 2 == 0) names->hidePopup();
        delete owner;
    }
}

TEST(EntryControls, PeriodTelKindsAndPageSize) {
    QWidget form;
    SearchConditionControls c;
    // The loop variable is a reference to the pointer, so the new check box is stored in the array
    // itself. The form owns all these widgets.
    for (auto*& t : c.telKinds) t = new QCheckBox(&form);
    auto combo = [&](QStringList items) {
        auto* b = new QComboBox(&form);
        b->addItems(items);
        return b;
    };
    QStringList months;
    for (int m = 1; m <= 12; ++m) months << QString::number(m) + QString::fromUtf8("月");
    c.fromYear = combo({QString::fromUtf8("指定しない"), "2020", "2019"});
    c.toYear = combo({"2020", "2019"});
    c.fromMonth = combo(months);
    c.toMonth = combo(months);
    c.pageSize = combo({"20", "50", "100", "200"});

    TSearchConditionEntry e;
    // Bit n belongs to check box n, so 0b1010 ticks boxes 1 and 3 and leaves box 0 clear.
    e.TelKindMask = 0b1010;
    e.PubFrom = "201903";
    e.PubTo = "202011";
    e.PageSize = 100;
    LoadEntryIntoControls(e, c);
    EXPECT_FALSE(c.telKinds[0]->isChecked());
    EXPECT_TRUE(c.telKinds[1]->isChecked());
    EXPECT_TRUE(c.telKinds[3]->isChecked());
    EXPECT_EQ(c.fromYear->currentText(), "2019");
    // The month list counts from 0, so "03" selects index 2 and, below, "11" selects index 10.
    EXPECT_EQ(c.fromMonth->currentIndex(), 2);
    EXPECT_EQ(c.toYear->currentText(), "2020");
    EXPECT_EQ(c.toMonth->currentIndex(), 10);
    EXPECT_EQ(c.pageSize->currentText(), "100");

    // The controls still show the first entry, so this load has to reset them. The period falls
    // back to the first item of each year list, January and December, and a page size of 30, which
    // is not in the list, gives "20".
    TSearchConditionEntry none;
    none.PageSize = 30;
    LoadEntryIntoControls(none, c);
    for (auto* t : c.telKinds) EXPECT_TRUE(t->isChecked());
    EXPECT_EQ(c.fromYear->currentIndex(), 0);
    EXPECT_EQ(c.fromMonth->currentIndex(), 0);
    EXPECT_EQ(c.toYear->currentIndex(), 0);
    EXPECT_EQ(c.toMonth->currentIndex(), 11);
    EXPECT_EQ(c.pageSize->currentText(), "20");
}

}  // namespace
