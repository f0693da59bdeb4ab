/*
 * Exercises the ten group names of an address book, from the Group.dat file in the book's folder
 * through the editing dialog and back. ReadGroupNames fills a table, filling in a default where
 * the file has no name, and TGruopEdit takes that table together with the book's folder. On OK the
 * dialog trims and checks the texts, then updates both table and file; a refusal leaves both as
 * they were and keeps the dialog open. The tests call the dialog's handlers directly and answer
 * its messages through ScriptedMessageBox.
 */
#include "app/books/GrpEdt.h"

#include <QApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "app/shared/AppSubMsgBox.h"
#include "platform/text/Cp932.h"
#include "platform/testing/FailingFileOpen.h"
#include "platform/testing/FileBytes.h"
#include "platform/IniFile.h"
#include "tests/app/PressEnter.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
using testing_support::FocusAfterEnter;
using text::Sjis;

std::string GroupUtf8(std::string_view cp932) { return cp932::ToUtf8Lossy(cp932); }

// Each of these characters takes two bytes in CP932, so a count of 10 fills the 20-byte limit
// exactly.
QString Hiragana(int count) { return QString(count, QChar(0x3042)); }  // あ

TEST(GroupNames, ReadGivesDefaultsAndCutsLongNames) {
    TempDir tmp;
    // A folder that does not exist is no error and yields the defaults. Element 0 is the text for
    // "no group"; the editable names are 1 to 10, matching the keys Group1 to Group10.
    const GroupNames defaults = ReadGroupNames(tmp.path() / "missing");
    EXPECT_EQ(GroupUtf8(defaults[0]), "指定なし");
    EXPECT_EQ(GroupUtf8(defaults[1]), "グループ１");
    EXPECT_EQ(GroupUtf8(defaults[10]), "グループ１０");

    // Written in another letter case, as a copy from another system may be.
    tmp.WriteFile("book/group.dat", Sjis("[GROUP]\r\nGroup1=abcdefghijklmnopqrstuvwxy\r\n"
                                         "Group2=xあああああああああああああ\r\nGroup4=顧客\r\n"));
    const GroupNames names = ReadGroupNames(tmp.path() / "book");
    EXPECT_EQ(names[1], "abcdefghijklmnopqrst");       // 25 bytes cut to 20
    // The x and nine two-byte characters make 19 bytes. Cutting at 20 would keep half of the tenth
    // character, so the cut falls back to 19.
    EXPECT_EQ(GroupUtf8(names[2]), "xあああああああああ");  // byte 20 begins a character: 19
    EXPECT_EQ(GroupUtf8(names[3]), "グループ３");
    EXPECT_EQ(GroupUtf8(names[4]), "顧客");
}

TEST(GroupNames, SavedNamesReadBack) {
    TempDir tmp;
    fs::create_directories(tmp.path() / "book");
    GroupNames names = ReadGroupNames(tmp.path() / "book");
    names[1] = Sjis("得意先");
    names[10] = "Z";
    ASSERT_TRUE(SaveGroupNames(tmp.path() / "book", names));
    EXPECT_EQ(ReadGroupNames(tmp.path() / "book"), names);
    // Reads the keys without ReadGroupNames, so a mistake shared by reader and writer would still
    // show. Group5 was not changed and is in the file all the same: a save writes the defaults out
    // too.
    const IniFile ini(tmp.path() / "book" / "Group.dat");
    EXPECT_EQ(ini.ReadString("GROUP", "Group10", ""), "Z");
    EXPECT_EQ(ini.ReadString("GROUP", "Group5", ""), Sjis("グループ５"));
}

class GroupEdit : public ::testing::Test {
protected:
    // names is read before the folder is created, so it holds the defaults. The tests compare
    // against it as the untouched state.
    GroupEdit() : book(tmp.path() / "book"), names(ReadGroupNames(book)) { fs::create_directories(book); }

    // Finds the edit by its object name, edtGroup1 to edtGroup10. Renaming the edits in the dialog
    // would make this return null, and the callers use the result unchecked.
    QLineEdit* Edit(TGruopEdit& dlg, int n) { return dlg.findChild<QLineEdit*>(QString("edtGroup%1").arg(n)); }

    // The order of these three matters: members are initialised as declared, and book needs tmp
    // while names needs book.
    TempDir tmp;
    fs::path book;
    GroupNames names;
};

TEST_F(GroupEdit, OkRules) {
    // The accepted case has to stay last. It writes Group.dat into the folder all cases share, and
    // each refused case checks that this file does not exist. For equal names the focus goes to
    // the later edit of the pair, 7 and not 1, and the comparison is made after trimming, so "A "
    // equals "A".
    const struct {
        const char* title;
        std::map<int, QString> typed;
        const char* message;  // nullptr: accepted
        int focus;            // edit that gets the focus after the message
    } cases[] = {
        {"group 3 empty", {{3, "   "}}, "グループ項目３が未入力です  ", 3},
        {"group 10 empty", {{10, ""}}, "グループ項目１０が未入力です  ", 10},
        {"same name with a trailing blank", {{1, "A"}, {7, "A "}}, "同じグループ名は設定できません  ", 7},
        {"a character CP932 lacks", {{4, QString::fromUtf8("\xF0\x9F\x98\x80")}},
         "「グループ項目４」の1文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ", 4},
        {"letter case makes names differ", {{1, "A"}, {2, "a"}}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case edits its own copy, so names stays the reference for the refused cases.
        GroupNames table = names;
        TGruopEdit dlg(nullptr, table, book);
        for (const auto& [n, text] : c.typed) Edit(dlg, n)->setText(text);
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        dlg.btnOkClick();
        if (c.message) {
            EXPECT_TRUE(boxes.TextIs(0, c.message));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
            EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
            EXPECT_EQ(dlg.focusWidget(), Edit(dlg, c.focus));
            // Rejected is also the result of a dialog that was never closed, so this says that OK
            // did not accept it.
            EXPECT_EQ(dlg.result(), QDialog::Rejected);
            EXPECT_EQ(table, names);
            EXPECT_FALSE(fs::exists(book / "Group.dat"));
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(dlg.Changed());
            EXPECT_EQ(table[1], "A");
            EXPECT_EQ(table[2], "a");
            EXPECT_EQ(ReadGroupNames(book), table);
        }
    }
}

TEST_F(GroupEdit, OkTrimsNamesAndWritesEvenWhenNothingChanged) {
    {
        GroupNames table = names;
        TGruopEdit dlg(nullptr, table, book);
        EXPECT_EQ(Edit(dlg, 1)->text().toStdString(), "グループ１");
        dlg.btnOkClick();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Changed reports whether a name differs from before, not whether the file was written;
        // the next check shows that it was.
        EXPECT_FALSE(dlg.Changed());
        EXPECT_TRUE(fs::exists(book / "Group.dat"));
    }
    GroupNames table = names;
    TGruopEdit dlg(nullptr, table, book);
    Edit(dlg, 5)->setText(QString::fromUtf8(" 取引先　"));  // a full-width blank is part of the name
    dlg.btnOkClick();
    EXPECT_TRUE(dlg.Changed());
    EXPECT_EQ(GroupUtf8(table[5]), "取引先　");
}

TEST_F(GroupEdit, LeavingAnEditCutsItTo20Bytes) {
    // In bytes: 20 stay, 22 are cut to 20, and 1 + 20 = 21 are cut to 19 because the last
    // character would be split.
    const struct {
        QString text;
        QString cut;
    } cases[] = {
        {Hiragana(10), Hiragana(10)},
        {Hiragana(11), Hiragana(10)},
        {"a" + Hiragana(10), "a" + Hiragana(9)},  // byte 20 would begin a character
    };
    GroupNames table = names;
    TGruopEdit dlg(nullptr, table, book);
    for (const auto& c : cases) {
        Edit(dlg, 2)->setText(c.text);
        dlg.CutEdit(2);
        EXPECT_EQ(Edit(dlg, 2)->text(), c.cut);
    }
}

TEST_F(GroupEdit, EnterMovesToTheNextControl) {
    GroupNames table = names;
    TGruopEdit dlg(nullptr, table, book);
    dlg.show();
    // Qt gives keyboard focus only inside an active window, so the dialog is shown, activated and
    // its events processed before Enter is sent.
    dlg.activateWindow();
    QApplication::processEvents();
    for (const auto& [from, to] : {std::pair{"edtGroup1", "edtGroup2"}, std::pair{"edtGroup10", "btnOk"}}) {
        QWidget* focus = FocusAfterEnter(dlg.findChild<QWidget*>(from));
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), to);
    }
    EXPECT_EQ(dlg.result(), QDialog::Rejected);  // Enter alone never closes the dialog
    dlg.hide();
}

TEST_F(GroupEdit, NamesThatCannotBeSavedStayAsTheyWere) {
    GroupNames table = names;
    // The folder "gone" is never created, so writing Group.dat fails.
    TGruopEdit dlg(nullptr, table, tmp.path() / "gone");
    Edit(dlg, 1)->setText("New");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    dlg.btnOkClick();
    EXPECT_TRUE(boxes.TextIs(0, "グループ名を保存できませんでした  "));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The caller's table must not take the new name when the file could not be written, or the
    // program would show names that are lost at the next start.
    EXPECT_EQ(table, names);
}

// The editor writes all ten names on every OK: after a read that failed, that would replace the
// book's names with the defaults. The failed read is told once, and the save refused.
TEST_F(GroupEdit, AnUnreadableGroupFileIsToldOnceAndNeverSavedOver) {
    const std::string stored = Sjis("[GROUP]\r\nGroup1=得意先\r\nGroup2=仕入先\r\n\r\n");
    const fs::path file = tmp.WriteFile("book/Group.dat", stored);
    // Refuses to open this one file while the object lives, although the file exists and has
    // content.
    FailingFileOpen unreadable({file});
    InstallReadFailureReport();
    ScriptedMessageBox boxes;
    // One answer is for the read failure and one for the refused save.
    boxes.QueueAnswers({IDOK, IDOK});

    GroupNames table = ReadGroupNames(book);
    ASSERT_GT(unreadable.Refusals(), 0);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, file.string() + " が読み込めません  "));
    // The table looks just like that of a book without a file. Nothing in it tells that the read
    // failed, so the save has to find out by other means.
    EXPECT_EQ(table, names);  // the defaults
    EXPECT_EQ(ReadGroupNames(book), names);
    // A second failed read of the same file adds no message.
    EXPECT_EQ(boxes.Count(), 1u);

    TGruopEdit dlg(nullptr, table, book);
    Edit(dlg, 1)->setText("New");
    dlg.btnOkClick();
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_TRUE(boxes.TextIs(1, "グループ名を保存できませんでした  "));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    // The stored bytes are compared while the opens are still refused, so ReadFileBytes must not
    // go through the refused path.
    EXPECT_EQ(ReadFileBytes(file), stored);
    // The report is static state of IniFile; clearing it keeps this test's message from appearing
    // in later ones.
    IniFile::SetReadFailureReport(nullptr);
}

TEST_F(GroupEdit, CancelWritesNothing) {
    GroupNames table = names;
    TGruopEdit dlg(nullptr, table, book);
    Edit(dlg, 1)->setText("New");
    dlg.reject();
    EXPECT_EQ(table, names);
    EXPECT_FALSE(fs::exists(book / "Group.dat"));
}

}  // namespace
