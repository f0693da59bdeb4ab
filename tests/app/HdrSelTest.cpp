/*
 * Tests the dialog that chooses which list columns are shown and in what order. Columns go in
 * through SetColumns, are changed through the list rows and the button handlers, and come back
 * through GetColumns. The handlers are called directly, so most tests never show the dialog. A
 * column's Id stays with it while its row changes, which is how the tests follow a column through
 * moves and resets.
 */
#include "app/listtools/HdrSel.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <vector>

#include "tests/app/ListToolsFixture.h"
#include "tests/app/PressEnter.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using namespace qv::testing_support;

class HeaderSelect : public ListToolsTest {
protected:
    HeaderSelect() : defaults(DefaultListSettings(96.0)) {}

    // Reads the order through GetColumns, the way a caller gets it. The vector is given its full
    // size before the call, one element per column.
    static std::vector<int> Ids(const THeaderSelect& dlg) {
        std::vector<TAdrsListColumn> out(kAdrsListColumnCount);
        dlg.GetColumns(out);
        std::vector<int> ids;
        for (const auto& c : out) ids.push_back(c.Id);
        return ids;
    }
    // Reads the check marks from the list widget itself, in row order, not from GetColumns.
    static std::vector<bool> Checks(const THeaderSelect& dlg) {
        std::vector<bool> checks;
        for (int i = 0; i < dlg.lvHeader->count(); ++i) checks.push_back(dlg.lvHeader->item(i)->checkState() == Qt::Checked);
        return checks;
    }
    // In the built-in order a column's Id equals its position, so this is simply 0, 1, 2 and so
    // on.
    static std::vector<int> TableOrder() {
        std::vector<int> ids;
        for (int i = 0; i < kAdrsListColumnCount; ++i) ids.push_back(i);
        return ids;
    }

    TAdrsListSettings defaults;
};

TEST_F(HeaderSelect, RowsShowTheColumnsWithTheKeywordNames) {
    G().gKeywordNames[0] = text::Sjis("地区");
    auto columns = defaults.Columns;
    // Ids 0 and 34 trade places, so a caption taken from the row number instead of the Id would
    // show up here. Only the first keyword is given a name; the second one, in row 35, still has
    // its built-in caption.
    std::swap(columns[0], columns[34]);  // keyword 1 first
    columns[5].Visible = true;
    THeaderSelect dlg;
    dlg.SetColumns(columns);
    EXPECT_EQ(dlg.windowTitle().toStdString(), "表示項目の設定");
    ASSERT_EQ(dlg.lvHeader->count(), kAdrsListColumnCount);
    EXPECT_EQ(dlg.lvHeader->item(0)->text().toStdString(), "地区");
    EXPECT_EQ(dlg.lvHeader->item(34)->text().toStdString(), "No.");
    EXPECT_EQ(dlg.lvHeader->item(35)->text().toStdString(), "キーワード２");
    EXPECT_EQ(dlg.lvHeader->item(1)->text().toStdString(), "グループ");
    for (int i = 0; i < kAdrsListColumnCount; ++i)
        EXPECT_EQ(dlg.lvHeader->item(i)->checkState() == Qt::Checked, columns[static_cast<std::size_t>(i)].Visible) << i;
    EXPECT_EQ(dlg.lvHeader->currentRow(), 0);
    EXPECT_TRUE(dlg.lvHeader->item(0)->isSelected());
}

// A move takes one row out and puts it back elsewhere, and the rows between shift by one. Sending
// row 4 to the top gives 4, 0, 1, 2, 3, not an exchange of 4 and 0. On the first or last row, a
// move further that way changes nothing.
TEST_F(HeaderSelect, MovesTakeTheFocusedRowUpOrDown) {
    const struct {
        const char* title;
        int focused;
        bool up, toEnd;
        std::vector<int> firstIds;  // the first five Ids afterwards, or
        std::vector<int> lastIds;   // the last three
        int focusAfter;
    } cases[] = {
        {"up", 3, true, false, {0, 1, 3, 2, 4}, {}, 2},
        {"top", 4, true, true, {4, 0, 1, 2, 3}, {}, 0},
        {"up on the first row", 0, true, false, {0, 1, 2, 3, 4}, {}, 0},
        {"top on the first row", 0, true, true, {0, 1, 2, 3, 4}, {}, 0},
        {"down", 1, false, false, {0, 2, 1, 3, 4}, {}, 2},
        {"bottom", 2, false, true, {0, 1, 3, 4, 5}, {47, 48, 49, 2}, 49},
        {"down on the last row", 49, false, false, {}, {47, 48, 49}, 49},
        {"bottom on the last row", 49, false, true, {}, {47, 48, 49}, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        THeaderSelect dlg;
        dlg.SetColumns(defaults.Columns);
        // Unchecking the focused row marks it, so the check state can be followed to the new
        // position.
        dlg.lvHeader->item(c.focused)->setCheckState(Qt::Unchecked);
        dlg.lvHeader->setCurrentRow(c.focused);
        if (c.up) dlg.btnUpClick(c.toEnd);
        else dlg.btnDownClick(c.toEnd);
        const auto ids = Ids(dlg);
        for (std::size_t i = 0; i < c.firstIds.size(); ++i) EXPECT_EQ(ids[i], c.firstIds[i]) << i;
        // Compares from the end: with four expected Ids and 50 columns, it looks at rows 46 to 49.
        for (std::size_t i = 0; i < c.lastIds.size(); ++i)
            EXPECT_EQ(ids[ids.size() - c.lastIds.size() + i], c.lastIds[i]) << i;
        EXPECT_EQ(dlg.lvHeader->currentRow(), c.focusAfter);
        EXPECT_TRUE(dlg.lvHeader->item(c.focusAfter)->isSelected());
        // The row keeps its check and its caption, with its slot.
        EXPECT_EQ(dlg.lvHeader->item(c.focusAfter)->checkState(), Qt::Unchecked);
        EXPECT_EQ(dlg.lvHeader->item(c.focusAfter)->text().toStdString(),
                  Utf8(HeaderCaption(defaults.Columns[static_cast<std::size_t>(c.focused)])));
    }
}

// The two resets are independent: one restores the checks and leaves the order, the other restores
// the order and lets each check travel with its column.
TEST_F(HeaderSelect, ResetsRestoreEitherTheChecksOrTheOrder) {
    THeaderSelect dlg;
    dlg.SetColumns(defaults.Columns);
    dlg.lvHeader->setCurrentRow(10);
    dlg.btnUpClick(true);  // 住所 (10) on top
    dlg.btnAllViewClick();
    EXPECT_EQ(Checks(dlg), std::vector<bool>(kAdrsListColumnCount, true));

    dlg.btnResetViewClick();
    EXPECT_EQ(Ids(dlg)[0], 10);  // order kept
    const auto checks = Checks(dlg);
    // The default is looked up by Id, since column 10 is now in row 0 and row numbers no longer
    // match the table.
    for (int i = 0; i < kAdrsListColumnCount; ++i) {
        const int id = Ids(dlg)[static_cast<std::size_t>(i)];
        EXPECT_EQ(checks[static_cast<std::size_t>(i)], AdrsListColumn(id)->DefaultVisible) << id;
    }

    dlg.lvHeader->item(0)->setCheckState(Qt::Unchecked);  // 住所 off
    // With column 10 on top, columns 0 to 9 sit one row lower, which puts Id 5 in row 6.
    dlg.lvHeader->item(6)->setCheckState(Qt::Checked);    // FAX番号 (Id 5, at row 6) on
    dlg.btnResetOrderClick();
    EXPECT_EQ(Ids(dlg), TableOrder());
    EXPECT_EQ(dlg.lvHeader->item(10)->checkState(), Qt::Unchecked);
    EXPECT_EQ(dlg.lvHeader->item(5)->checkState(), Qt::Checked);
    EXPECT_EQ(dlg.lvHeader->currentRow(), 0);
}

TEST_F(HeaderSelect, OkNeedsOneShownColumn) {
    THeaderSelect dlg;
    dlg.SetColumns(defaults.Columns);
    // With nothing checked, OK must show the message, leave the dialog unaccepted and return the
    // focus to the list.
    for (int i = 0; i < dlg.lvHeader->count(); ++i) dlg.lvHeader->item(i)->setCheckState(Qt::Unchecked);
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dlg.btnOkClick();
        EXPECT_TRUE(boxes.TextIs(0, "表示する項目は１つ以上選択してください  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.focusWidget(), dlg.lvHeader);
    }
    dlg.lvHeader->setCurrentRow(42);  // マイナンバー columns are listed like the others
    // One checked row is enough for OK to accept.
    dlg.ToggleFocusedRow();
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    std::vector<TAdrsListColumn> out(kAdrsListColumnCount);
    dlg.GetColumns(out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].Visible, i == 42) << i;
        EXPECT_EQ(out[i].Width, defaults.Columns[i].Width);  // widths pass through
    }
}

TEST_F(HeaderSelect, DoubleClickTogglesAndEnterGoesToOk) {
    THeaderSelect dlg;
    dlg.SetColumns(defaults.Columns);
    dlg.lvHeader->setCurrentRow(2);
    const Qt::CheckState before = dlg.lvHeader->item(2)->checkState();
    dlg.ToggleFocusedRow();
    EXPECT_NE(dlg.lvHeader->item(2)->checkState(), before);
    dlg.ToggleFocusedRow();
    EXPECT_EQ(dlg.lvHeader->item(2)->checkState(), before);

    // The dialog is shown and activated first because keyboard focus needs an active window. Enter
    // in the list only moves the focus to the OK button; the result shows that nothing was
    // accepted yet.
    dlg.show();
    dlg.activateWindow();
    QWidget* focus = FocusAfterEnter(dlg.lvHeader);
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName().toStdString(), "btnOk");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.hide();
}

}  // namespace
