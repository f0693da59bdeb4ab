/*
 * Drives the address book selection dialog against real folders in a temporary directory, and
 * checks the book list in memory, the operations recorded on disk and the state of the widgets. A
 * test fills the Books fixture, opens the dialog over it in some mode and calls the dialog's
 * handlers directly, with the answers to message boxes queued before the call that raises them.
 * The dialog edits the fixture's own list, so results are read back from there. Deletions and
 * renames are only recorded while the dialog runs; ScanAdrsFolders carries them out, and the tests
 * call it to play the next program start.
 */
#include "app/books/AdrsSel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <gtest/gtest.h>

#include <memory>

#include "platform/text/Cp932.h"
#include "platform/testing/FileBytes.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/table/Table.h"
#include "tests/app/PressEnter.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/TypeKeys.h"

namespace {

using namespace qv;
namespace fs = std::filesystem;
using testing_support::FocusAfterEnter;
using text::Sjis;
using Strings = std::vector<std::string>;

// Also the answer to a tab in the name, though the text lists only printable characters.
const char* const kForbidden = "アドレス帳には次の文字は使えません\r\n \\ / : ; * ? \" < > |   ";
const char* const kCannotRecord = "アドレス帳の管理ファイルに書き込めませんでした  ";
// MB_DEFBUTTON2 puts the default on No, so a stray Enter neither deletes a book nor ends the
// program. The offer to open an existing book is asked without it.
constexpr unsigned kAskNoFirst = unsigned{MB_YESNO} | unsigned{MB_ICONQUESTION} | unsigned{MB_DEFBUTTON2};

// The list and the dialog hold names in CP932, while the expected literals here are UTF-8; names
// are converted before they are compared.
std::string SelUtf8(std::string_view cp932) { return cp932::ToUtf8Lossy(cp932); }

// A data folder with books, the program's book list over them, and the dialog.
class Books {
public:
    // The Adrs folder is not made here. It appears with the first file written below it, so a test
    // that adds no book starts without one.
    Books() : adrs_(tmp_.path() / "Adrs") {}

    // A book on disk and in the list (names UTF-8); name defaults to the folder.
    void Add(const std::string& folder, std::uint8_t state = kAdrsNormal, const char* name = nullptr) {
        // Not a real table, just a text naming the folder it was written in, so that a test can
        // tell after a rename which book's content ended up where.
        tmp_.WriteFile(fs::path("Adrs") / folder / "Adrs.DB", "book " + folder);
        // A book waiting for its deletion keeps its folder but has an empty name, whatever name
        // was passed; Entries shows it as "|D|1".
        list.push_back({state == kAdrsDeletePending ? "" : Sjis(name ? name : folder), Sjis(folder), state});
    }

    // Replaces any dialog opened before, so a reference from an earlier call dies here. Books that
    // should count for the mode shown have to be added first.
    TAddressSelect& Open(int mode, const std::string& adrsNameUtf8) {
        dialog_ = std::make_unique<TAddressSelect>(nullptr, list, adrs_);
        dialog_->SetAdrsName(Sjis(adrsNameUtf8));
        dialog_->SetMode(mode);
        // Collects the result codes. An empty vector means the dialog is still open, which is how
        // the tests see that a refused OK or Cancel did not close it.
        QObject::connect(dialog_.get(), &QDialog::finished, [this](int r) { finished.push_back(r); });
        return *dialog_;
    }

    QListWidget* View() const { return dialog_->findChild<QListWidget*>("lvAdrs"); }
    QLineEdit* Edit() const { return dialog_->findChild<QLineEdit*>("edtNew"); }
    template <class T>
    T* Child(const char* name) const {
        // Looks a widget or action up by its object name and type. A renamed object gives a null
        // pointer here, which the callers dereference unchecked.
        return dialog_->findChild<T*>(name);
    }

    // Visible rows only, from top to bottom. Books waiting for deletion are missing, so a row
    // number equals the index in list only while no such book stands before it.
    Strings Captions() const {
        Strings out;
        for (int r = 0; r < View()->count(); ++r) out.push_back(View()->item(r)->text().toStdString());
        return out;
    }
    // The book list as "Name|Folder|State" (UTF-8).
    Strings Entries() const {
        // The state is printed as a number: 0 for a book whose folder bears its name, 1 for one to
        // be deleted, 2 for one whose folder takes the name at the next start.
        Strings out;
        for (const auto& f : list) out.push_back(SelUtf8(f.Name) + "|" + SelUtf8(f.Folder) + "|" + std::to_string(f.State));
        return out;
    }
    // Reads the operations back from disk, not from the dialog. Deletions come first and renames
    // after them, each group in recorded order, so the result says nothing about the order between
    // the two kinds.
    Strings Ops() const {
        Strings out;
        const PendingOps ops = ReadPendingOpsRaw(adrs_);
        for (const auto& d : ops.Deletes) out.push_back("D " + SelUtf8(d));
        for (const auto& r : ops.Renames) out.push_back("R " + SelUtf8(r.OldName) + "/" + SelUtf8(r.NewName));
        return out;
    }
    // Takes the name as UTF-8 bytes, the form in which Add writes folders too, unlike the CP932
    // names held in list.
    fs::path Folder(const std::string& utf8) const { return adrs_ / utf8; }
    const fs::path& adrs() const { return adrs_; }
    const TempDir& tmp() const { return tmp_; }

    std::vector<TAdrsFolderInfo> list;
    std::vector<int> finished;

private:
    // The declaration order matters: adrs_ is built from tmp_, and dialog_, being last, is
    // destroyed first, while the list and the folder it works on still exist.
    TempDir tmp_;
    fs::path adrs_;
    std::unique_ptr<TAddressSelect> dialog_;
};

// Mode 0 creates a book and mode 1 switches between books. Mode 9 is the start-up, which shows the
// list if there are books and else the creation; mode 1 without books falls back to creation in
// the same way.
TEST(AddressSelect, ModeShownFollowsTheBookList) {
    const struct {
        int mode;
        bool books;
        int shown;
        const char* caption;
    } cases[] = {
        {0, true, 0, "アドレス帳の作成"},
        {1, true, 1, "アドレス帳の切り替え"},
        {1, false, 0, "アドレス帳の作成"},
        {9, true, 1, "アドレス帳の切り替え"},
        {9, false, 0, "アドレス帳の作成"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Books b;
        if (c.books) b.Add("A");
        TAddressSelect& dlg = b.Open(c.mode, "アドレス");
        EXPECT_EQ(dlg.ShownMode(), c.shown);
        EXPECT_EQ(dlg.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(b.Child<QRadioButton>("rbNew")->isChecked(), c.shown == 0);
        EXPECT_EQ(b.Child<QRadioButton>("rbOpen")->isChecked(), c.shown == 1);
        if (c.shown == 0) {
            EXPECT_EQ(b.Edit()->text().toStdString(), "アドレス");
        }
    }
}

// The named book is found regardless of letter case, so "b" selects B in row 1. A name that
// matches nothing selects the first row.
TEST(AddressSelect, ShowingSelectsTheNamedBookOrDisablesAnEmptyList) {
    Books b;
    for (const char* f : {"A", "B", "C"}) b.Add(f);
    b.Add("D", kAdrsDeletePending);
    TAddressSelect& dlg = b.Open(1, "b");
    dlg.FormShow();
    EXPECT_EQ(b.Captions(), (Strings{"A", "B", "C"}));
    // A middle row can move both ways; the first row, checked below, only down.
    EXPECT_EQ(b.View()->currentRow(), 1);
    EXPECT_TRUE(b.Child<QAction>("actUp")->isEnabled());
    EXPECT_TRUE(b.Child<QAction>("actDown")->isEnabled());

    Books other;
    other.Add("A");
    other.Add("B");
    TAddressSelect& first = other.Open(1, "none");
    first.FormShow();
    EXPECT_EQ(other.View()->currentRow(), 0);
    EXPECT_FALSE(other.Child<QAction>("actUp")->isEnabled());
    EXPECT_TRUE(other.Child<QAction>("actDown")->isEnabled());

    // The list holds an entry here, but one waiting for deletion. It counts as no book: there is
    // nothing to switch to and every action on a row is off.
    Books none;
    none.Add("X", kAdrsDeletePending);
    TAddressSelect& empty = none.Open(9, "X");
    empty.FormShow();
    EXPECT_FALSE(none.Child<QRadioButton>("rbOpen")->isEnabled());
    EXPECT_FALSE(none.View()->isEnabled());
    for (const char* a : {"actDelete", "actRename", "actUp", "actDown"}) {
        EXPECT_FALSE(none.Child<QAction>(a)->isEnabled()) << a;
    }
}

// Starts without an Adrs folder, so OK has to make that folder as well as the book's own.
TEST(AddressSelect, FirstStartCreatesTheProposedBook) {
    Books b;
    TAddressSelect& dlg = b.Open(9, "アドレス");
    ASSERT_EQ(b.Edit()->text().toStdString(), "アドレス");
    dlg.btnOkClick();
    EXPECT_EQ(b.finished, std::vector<int>{QDialog::Accepted});
    EXPECT_TRUE(fs::is_directory(b.Folder("アドレス")));
    EXPECT_EQ(b.Entries(), Strings{"アドレス|アドレス|0"});
    EXPECT_EQ(SelUtf8(dlg.AdrsName()), "アドレス");
    // The created book bears the name the dialog was given, so nothing changed for the caller even
    // though a book was made.
    EXPECT_FALSE(dlg.Changed());
}

// The name the dialog proposes for a new book (「アドレス」 at the first start) stands selected as it
// opens: what the user types replaces it. Once the user has left the field, coming back puts the
// caret at the end of what is there, as entering the field always does.
TEST(AddressSelect, TheProposedNameIsReplacedByWhatIsTyped) {
    for (const int mode : {int(TAddressSelect::ModeStartUp), int(TAddressSelect::ModeCreate)}) {
        SCOPED_TRACE(mode);
        Books b;
        TAddressSelect& dlg = b.Open(mode, "アドレス");
        dlg.show();
        dlg.activateWindow();
        // Activation and focus arrive as events; the selection is there to be read only once they
        // have been handled.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(b.Edit()->selectedText().toStdString(), "アドレス");
        qv::testing::TypeKeys(b.Edit(), QString::fromUtf8("顧客"));
        EXPECT_EQ(b.Edit()->text().toStdString(), "顧客");
        // A QLineEdit entered by Tab or Backtab selects its whole text by itself. These reasons
        // therefore show that the dialog's own rule wins: no selection, and the caret at 2, behind
        // both characters of 顧客.
        b.Child<QPushButton>("btnOk")->setFocus(Qt::TabFocusReason);
        b.Edit()->setFocus(Qt::BacktabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(b.Edit()->selectedText().toStdString(), "");
        EXPECT_EQ(b.Edit()->cursorPosition(), 2);
        dlg.hide();
    }
}

// The name is trimmed before it is judged: three blanks count as empty, and " .x" as starting with
// a dot. Its length is measured in CP932 bytes, so 100 of them pass and 101 do not, which is the
// message's 50 full-width characters at two bytes each.
TEST(AddressSelect, NewBookNameRules) {
    const struct {
        QString typed;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {"   ", "作成するアドレス帳の名前を入力してください  "},
        {" .x", "' . ' で始まる名前は指定できません  "},
        {"a:b", kForbidden},
        {"a\tb", kForbidden},
        {QString::fromUtf8("a\xF0\x9F\x98\x80"), "アドレス帳の名前に使用できない文字が含まれています  "},
        {QString(101, QChar('x')), "アドレス帳の名前の長さは全角で５０文字分までです  "},
        {QString::fromUtf8("  表ソ "), nullptr},  // 0x5C second bytes are no backslash
        {QString(100, QChar('x')), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Books b;
        b.Add("A");
        TAddressSelect& dlg = b.Open(0, "A");
        // setText is not held back by the field's validator, so even the name of 101 characters
        // reaches the check behind OK.
        b.Edit()->setText(c.typed);
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        dlg.btnOkClick();
        if (c.message) {
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(boxes.TextIs(0, c.message));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
            EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
            EXPECT_TRUE(b.finished.empty());
            EXPECT_EQ(b.list.size(), 1u);
            // The folder of book A is still the only thing there: a refused name leaves neither a
            // folder nor an operations file behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(b.adrs()), fs::directory_iterator()), 1);
        } else {
            // The blanks around the name are gone from both the entry and the folder: "  表ソ "
            // gives 表ソ.
            const std::string name = c.typed.trimmed().toStdString();
            EXPECT_EQ(b.finished, std::vector<int>{QDialog::Accepted});
            EXPECT_EQ(b.Entries().back(), name + "|" + name + "|0");
            EXPECT_TRUE(fs::is_directory(b.Folder(name)));
            // The dialog was opened for A, and the book chosen now is another one.
            EXPECT_TRUE(dlg.Changed());
        }
    }
}

// The validator counts CP932 bytes, not characters: 48 two-byte characters and 4 single ones make
// 100 bytes in only 52 characters. One more byte is Invalid, which makes the line edit refuse the
// key.
TEST(AddressSelect, NewBookFieldTakesAtMost100Bytes) {
    Books b;
    b.Open(0, "");
    const QValidator* v = b.Edit()->validator();
    ASSERT_NE(v, nullptr);
    int pos = 0;
    QString fits = QString(48, QChar(0x3042)) + "xxxx";  // 96 + 4 bytes
    QString over = fits + "x";
    EXPECT_EQ(v->validate(fits, pos), QValidator::Acceptable);
    EXPECT_EQ(v->validate(over, pos), QValidator::Invalid);
}

// "ABC" meets the listed "Abc", since names are compared without regard to letter case. No keeps
// the dialog open; Yes opens the listed book under its listed spelling and adds no entry.
TEST(AddressSelect, NewBookWithTheNameOfAListedBookOffersToOpenIt) {
    Books b;
    b.Add("Abc");
    b.Add("Open");
    TAddressSelect& dlg = b.Open(0, "Open");
    b.Edit()->setText("ABC");
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDNO);
        dlg.btnOkClick();
        EXPECT_TRUE(boxes.TextIs(0, "アドレス帳 'Abc' は存在します  \r\n開きますか？  "));
        EXPECT_TRUE(boxes.FlagsAre(0, unsigned{MB_YESNO} | unsigned{MB_ICONQUESTION}));
        EXPECT_TRUE(b.finished.empty());
    }
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    dlg.btnOkClick();
    EXPECT_EQ(b.finished, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(dlg.AdrsName(), "Abc");
    EXPECT_TRUE(dlg.Changed());
    EXPECT_EQ(b.list.size(), 2u);
}

// Deleting X and creating X again in one run: X's folder is still there, so the new book waits
// in X（1） and gets the folder X at the next start, after X's deletion.
TEST(AddressSelect, NewBookInTheFolderOfADeletedOneGetsItAtTheNextStart) {
    Books b;
    b.Add("X");
    b.Add("Y");
    TAddressSelect& dlg = b.Open(0, "Y");
    // The deletion takes the current row, so X is chosen first.
    b.View()->setCurrentRow(0);
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        dlg.actDeleteExecute();
    }
    b.Edit()->setText("X");
    // OK acts on the radio button that is set, so creation is chosen again after the work in the
    // list.
    b.Child<QRadioButton>("rbNew")->setChecked(true);
    dlg.btnOkClick();
    EXPECT_EQ(b.finished, std::vector<int>{QDialog::Accepted});
    // The deleted X keeps its place, without a name. The new book is already called X but lives in
    // X（1）, and state 2 marks the rename still to come.
    EXPECT_EQ(b.Entries(), (Strings{"|X|1", "Y|Y|0", "X|X（1）|2"}));
    EXPECT_EQ(b.Ops(), (Strings{"D X", "R X（1）/X"}));
    EXPECT_TRUE(dlg.Changed());

    // The new book's table comes with its first open; then the program ends and starts again.
    b.tmp().WriteFile("Adrs/X（1）/Adrs.DB", "new");
    // Carries out what was recorded: the old X is removed before X（1） takes its name, since the
    // rename needs the name free. That "new" is found in X proves this order, and the operations
    // file is gone once all is done.
    const AdrsScanResult next = ScanAdrsFolders(b.adrs(), true);
    ASSERT_EQ(next.Folders.size(), 2u);
    EXPECT_EQ(SelUtf8(next.Folders[0].Name), "X");
    EXPECT_EQ(SelUtf8(next.Folders[0].Folder), "X");
    EXPECT_EQ(ReadFileBytes(b.Folder("X") / "Adrs.DB"), "new");
    EXPECT_FALSE(fs::exists(b.adrs() / kAdrsOpFile));
}

// A deletion whose folder could not be removed leaves the folder without a table and out of the
// list; a new book there would be deleted with it at the next start.
TEST(AddressSelect, NewBookAvoidsTheFolderOfAPendingDeletion) {
    Books b;
    b.Add("Y");
    // X is occupied by what is left of a deletion, and X（1） by a folder that no record mentions.
    // Neither has a table, so neither is listed, and the first free name is X（2）.
    b.tmp().WriteFile("Adrs/X/sub/keep", "x");
    b.tmp().WriteFile("Adrs/X（1）/other", "x");
    b.tmp().WriteFile("Adrs/AdrsOp.ini", "[DELETE]\r\nCount=1\r\n1=x\r\n");
    TAddressSelect& dlg = b.Open(0, "Y");
    b.Edit()->setText("X");
    dlg.btnOkClick();
    EXPECT_EQ(b.Entries().back(), "X|X（2）|2");
    // The earlier deletion is still recorded beside the new rename; writing the file again must
    // not lose it.
    EXPECT_EQ(b.Ops(), (Strings{"D x", "R X（2）/X"}));
    EXPECT_TRUE(fs::is_directory(b.Folder("X（2）")));
}

TEST(AddressSelect, NewBookWhoseFolderCannotBeMadeChangesNothing) {
    Books b;
    // A regular file in the place of the Adrs folder makes any directory below it impossible,
    // whatever rights the test runs with.
    b.tmp().WriteFile("Adrs", "a file where the folder should be");
    TAddressSelect& dlg = b.Open(9, "アドレス");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    dlg.btnOkClick();
    EXPECT_TRUE(boxes.TextIs(0, "アドレス帳を作成できませんでした  "));
    EXPECT_TRUE(b.list.empty());
    EXPECT_TRUE(b.finished.empty());
}

// A new book comes with its empty table. A table that cannot be written (the disk is full) would
// leave an empty folder listed as a book that never opens: the failed save is said, and neither
// the folder nor the entry stays.
TEST(AddressSelect, NewBookWhoseTableCannotBeCreatedLeavesNoFolderAndNoEntry) {
    Books b;
    b.Add("Y");
    TAddressSelect& dlg = b.Open(0, "Y");
    b.Edit()->setText("X");
    b.Child<QRadioButton>("rbNew")->setChecked(true);
    // Declared outside the block, so that its records can be checked after the size limit has been
    // lifted.
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    {
        FileSizeLimit full(512);
        // Without the limit in force the table would be written and the book made, and the checks
        // below would fail for a misleading reason.
        ASSERT_TRUE(full.Active());
        dlg.btnOkClick();
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.TextIs(0, "保存できませんでした  \r\n" + (b.Folder("X") / "Adrs.DB").string() + "  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    EXPECT_TRUE(b.finished.empty());
    EXPECT_FALSE(fs::exists(b.Folder("X")));
    EXPECT_EQ(b.Entries(), Strings{"Y|Y|0"});

    // With room on the disk the same book is made, table and all.
    dlg.btnOkClick();
    // The failed attempt left nothing in the way: the same name gets the folder X itself, not
    // X（1）, and needs no rename.
    EXPECT_EQ(b.finished, std::vector<int>{QDialog::Accepted});
    EXPECT_EQ(b.Entries(), (Strings{"Y|Y|0", "X|X|0"}));
    table::Table made(b.Folder("X") / "Adrs.DB");
    // Add writes plain text as a table, but the dialog must have written a real one, which opens
    // with the password from the settings.
    EXPECT_NO_THROW(made.Open(G().gTablePassword));
}

// One dialog runs through all the blocks, each starting from the rows and the selection the one
// before left. B is the open book, named "b" to show that the protection ignores letter case.
TEST(AddressSelect, DeleteAsksRecordsAndHidesTheBook) {
    Books b;
    for (const char* f : {"A", "B", "C"}) b.Add(f);
    TAddressSelect& dlg = b.Open(1, "b");
    {
        SCOPED_TRACE("the open book");
        b.View()->setCurrentRow(1);
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dlg.actDeleteExecute();
        EXPECT_TRUE(boxes.TextIs(0, "現在編集中のアドレス帳は削除できません  "));
        EXPECT_EQ(b.Captions().size(), 3u);
    }
    {
        SCOPED_TRACE("answered No");
        b.View()->setCurrentRow(0);
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDNO);
        dlg.actDeleteExecute();
        EXPECT_TRUE(boxes.TextIs(0, "アドレス帳 'A' を削除します  \r\nよろしいですか？  "));
        EXPECT_TRUE(boxes.FlagsAre(0, kAskNoFirst));
        EXPECT_EQ(b.Captions().size(), 3u);
        EXPECT_TRUE(b.Ops().empty());
    }
    {
        SCOPED_TRACE("answered Yes: the next item takes the selection");
        // Row 0, A, is still current from the block above. B moves up into that row and is
        // selected.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        dlg.actDeleteExecute();
        EXPECT_EQ(b.Captions(), (Strings{"B", "C"}));
        EXPECT_EQ(b.View()->currentRow(), 0);
        EXPECT_EQ(b.Entries()[0], "|A|1");
    }
    {
        SCOPED_TRACE("the last item: the new last one takes the selection");
        // The rows are now B and C, so row 1 is C. With C gone row 1 no longer exists, and the
        // selection falls back to row 0.
        b.View()->setCurrentRow(1);
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        dlg.actDeleteExecute();
        EXPECT_EQ(b.Captions(), Strings{"B"});
        EXPECT_EQ(b.View()->currentRow(), 0);
    }
    EXPECT_EQ(b.Ops(), (Strings{"D A", "D C"}));
    // Cancel keeps what was done.
    dlg.reject();
    // The hidden books stay in the list at their old places, so their recorded deletions still
    // match an entry.
    EXPECT_EQ(b.Entries(), (Strings{"|A|1", "B|B|0", "|C|1"}));
}

TEST(AddressSelect, OperationsThatCannotBeRecordedChangeNothing) {
    Books b;
    b.Add("A");
    b.Add("B");
    // A directory of that name cannot be opened for writing, so every attempt to record an
    // operation fails.
    fs::create_directories(b.adrs() / kAdrsOpFile);  // a folder where the file should go
    TAddressSelect& dlg = b.Open(1, "B");
    b.View()->setCurrentRow(0);
    ScriptedMessageBox boxes;
    // Used in this order: Yes to the deletion, OK to its failure, OK to the failure of the rename.
    // The indices 1 and 2 below refer to the last two.
    boxes.QueueAnswers({IDYES, IDOK, IDOK});
    dlg.actDeleteExecute();
    // No value means the caption editor stays closed. Recording comes before any change to the
    // list, so a failure has nothing to undo.
    EXPECT_EQ(dlg.EndRename(0, "Z"), std::nullopt);
    EXPECT_TRUE(boxes.TextIs(1, kCannotRecord));
    EXPECT_TRUE(boxes.TextIs(2, kCannotRecord));
    EXPECT_EQ(b.Entries(), (Strings{"A|A|0", "B|B|0"}));
    EXPECT_EQ(b.Captions(), (Strings{"A", "B"}));
}

// EndRename returns the text with which the caption editor should open again, or nothing when
// editing is over. Most refusals end the editing; a name too long comes back cut, and a name in
// use comes back as the old caption.
TEST(AddressSelect, RenameRules) {
    QString fiftyA;
    // 50 characters of two bytes are exactly 100. With "x" in front the name has 101 bytes, and
    // cutting at 100 would split the last character, so only 49 of them are kept: 99 bytes.
    for (int i = 0; i < 50; ++i) fiftyA += QChar(0x3042);
    const struct {
        const char* title;
        int row;  // rows: A, B (the open book), C
        QString text;
        const char* message;  // nullptr: no box
        std::optional<QString> again;
        std::string entry;  // the row's book afterwards
        Strings ops;
    } cases[] = {
        {"unchanged", 0, "A", nullptr, std::nullopt, "A|A|0", {}},
        {"empty", 0, "", "空白の名前に変更することはできません  ", std::nullopt, "A|A|0", {}},
        {"leading dot", 0, ".A", "' . ' で始まる名前は指定できません  ", std::nullopt, "A|A|0", {}},
        {"forbidden character", 0, "A|B", kForbidden, std::nullopt, "A|A|0", {}},
        {"not in CP932", 0, QString::fromUtf8("\xF0\x9F\x98\x80"), "アドレス帳の名前に使用できない文字が含まれています  ",
         std::nullopt, "A|A|0", {}},
        {"the open book", 1, "Z", "現在編集中のアドレス帳の名前は変更できません  ", std::nullopt, "B|B|0", {}},
        {"too long: cut and edited again", 0, QString(101, QChar('x')),
         "アドレス帳の名前の長さは全角で５０文字分までです  ", QString(100, QChar('x')), "A|A|0", {}},
        {"too long, cut before a double-byte character", 0, "x" + fiftyA,
         "アドレス帳の名前の長さは全角で５０文字分までです  ", "x" + fiftyA.left(49), "A|A|0", {}},
        {"name of another book", 0, "c", "指定された名前のアドレス帳は既に存在します  ", QString("A"), "A|A|0", {}},
        {"accepted", 0, QString::fromUtf8("表"), nullptr, std::nullopt, "表|A|2", {"R A/表"}},
        {"letter case only", 0, "a", nullptr, std::nullopt, "a|A|2", {"R A/a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        Books b;
        for (const char* f : {"A", "B", "C"}) b.Add(f);
        TAddressSelect& dlg = b.Open(1, "B");
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        EXPECT_EQ(dlg.EndRename(c.row, c.text), c.again);
        if (c.message) {
            EXPECT_TRUE(boxes.TextIs(0, c.message));
            EXPECT_TRUE(boxes.FlagsAre(0, MB_ICONINFORMATION));
        }
        // An accepted name changes the entry at once, while the folder stays A until the next
        // start: "表|A|2". Changing only the letter case is allowed, since a book does not clash
        // with itself.
        EXPECT_EQ(b.Entries()[c.row], c.entry);
        // After a refusal the row shows the old name again, in step with the list.
        EXPECT_EQ(b.Captions()[c.row], SelUtf8(b.list[c.row].Name));
        EXPECT_EQ(b.Ops(), c.ops);
    }
}

// The caption editor hands its text to the dialog's rules; a refused name opens it again.
TEST(AddressSelect, RenameThroughTheCaptionEditor) {
    Books b;
    b.Add("A");
    b.Add("B");
    TAddressSelect& dlg = b.Open(1, "B");
    dlg.show();
    dlg.activateWindow();
    QApplication::processEvents();
    b.View()->setCurrentRow(0);
    // Types into whichever editor has the focus and ends with Enter. An ASSERT in here leaves only
    // the lambda, so the test goes on after a failure.
    const auto typeInto = [&](const QString& text) {
        QApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // A child of the list's viewport is the editor of a row; the check rules out the dialog's
        // own name field.
        ASSERT_EQ(editor->parent(), b.View()->viewport());
        editor->setText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // Lets the entered text reach EndRename and, if it was refused, the editor open again
        // before the next call looks for it.
        QApplication::processEvents();
    };
    dlg.actRenameExecute();
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        typeInto("b");
        EXPECT_TRUE(boxes.TextIs(0, "指定された名前のアドレス帳は既に存在します  "));
    }
    typeInto("M");  // the editor came back
    EXPECT_EQ(b.Captions(), (Strings{"M", "B"}));
    EXPECT_EQ(b.Ops(), Strings{"R A/M"});
    dlg.hide();
}

// Enter walks from a radio button to its field or list and from there to OK, without pressing OK:
// no result has arrived by the end. Focus alone is enough to set the button that belongs to the
// field or the list.
TEST(AddressSelect, EnterMovesOnAndEnteringAControlChoosesItsButton) {
    Books b;
    b.Add("A");
    TAddressSelect& dlg = b.Open(1, "A");
    dlg.show();
    dlg.activateWindow();
    QApplication::processEvents();
    const struct {
        const char* from;
        const char* to;
    } cases[] = {{"rbNew", "edtNew"}, {"edtNew", "btnOk"}, {"rbOpen", "lvAdrs"}, {"lvAdrs", "btnOk"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        QWidget* focus = FocusAfterEnter(dlg.findChild<QWidget*>(c.from));
        ASSERT_NE(focus, nullptr);
        EXPECT_EQ(focus->objectName().toStdString(), c.to);
    }
    b.Edit()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(b.Child<QRadioButton>("rbNew")->isChecked());
    b.View()->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(b.Child<QRadioButton>("rbOpen")->isChecked());
    EXPECT_TRUE(b.finished.empty());
    dlg.hide();
}

// A renamed book renamed again is recorded as a chain, which the next start follows to its end.
TEST(AddressSelect, RenameTwiceIsFollowedToTheLastName) {
    Books b;
    b.Add("A");
    b.Add("B");
    TAddressSelect& dlg = b.Open(1, "B");
    EXPECT_EQ(dlg.EndRename(0, "M"), std::nullopt);
    EXPECT_EQ(dlg.EndRename(0, "N"), std::nullopt);
    // The second rename starts from M, the name already recorded, although the folder on disk is
    // still A. Both records are needed to get from A to N.
    EXPECT_EQ(b.Ops(), (Strings{"R A/M", "R M/N"}));
    const AdrsScanResult next = ScanAdrsFolders(b.adrs(), true);
    ASSERT_EQ(next.Folders.size(), 2u);
    EXPECT_EQ(next.Folders[1].Folder, "N");
    // The content written for A shows that the folder was moved to the end of the chain, not made
    // anew.
    EXPECT_EQ(ReadFileBytes(b.Folder("N") / "Adrs.DB"), "book A");
}

TEST(AddressSelect, MovesSwapNeighboursAndLeaveHiddenBooksInPlace) {
    Books b;
    b.Add("A");
    b.Add("B", kAdrsDeletePending);
    b.Add("C");
    b.Add("D");
    TAddressSelect& dlg = b.Open(1, "A");
    // Row 1 is C, which stands at index 2 of the list, since the hidden B lies between. Moving up
    // must swap it with A at index 0 and leave B at index 1.
    b.View()->setCurrentRow(1);  // C
    dlg.actUpExecute();
    EXPECT_EQ(b.Entries(), (Strings{"C|C|0", "|B|1", "A|A|0", "D|D|0"}));
    EXPECT_EQ(b.Captions(), (Strings{"C", "A", "D"}));
    EXPECT_EQ(b.View()->currentRow(), 0);
    EXPECT_FALSE(b.Child<QAction>("actUp")->isEnabled());

    b.View()->setCurrentRow(1);  // A
    dlg.actDownExecute();
    EXPECT_EQ(b.Captions(), (Strings{"C", "D", "A"}));
    // The selection follows the moved book, and the actions are updated for its new row: at the
    // end, Down is off.
    EXPECT_EQ(b.View()->currentRow(), 2);
    EXPECT_FALSE(b.Child<QAction>("actDown")->isEnabled());
}

TEST(AddressSelect, OpenTakesTheSelectedBook) {
    Books b;
    b.Add("A");
    b.Add("B");
    TAddressSelect& dlg = b.Open(1, "a");
    // Takes the selection away while the radio button still says to open a book, so OK has nothing
    // to open and must ask for a choice.
    b.View()->clearSelection();
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        dlg.btnOkClick();
        EXPECT_TRUE(boxes.TextIs(0, "アドレス帳を選択してください  "));
        EXPECT_TRUE(b.finished.empty());
    }
    b.View()->setCurrentRow(0);
    dlg.btnOkClick();
    EXPECT_FALSE(dlg.Changed());  // the same book in another letter case
    EXPECT_EQ(dlg.AdrsName(), "A");

    Books other;
    other.Add("A");
    other.Add("B");
    TAddressSelect& second = other.Open(1, "A");
    other.View()->setCurrentRow(1);
    second.btnOkClick();
    EXPECT_EQ(other.finished, std::vector<int>{QDialog::Accepted});
    EXPECT_TRUE(second.Changed());
    EXPECT_EQ(second.AdrsName(), "B");
}

// Only in mode 9 does Cancel end the whole program, so only there is it confirmed. No leaves the
// dialog open, and a second Cancel asks again.
TEST(AddressSelect, CancelAtStartUpAsksBeforeEndingTheProgram) {
    Books b;
    b.Add("A");
    TAddressSelect& dlg = b.Open(9, "A");
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDNO);
        dlg.reject();
        EXPECT_TRUE(boxes.TextIs(0,
                                 "キャンセルした場合アドレス帳が開けませんので  \r\n"
                                 "Tovana2017 Ver.21.5 Omnar を終了することになります  \r\n"
                                 "よろしいですか？  "));
        EXPECT_TRUE(boxes.FlagsAre(0, kAskNoFirst));
        EXPECT_TRUE(b.finished.empty());
    }
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    dlg.reject();
    EXPECT_EQ(b.finished, std::vector<int>{QDialog::Rejected});

    Books other;
    other.Add("A");
    other.Open(1, "A").reject();  // no question outside the start-up
    EXPECT_EQ(other.finished, std::vector<int>{QDialog::Rejected});
}

}  // namespace
