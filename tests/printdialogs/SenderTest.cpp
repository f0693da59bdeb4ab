// The sender editor on a temporary Sender.DB: the first sender of an empty table, the sender shown
// for an unknown number, numbers that keep growing past deletions, the titles of new senders, the
// contact lines' print marks, names in wide-hex, the duplicate-title and delete messages, the
// clearing of the last sender, the stored forms of numbers and contacts, and the dictionary look-up.
#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/testing/TypeKeys.h"

#include "app/shared/AppSubText.h"
#include "app/books/DBInfo.h"
#include "platform/IniFile.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "printdialogs/Sender.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "tests/printdialogs/SenderTestFixture.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
using text::Sjis;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Searches the whole form by object name and type. gtest's ASSERT macros cannot be used in a
// function that returns a value, so a miss is recorded with ADD_FAILURE and null goes back;
// callers that use the result at once depend on the name being right.
template <class W>
W* Find(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
}

// The fixture leaves the table empty and gDefaultSender at 0. Showing the form is enough to create
// sender 1, title it and make it the default. The ini file is read only after reject, once the
// form has closed.
TEST_F(SenderFixture, EmptyTableOpensWithTheFirstSenderAsDefault) {
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    EXPECT_EQ(form.SenderRecNo, 1);
    EXPECT_EQ(Find<QLineEdit>(form, "edtTitle")->text(), U("差出人1"));
    EXPECT_EQ(gDefaultSender, 1);
    EXPECT_EQ(form.LastNo(), 1);
    EXPECT_TRUE(T().GetBoolean("NamePrint"));
    EXPECT_TRUE(T().GetBoolean("JointPrint5"));
    form.reject();
    EXPECT_EQ(Ini().Default, 1);
    EXPECT_EQ(Ini().LastNo, 1);
}

// Number 9 is in no row, so the form falls back to gDefaultSender, 4, and not to the first row;
// the title 支店 tells the two apart.
TEST_F(SenderFixture, AnUnknownNumberShowsTheDefaultAndSelectReturnsIt) {
    Add(1, "本社");
    Add(4, "支店");
    gDefaultSender = 4;
    TSenderForm form(nullptr, dm.get());
    // SenderRecNo works both ways: before StartShow it is the number asked for, and after
    // SelectClick it holds the sender chosen, here 4 instead of 9.
    form.SenderRecNo = 9;
    form.StartShow();
    EXPECT_EQ(Find<QLineEdit>(form, "edtTitle")->text(), U("支店"));
    EXPECT_EQ(form.LastNo(), 4);  // the highest number in the table beats a missing LastNo
    form.SelectClick();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SenderRecNo, 4);
}

// The numbers run 1 at StartShow, then 2 and 3 from the two NewClick calls. After 3 is deleted the
// next is 4, not 3 again: the counter is kept apart from the rows, which by then hold only 1 and
// 2.
TEST_F(SenderFixture, NumbersKeepGrowingPastDeletions) {
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    form.NewClick();
    form.NewClick();
    EXPECT_EQ(form.SenderRecNo, 3);
    EXPECT_EQ(Find<QLineEdit>(form, "edtTitle")->text(), U("差出人3"));
    {
        ScriptedMessageBox boxes;
        // The answer has to be waiting before DeleteClick, which asks its question and acts on the
        // reply within the one call.
        boxes.QueueAnswer(IDYES);
        form.DeleteClick();
        EXPECT_TRUE(boxes.TextIs(0, "差出人'差出人3'を削除します  \r\nよろしいですか？"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    }
    EXPECT_EQ(T().RecordCount(), 2);
    form.NewClick();
    EXPECT_EQ(form.SenderRecNo, 4);
    form.reject();
    EXPECT_EQ(Ini().LastNo, 4);
    // A new form carries on from the stored number.
    TSenderForm again(nullptr, dm.get());
    again.StartShow();
    again.NewClick();
    EXPECT_EQ(again.SenderRecNo, 5);
}

// The number in a new title is the count of senders plus one, not the lowest free one: with 差出人2
// and 本社 in the table the count is 2, so the title is 差出人3 although 差出人1 is free.
TEST_F(SenderFixture, NewTitlesCountTheSendersAndSkipTakenOnes) {
    struct Case {
        std::vector<const char*> titles;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "差出人1"},
        {{"差出人1"}, "差出人2"},
        {{"差出人1", "差出人2"}, "差出人3"},
        {{"差出人2", "本社"}, "差出人3"},
    };
    for (const Case& c : cases) {
        // The cases share the fixture's one table, so it is emptied for each. Going back to the
        // first row every time keeps the loop independent of where a deletion leaves the cursor.
        while (T().RecordCount() > 0) {
            T().First();
            T().Delete();
        }
        int recNo = 1;
        for (const char* title : c.titles) Add(recNo++, title);
        EXPECT_EQ(NewSenderTitle(T()), Sjis(c.expected)) << c.expected;
    }
}

// At most two contacts stay on. In the first case switch 1 goes on while 0 and 2 are on, and 2,
// the higher of the others, goes off. With only one other on nothing is displaced, and switching
// one off leaves the rest as they were.
TEST(SenderRules, AThirdContactSwitchTurnsTheHighestOtherOff) {
    using A = std::array<bool, kSenderContacts>;
    struct Case {
        A before;
        // Counts from 0, while the table fields and the control names count from 1.
        int index;
        bool down;
        A after;
    };
    const Case cases[] = {
        {{true, false, true, false}, 1, true, {true, true, false, false}},
        {{true, true, false, false}, 3, true, {true, false, false, true}},
        {{false, true, false, true}, 0, true, {true, true, false, false}},
        {{true, false, false, false}, 2, true, {true, false, true, false}},
        {{true, true, false, false}, 0, false, {false, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(ContactPrintAfterClick(c.before, c.index, c.down), c.after) << c.index;
}

// A found number replaces both fields: kinds 0 and 3 put it in Tel and clear Fax, kind 1 puts it
// in Fax and clears Tel, and kind 2 fills both. An empty number leaves both as they were.
TEST(SenderRules, ALookupFillsTheNumberByItsKindAndKeepsTypedNumbersWithoutOne) {
    struct Case {
        const char* tel;
        int kind;
        const char* expectTel;
        const char* expectFax;
    };
    const Case cases[] = {
        {"03-1111-2222", 0, "03-1111-2222", ""},
        {"03-1111-2222", 3, "03-1111-2222", ""},
        {"03-1111-2222", 1, "", "03-1111-2222"},
        {"03-1111-2222", 2, "03-1111-2222", "03-1111-2222"},
        {"", 0, "06-0000-0000", "06-0000-0001"},  // a postal-code result has no number
    };
    for (const Case& c : cases) {
        TSenderControls s;
        // Both fields start filled, with different numbers, so that a cleared field, an untouched
        // one and an overwritten one can be told apart.
        s.Tel = QStringLiteral("06-0000-0000");
        s.Fax = QStringLiteral("06-0000-0001");
        TDicFillResult r;
        r.Tel = c.tel;
        r.TelKind = c.kind;
        r.Private = true;
        FillSenderFromDicResult(s, r);
        EXPECT_EQ(s.Tel, QString::fromLatin1(c.expectTel)) << c.kind << c.tel;
        EXPECT_EQ(s.Fax, QString::fromLatin1(c.expectFax)) << c.kind << c.tel;
    }
}

TEST_F(SenderFixture, AStoredSenderWithThreePrintedContactsShowsTwo) {
    Add(1, "本社");
    // Add has already posted the row, so the marks need an Edit and Post of their own; this relies
    // on the new row still being the current one.
    T().Edit();
    for (int i = 1; i <= 3; ++i) T().SetBoolean(NumberedField("AdditionPrint", i), true);
    T().Post();
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    EXPECT_TRUE(Find<QToolButton>(form, "sbtnAdditionPrint1")->isChecked());
    EXPECT_TRUE(Find<QToolButton>(form, "sbtnAdditionPrint2")->isChecked());
    EXPECT_FALSE(Find<QToolButton>(form, "sbtnAdditionPrint3")->isChecked());
    EXPECT_EQ(form.ContactsPrinted(), 2);
    // Index 3 is the fourth button. With 1 and 2 on, it displaces 2, the higher of them, which
    // leaves 1 and 4.
    form.ContactPrintClick(3, true);
    EXPECT_EQ(form.ContactsPrinted(), 2);
    EXPECT_TRUE(Find<QToolButton>(form, "sbtnAdditionPrint4")->isChecked());
    EXPECT_FALSE(Find<QToolButton>(form, "sbtnAdditionPrint2")->isChecked());
}

// Wide-hex takes five stored characters for each UTF-16 unit, so the 15 units of the name fill 75.
// A character outside the basic plane, such as 𠮷, is two units and so takes ten.
TEST_F(SenderFixture, NamesOfFullLengthSurviveInWideHex) {
    Add(1, "本社");
    // left counts UTF-16 units. 𠮷 is two of them, so the text has 16 and loses only its last
    // character; no surrogate pair is split. The joint name goes from 12 units to 11 in the same
    // way.
    const QString name = U("𠮷野家の山田太郎と髙橋花子さん").left(15);
    const QString joint = U("ｱイ①ⅱ～－髙𠮷ABC").left(11);
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    Find<QLineEdit>(form, "nmedtName")->setText(name);
    Find<QLineEdit>(form, "nmedtJoint5")->setText(joint);
    form.SelectClick();
    ASSERT_TRUE(T().FindKey({1}));
    EXPECT_EQ(T().GetString("Name").size(), std::size_t(name.size()) * 5);
    EXPECT_EQ(T().GetString("Name"), EncodeWideHex(name.toStdU16String()));
    EXPECT_EQ(ReadSenderRow(T(), nullptr).Name, name);
    EXPECT_EQ(ReadSenderRow(T(), nullptr).Joint[4], joint);
}

// The limits are bytes of CP932, where each character typed here takes two: edtTitle with its 30
// bytes stops at 15 characters. The text has 141 characters, more than the largest field of 100
// bytes can hold.
TEST_F(SenderFixture, TypedTextStopsAtTheFieldsBytesAndIsStoredWhole) {
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    struct Case {
        const char* edit;   // a line edit, or the edit of a combo box
        bool combo;
        const char* field;
        int bytes;
    };
    const Case cases[] = {
        {"edtTitle", false, "Title", 30},     {"edtAdrs1", false, "Adrs1", 32},
        {"edtAdrs2", false, "Adrs2", 100},    {"edtCorp", false, "Corp", 100},
        {"cbxPost", true, "Post", 50},        {"cbxHead1", true, "Head1", 10},
    };
    const QString typed = U("東京都千代田区").repeated(20) + U("あ");
    for (const Case& c : cases) {
        QLineEdit* edit = c.combo ? Find<QComboBox>(form, c.edit)->lineEdit() : Find<QLineEdit>(form, c.edit);
        ASSERT_TRUE(edit);
        // Text already in the field, such as the title 本社, would use up part of the limit.
        edit->clear();
        // The text goes in as key strokes and not through setText, since the limit under test is
        // the one on typing.
        qv::testing::TypeKeys(edit, typed);
        EXPECT_EQ(edit->text(), typed.left(c.bytes / 2)) << c.edit;
    }
    form.SelectClick();
    ASSERT_TRUE(T().FindKey({1}));
    for (const Case& c : cases)
        EXPECT_EQ(T().GetString(c.field), ToCp932(typed.left(c.bytes / 2))) << c.field << ": nothing typed is lost on saving";
}

// Tel, Pos and a contact headed TEL lose their hyphens when stored. A contact under another
// heading, such as 携帯, keeps its text as typed apart from the spaces around it, and the title is
// trimmed too.
TEST_F(SenderFixture, NumbersAreStoredAsDigitsAndContactsFollowTheTelephone) {
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    auto* head2 = Find<QComboBox>(form, "cbxHead2");
    // With this heading chosen, the second contact line takes over whatever is then set in edtTel,
    // without being edited itself.
    head2->setCurrentIndex(1);  // TEL
    Find<QLineEdit>(form, "edtTel")->setText(QStringLiteral("03-1234-5678"));
    EXPECT_EQ(Find<QLineEdit>(form, "edtAddition2")->text(), QStringLiteral("03-1234-5678"));
    Find<QLineEdit>(form, "edtPos")->setText(QStringLiteral("100-0001"));
    Find<QComboBox>(form, "cbxHead3")->setEditText(U("携帯"));
    Find<QLineEdit>(form, "edtAddition3")->setText(QStringLiteral(" 090-1111-2222 "));
    Find<QLineEdit>(form, "edtTitle")->setText(U("  本社  "));
    form.SelectClick();
    ASSERT_TRUE(T().FindKey({1}));
    EXPECT_EQ(T().GetString("Tel"), "0312345678");
    EXPECT_EQ(T().GetString("Pos"), "1000001");
    EXPECT_EQ(T().GetString("Addition2"), "0312345678");
    EXPECT_EQ(T().GetString("Addition3"), "090-1111-2222");
    EXPECT_EQ(T().GetString("Title"), Sjis("本社"));
    // Shown again, the postal code is hyphenated and the contact shows the telephone as shown.
    const TSenderControls c = ReadSenderRow(T(), [](std::string_view d) { return std::string(d) + "#"; });
    EXPECT_EQ(c.Pos, QStringLiteral("100-0001"));
    // The formatter passed to ReadSenderRow received the bare digits; its added # shows that the
    // contact went through it. Index 1 is the second contact.
    EXPECT_EQ(c.Addition[1], QStringLiteral("0312345678#"));
}

// Leaving a sender, by moving or by closing, first saves it, and the save checks the title. A
// refused title keeps the form on the same row with the stored title unchanged; once the title is
// acceptable, reject stores it although the form was not accepted.
TEST_F(SenderFixture, ADuplicateTitleKeepsTheUserOnTheSender) {
    Add(1, "本社");
    Add(2, "支店");
    TSenderForm form(nullptr, dm.get());
    form.SenderRecNo = 2;
    form.StartShow();
    auto* title = Find<QLineEdit>(form, "edtTitle");
    title->setFocus();
    // insert replaces the selection, so with everything selected the new text becomes the whole
    // title.
    title->selectAll();
    title->insert(U("本社"));  // as typed: marks the title changed
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    form.FirstClick();
    EXPECT_TRUE(boxes.TextIs(0, "おなじ登録名が存在します．別の登録名を入力してください  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(form.SenderRecNo, 2);
    EXPECT_EQ(title->selectedText(), U("本社"));
    ASSERT_TRUE(T().FindKey({2}));
    EXPECT_EQ(T().GetString("Title"), Sjis("支店"));
    // An empty title is refused on close.
    title->setText(QStringLiteral("  "));
    boxes.QueueAnswer(IDOK);
    form.reject();
    EXPECT_TRUE(boxes.TextIs(1, "登録名を入力してください  "));
    EXPECT_EQ(form.result(), 0);
    title->setText(U("営業所"));
    form.reject();
    ASSERT_TRUE(T().FindKey({2}));
    EXPECT_EQ(T().GetString("Title"), Sjis("営業所"));
}

// The table is not left empty: a cleared sender takes the place of the deleted one and the
// numbering starts again at 1, although the deleted sender was 7.
TEST_F(SenderFixture, DeletingTheOnlySenderClearsIt) {
    Add(7, "本社");
    // These values must be gone after the deletion. SelectInfo 2 also decides which page the form
    // opens on, which is checked before the delete.
    T().Edit();
    T().SetString("Tel", "0312345678");
    T().SetBoolean("AdditionPrint1", true);
    T().SetInteger("SelectInfo", 2);
    T().Post();
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    EXPECT_EQ(form.SenderRecNo, 7);
    EXPECT_EQ(Find<QTabWidget>(form, "pgcInfo")->currentIndex(), TSenderForm::kPageCorp);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    form.DeleteClick();
    EXPECT_TRUE(boxes.TextIs(0, "差出人'本社'を削除します  \r\nよろしいですか？"));
    EXPECT_EQ(form.SenderRecNo, 1);
    EXPECT_EQ(gDefaultSender, 1);
    EXPECT_EQ(Find<QLineEdit>(form, "edtTitle")->text(), U("差出人1"));
    EXPECT_EQ(T().RecordCount(), 1);
    ASSERT_TRUE(T().FindKey({1}));
    EXPECT_EQ(T().GetString("Tel"), "");
    EXPECT_EQ(T().GetInteger("SelectInfo"), 0);
    EXPECT_FALSE(T().GetBoolean("AdditionPrint1"));
    // The replacement has the marks of a new sender, so NamePrint is on and not merely cleared
    // with the rest.
    EXPECT_TRUE(T().GetBoolean("NamePrint"));
    EXPECT_EQ(form.ContactsPrinted(), 0);
    // Deleting the default of two makes the one shown next the default.
    form.NewClick();
    // The default is moved to the sender about to be deleted; otherwise its number could not be
    // left pointing at a missing row.
    gDefaultSender = form.SenderRecNo;
    boxes.QueueAnswer(IDYES);
    form.DeleteClick();
    EXPECT_EQ(gDefaultSender, form.SenderRecNo);
    EXPECT_EQ(T().RecordCount(), 1);
}

// A dictionary search double: settles at once with a result, or finds nothing.
class FakeDicSearch final : public IDicSearchDialog {
public:
    // The form receives the double as a unique_ptr, out of the test's reach, so the kind and text
    // asked for are written through pointers to the test's variables, which must outlive the
    // search.
    FakeDicSearch(int started, TDicFillResult result, int* searchedKind, std::string* searchedText)
        : started_(started), result_(std::move(result)), kind_(searchedKind), text_(searchedText) {}
    void SetListHelpContext(int) override {}
    // The expectations sit in the double, so a lookup that sets other options fails whichever test
    // runs it.
    void SetOptions(int pages, int book, bool save) override {
        EXPECT_EQ(pages, 13);
        EXPECT_EQ(book, 0);
        EXPECT_FALSE(save);
    }
    int StartSearch(int kind, const std::string& text) override {
        *kind_ = kind;
        *text_ = text;
        return started_;
    }
    // Returns at once without a window, so a form that did come here could not hold up the test.
    bool ExecModal() override { return false; }
    int ResultKind() const override { return 1; }
    void GetResult(TDicFillResult& r) const override { r = result_; }
    int GetSelectedRecNo() const override { return 0; }

private:
    int started_;
    TDicFillResult result_;
    int* kind_;
    std::string* text_;
};

TEST_F(SenderFixture, LookupsFillFromTheDictionaryAndANothingChangesNothing) {
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    int kind = -1;
    std::string text;
    TDicFillResult found;
    found.Pos = "1000001";
    found.Tdfkn = Sjis("東京都");
    found.Adrs1 = Sjis("千代田区");
    found.Adrs2 = Sjis("千代田");
    // With Private false the found name goes to the corporate field, and the form turns to the
    // corporate page.
    found.Private = false;
    found.Name = Sjis("株式会社テスト");
    found.Tel = "03-1111-2222";
    form.SetDicSearchMaker([&](QWidget*) { return std::make_unique<FakeDicSearch>(1, found, &kind, &text); });
    Find<QLineEdit>(form, "edtPos")->setText(QStringLiteral("1000001"));
    // The typed line already begins with the found 千代田, so the lookup leaves it alone; writing the
    // found text over it would lose the 1-1.
    Find<QLineEdit>(form, "edtAdrs2")->setText(U("千代田1-1"));
    form.LookupClick(1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(text, "1000001");
    EXPECT_EQ(Find<QLineEdit>(form, "edtTdfkn")->text(), U("東京都"));
    EXPECT_EQ(Find<QLineEdit>(form, "edtAdrs2")->text(), U("千代田1-1"));  // began with the found town
    EXPECT_EQ(Find<QLineEdit>(form, "edtCorp")->text(), U("株式会社テスト"));
    EXPECT_EQ(Find<QLineEdit>(form, "edtTel")->text(), QStringLiteral("03-1111-2222"));
    EXPECT_EQ(Find<QTabWidget>(form, "pgcInfo")->currentIndex(), TSenderForm::kPageCorp);
    EXPECT_TRUE(form.Changed());

    const TSenderControls before = form.Controls();
    // StartSearch now answers 9 instead of 1, which the form takes as nothing found.
    form.SetDicSearchMaker([&](QWidget*) { return std::make_unique<FakeDicSearch>(9, found, &kind, &text); });
    form.LookupClick(0);
    EXPECT_EQ(kind, 0);
    const TSenderControls after = form.Controls();
    EXPECT_EQ(after.Tel, before.Tel);
    EXPECT_EQ(after.Tdfkn, before.Tdfkn);
    EXPECT_EQ(after.Adrs2, before.Adrs2);
    EXPECT_EQ(after.Corp, before.Corp);
    form.reject();
}

// The fixture already holds the table open, so the open count is compared with its earlier value
// and not with 0. The table is empty, which is why the number returned is 1 for a request of 0.
TEST_F(SenderFixture, TheOpenerPairsItsOpenAndReloadsTheListAfterAnyClose) {
    const int before = dm->OpenCount(TDMQuvarn215::Sender);
    int reloads = 0;
    // Set up before RunSenderForm because that call returns only when the form has closed; the
    // zero timer fires once its event loop runs and presses the select button from inside.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TSenderForm*>(w)) f->SelectClick();
    });
    const std::optional<int> chosen = RunSenderForm(nullptr, *dm, 0, [&] { ++reloads; });
    EXPECT_EQ(chosen, std::optional<int>(1));
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(dm->OpenCount(TDMQuvarn215::Sender), before);
}

}  // namespace

namespace {

// Return in edtTel moves the focus to edtFax and must not set off a button that closes the form,
// hence the check that it is still visible.
TEST_F(SenderFixture, EnterMovesOnPastTheLookupButtonsWithTheCaretAtTheEnd) {
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.SenderRecNo = 1;
    form.show();
    form.activateWindow();
    // QApplication::focusWidget reports a widget only in the active window, so the form is made
    // active explicitly.
    QApplication::setActiveWindow(&form);
    auto* tel = Find<QLineEdit>(form, "edtTel");
    auto* fax = Find<QLineEdit>(form, "edtFax");
    fax->setText(QStringLiteral("03-9999-0000"));
    // setText leaves the caret at the end, so it is moved to the start; only the focus move can
    // then bring it back to the end.
    fax->setCursorPosition(0);
    tel->setFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tel, &key);
    EXPECT_EQ(QApplication::focusWidget(), fax);  // 電話番号検索 is passed over
    EXPECT_EQ(fax->cursorPosition(), fax->text().size());
    EXPECT_TRUE(form.isVisible());
    form.reject();
}

}  // namespace

namespace {

// A text already in the history is moved, not added again, so the count stays 2. A new one, 部長, is
// added at the front. The open combo box is refreshed as well and shows the saved text as its
// first item.
TEST_F(SenderFixture, ASavedDepartmentAndPostGoToTheFrontOfTheirHistories) {
    ASSERT_TRUE(dm->DptmntHistory && dm->DptmntHistory->Loaded());
    // The entries go in before the form is built, whose combo box then lists both.
    dm->DptmntHistory->Add(Sjis("総務部"), 1.0);
    dm->DptmntHistory->Add(Sjis("営業部"), 2.0);
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    auto* dept = Find<QComboBox>(form, "cbxDptmnt");
    ASSERT_EQ(dept->count(), 2);
    dept->setEditText(U("営業部"));
    Find<QComboBox>(form, "cbxPost")->setEditText(U("部長"));
    form.SelectClick();
    std::string first;
    dm->DptmntHistory->GetText(0, first);
    EXPECT_EQ(first, Sjis("営業部"));
    EXPECT_EQ(dm->DptmntHistory->Count(), 2);
    dm->PostHistory->GetText(0, first);
    EXPECT_EQ(first, Sjis("部長"));
    EXPECT_EQ(dept->currentIndex(), 0);
    EXPECT_EQ(dept->itemText(0), U("営業部"));
    ASSERT_TRUE(T().FindKey({1}));
    EXPECT_EQ(T().GetString("Dptmnt"), Sjis("営業部"));
}

}  // namespace
