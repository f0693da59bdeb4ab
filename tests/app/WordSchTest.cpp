/*
 * Checks the word search dialog and the search that walks a list's rows for a word. The dialog
 * tests set, clear and read back the word, and press Enter in its edit. The FindWord tests run on
 * FakeList, which records the rows read and selected and shares one start variable with the
 * search: -1 begins at the focused row, and a hit leaves the row after it there. Since selecting a
 * row resets that variable, the tests also pin the order in which FindWord selects and stores.
 */
#include "app/listtools/WordSch.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/app/PressEnter.h"
#include "platform/testing/ScriptedMessageBox.h"

namespace {

using namespace qv;
using testing_support::FocusAfterEnter;

TEST(WordSearchDialog, WordIsShownSelectedAndGivenBackTrimmed) {
    TWordSearch dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "一覧内のワード検索");
    dlg.SetWord(QString::fromUtf8(" \t山田　"));
    EXPECT_EQ(dlg.edtWord->selectedText(), dlg.edtWord->text());
    // Blanks and control characters go; the full-width blank is part of the word.
    EXPECT_EQ(dlg.GetWord().toStdString(), "山田　");
    dlg.SetWord(QString());
    // Qt compares a null and an empty QString as equal, so either one passes.
    EXPECT_EQ(dlg.GetWord(), QString());
    // As the list shows a stored entry: "−" and "〜" typed with an input method are CP932's.
    dlg.SetWord(QString::fromUtf8("１−１〜２"));
    // The characters look alike but differ: U+2212 has become U+FF0D, and U+301C has become
    // U+FF5E.
    EXPECT_EQ(dlg.GetWord().toStdString(), "１－１～２");
}

TEST(WordSearchDialog, ClearEmptiesTheWordAndEndsWithOk) {
    TWordSearch dlg;
    dlg.SetWord("abc");
    dlg.btnClearClick();
    // A QDialog's result starts as Rejected, so Accepted has to come from the click handler.
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.GetWord().isEmpty());
}

TEST(WordSearchDialog, EnterGoesToSearchWithoutPressingIt) {
    TWordSearch dlg;
    dlg.show();
    dlg.activateWindow();
    QWidget* focus = FocusAfterEnter(dlg.edtWord);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "btnSearch");
    // Accepting or rejecting would have hidden the dialog.
    EXPECT_TRUE(dlg.isVisible());
    dlg.hide();
}

// A list of rows of shown cells. Like the list window, every selection change puts the search
// start back to -1.
class FakeList : public IWordSearchList {
public:
    // Keeps a reference to start, so it must be the same variable that FindWord is given and must
    // outlive the list.
    FakeList(std::vector<std::vector<std::u16string>> rows, int focused, int& start)
        : rows_(std::move(rows)), focused_(focused), start_(start) {}
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int FocusedRow() const override { return focused_; }
    std::optional<std::vector<std::u16string>> ShownCells(int row) override {
        // Noted before the unreadable check, so a failed read counts as a visit too. The row is
        // not range-checked and must lie in 0 to RowCount() - 1.
        visited.push_back(row);
        if (unreadable.count(row)) return std::nullopt;
        return rows_[static_cast<std::size_t>(row)];
    }
    void SelectRow(int row) override {
        start_ = -1;
        focused_ = row;
        selected.push_back(row);
    }

    std::set<int> unreadable;
    std::vector<int> visited;
    std::vector<int> selected;

private:
    std::vector<std::vector<std::u16string>> rows_;
    int focused_;
    int& start_;
};

TEST(FindWord, VisitsEveryRowOnceFromTheStartAndWraps) {
    const std::vector<std::vector<std::u16string>> book = {
        {u"1", u"山田商店", u"03-1234-5678"},
        {u"2", u"鈴木", u"06-1111-2222"},
        {u"3", u"ＡＢＣ商事", u"03-9999-0000"},
        {u"4", u"山田工務店", u"03-5555-0000"},
    };
    // Example: "0000" with row 1 focused misses there, hits row 2 and leaves start at 3; the next
    // search hits row 3 and leaves 4, one past the end; the third wraps to row 0 and comes to row
    // 2 again.
    const struct {
        const char* title;
        std::u16string word;
        int focused;
        std::vector<int> hits;  // rows found by the first search and each next one; -1 nothing
    } cases[] = {
        {"only in the focused row", u"鈴木", 1, {1, 1, 1}},
        {"two rows below the focused one", u"0000", 1, {2, 3, 2}},
        {"after a hit on the last row the first row", u"山田", 3, {3, 0, 3}},
        {"the focused row is searched first", u"山田", 0, {0, 3, 0}},
        {"three rows", u"03-", 1, {2, 3, 0, 2}},
        {"no focused row starts at the first", u"山田", -1, {0, 3}},
        {"hyphens belong to the text", u"1234-5678", 2, {0}},
        {"case and width differ", u"abc", 0, {-1}},
        {"half-width against full-width", u"ABC", 0, {-1}},
        {"nowhere", u"佐藤", 2, {-1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        int start = -1;
        FakeList list(book, c.focused, start);
        for (std::size_t i = 0; i < c.hits.size(); ++i) {
            // The selections pile up over the searches of a case, while the visits are cleared
            // before each one.
            const std::size_t before = list.selected.size();
            list.visited.clear();
            const bool found = FindWord(list, c.word, start, nullptr);
            EXPECT_EQ(found, c.hits[i] >= 0) << i;
            if (c.hits[i] >= 0) {
                ASSERT_EQ(list.selected.size(), before + 1);
                EXPECT_EQ(list.selected.back(), c.hits[i]) << i;
                // SelectRow has just put start back to -1, so this holds only when FindWord stores
                // the new start after selecting.
                EXPECT_EQ(start, c.hits[i] + 1);
            } else {
                EXPECT_EQ(list.selected.size(), before);
                // A miss costs one full lap, with no row read twice.
                EXPECT_EQ(list.visited.size(), book.size());
            }
        }
    }
}

TEST(FindWord, AUserSelectionMakesTheSearchStartAtTheFocusedRow) {
    int start = -1;
    FakeList list({{u"a"}, {u"b"}, {u"a"}, {u"a"}}, 0, start);
    ASSERT_TRUE(FindWord(list, u"a", start, nullptr));
    EXPECT_EQ(list.selected.back(), 0);
    list.SelectRow(3);  // the user
    // The first hit left start at 1, from where the search would stop at row 2; the selection's
    // reset makes it begin at row 3.
    ASSERT_TRUE(FindWord(list, u"a", start, nullptr));
    EXPECT_EQ(list.selected.back(), 3);
}

TEST(FindWord, AnUnreadableRowEndsTheSearch) {
    int start = -1;
    FakeList list({{u"x"}, {u"x"}, {u"word"}}, 0, start);
    list.unreadable = {1};
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    EXPECT_FALSE(FindWord(list, u"word", start, nullptr));
    EXPECT_TRUE(boxes.TextIs(0, "アドレス帳が読み出せませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    // Row 2 holds the word, but the search gives up at row 1 and never gets there.
    EXPECT_TRUE(list.selected.empty());
    EXPECT_EQ(start, -1);
}

TEST(FindWord, NoRowsOrNoWordFindNothing) {
    int start = -1;
    FakeList empty({}, -1, start);
    EXPECT_FALSE(FindWord(empty, u"a", start, nullptr));
    FakeList list({{u"a"}}, 0, start);
    // An empty word would be found in any text, so it has to be turned away before a row is read.
    EXPECT_FALSE(FindWord(list, u"", start, nullptr));
    EXPECT_TRUE(list.selected.empty());
    EXPECT_TRUE(list.visited.empty());
}

}  // namespace
