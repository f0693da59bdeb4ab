// Fields without an input method, and number fields that take full-width digits and dashes as
// half-width ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "platform/InputMethod.h"
#include "tests/support/SingleByteFields.h"

namespace {

using namespace qv;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(HalfWidthNumberText, DigitsAndDashesOnly) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"０１２３４５６７８９", "0123456789"},
        {"０３－１２３４‐５６７８−９０ー１―２", "03-1234-5678-90-1-2"},
        {"03-1234-5678", "03-1234-5678"},
        {"ｰ〜～", "ｰ〜～"},                 // other dashes and waves are no hyphen
        {"ＴＥＬ０３（１２３）", "ＴＥＬ03（123）"},  // letters and brackets stay: the field's check tells
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HalfWidthNumberText(U(c.in)), U(c.out)) << c.in;
}

// What the user types or pastes comes out half-width before the byte limit cuts it, so that a
// full number fits; the program's own text is shown as it is.
TEST(SetNumberInput, FullWidthComesHalfWidthBeforeTheByteLimit) {
    QLineEdit edit;
    EXPECT_TRUE(AcceptsInputMethod(edit));
    SetNumberInput(edit, 13);
    EXPECT_FALSE(AcceptsInputMethod(edit));

    edit.insert(U("０３１２３４５６７８"));  // as typing does
    EXPECT_EQ(edit.text(), U("0312345678"));
    EXPECT_EQ(edit.cursorPosition(), 10);
    edit.setCursorPosition(2);
    edit.insert(U("ー"));
    EXPECT_EQ(edit.text(), U("03-12345678"));
    EXPECT_EQ(edit.cursorPosition(), 3);

    edit.clear();
    QApplication::clipboard()->setText(U("０３－１２３４－５６７８９０１２"));
    edit.paste();
    EXPECT_EQ(edit.text(), U("03-1234-56789")) << "cut at 13 bytes after it became half-width";

    edit.setText(U("０３"));
    EXPECT_EQ(edit.text(), U("０３"));
}

// A My Number written in groups comes out as its digits alone, whatever hyphens, dashes and blanks
// separate them; a pasted one fits the byte limit whole.
TEST(MyNumberText, DropsHyphensAndBlanksOfEitherWidth) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1234-5678-9012", "123456789012"},
        {"１２３４ー５６７８ー９０１２", "123456789012"},
        {"1234 5678 9012", "123456789012"},
        {"１２３４　５６７８－９０１２", "123456789012"},
        {"1234‐5678−9012―3", "1234567890123"},
        {"12a4", "12a4"},  // a letter stays: the field's check tells
    };
    for (const auto& c : cases) EXPECT_EQ(MyNumberText(U(c.in)), U(c.out)) << c.in;

    QLineEdit edit;
    SetMyNumberInput(edit, 13);
    EXPECT_FALSE(AcceptsInputMethod(edit));
    QApplication::clipboard()->setText(U("1234-5678-9012"));
    edit.paste();
    EXPECT_EQ(edit.text(), U("123456789012"));
    EXPECT_EQ(edit.cursorPosition(), 12);
    edit.setCursorPosition(4);
    edit.insert(U(" "));
    EXPECT_EQ(edit.text(), U("123456789012"));
    EXPECT_EQ(edit.cursorPosition(), 4) << "the caret stays where the blank was typed";
}

// What an input method commits to w, as IBus hands it over.
void Commit(QWidget& w, const char* text) {
    QInputMethodEvent e;
    e.setCommitString(U(text));
    QApplication::sendEvent(&w, &e);
}

// A read-only field takes no input method and drops what one commits to it anyway; made writable
// again it takes it again, and a number field made writable stays without.
TEST(SetReadOnly, ReadOnlyFieldsDropTheInputMethodsText) {
    QLineEdit line;
    SetReadOnly(line, true);
    EXPECT_FALSE(AcceptsInputMethod(line));
    Commit(line, "あｂ");
    EXPECT_EQ(line.text(), QString());
    SetReadOnly(line, false);
    EXPECT_TRUE(AcceptsInputMethod(line));
    Commit(line, "あｂ");
    EXPECT_EQ(line.text(), U("あｂ"));

    QPlainTextEdit memo;
    SetReadOnly(memo, true);
    EXPECT_FALSE(AcceptsInputMethod(memo));
    Commit(memo, "あｂ");
    EXPECT_EQ(memo.toPlainText(), QString());

    QLineEdit number;
    SetNumberInput(number, 13);
    SetReadOnly(number, true);
    SetReadOnly(number, false);
    EXPECT_FALSE(AcceptsInputMethod(number));
}

// A field without the input method takes only what is typed into it: what an input method commits
// to it (another field's composition, committed as the focus moved here) does not go in, kana or
// digits; opened again, the field takes it again.
TEST(CloseInputMethod, AFieldWithoutItDropsWhatTheInputMethodCommits) {
    QLineEdit number;
    SetNumberInput(number, 13);
    number.setText(QStringLiteral("03-1234"));
    for (const char* text : {"５かい", "5"}) {
        Commit(number, text);
        EXPECT_EQ(number.text().toStdString(), "03-1234") << text;
    }

    NumberSpinBox copies;
    copies.setValue(3);
    Commit(copies, "７");
    EXPECT_EQ(copies.value(), 3);

    QComboBox mail;
    mail.setEditable(true);
    CloseInputMethod(*mail.lineEdit());
    Commit(mail, "あ");
    EXPECT_EQ(mail.currentText().toStdString(), "");
    ReopenInputMethod(*mail.lineEdit());
    Commit(mail, "あ");
    EXPECT_EQ(mail.currentText().toStdString(), "あ");
}

// A line edit answers the input method's question itself, and made writable again it sets its
// attribute again: the field stays without. The focus may go to another widget than the one
// named: a combo box's edit hands the input method to the box, a spin box keeps it. Only what was
// closed opens again.
TEST(CloseInputMethod, StaysClosedForTheWidgetThatTakesTheFocusAndOpensAgain) {
    QLineEdit edit;
    CloseInputMethod(edit);
    edit.setReadOnly(true);
    edit.setReadOnly(false);
    EXPECT_FALSE(AcceptsInputMethod(edit));
    ReopenInputMethod(edit);
    EXPECT_TRUE(AcceptsInputMethod(edit));

    QComboBox combo;
    combo.setEditable(true);
    ASSERT_TRUE(AcceptsInputMethod(combo));
    CloseInputMethod(*combo.lineEdit());
    EXPECT_FALSE(AcceptsInputMethod(combo));
    ReopenInputMethod(*combo.lineEdit());
    EXPECT_TRUE(AcceptsInputMethod(combo));

    QSpinBox copies;
    ASSERT_TRUE(AcceptsInputMethod(copies));
    CloseInputMethod(copies);
    EXPECT_FALSE(AcceptsInputMethod(copies));

    QWidget plain;
    ASSERT_FALSE(plain.testAttribute(Qt::WA_InputMethodEnabled));
    CloseInputMethod(plain);
    ReopenInputMethod(plain);
    EXPECT_FALSE(plain.testAttribute(Qt::WA_InputMethodEnabled)) << "it never took one";
}

}  // namespace
