/*
 * Drives the two dialogs that edit item names and their input modes, TKeywordEdit and
 * TProtectMemoEdit, mostly through what their base TItemNameEdit offers. A test first sets the
 * globals or files it needs, then builds the dialog, which shows the current global names and
 * modes in its rows. It types into the rows and calls btnOkClick or CutEdit directly, so no modal
 * loop runs. What came of it is read from the dialog's result, the global arrays and AdrsList.ini
 * in the temporary data folder.
 */
#include "app/listtools/KeywdEdt.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "app/shared/ImeMode.h"
#include "tests/app/ListToolsFixture.h"
#include "tests/app/PressEnter.h"
#include "app/listtools/PrtctMemoEdt.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace {

using namespace qv;
using namespace qv::testing_support;
namespace fs = std::filesystem;
using text::Sjis;

class ItemNameEdit : public ListToolsTest {
protected:
    // Returns the base type, so that one table of cases can cover both dialogs; the caller owns
    // the dialog.
    std::unique_ptr<TItemNameEdit> Make(bool protect) {
        if (protect) return std::make_unique<TProtectMemoEdit>();
        return std::make_unique<TKeywordEdit>();
    }
};

TEST_F(ItemNameEdit, RowsShowTheCurrentNamesAndModes) {
    G().gKeywordNames[1] = Sjis("顧客ランク");
    G().gKeywordModes[1] = 7;
    G().gKeywordModes[2] = 3;  // none of the five: no choice
    TKeywordEdit keywords;
    EXPECT_EQ(keywords.windowTitle().toStdString(), "キーワード項目の設定");
    EXPECT_EQ(keywords.HelpContext(), 43);
    // Fatal when it fails, because the lines below index the rows.
    ASSERT_EQ(keywords.RowCount(), 8);
    // Object names count from 1 and Edit() from 0, so edtKeyword8 is the widget of row 7.
    ASSERT_NE(keywords.findChild<QLineEdit*>("edtKeyword8"), nullptr);
    EXPECT_EQ(keywords.Edit(0)->text().toStdString(), "キーワード１");
    EXPECT_EQ(keywords.Edit(1)->text().toStdString(), "顧客ランク");
    EXPECT_EQ(ImeModeOf(keywords.Edit(1)), kImeHiragana);
    EXPECT_EQ(keywords.ModeList(0)->currentText().toStdString(), "全角ひらがな");
    EXPECT_EQ(keywords.ModeList(1)->currentText().toStdString(), "半角カタカナ");
    EXPECT_EQ(keywords.ModeList(2)->currentIndex(), -1);
    EXPECT_EQ(keywords.ModeList(0)->count(), 5);

    TProtectMemoEdit memos;
    EXPECT_EQ(memos.windowTitle().toStdString(), "保護メモ項目の設定");
    EXPECT_EQ(memos.HelpContext(), 44);
    ASSERT_EQ(memos.RowCount(), 10);
    ASSERT_NE(memos.findChild<QComboBox*>("cbxProtectMemo10"), nullptr);
    EXPECT_EQ(memos.Edit(9)->text().toStdString(), "保護メモ１０");
}

TEST_F(ItemNameEdit, AnEmptyNameIsRefused) {
    // The rows of typed and focus count from 0 and the message from 1: row 2 is reported as item
    // ３. Blanks and a tab count as empty. The last case is not empty, but its character has no
    // code in Shift-JIS.
    const struct {
        bool protect;
        std::map<int, QString> typed;
        const char* message;
        int focus;
    } cases[] = {
        {false, {{2, "   "}}, "キーワード項目３が未入力です  ", 2},
        {false, {{4, ""}, {1, ""}}, "キーワード項目２が未入力です  ", 1},  // the first such row
        {true, {{9, "\t"}}, "保護メモ項目１０が未入力です  ", 9},
        {true, {{0, QString::fromUtf8("\xF0\x9F\x98\x80")}},
         "「保護メモ項目１」の1文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto before = G().gProtectMemoNames;
        auto dlg = Make(c.protect);
        for (const auto& [row, text] : c.typed) dlg->Edit(row)->setText(text);
        ScriptedMessageBox boxes;
        // The box opens inside btnOkClick, so its answer must be queued before the click.
        boxes.QueueAnswer(IDOK);
        dlg->btnOkClick();
        EXPECT_TRUE(boxes.TextIs(0, c.message));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_EQ(dlg->focusWidget(), dlg->Edit(c.focus));
        // Rejected is also the result of a QDialog nobody has closed, so this shows that OK did
        // not accept it.
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        EXPECT_EQ(G().gProtectMemoNames, before);
        EXPECT_FALSE(fs::exists(DataFile("AdrsList.ini")));
    }
}

TEST_F(ItemNameEdit, OkTellsWhatChangedAndWritesTheFileEveryTime) {
    const struct {
        const char* title;
        std::function<void(TItemNameEdit&)> edit;
        bool names, modes;
    } cases[] = {
        {"nothing", [](TItemNameEdit&) {}, false, false},
        {"only a mode", [](TItemNameEdit& d) { d.ModeList(7)->setCurrentIndex(4); }, false, true},
        {"a name, blanks trimmed", [](TItemNameEdit& d) { d.Edit(0)->setText(QString::fromUtf8(" 地区 ")); }, true, false},
    };
    // The cases share the globals, so their order counts: the mode stored by the second is where
    // the third starts, and modes is therefore false there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TKeywordEdit dlg;
        c.edit(dlg);
        // The list window's own sections stay as they are.
        tmp.WriteFile("data/AdrsList.ini", "[SORT]\r\nSortType=3\r\n");
        dlg.btnOkClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.NamesChanged(), c.names);
        EXPECT_EQ(dlg.ModesChanged(), c.modes);
        const IniFile ini(DataFile("AdrsList.ini"));
        EXPECT_EQ(ini.ReadInteger("SORT", "SortType", 0), 3);
        // The file was just replaced by one holding only [SORT], so these values can match only if
        // OK wrote all eight rows, even when nothing was edited.
        for (int n = 1; n <= 8; ++n) {
            EXPECT_EQ(ini.ReadString("KEYWORD", "Name" + std::to_string(n), ""), G().gKeywordNames[n - 1]);
            EXPECT_EQ(ini.ReadInteger("KEYWORD", "Mode" + std::to_string(n), 0), G().gKeywordModes[n - 1]);
        }
        EXPECT_FALSE(ini.SectionExists("PROTECT MEMO"));
    }
    // What the earlier cases stored is still there after the loop: the name without its blanks,
    // and mode 1, which is what list index 4 stands for.
    EXPECT_EQ(Utf8(G().gKeywordNames[0]), "地区");
    EXPECT_EQ(G().gKeywordModes[7], 1);
}

TEST_F(ItemNameEdit, ProtectMemoNamesGoToTheirOwnSection) {
    TProtectMemoEdit dlg;
    dlg.Edit(9)->setText(QString::fromUtf8("暗証"));
    // A list index is not the mode itself: index 2 is stored as 5, as checked below.
    dlg.ModeList(9)->setCurrentIndex(2);
    dlg.btnOkClick();
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.NamesChanged());
    EXPECT_TRUE(dlg.ModesChanged());
    const IniFile ini(DataFile("AdrsList.ini"));
    EXPECT_EQ(Utf8(ini.ReadString("PROTECT MEMO", "Name10", "")), "暗証");
    EXPECT_EQ(ini.ReadInteger("PROTECT MEMO", "Mode10", 0), 5);
    EXPECT_FALSE(ini.SectionExists("KEYWORD"));
    // Read back as the list window reads it.
    EXPECT_EQ(ReadItemNames(ini).ProtectMemoNames, G().gProtectMemoNames);
}

TEST_F(ItemNameEdit, AStoredModeThatIsNoneOfTheFiveShowsAsHiragana) {
    tmp.WriteFile("data/AdrsList.ini", "[KEYWORD]\r\nMode1=3\r\n");
    // The same 3 put straight into the globals leaves the list without a choice, as the first test
    // shows, so it is ReadItemNames that replaces it.
    G().gKeywordModes = ReadItemNames(IniFile(DataFile("AdrsList.ini"))).KeywordModes;
    TKeywordEdit dlg;
    EXPECT_EQ(dlg.ModeList(0)->currentText().toStdString(), "全角ひらがな");
}

TEST_F(ItemNameEdit, LeavingAnEditCutsItTo12Bytes) {
    const QString a6 = QString::fromUtf8("ああああああ");  // 12 bytes
    const struct {
        QString text, cut;
    } cases[] = {
        {a6, a6},
        {"x" + a6, "x" + QString::fromUtf8("あああああ")},  // byte 12 begins a character: 11 bytes
        {"abcdefghijklm", "abcdefghijkl"},
    };
    // The limit counts Shift-JIS bytes, two for each あ. "x" and six of them make 13 bytes, and a
    // cut at 12 would split the last one, so it goes as a whole.
    TKeywordEdit dlg;
    for (const auto& c : cases) {
        dlg.Edit(3)->setText(c.text);
        dlg.CutEdit(3);
        EXPECT_EQ(dlg.Edit(3)->text(), c.cut);
    }
}

TEST_F(ItemNameEdit, AFileThatCannotBeWrittenChangesNothing) {
    // This folder is never created, so the file cannot be created in it either.
    G().gDataPath = (tmp.path() / "gone").string() + "/";
    const auto before = G().gKeywordNames;
    TKeywordEdit dlg;
    dlg.Edit(0)->setText("New");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    dlg.btnOkClick();
    EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  \r\n" + (tmp.path() / "gone" / "AdrsList.ini").string() + "  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONERROR));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The new name must not reach the globals when the write fails, or the program would show a
    // name that the file lacks.
    EXPECT_EQ(G().gKeywordNames, before);
}

TEST_F(ItemNameEdit, EnterMovesToTheNextControl) {
    TKeywordEdit dlg;
    dlg.show();
    dlg.activateWindow();
    // Lets the show and the activation take effect before the focus is moved.
    QApplication::processEvents();
    // One pair for each kind of step: from a name to its mode, from a mode to the next row's name,
    // and from the last mode to OK.
    for (const auto& [from, to] : {std::pair{"edtKeyword1", "cbxKeyword1"}, std::pair{"cbxKeyword1", "edtKeyword2"},
                                   std::pair{"cbxKeyword8", "btnOk"}}) {
        QWidget* focus = FocusAfterEnter(dlg.findChild<QWidget*>(from));
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), to);
    }
    // Enter only moved the focus; it did not press OK.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    dlg.hide();
}

}  // namespace
