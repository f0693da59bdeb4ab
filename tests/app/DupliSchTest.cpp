/*
 * Checks the dialog that chooses one or two items to find duplicates by. A condition is set first,
 * list rows are picked and a button's handler is called directly, after which the dialog's result
 * and its condition are read. Items are numbered from 1 with 0 for none, so the first list's row
 * is the item less one, while the second list, which starts with a row for no item, uses the
 * number itself.
 */
#include "app/listtools/DupliSch.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <array>

#include "tests/app/PressEnter.h"
#include "platform/testing/ScriptedMessageBox.h"

namespace {

using namespace qv;
using testing_support::FocusAfterEnter;

TEST(DuplicateSearch, ListsFollowTheItemsInForce) {
    TDuplicateSearch dlg;
    EXPECT_EQ(dlg.windowTitle().toStdString(), "重複データの表示");
    ASSERT_EQ(dlg.cbxItem1->count(), 4);
    ASSERT_EQ(dlg.cbxItem2->count(), 5);
    EXPECT_EQ(dlg.cbxItem1->itemText(3).toStdString(), "名前");
    EXPECT_EQ(dlg.cbxItem2->itemText(0).toStdString(), "（指定しない）");

    dlg.SetCondition({2, 4});
    EXPECT_EQ(dlg.cbxItem1->currentText().toStdString(), "住所");
    EXPECT_EQ(dlg.cbxItem2->currentText().toStdString(), "名前");
    EXPECT_TRUE(dlg.btnClear->isEnabled());

    // With no condition in force the first list still offers its first item, and there is nothing
    // to clear.
    dlg.SetCondition({0, 0});
    EXPECT_EQ(dlg.cbxItem1->currentText().toStdString(), "電話番号");
    EXPECT_EQ(dlg.cbxItem2->currentText().toStdString(), "（指定しない）");
    EXPECT_FALSE(dlg.btnClear->isEnabled());
}

TEST(DuplicateSearch, ViewRules) {
    const struct {
        const char* title;
        std::array<int, 2> inForce;
        // The lists are one row apart: index1 1 and index2 2 both mean item 2, so that pair is
        // refused.
        int index1, index2;
        int result;  // -1: the message, the dialog stays
        std::array<int, 2> chosen;
    } cases[] = {
        {"the same item twice", {0, 0}, 1, 2, -1, {}},
        {"telephone twice", {1, 3}, 0, 1, -1, {}},
        {"the items in force", {2, 0}, 1, 0, QDialog::Rejected, {}},
        {"the pair in force", {1, 3}, 0, 3, QDialog::Rejected, {}},
        {"first choice with the display off", {0, 0}, 0, 0, QDialog::Accepted, {1, 0}},
        {"another second item", {1, 3}, 0, 4, QDialog::Accepted, {1, 4}},
        {"second item dropped", {3, 1}, 2, 0, QDialog::Accepted, {3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TDuplicateSearch dlg;
        dlg.SetCondition(c.inForce);
        dlg.cbxItem1->setCurrentIndex(c.index1);
        dlg.cbxItem2->setCurrentIndex(c.index2);
        // Must exist before the click, because the message is answered while btnViewClick runs.
        ScriptedMessageBox boxes;
        if (c.result < 0) boxes.QueueAnswer(IDOK);
        dlg.btnViewClick();
        if (c.result < 0) {
            EXPECT_TRUE(boxes.TextIs(0, "同じ項目を指定できません  "));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
            EXPECT_EQ(dlg.focusWidget(), dlg.cbxItem2);
            // Rejected is also the result a new dialog starts with, so the message and the focus
            // on the second list are what show the refusal.
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            EXPECT_FALSE(dlg.isVisible());
        } else {
            EXPECT_EQ(dlg.result(), c.result);
            if (c.result == QDialog::Accepted) {
                EXPECT_EQ(dlg.GetCondition(), c.chosen);
            }
        }
    }
}

TEST(DuplicateSearch, ClearEndsWithNoItems) {
    TDuplicateSearch dlg;
    dlg.SetCondition({4, 2});
    dlg.btnClearClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetCondition(), (std::array<int, 2>{0, 0}));
}

TEST(DuplicateSearch, EnterMovesOnWithoutClosing) {
    TDuplicateSearch dlg;
    dlg.show();
    // Focus moves are reported only in an active window, so the window is shown, activated and its
    // events handled first.
    dlg.activateWindow();
    QApplication::processEvents();
    for (const auto& [from, to] : {std::pair{"cbxItem1", "cbxItem2"}, std::pair{"cbxItem2", "btnView"}}) {
        QWidget* focus = FocusAfterEnter(dlg.findChild<QWidget*>(from));
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), to);
    }
    // Enter in a dialog can press its default button; here it must just move the focus.
    EXPECT_TRUE(dlg.isVisible());
    dlg.hide();
}

}  // namespace
