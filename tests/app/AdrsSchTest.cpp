/*
 * Drives the narrow-down dialog TAddressSearch the way a user would: a test sets its widgets,
 * calls a click handler directly, then reads back the widgets, BuildItem, Items, Patterns or
 * GetCondition. The view comes from the settings file when the dialog is made, so a test that
 * wants the advanced view writes that file first. Paths and keyword names come from the globals
 * behind G(), which several tests change before the step that uses them. Where a message is
 * expected, a ScriptedMessageBox with a queued answer must exist before the command runs.
 */
#include "app/listtools/AdrsSch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "app/shared/ImeMode.h"
#include "tests/app/ListToolsFixture.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;
using namespace qv::testing_support;
namespace fs = std::filesystem;
using text::Sjis;

// Builds an expected item field by field; text is taken as already encoded. For list rows v1 is
// the position in the list, and for year-month rows v1 and v2 are year * 100 + month, so January
// 2015 is 201501.
TNarrowDownItem Item(int itemNo, int kind, std::string text, int v1 = 0, int v2 = 0, int match = kMatchNone,
                     bool notFlag = false) {
    return TNarrowDownItem{itemNo, kind, std::move(text), v1, v2, match, notFlag};
}

// For items whose text is held in Shift-JIS. The name rows such as 15 and 19 hold EncodeWideHex
// text instead and are built with Item directly.
TNarrowDownItem TextItem(int itemNo, const char* utf8, int match) {
    return Item(itemNo, kNarrowText, Sjis(utf8), 0, 0, match);
}

// The helpers take the dialog as an argument instead of keeping one in the fixture, so a test can
// hold several at once, as the pattern test does to see that a later dialog lists the saved names.
class AddressSearch : public ListToolsTest {
protected:
    // A dialog in the advanced view (ViewType 1 in the settings file).
    std::unique_ptr<TAddressSearch> Advanced() {
        // Must be written before the constructor runs, because the dialog already reports its view
        // right after construction.
        tmp.WriteFile("user/Quvarn215.ini", "[ADRS SCH]\r\nViewType=1\r\n");
        return std::make_unique<TAddressSearch>();
    }

    // The columns are the item name, its content, and the match kind or 以外. The row must exist:
    // topLevelItem gives null past the end and the result is used unchecked.
    static std::vector<std::string> RowTexts(const TAddressSearch& dlg, int row) {
        const QTreeWidgetItem* line = dlg.lvCondition->topLevelItem(row);
        return {line->text(0).toStdString(), line->text(1).toStdString(), line->text(2).toStdString()};
    }
    static std::vector<std::string> Entries(const QComboBox* box) {
        std::vector<std::string> out;
        for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
        return out;
    }
    static void SelectRows(TAddressSearch& dlg, std::initializer_list<int> rows) {
        // Without this the rows selected earlier, such as the one the dialog selects after an add,
        // could stay in the selection.
        dlg.lvCondition->clearSelection();
        for (int r : rows) dlg.lvCondition->topLevelItem(r)->setSelected(true);
    }
    // The result is in list order, not in the order of selection, so it can be compared with a
    // plain ascending vector.
    static std::vector<int> SelectedRows(const TAddressSearch& dlg) {
        std::vector<int> rows;
        for (int i = 0; i < dlg.lvCondition->topLevelItemCount(); ++i)
            if (dlg.lvCondition->topLevelItem(i)->isSelected()) rows.push_back(i);
        return rows;
    }
    // The focus is on box or on its edit.
    static bool HasFocus(const TAddressSearch& dlg, const QComboBox* box) {
        // The dialog's own focusWidget is asked, not the application's, because it also answers
        // for a dialog that was not shown or activated. For a box that is not editable lineEdit()
        // is null, which cannot equal f here.
        const QWidget* f = dlg.focusWidget();
        return f && (f == box || f == box->lineEdit());
    }
    // Adds a text item on 顧客コード.
    static void AddCode(TAddressSearch& dlg, const QString& code) {
        // The row comes first: changing to another row empties the edit, so a text set before it
        // would be lost.
        dlg.cbxItem->setCurrentIndex(0);
        dlg.edtContent->setText(code);
        dlg.bbtnAddClick();
    }
};

TEST_F(AddressSearch, OpensInTheRememberedViewAndKeepsIt) {
    // Set before the dialog is made, since the item list takes the keyword names from here.
    G().gKeywordNames[0] = Sjis("地区");
    {
        // This dialog ends with the block, so the settings file is read back after it is gone.
        TAddressSearch dlg;
        EXPECT_EQ(dlg.ViewType(), 0);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "絞り込み");
        EXPECT_EQ(dlg.HelpContext(), 46);
        // isHidden is used because the dialog is not shown: isVisible would be false for every
        // child, while isHidden tells whether the child itself was hidden.
        EXPECT_TRUE(dlg.pnlPattern->isHidden());
        EXPECT_TRUE(dlg.pnlCondition->isHidden());
        EXPECT_FALSE(dlg.gbxItem->isHidden());
        EXPECT_EQ(dlg.btnChangeView->text().toStdString(), "高度な設定方法に切り替える");
        ASSERT_EQ(dlg.cbxItem->count(), 34);
        EXPECT_EQ(dlg.cbxItem->itemText(0).toStdString(), "顧客コード");
        // The keyword rows start at 24, so gKeywordNames[0] names row 24. Row 31 is 24 + 7, the
        // eighth keyword; it was given no name here and shows the default one.
        EXPECT_EQ(dlg.cbxItem->itemText(24).toStdString(), "地区");
        EXPECT_EQ(dlg.cbxItem->itemText(31).toStdString(), "キーワード８");
        EXPECT_EQ(dlg.cbxItem->itemText(33).toStdString(), "シンボルマーク");
        EXPECT_EQ(dlg.cbxItem->currentIndex(), 0);
        // The order matters: other tests compare the box's index with the kMatch values, 0 with
        // kMatchPrefix and 1 with kMatchContains, and index 2 has to build kMatchSuffix.
        EXPECT_EQ(Entries(dlg.cbxCondition), (std::vector<std::string>{"前方一致", "あいまい", "後方一致"}));
        EXPECT_EQ(dlg.cbxCondition->currentIndex(), 0);
        EXPECT_FALSE(dlg.chkNotCondition->isChecked());
        EXPECT_TRUE(dlg.rbAnd->isChecked());

        dlg.btnChangeViewClick();
        EXPECT_EQ(dlg.ViewType(), 1);
        EXPECT_EQ(dlg.windowTitle().toStdString(), "絞り込み - 高度な設定");
        EXPECT_EQ(dlg.HelpContext(), 47);
        EXPECT_FALSE(dlg.pnlPattern->isHidden());
        EXPECT_FALSE(dlg.pnlCondition->isHidden());
        EXPECT_EQ(dlg.btnChangeView->text().toStdString(), "通常の設定方法に戻す");
        dlg.reject();  // written also after キャンセル
    }
    // The fallback of -1 is neither view, so a missing key cannot pass for a kept one.
    EXPECT_EQ(IniFile(SettingsFile()).ReadInteger("ADRS SCH", "ViewType", -1), 1);
    TAddressSearch again;
    EXPECT_EQ(again.ViewType(), 1);
    EXPECT_FALSE(again.pnlPattern->isHidden());
}

// The item list drops down ten rows with a scroll bar, not all 34 items at once.
TEST_F(AddressSearch, TheItemListDropsDownTenRows) {
    TAddressSearch dlg;
    dlg.show();
    QStyleOptionComboBox option;
    option.initFrom(dlg.cbxItem);
    option.editable = false;
    // Qt ignores maxVisibleItems for a box that is not editable when the style answers this hint
    // with true and pops up a menu-like list. The limit of ten below works only with 0 here. The
    // box is passed along because a style may answer differently for one widget.
    EXPECT_EQ(dlg.cbxItem->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, dlg.cbxItem), 0);
    EXPECT_EQ(dlg.cbxItem->maxVisibleItems(), 10);
    dlg.cbxItem->showPopup();
    QAbstractItemView* list = dlg.cbxItem->view();
    ASSERT_TRUE(list->isVisible());
    const int rowHeight = list->sizeHintForRow(0);
    // The bounds leave room for frames and rounding: with rows 20 pixels high the list may be 180
    // to 202 pixels, far below the 680 that 34 rows would take.
    EXPECT_LE(list->viewport()->height(), rowHeight * 10 + 2);
    EXPECT_GE(list->viewport()->height(), rowHeight * 9);
    dlg.cbxItem->hidePopup();
}

TEST_F(AddressSearch, AViewThatCannotBeKeptIsTold) {
    // The directory "gone" is not created, so writing the settings file there fails.
    G().gUserPath = (tmp.path() / "gone").string() + "/";
    ScriptedMessageBox boxes;
    { TAddressSearch unchanged; }
    EXPECT_EQ(boxes.Count(), 0u);  // nothing the user asked for was lost
    boxes.QueueAnswer(IDOK);
    {
        TAddressSearch dlg;
        dlg.btnChangeViewClick();
    }
    // Checked after the dialog has gone, so the test holds whether the message comes at the switch
    // or at the end of the dialog.
    EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  \r\n" + (tmp.path() / "gone" / "Quvarn215.ini").string() + "  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
}

TEST_F(AddressSearch, TheEditorFollowsTheItemRow) {
    // The table starts with row 1, not 0, on purpose: the dialog opens on row 0, and choosing the
    // current row again keeps the text, so the check for an emptied edit would fail there.
    const struct {
        int row;
        const char* control;
        int limit;  // bytes, or characters for the wide edit; -1 not looked at
        int ime;    // 0 not looked at
        bool label, condition, notCheck;
    } cases[] = {
        {1, "edtContent", 13, kImeClose, true, true, false},
        {0, "edtContent", 20, kImeClose, true, true, false},
        {8, "edtContent", 256, kImeHiragana, true, true, false},
        {11, "edtContent", 112, kImeHiragana, true, true, false},
        {28, "edtContent", 100, kImeHiragana, true, true, false},
        {32, "edtContent", 0, kImeHiragana, true, true, false},
        {15, "edtContentTnt", 15, kImeHiragana, true, true, false},
        {23, "edtContentTnt", 11, kImeHiragana, true, true, false},
        {13, "cbxContentRW", 50, 0, true, true, false},
        {2, "cbxContentRO", -1, 0, true, false, true},
        {33, "cbxContentRO", -1, 0, true, false, true},
        {4, "pnlContentPubDate", -1, 0, false, false, false},
    };
    TAddressSearch dlg;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Both edits get a text before the change, so one that the new row fails to empty is
        // noticed.
        dlg.edtContent->setText("left over");
        dlg.edtContentTnt->setText("left over");
        dlg.cbxItem->setCurrentIndex(c.row);
        // Exactly one of the five editors may be visible for a row. They are looked up by object
        // name, so renaming a widget in the dialog must be followed here and in the table.
        for (const char* name : {"edtContent", "edtContentTnt", "cbxContentRW", "cbxContentRO", "pnlContentPubDate"})
            EXPECT_EQ(dlg.findChild<QWidget*>(name)->isHidden(), std::string(name) != c.control) << name;
        EXPECT_EQ(dlg.lblCondition->isHidden(), !c.label);
        EXPECT_EQ(dlg.cbxCondition->isHidden(), !c.condition);
        EXPECT_EQ(dlg.chkNotCondition->isHidden(), !c.notCheck);
        if (std::string(c.control) == "edtContent") {
            EXPECT_TRUE(dlg.edtContent->text().isEmpty());
            EXPECT_EQ(dlg.edtContent->property("byteLimit").toInt(), c.limit);
            EXPECT_EQ(ImeModeOf(dlg.edtContent), c.ime);
            // Closed, the input method is off, and a later row's mode turns it on again.
            EXPECT_EQ(AcceptsInputMethod(*dlg.edtContent), c.ime != kImeClose);
        } else if (std::string(c.control) == "edtContentTnt") {
            EXPECT_TRUE(dlg.edtContentTnt->text().isEmpty());
            EXPECT_EQ(dlg.edtContentTnt->maxLength(), c.limit);
        } else if (std::string(c.control) == "cbxContentRW") {
            EXPECT_EQ(dlg.cbxContentRW->lineEdit()->property("byteLimit").toInt(), c.limit);
        }
    }

    // The order of these lists is part of the stored data: the position becomes the item's first
    // value, so 会社 is 1 and ★ is 5. Reordering them would change the meaning of saved patterns.
    dlg.cbxItem->setCurrentIndex(9);
    EXPECT_EQ(Entries(dlg.cbxContentRO), (std::vector<std::string>{"個人", "会社"}));
    EXPECT_EQ(dlg.cbxContentRO->currentIndex(), 0);
    dlg.cbxItem->setCurrentIndex(33);
    EXPECT_EQ(Entries(dlg.cbxContentRO), (std::vector<std::string>{"●", "▲", "▼", "■", "◆", "★"}));

    dlg.cbxItem->setCurrentIndex(4);
    // The years run from 2016 down to 1995, which is 22 entries with the newest first. The preset
    // range is the widest one, from the last year entry to the first.
    ASSERT_EQ(dlg.cbxPubFromYear->count(), 22);
    EXPECT_EQ(dlg.cbxPubFromYear->itemText(0).toStdString(), "2016年");
    EXPECT_EQ(dlg.cbxPubFromYear->currentText().toStdString(), "1995年");
    EXPECT_EQ(dlg.cbxPubFromMonth->currentText().toStdString(), "1月");
    EXPECT_EQ(dlg.cbxPubToYear->currentText().toStdString(), "2016年");
    EXPECT_EQ(dlg.cbxPubToMonth->currentText().toStdString(), "12月");

    // The same row again keeps what was typed.
    dlg.cbxItem->setCurrentIndex(0);
    dlg.edtContent->setText("kept");
    // Called directly, because setCurrentIndex with the row already current sends no change
    // signal.
    dlg.cbxItemChange();
    EXPECT_EQ(dlg.edtContent->text().toStdString(), "kept");

    // A typed text longer than the item's bytes is cut without splitting a character.
    dlg.cbxItem->setCurrentIndex(1);  // 13 bytes
    // The signal is sent by hand since setText does not emit textEdited. Ten digits take 10 bytes
    // and each あ takes 2 in Shift-JIS: the first ends at 12, the second would end at 14, over the
    // 13 allowed. Cutting at 13 would leave half a character, so the result stops at 12.
    dlg.edtContent->textEdited(QString::fromUtf8("0123456789ああ"));
    EXPECT_EQ(dlg.edtContent->text().toStdString(), "0123456789あ");
}

// Whatever the item, the editor keeps its height: the dialog neither shrinks nor moves its
// buttons when a date item hides the condition row.
TEST_F(AddressSearch, TheEditorKeepsItsHeightForEveryItem) {
    for (int view : {0, 1}) {
        SCOPED_TRACE(view);
        tmp.WriteFile("user/Quvarn215.ini", "[ADRS SCH]\r\nViewType=" + std::to_string(view) + "\r\n");
        TAddressSearch dlg;
        dlg.show();
        // Lets the layout settle, so the heights taken next, for the opening row, are final ones.
        QApplication::processEvents();
        const int editor = dlg.gbxItem->height();
        const int dialog = dlg.height();
        for (int row : {4, 2, 13, 15, 0, 4}) {  // date, list, history, wide text, text, date again
            dlg.cbxItem->setCurrentIndex(row);
            QApplication::processEvents();
            EXPECT_EQ(dlg.gbxItem->height(), editor) << "row " << row;
            EXPECT_EQ(dlg.height(), dialog) << "row " << row;
        }
    }
}

TEST_F(AddressSearch, HistoryRowsOfferTheEarlierInputs) {
    TDataModuleSettings settings;
    settings.DataPath = tmp.path() / "data";
    settings.HistoryPath = tmp.path() / "data" / "History";
    TDMQuvarn215 dm(settings);
    dm.CreateDatabase();
    // A list has to be loaded before the dialog offers it; the post list is left unloaded on
    // purpose for the last check below.
    ASSERT_TRUE(dm.DptmntHistory->LoadFromFile());
    dm.DptmntHistory->Add(Sjis("営業部"), 1);
    dm.DptmntHistory->Add(Sjis("総務部"), 2);
    // This keyword history belongs to row 30, the seventh keyword (24 + 6), not to the second
    // keyword as its index might suggest.
    ASSERT_TRUE(dm.KeywordHistory[1]->LoadFromFile());
    dm.KeywordHistory[1]->Add(Sjis("重要"), 1);

    // The dialog gets the address of dm, which is declared earlier and so outlives it.
    TAddressSearch dlg(nullptr, &dm);
    dlg.cbxItem->setCurrentIndex(12);
    EXPECT_EQ(Entries(dlg.cbxContentRW), (std::vector<std::string>{"営業部", "総務部"}));
    // The earlier inputs are merely offered: none is filled in, so an untouched editor does not
    // narrow down by an old value.
    EXPECT_TRUE(dlg.cbxContentRW->currentText().isEmpty());
    dlg.cbxItem->setCurrentIndex(30);
    EXPECT_EQ(Entries(dlg.cbxContentRW), (std::vector<std::string>{"重要"}));
    dlg.cbxItem->setCurrentIndex(13);  // the post list was never loaded
    EXPECT_EQ(dlg.cbxContentRW->count(), 0);
}

TEST_F(AddressSearch, TheEditorBuildsItsItem) {
    // An empty text builds kMatchNone, the blank test, although the condition box stands at 前方一致.
    // Hyphens are dropped from telephone numbers and postal codes, while spaces in a company name
    // are kept.
    const struct {
        const char* title;
        int row;
        std::function<void(TAddressSearch&)> input;
        TNarrowDownItem expected;
    } cases[] = {
        {"telephone loses its hyphens", 1, [](TAddressSearch& d) { d.edtContent->setText("03-1234-5678"); },
         TextItem(1, "0312345678", kMatchPrefix)},
        {"postal code", 7,
         [](TAddressSearch& d) {
             d.edtContent->setText("123-4567");
             d.cbxCondition->setCurrentIndex(2);
         },
         TextItem(7, "1234567", kMatchSuffix)},
        {"empty company name: the blank test", 11, [](TAddressSearch&) {}, TextItem(11, "", kMatchNone)},
        {"not trimmed", 11,
         [](TAddressSearch& d) {
             d.edtContent->setText(QString::fromUtf8(" 商事 "));
             d.cbxCondition->setCurrentIndex(1);
         },
         TextItem(11, " 商事 ", kMatchContains)},
        {"name in the wide form", 15, [](TAddressSearch& d) { d.edtContentTnt->setText(QString::fromUtf8("山田")); },
         Item(15, kNarrowText, EncodeWideHex(u"山田"), 0, 0, kMatchPrefix)},
        {"department", 12,
         [](TAddressSearch& d) {
             d.cbxContentRW->setEditText(QString::fromUtf8("営業"));
             d.cbxCondition->setCurrentIndex(1);
         },
         TextItem(12, "営業", kMatchContains)},
        {"main number, other than", 2, [](TAddressSearch& d) { d.chkNotCondition->setChecked(true); },
         Item(2, kNarrowList, "", 0, 0, kMatchNone, true)},
        {"symbol mark", 33, [](TAddressSearch& d) { d.cbxContentRO->setCurrentIndex(5); },
         Item(33, kNarrowList, "", 5)},
        {"a range given backwards", 4,
         [](TAddressSearch& d) {
             // From is 2016 * 100 + 3 = 201603 and To is 2015 * 100 + 1 = 201501. BuildItem swaps
             // them, so the lower month comes first in the item.
             d.cbxPubFromYear->setCurrentIndex(0);   // 2016
             d.cbxPubFromMonth->setCurrentIndex(2);  // 3
             d.cbxPubToYear->setCurrentIndex(1);     // 2015
             d.cbxPubToMonth->setCurrentIndex(0);    // 1
         },
         Item(4, kNarrowYearMonth, "", 201501, 201603)},
        {"the whole range", 4, [](TAddressSearch&) {}, Item(4, kNarrowYearMonth, "", 199501, 201612)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TAddressSearch dlg;
        dlg.chkNotCondition->setChecked(true);  // counts only for list rows, which uncheck it first
        dlg.cbxItem->setCurrentIndex(c.row);
        // Runs after the row is chosen, because that choice resets the editor. In the other order
        // the case "main number, other than" would lose its check mark.
        c.input(dlg);
        EXPECT_EQ(dlg.BuildItem(), c.expected);
    }
}

TEST_F(AddressSearch, ConditionRowsShowTheirItems) {
    G().gKeywordNames[0] = Sjis("地区");
    // Months are padded to two digits here, 201501 giving 2015年01月, unlike in the boxes, which
    // show 1月. In the last two cases 9 is past the six marks, 40 is past the 34 item rows and 7 is
    // no match kind; those columns stay empty and the row is still listed.
    const struct {
        TNarrowDownItem item;
        std::vector<std::string> texts;
    } cases[] = {
        {TextItem(11, "", kMatchNone), {"会社名", "＜空白＞", ""}},
        {Item(15, kNarrowText, EncodeWideHex(u"山田"), 0, 0, kMatchPrefix), {"名前", "山田", "前方一致"}},
        {TextItem(1, "03", kMatchContains), {"電話番号", "03", "あいまい"}},
        {TextItem(24, "北", kMatchSuffix), {"地区", "北", "後方一致"}},
        {Item(2, kNarrowList, "", 0, 0, kMatchNone, true), {"代表電話", "代表", "以外"}},
        {Item(9, kNarrowList, "", 1), {"個人会社区分", "会社", ""}},
        {Item(33, kNarrowList, "", 3), {"シンボルマーク", "■", ""}},
        {Item(4, kNarrowYearMonth, "", 201501, 201603), {"初期掲載年月", "2015年01月～2016年03月", ""}},
        // What only a hand-made file holds shows what can be shown.
        {Item(33, kNarrowList, "", 9), {"シンボルマーク", "", ""}},
        {Item(40, kNarrowText, "x", 0, 0, 7), {"", "x", ""}},
    };
    TNarrowDownCondition condition;
    for (const auto& c : cases) condition.Items.push_back(c.item);
    auto dlg = Advanced();
    dlg->SetCondition(condition);
    // An ASSERT, since RowTexts would go through a null row if the list were shorter than the
    // table.
    ASSERT_EQ(dlg->lvCondition->topLevelItemCount(), static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(RowTexts(*dlg, static_cast<int>(i)), cases[i].texts) << i;
}

TEST_F(AddressSearch, TheSimpleViewNarrowsDownByTheEditorsItem) {
    TNarrowDownCondition three;
    three.Items = {TextItem(11, "商事", kMatchContains), TextItem(1, "03", kMatchPrefix), Item(9, kNarrowList, "", 1)};
    // Differs from the And that a new dialog has checked, so the test sees that the value is
    // really carried in and out again.
    three.AndAll = false;
    TAddressSearch dlg;
    dlg.SetCondition(three);
    EXPECT_TRUE(dlg.btnClear->isEnabled());
    EXPECT_TRUE(dlg.rbOr->isChecked());
    EXPECT_EQ(dlg.cbxItem->currentIndex(), 11);  // the first item in the editor
    EXPECT_EQ(dlg.edtContent->text().toStdString(), "商事");
    EXPECT_EQ(dlg.cbxCondition->currentIndex(), kMatchContains);

    dlg.edtContent->setText(QString::fromUtf8("物産"));
    dlg.btnViewClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    TNarrowDownCondition out;
    // In the simple view the editor alone makes the result: the second and third items of the
    // condition given are dropped, while the Or choice survives.
    dlg.GetCondition(out);
    ASSERT_EQ(out.Items.size(), 1u);
    EXPECT_EQ(out.Items[0], TextItem(11, "物産", kMatchContains));
    EXPECT_FALSE(out.AndAll);

    TAddressSearch none;
    none.SetCondition(TNarrowDownCondition{});
    EXPECT_FALSE(none.btnClear->isEnabled());

    TAddressSearch clearing;
    clearing.SetCondition(three);
    // In the simple view clearing also closes the dialog as accepted, so the caller takes over the
    // empty condition.
    clearing.btnClearClick();
    EXPECT_EQ(clearing.result(), QDialog::Accepted);
    // out still holds the item from above, so an empty list here shows that GetCondition replaces
    // the old contents instead of adding to them.
    clearing.GetCondition(out);
    EXPECT_TRUE(out.Items.empty());
}

TEST_F(AddressSearch, ShowItemPutsAnItemBackIntoTheEditor) {
    // One item for each kind of editor, with values that differ from the editor's presets, so an
    // item that was not put back would build something else.
    const TNarrowDownItem items[] = {
        TextItem(1, "0312345678", kMatchSuffix),
        TextItem(11, "", kMatchNone),
        Item(19, kNarrowText, EncodeWideHex(u"花子"), 0, 0, kMatchContains),
        TextItem(29, "重要", kMatchPrefix),
        Item(2, kNarrowList, "", 0, 0, kMatchNone, true),
        Item(33, kNarrowList, "", 4),
        Item(4, kNarrowYearMonth, "", 200002, 201011),
    };
    auto dlg = Advanced();
    TNarrowDownCondition condition;
    condition.Items.assign(std::begin(items), std::end(items));
    dlg->SetCondition(condition);
    for (std::size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(i);
        // Moved away from 前方一致 before every double click, so a match kind that is not put back
        // shows up for the prefix, contains and blank items.
        dlg->cbxCondition->setCurrentIndex(2);
        dlg->lvConditionDblClick(static_cast<int>(i));
        EXPECT_EQ(dlg->cbxItem->currentIndex(), items[i].ItemNo);
        EXPECT_EQ(dlg->BuildItem(), items[i]);
    }
    // The last item of the loop is the date range with kMatchNone; its double click has turned the
    // 2 set just before into 0.
    EXPECT_EQ(dlg->cbxCondition->currentIndex(), kMatchPrefix);  // a blank test shows 前方一致
}

TEST_F(AddressSearch, AddChangeDeleteAndClear) {
    auto dlg = Advanced();
    dlg->SetCondition(TNarrowDownCondition{});
    EXPECT_FALSE(dlg->bbtnSavePattern->isEnabled());
    EXPECT_FALSE(dlg->bbtnClear->isEnabled());

    AddCode(*dlg, "A");
    AddCode(*dlg, "A");  // equal: nothing added, no message
    ASSERT_EQ(dlg->Items().size(), 1u);
    // The refused second add leaves the row of the first one selected.
    EXPECT_EQ(SelectedRows(*dlg), std::vector<int>{0});
    EXPECT_TRUE(dlg->bbtnSavePattern->isEnabled());
    EXPECT_TRUE(dlg->bbtnUpdate->isEnabled());

    // "A" is already in row 0, so row i now holds "Ai" and the numbers below can be read as row
    // numbers. The ten rows are also the limit.
    for (int i = 1; i < 10; ++i) AddCode(*dlg, QString("A%1").arg(i));
    ASSERT_EQ(dlg->Items().size(), 10u);
    EXPECT_EQ(SelectedRows(*dlg), std::vector<int>{9});
    EXPECT_FALSE(dlg->bbtnAdd->isEnabled());
    // The handler is called although the button is disabled, so it has to refuse the eleventh item
    // by itself.
    AddCode(*dlg, "B");
    EXPECT_EQ(dlg->Items().size(), 10u);

    // Change: to an item that another row holds, nothing; else the first selected row.
    SelectRows(*dlg, {2, 4});
    // Called directly, so the button states checked next do not depend on the selection signal.
    // Change needs a single row, Delete takes several.
    dlg->UpdateButtons();
    EXPECT_FALSE(dlg->bbtnUpdate->isEnabled());
    EXPECT_TRUE(dlg->bbtnDelete->isEnabled());
    // Row 5 holds A5 already, so changing row 2 to it would make a duplicate and is refused.
    dlg->edtContent->setText("A5");
    dlg->bbtnUpdateClick();
    EXPECT_EQ(dlg->Items()[2].Text, "A2");
    dlg->edtContent->setText("C");
    dlg->bbtnUpdateClick();
    EXPECT_EQ(dlg->Items()[2].Text, "C");
    EXPECT_EQ(dlg->Items()[4].Text, "A4");
    EXPECT_EQ(RowTexts(*dlg, 2)[1], "C");

    // Delete every selected row; the row at the first removed position is selected.
    dlg->bbtnDeleteClick();
    ASSERT_EQ(dlg->Items().size(), 8u);
    EXPECT_EQ(dlg->Items()[2].Text, "A3");
    EXPECT_EQ(SelectedRows(*dlg), std::vector<int>{2});
    EXPECT_TRUE(dlg->bbtnAdd->isEnabled());
    SelectRows(*dlg, {6, 7});
    // Rows 6 and 7 are the last of eight. Six remain, position 6 no longer exists, and the
    // selection falls back to row 5.
    dlg->bbtnDeleteClick();
    EXPECT_EQ(SelectedRows(*dlg), std::vector<int>{5});  // beyond the end: the last row

    // Without a selection the commands only move the focus.
    dlg->lvCondition->clearSelection();
    // D is in no row, so the refused change is due to the missing selection and not to a
    // duplicate.
    dlg->edtContent->setText("D");
    dlg->bbtnUpdateClick();
    dlg->bbtnDeleteClick();
    EXPECT_EQ(dlg->Items().size(), 6u);
    EXPECT_EQ(dlg->focusWidget(), dlg->lvCondition);

    dlg->bbtnClearClick();
    EXPECT_TRUE(dlg->Items().empty());
    EXPECT_EQ(dlg->lvCondition->topLevelItemCount(), 0);
    EXPECT_FALSE(dlg->bbtnClear->isEnabled());
    EXPECT_FALSE(dlg->bbtnDelete->isEnabled());
    // With no rows left there is nothing to select, so the focus goes to the item box instead of
    // the list.
    dlg->bbtnUpdateClick();
    EXPECT_TRUE(HasFocus(*dlg, dlg->cbxItem));

    dlg->rbOr->setChecked(true);
    AddCode(*dlg, "E");
    TNarrowDownCondition out;
    dlg->GetCondition(out);
    EXPECT_FALSE(out.AndAll);
    EXPECT_EQ(out.Items.size(), 1u);
}

TEST_F(AddressSearch, PatternNamesMustBeGiven) {
    // The three commands share one set of checks through a member pointer. A name of spaces counts
    // as empty. In the last case 得意先 is three characters, so the one that cannot be saved is the
    // fourth, and the message counts characters rather than bytes.
    const struct {
        void (TAddressSearch::*command)();
        const char* message;
        std::vector<const char*> typed;
    } cases[] = {
        {&TAddressSearch::bbtnViewPatternClick, "表示したいパターン名を入力してください  ", {"", "   "}},
        {&TAddressSearch::bbtnSavePatternClick, "保存するにはパターン名を入力してください  ", {"", "   "}},
        {&TAddressSearch::bbtnDeletePatternClick, "削除したいパターン名を入力してください  ", {"", "   "}},
        {&TAddressSearch::bbtnSavePatternClick,
         "「パターン名」の4文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ",
         {"得意先\xF0\x9F\x98\x80"}},
    };
    for (const auto& c : cases) {
        for (const char* typed : c.typed) {
            SCOPED_TRACE(c.message);
            auto dlg = Advanced();
            // Gives the dialog something to save, so the name is the sole reason for the refusal.
            AddCode(*dlg, "A");
            dlg->cbxPattern->setEditText(QString::fromUtf8(typed));
            ScriptedMessageBox boxes;
            boxes.QueueAnswer(IDOK);
            (dlg.get()->*c.command)();
            EXPECT_TRUE(boxes.TextIs(0, c.message));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
            EXPECT_TRUE(HasFocus(*dlg, dlg->cbxPattern));
            EXPECT_FALSE(fs::exists(DataFile("Search.ptn")));
        }
    }
}

TEST_F(AddressSearch, PatternsAreSavedShownAndDeleted) {
    auto dlg = Advanced();
    EXPECT_FALSE(dlg->bbtnViewPattern->isEnabled());
    EXPECT_FALSE(dlg->bbtnDeletePattern->isEnabled());
    AddCode(*dlg, "A");
    // The spaces around the name are cut off before saving, as the stored name below shows.
    dlg->cbxPattern->setEditText(QString::fromUtf8(" 得意先 "));
    dlg->bbtnSavePatternClick();
    // The editor's A is still listed, so the second pattern holds A and B joined by Or.
    AddCode(*dlg, "B");
    dlg->rbOr->setChecked(true);
    dlg->cbxPattern->setEditText("second");
    dlg->bbtnSavePatternClick();
    ASSERT_EQ(dlg->Patterns().size(), 2u);
    EXPECT_EQ(LoadPatterns(DataFile("Search.ptn")), dlg->Patterns());
    EXPECT_EQ(Utf8(dlg->Patterns()[0].Name), "得意先");
    EXPECT_EQ(Entries(dlg->cbxPattern), (std::vector<std::string>{"得意先", "second"}));
    EXPECT_EQ(dlg->cbxPattern->currentText().toStdString(), "second");
    EXPECT_TRUE(dlg->bbtnViewPattern->isEnabled());

    // The same name again: replaced at its place, without a question.
    dlg->bbtnClearClick();
    dlg->rbAnd->setChecked(true);
    AddCode(*dlg, "C");
    dlg->cbxPattern->setEditText(QString::fromUtf8("得意先"));
    dlg->bbtnSavePatternClick();
    ASSERT_EQ(dlg->Patterns().size(), 2u);
    EXPECT_EQ(dlg->Patterns()[0].Condition.Items, std::vector<TNarrowDownItem>{TextItem(0, "C", kMatchPrefix)});

    // Shown by name; an unknown name is told.
    {
        dlg->cbxPattern->setEditText("none");
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dlg->bbtnViewPatternClick();
        EXPECT_TRUE(boxes.TextIs(0, "指定したパターン名は保存されていません  "));
    }
    // The dialog now holds C with And, so the items, the Or button and the editor text checked
    // below must all come from the pattern.
    dlg->cbxPattern->setEditText("second");
    dlg->bbtnViewPatternClick();
    TNarrowDownCondition shown;
    dlg->GetCondition(shown);
    EXPECT_EQ(shown, dlg->Patterns()[1].Condition);
    EXPECT_TRUE(dlg->rbOr->isChecked());
    EXPECT_EQ(dlg->cbxItem->currentIndex(), 0);
    EXPECT_EQ(dlg->edtContent->text().toStdString(), "A");

    // A dialog made later lists the saved names.
    auto other = Advanced();
    EXPECT_EQ(Entries(other->cbxPattern), (std::vector<std::string>{"得意先", "second"}));
    EXPECT_TRUE(other->cbxPattern->currentText().isEmpty());

    // Delete: asked first; No keeps, an unknown name is passed over, the last one takes the file.
    const auto deleteNamed = [&](const char* name, int answer) {
        dlg->cbxPattern->setEditText(QString::fromUtf8(name));
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(answer);
        dlg->bbtnDeletePatternClick();
        EXPECT_TRUE(boxes.TextIs(0, "選択しているパターンを削除します  \r\nよろしいですか？  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION));
    };
    deleteNamed("second", IDNO);
    EXPECT_EQ(dlg->Patterns().size(), 2u);
    deleteNamed("third", IDYES);
    EXPECT_EQ(dlg->Patterns().size(), 2u);
    deleteNamed("second", IDYES);
    EXPECT_EQ(Entries(dlg->cbxPattern), (std::vector<std::string>{"得意先"}));
    EXPECT_EQ(LoadPatterns(DataFile("Search.ptn")), dlg->Patterns());
    deleteNamed("得意先", IDYES);
    EXPECT_TRUE(dlg->Patterns().empty());
    EXPECT_FALSE(fs::exists(DataFile("Search.ptn")));
    EXPECT_FALSE(dlg->bbtnViewPattern->isEnabled());
    EXPECT_FALSE(dlg->bbtnDeletePattern->isEnabled());
}

TEST_F(AddressSearch, APatternFileThatCannotBeWrittenIsTold) {
    auto dlg = Advanced();
    // Changed after the dialog was made: the path is taken when saving, not kept from
    // construction, and the missing directory makes the write fail.
    G().gDataPath = (tmp.path() / "gone").string() + "/";
    AddCode(*dlg, "A");
    dlg->cbxPattern->setEditText("p");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    dlg->bbtnSavePatternClick();
    EXPECT_TRUE(boxes.TextIs(0, "パターンが保存できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    // The pattern stays in the dialog's list although the file was not written, so it can still be
    // shown while the dialog is open.
    EXPECT_EQ(dlg->Patterns().size(), 1u);
}

TEST_F(AddressSearch, EnterMovesTheFocus) {
    const struct {
        int view;
        const char* from;
        const char* to;
    } cases[] = {
        {0, "cbxItem", "edtContent"},
        {0, "edtContent", "cbxCondition"},
        {0, "cbxCondition", "btnView"},
        {1, "cbxCondition", "lvCondition"},
        {1, "cbxPattern", "cbxItem"},
        {1, "lvCondition", "rbOr"},
        {1, "rbOr", "btnView"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + std::to_string(c.view));
        auto dlg = c.view ? Advanced() : std::make_unique<TAddressSearch>();
        // Not the preset choice: the cases around the radio buttons expect the focus on the
        // checked rbOr and not on rbAnd.
        dlg->rbOr->setChecked(true);
        dlg->show();
        // QApplication::focusWidget, used below, knows a focus only in the active window, so the
        // dialog has to be shown and activated and its events handled first.
        dlg->activateWindow();
        QWidget* w = dlg->findChild<QWidget*>(c.from);
        w->setFocus();
        QApplication::processEvents();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // sendEvent delivers at once, so the focus can be read on the next line. A widget with a
        // focus proxy would not get real key presses itself, so the event goes to the proxy.
        QApplication::sendEvent(w->focusProxy() ? w->focusProxy() : w, &enter);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // In an editable box the inner edit can hold the focus; the table names the box, so the
        // step goes up to the parent.
        if (focus->parentWidget() && qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
        EXPECT_EQ(focus->objectName().toStdString(), c.to);
        // Enter must move the focus without pressing a default button, which would close the
        // dialog.
        EXPECT_TRUE(dlg->isVisible());
        dlg->hide();
    }
}

TEST_F(AddressSearch, TheCheckedChoicesAreBlue) {
    TAddressSearch dlg;
    // WindowText is the palette role that radio buttons and check boxes draw their labels with.
    const auto blue = [](const QWidget* w) { return w->palette().color(QPalette::WindowText) == QColor(Qt::blue); };
    EXPECT_TRUE(blue(dlg.rbAnd));
    EXPECT_FALSE(blue(dlg.rbOr));
    EXPECT_FALSE(blue(dlg.chkNotCondition));
    // The two radio buttons exclude each other, so this also unchecks rbAnd, which has to lose its
    // blue.
    dlg.rbOr->setChecked(true);
    dlg.chkNotCondition->setChecked(true);
    EXPECT_FALSE(blue(dlg.rbAnd));
    EXPECT_TRUE(blue(dlg.rbOr));
    EXPECT_TRUE(blue(dlg.chkNotCondition));
}

}  // namespace
