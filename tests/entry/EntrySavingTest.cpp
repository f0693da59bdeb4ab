// The entry editor's saving and fills: the validation rules, the row write on a temporary book,
// the histories, the dictionary dialog's results (answered by a fake dialog), the municipal code,
// the batch change, and the buttons of the window over the list window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/listwindow/AdrsList.h"
#include "entry/DtInqiry.h"
#include "entry/EntryFills.h"
#include "entry/saving/EntrySaving.h"
#include "tests/entry/EntryWindowFixture.h"
#include "app/shared/FieldCipher.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "platform/QtMessageBox.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/testing/TypeKeys.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"

namespace {

using namespace qv;
using namespace qv::list_window_testing;
using text::Sjis;

// Controls hold QString, while records and dictionary results hold Shift-JIS bytes, so the tests
// use W for what is typed and Sjis for what is stored, returned or shown in a box.
QString W(const char* utf8) { return QString::fromUtf8(utf8); }

// ----- Validation ----------------------------------------------------------------------------------

TEST(EntryValidation, RulesInOrderWithTheirMessageAndField) {
    // The refusals are compared as whole strings, so the blanks before each line break and at the
    // end are part of the expected text and must match the messages exactly.
    constexpr const char* kCodeChars =
        "顧客コードは、以下の半角文字で入力してください  \r\n　　英数字  \r\n　　スペース  \r\n"
        "　　ハイフン（ - ）  \r\n　　スラッシュ（ / ）  ";
    constexpr const char* kCodeUsed = "入力した顧客コードは既に使われています  \r\n別のコードに変更してください  ";
    struct Case {
        const char* what;
        std::function<void(TEntryControls&)> input;
        bool isNew;
        const char* field;    // nullptr: passes
        const char* message;  // UTF-8
        // Tells a refusal by spelling, which must come before the book is searched (0), from a
        // refusal by the search itself (1). A code that is left as it was must cost no search
        // either.
        int searches;         // customer-code searches made
    };
    // Hyphens do not count towards a number's length: 03-1234-567890 has 12 digits and is refused,
    // while 090-1234-5678 has 13 characters but 11 digits and passes. For the postal code 3, 5 and
    // 7 digits pass; 1234 and 12-34 both have four and are refused. The last case breaks two rules
    // at once, so it fixes their order.
    const Case cases[] = {
        {"empty entry", [](TEntryControls&) {}, true, nullptr, nullptr, 0},
        {"full-width letter in the code", [](TEntryControls& c) { c.CustomCode = W("AＢ1"); }, true, "edtCustomCode", kCodeChars, 0},
        {"underscore in the code", [](TEntryControls& c) { c.CustomCode = W("A_1"); }, true, "edtCustomCode", kCodeChars, 0},
        {"full stop in the code", [](TEntryControls& c) { c.CustomCode = W("A.1"); }, true, "edtCustomCode", kCodeChars, 0},
        {"inner blank and outer blanks", [](TEntryControls& c) { c.CustomCode = W(" A-1 /b "); }, true, nullptr, nullptr, 1},
        {"used code on a new entry", [](TEntryControls& c) { c.CustomCode = W("USED"); }, true, "edtCustomCode", kCodeUsed, 1},
        {"code changed to a used one", [](TEntryControls& c) { c.CustomCode = W("USED"); }, false, "edtCustomCode", kCodeUsed, 1},
        {"code unchanged: no search", [](TEntryControls& c) { c.CustomCode = W("OWN "); }, false, nullptr, nullptr, 0},
        {"letters in the number", [](TEntryControls& c) { c.Tel = W("03-1234-ABCD"); }, true, "edtTel",
         "電話番号は半角数字かハイフンのみが有効です  ", 0},
        {"full-width digits in the fax", [](TEntryControls& c) { c.Fax = W("０３"); }, true, "edtFax",
         "FAX番号は半角数字かハイフンのみが有効です  ", 0},
        {"letter in mobile 2", [](TEntryControls& c) { c.Portable2 = W("090x"); }, true, "edtPortable2",
         "携帯番号は半角数字かハイフンのみが有効です  ", 0},
        {"12 digits", [](TEntryControls& c) { c.Tel = W("03-1234-567890"); }, true, "edtTel", "電話番号は11桁以内で入力してください  ", 0},
        {"11 digits with hyphens", [](TEntryControls& c) { c.Portable1 = W("090-1234-5678"); }, true, nullptr, nullptr, 0},
        {"postal 123-4567", [](TEntryControls& c) { c.Pos = W("123-4567"); }, true, nullptr, nullptr, 0},
        {"postal 123", [](TEntryControls& c) { c.Pos = W("123"); }, true, nullptr, nullptr, 0},
        {"postal 12345", [](TEntryControls& c) { c.Pos = W("12345"); }, true, nullptr, nullptr, 0},
        {"postal 12-34", [](TEntryControls& c) { c.Pos = W("12-34"); }, true, "edtPos", "正しい桁数の郵便番号を入力してください  ", 0},
        {"postal 1234", [](TEntryControls& c) { c.Pos = W("1234"); }, true, "edtPos", "正しい桁数の郵便番号を入力してください  ", 0},
        {"postal with a letter", [](TEntryControls& c) { c.Pos = W("123-456A"); }, true, "edtPos", "正しい郵便番号を入力してください  ", 0},
        // The first rule that fails speaks.
        {"code before number", [](TEntryControls& c) { c.CustomCode = W("A_"); c.Tel = W("x"); }, true, "edtCustomCode", kCodeChars, 0},
    };
    // The entry on screen in the cases that are not new. "OWN " with its trailing blank must still
    // count as this entry's own code, otherwise an unchanged entry would be searched for and could
    // collide with itself.
    TAdrsRecord shown;
    shown.CustomCode = "OWN";
    for (const Case& k : cases) {
        TEntryControls c;
        k.input(c);
        int searches = 0;
        // Stands in for the book: it counts the calls and reports one code as taken, so the rules
        // run without a table. A new entry has no shown record and passes nullptr.
        const auto refusal = CheckEntry(c, k.isNew, k.isNew ? nullptr : &shown, [&](const std::string& code) {
            ++searches;
            return code == "USED";
        });
        EXPECT_EQ(searches, k.searches) << k.what;
        if (!k.field) {
            EXPECT_FALSE(refusal.has_value()) << k.what;
            // The lines below read the refusal, and an empty optional must not be dereferenced.
            continue;
        }
        ASSERT_TRUE(refusal.has_value()) << k.what;
        EXPECT_STREQ(refusal->Field, k.field) << k.what;
        EXPECT_EQ(refusal->Message, Sjis(k.message)) << k.what;
        // The caret goes to the end for a refused postal code and not for the other fields;
        // YesAtThePromptWritesTheShownEntryAndStepsOn sees the same rule in the window.
        EXPECT_EQ(refusal->CaretAtEnd, std::string(k.field) == "edtPos") << k.what;
    }
}

// ----- The row write -------------------------------------------------------------------------------

class EntryWrite : public ::testing::Test {
protected:
    // Builds a book of one row in a temporary folder and leaves it open in t. The row counts in
    // the tests include this row: one successful append gives 2, a refused one leaves 1.
    EntryWrite() {
        ResetGlobals();
        file = tmp.path() / kAdrsTableName;
        table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        t.SetFileName(file);
        t.Open(kBuiltInTablePassword);
        // Another entry: a telephone number and a fax number.
        t.Append();
        t.SetString("CorpKanji", Sjis("既存商事"));
        t.SetString("Tel", "0311112222");
        t.SetString("Fax", "0333334444");
        t.Post();
    }
    ~EntryWrite() override { ResetGlobals(); }

    // A request for a new row; a test that wants an edit sets Edit and RecNo itself. The clock is
    // fixed and has 456 milliseconds, so a stamp that drops them can be told from one that keeps
    // them.
    TEntryWrite Write(const char* tel, const char* fax) {
        TEntryWrite w;
        w.Rec.CorpKanji = Sjis("新規商事");
        w.Rec.Tel = tel;
        w.Rec.Fax = fax;
        w.Now = EncodeDateTime(2026, 12, 14, 10, 20, 30, 456);
        return w;
    }
    // Moves t to the row with this number, and the Get calls that follow in a test read from that
    // row. The index is set first because FindKey searches by the current one, and a key of one
    // record number fits no other kind of index.
    bool Read(std::int32_t recNo) {
        t.SetIndexName("");
        return t.FindKey({recNo});
    }

    // Members are destroyed in reverse order, so t goes before the folder that holds its file.
    // Keep tmp declared first.
    TempDir tmp;
    std::filesystem::path file;
    table::Table t;
};

TEST_F(EntryWrite, TheBooksCodeLookUpFindsUsedCodesAndNothingWithoutATable) {
    t.Append();
    t.SetString("CorpKanji", Sjis("顧客商事"));
    t.SetString("CustomCode", "A-100");
    t.Post();
    // The look-up is made once and asked both before and after Close. The last answer turns to
    // false, which shows that it works on the table itself and not on a list of codes taken when
    // it was made.
    const TCodeInUse inBook = BookCodeInUse(&t);
    EXPECT_TRUE(inBook("A-100"));
    EXPECT_FALSE(inBook("A-101"));
    EXPECT_FALSE(BookCodeInUse(nullptr)("A-100"));
    t.Close();
    EXPECT_FALSE(inBook("A-100")) << "a table that cannot be searched holds no code";
}

TEST_F(EntryWrite, AppendStampsWithoutMillisecondsAndAnEditKeepsTheRegistration) {
    // Filled in by WriteEntryRow with the number of the appended row; -1 can match no row if it is
    // left untouched.
    std::int32_t recNo = -1;
    TEntryWrite w = Write("0455551234", "");
    w.Rec.CodeMain = 12;
    // A note is a list of lines in the record and one text in the table, joined by CR LF: "a" and
    // "b" are stored as "a\r\nb".
    w.Rec.Note = std::vector<std::string>{"a", "b"};
    EXPECT_EQ(WriteEntryRow(t, w, nullptr, &recNo), kWriteDone);
    ASSERT_TRUE(Read(recNo));
    EXPECT_EQ(t.GetString("CorpKanji"), Sjis("新規商事"));
    EXPECT_EQ(t.GetString("Tel"), "0455551234");
    EXPECT_EQ(t.GetString("Note"), "a\r\nb");
    EXPECT_EQ(t.GetInteger("CodeMain"), 12);
    // Both stamps come from the same Now, but the registration time loses its milliseconds (456
    // becomes 0) while the update time keeps them.
    EXPECT_EQ(t.GetDateTime("AddDateTime"), EncodeDateTime(2026, 12, 14, 10, 20, 30, 0));
    EXPECT_EQ(t.GetDateTime("UpdDateTime"), EncodeDateTime(2026, 12, 14, 10, 20, 30, 456));

    TEntryWrite edit = Write("0455559999", "");
    edit.Edit = true;
    edit.Rec.RecNo = recNo;
    // A different day from the append, so a registration stamp overwritten by the edit would show
    // in the checks below.
    edit.Now = EncodeDateTime(2026, 12, 15, 8, 0, 0, 7);
    EXPECT_EQ(WriteEntryRow(t, edit, nullptr), kWriteDone);
    ASSERT_TRUE(Read(recNo));
    EXPECT_EQ(t.GetString("Tel"), "0455559999");
    EXPECT_EQ(t.GetDateTime("AddDateTime"), EncodeDateTime(2026, 12, 14, 10, 20, 30, 0));
    EXPECT_EQ(t.GetDateTime("UpdDateTime"), EncodeDateTime(2026, 12, 15, 8, 0, 0, 7));
    // The constructor's row and the appended one: the edit replaced a row and added none.
    EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(EntryWrite, SameNumberIsAskedByItsOwnFieldOnly) {
    struct Case {
        const char* what;
        const char* tel;
        const char* fax;
        // Answers are queued before the write. In the last case both numbers match, yet a single
        // answer is queued, because the telephone number is asked about first and a yes there
        // settles the write.
        std::vector<int> answers;
        const char* question;  // nullptr: no box
        int result;
        // Rows afterwards, starting from two: a yes or no question gives 3, a no leaves 2.
        int rows;
    };
    const Case cases[] = {
        {"the same fax, yes", "", "0333334444", {IDYES}, "既に同一のFAX番号のデータが登録されています  \r\n登録しますか？  ", 0, 3},
        {"the same fax, no", "", "0333334444", {IDNO}, "既に同一のFAX番号のデータが登録されています  \r\n登録しますか？  ", 1, 2},
        // Another entry's telephone number typed as fax is not looked for in Tel.
        {"a telephone number as fax", "", "0311112222", {}, nullptr, 0, 3},
        {"the same telephone number first", "0311112222", "0333334444", {IDYES},
         "既に同一の電話番号のデータが登録されています  \r\n登録しますか？  ", 0, 3},
    };
    // A case that writes would add a row with the same number and change what the next case finds,
    // so the book is built anew every time. The table is closed before its file is removed and
    // created again under the same name.
    for (const Case& k : cases) {
        // Each case on the two-row book.
        t.Close();
        std::filesystem::remove(file);
        table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        t.Open(kBuiltInTablePassword);
        // Gives one row with telephone 0311112222 and fax 0333334444, and one with telephone
        // 0399990000 and no fax. The third case types 0311112222 as a fax number, which exists in
        // the Tel column but not in Fax.
        for (const char* fax : {"0333334444", ""}) {
            t.Append();
            t.SetString("Tel", fax[0] ? "0311112222" : "0399990000");
            t.SetString("Fax", fax);
            t.Post();
        }
        ScriptedMessageBox boxes;
        for (int a : k.answers) boxes.QueueAnswer(a);
        // No output for the record number is given here: the pointer may be left out, as its
        // default is in other calls.
        EXPECT_EQ(WriteEntryRow(t, Write(k.tel, k.fax), nullptr), k.result) << k.what;
        if (k.question) {
            EXPECT_TRUE(boxes.TextIs(0, k.question)) << k.what;
            EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNO | MB_ICONQUESTION)) << k.what;
        } else {
            EXPECT_EQ(boxes.Count(), 0u) << k.what;
        }
        t.SetIndexName("");
        EXPECT_EQ(t.RecordCount(), k.rows) << k.what;
    }
    // With the option off nothing is asked.
    TEntryWrite w = Write("0311112222", "");
    // The book is still that of the last case and holds 0311112222, so the number would match.
    // Only the switched-off check keeps the write silent.
    w.SameNumCheck = false;
    ScriptedMessageBox boxes;
    EXPECT_EQ(WriteEntryRow(t, w, nullptr), kWriteDone);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(EntryWrite, FailuresWriteNothingAndSaySo) {
    {
        // A row that is gone.
        TEntryWrite w = Write("", "");
        w.Edit = true;
        // The book has one row, so no row has this number. The write must report it and not fall
        // back to appending.
        w.Rec.RecNo = 99;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(WriteEntryRow(t, w, nullptr), kWriteDeclined);
        EXPECT_TRUE(boxes.TextIs(0, "変更データを参照できませんでした  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    }
    {
        // A value the table refuses: an error, not a written row, and no history learnt.
        TEntryWrite w = Write("", "");
        // 0x82 opens a two-byte Shift-JIS character and 0x20 cannot be its second byte, so the
        // text is malformed and the table rejects it while the row is being filled or posted.
        w.Rec.CorpKanji = std::string("\x82\x20", 2);
        bool learnt = false;
        // The hook runs after a successful post. Learning histories there keeps a text from a
        // failed write out of the lists.
        w.AfterPost = [&] { learnt = true; };
        EXPECT_EQ(WriteEntryRow(t, w, nullptr), kWriteError);
        EXPECT_FALSE(learnt);
        // The failed append must not leave the table in the middle of an edit, or the next
        // operation would start from a half-filled row. Back in Browse with one row, the table is
        // as it was before.
        EXPECT_EQ(t.GetState(), table::Table::State::Browse);
        t.SetIndexName("");
        EXPECT_EQ(t.RecordCount(), 1);
    }
}

TEST_F(EntryWrite, TheBookIsFullAtItsSizeWhateverAListShows) {
    // One transaction spans all the appends, so that filling the book to its limit is not one
    // commit per row.
    t.StartTransaction();
    // Starts at 1 because the constructor has already written a row. The loop adds kMaxAdrsRecords
    // - 1 more, which puts the book exactly at its limit and not one past it.
    for (int i = 1; i < kMaxAdrsRecords; ++i) {
        t.Append();
        t.Post();
    }
    t.Commit();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    EXPECT_EQ(WriteEntryRow(t, Write("", ""), nullptr), kWriteDeclined);
    EXPECT_TRUE(boxes.TextIs(0, "最大登録件数10万件に達しました  \r\nこれ以上登録できません  "));
    // An edit still writes.
    TEntryWrite edit = Write("", "");
    // The limit applies to added rows. An edit leaves the count as it is, so a full book can still
    // be corrected.
    edit.Edit = true;
    edit.Rec.RecNo = 1;
    EXPECT_EQ(WriteEntryRow(t, edit, nullptr), kWriteDone);
}

TEST(EntryHistories, ATextMovesToTheTopOnceAndIsSaved) {
    TempDir tmp;
    THistoryData list(tmp.path() / "Dptmnt.mtd", 100, true);
    ASSERT_TRUE(list.LoadFromFile());
    // Add puts a text behind those already there: 総務部 stays first, which is why learning it again
    // below reports no change, while learning 営業部 moves it up from second place.
    list.Add(Sjis("総務部"), 1);
    list.Add(Sjis("営業部"), 2);
    EXPECT_FALSE(LearnHistory(list, "", 5));
    EXPECT_FALSE(LearnHistory(list, Sjis("総務部"), 5));  // already first
    EXPECT_TRUE(LearnHistory(list, Sjis("営業部"), 5));
    // Still two: the text was moved and not entered a second time.
    ASSERT_EQ(list.Count(), 2);
    std::string first;
    list.GetText(0, first);
    EXPECT_EQ(first, Sjis("営業部"));
    // A second object on the same file sees what was saved, not what the first object holds in
    // memory.
    THistoryData reread(tmp.path() / "Dptmnt.mtd", 100, false);
    ASSERT_TRUE(reread.LoadFromFile());
    EXPECT_EQ(reread.Count(), 2);

    // Several combos on one list: the list is reported once.
    THistoryData honors(tmp.path() / "Honor.mtd", 10, true);
    ASSERT_TRUE(honors.LoadFromFile());
    // Three updates go to one list: two new texts and an empty one. The list comes back once in
    // the result although it changed twice, and the empty text is not learnt, so two entries
    // remain.
    const auto changed = UpdateHistories({{&honors, Sjis("様")}, {&honors, Sjis("殿")}, {&honors, ""}}, 3);
    EXPECT_EQ(changed, std::vector<THistoryData*>{&honors});
    EXPECT_EQ(honors.Count(), 2);
}

// ----- The dictionary dialog's results -------------------------------------------------------------

TDicFillResult PostalResult() {
    // A town as a postal look-up returns it: address, reading, codes and position, with no name or
    // telephone number set. Tests that need a company or a person add those to this base.
    TDicFillResult r;
    r.Pos = "100-0005";
    r.Tdfkn = Sjis("東京都");
    r.Adrs1 = Sjis("千代田区");
    r.Adrs2 = Sjis("丸の内");
    r.AdrsKana = Sjis("ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ");
    r.JisCode = "13101";
    r.KajoCode = "005000";
    r.Latitude = 128000000;
    r.Longitude = 503000000;
    return r;
}

TEST(EntryDicFill, EachResultKindFillsItsFields) {
    TDicFillResult company = PostalResult();
    company.Tel = " 03-1111-2222 ";
    // Kind 2 stands for a number that serves both telephone and fax, so the one number lands in
    // two fields, with its outer blanks trimmed.
    company.TelKind = 2;
    company.Name = Sjis("丸の内商事");
    company.NameKana = Sjis("ﾏﾙﾉｳﾁｼｮｳｼﾞ");
    company.PubDate = "201504";
    // Copied after the company is complete, so the two differ in just the two values set below.
    // The same name must then go to the person field and leave the company field empty.
    TDicFillResult person = company;
    person.Private = true;
    person.TelKind = 3;

    TEntryControls c;
    FillFromDicResult(c, company, IDicSearchDialog::kDirectoryByTel);
    EXPECT_EQ(c.Tel.toStdString(), "03-1111-2222");
    EXPECT_EQ(c.Fax.toStdString(), "03-1111-2222");  // kind 2: both
    // The month 201504 becomes a display text with a leading blank, and that blank is part of the
    // field's format.
    EXPECT_EQ(c.PubDate.toStdString(), " 2015年04月");
    EXPECT_EQ(c.Pos.toStdString(), "100-0005");
    EXPECT_EQ((c.Tdfkn + c.Adrs1 + c.Adrs2).toStdString(), "東京都千代田区丸の内");
    EXPECT_EQ(c.JisCode.toStdString(), "13101");
    EXPECT_EQ(c.KajoCode.toStdString(), "005000");
    EXPECT_EQ(c.PosLatitude, 128000000);
    EXPECT_FALSE(c.Priv);
    EXPECT_EQ(c.CorpKanji.toStdString(), "丸の内商事");

    TEntryControls p;
    FillFromDicResult(p, person, IDicSearchDialog::kDirectoryByTel);
    EXPECT_TRUE(p.Priv);
    EXPECT_TRUE(p.MainNumber);
    EXPECT_EQ(p.NameKanji.toStdString(), "丸の内商事");
    EXPECT_EQ(p.CorpKanji.toStdString(), "");

    // A postal or address result leaves the numbers; a town by the number takes it.
    for (int kind : {IDicSearchDialog::kPostalCode, IDicSearchDialog::kAddress, IDicSearchDialog::kTownByTel}) {
        TEntryControls k;
        // Typed beforehand, so the check can tell a number that was kept from one that was taken:
        // a postal or address result leaves 0311110000, a town found by its number puts
        // 045-000-0000 in its place.
        k.Tel = W("0311110000");
        TDicFillResult r = PostalResult();
        r.Private = true;
        r.Tel = "045-000-0000";
        FillFromDicResult(k, r, kind);
        EXPECT_EQ(k.Tel.toStdString(), kind == IDicSearchDialog::kTownByTel ? "045-000-0000" : "0311110000") << kind;
        EXPECT_EQ(k.NameKanji.toStdString(), "") << kind;  // a private result names nobody but by the number
        EXPECT_EQ(k.PubDate.toStdString(), "") << kind;
    }
}

// A result fills the name and the choice of 個人 or 会社 only when it names someone: a town's result
// (a postal code or an address looked up) has no name and keeps what the user typed.
TEST(EntryDicFill, ANameComesOnlyFromAResultThatHasOne) {
    const char* typedCorp = "株式会社港物流";
    const char* typedPerson = "山田太郎";
    const struct {
        const char* what;
        const char* name;  // the result's
        bool priv;         // the result's
        int kind;
        bool typedPriv;
        const char* corp;    // shown afterwards
        const char* person;  // shown afterwards
        bool shownPriv;
    } cases[] = {
        {"a town by its postal code, 会社", "", false, IDicSearchDialog::kPostalCode, false, typedCorp, typedPerson, false},
        {"a town by its address, 会社", "", false, IDicSearchDialog::kAddress, false, typedCorp, typedPerson, false},
        {"a town by its postal code, 個人", "", false, IDicSearchDialog::kPostalCode, true, typedCorp, typedPerson, true},
        {"a town whose name is blanks", "   ", false, IDicSearchDialog::kTownByTel, false, typedCorp, typedPerson, false},
        {"a company by the number", "丸の内商事", false, IDicSearchDialog::kDirectoryByTel, true, "丸の内商事", typedPerson, false},
        {"a person by the number", "丸の内一郎", true, IDicSearchDialog::kDirectoryByTel, false, typedCorp, "丸の内一郎", true},
        {"a person without a name", "", true, IDicSearchDialog::kDirectoryByTel, false, typedCorp, typedPerson, false},
    };
    for (const auto& k : cases) {
        TEntryControls c;
        c.Priv = k.typedPriv;
        c.CorpKanji = W(typedCorp);
        c.CorpKana = W("ﾐﾅﾄﾌﾞﾂﾘｭｳ");
        c.NameKanji = W(typedPerson);
        TDicFillResult r = PostalResult();
        r.Name = Sjis(k.name);
        r.Private = k.priv;
        FillFromDicResult(c, r, k.kind);
        EXPECT_EQ(c.CorpKanji.toStdString(), k.corp) << k.what;
        // The typed reading belongs to the typed company name, so it has to survive exactly where
        // that name does. When the name is replaced the reading is not checked.
        if (std::string(k.corp) == typedCorp) {
            EXPECT_EQ(c.CorpKana.toStdString(), "ﾐﾅﾄﾌﾞﾂﾘｭｳ") << k.what;
        }
        EXPECT_EQ(c.NameKanji.toStdString(), k.person) << k.what;
        EXPECT_EQ(c.Priv, k.shownPriv) << k.what;
    }
}

TEST(EntryDicFill, AnAddressWithItsHouseNumberSurvivesAPostalLookUp) {
    struct Case {
        const char* what;
        const char* tdfkn;
        const char* adrs1;
        const char* adrs2;
        const char* kana;
        const char* expectAdrs2;
        const char* expectKana;
    };
    // All three look up 東京都千代田区丸の内. In the first case the fields already read that address
    // followed by 1-2-3, so replacing them would lose the house number and they stay, reading
    // included. The address in 大阪府 does not agree with the result and is replaced as a whole.
    const Case cases[] = {
        {"address + house number kept", "東京都", "千代田区", "丸の内1-2-3", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ1", "丸の内1-2-3", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ1"},
        {"a different address replaced", "大阪府", "大阪市", "北区1-2", "ｵｵｻｶ", "丸の内", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ"},
        {"empty fields filled", "", "", "", "", "丸の内", "ﾄｳｷｮｳﾄﾁﾖﾀﾞｸﾏﾙﾉｳﾁ"},
    };
    for (const Case& k : cases) {
        TEntryControls c;
        c.Tdfkn = W(k.tdfkn);
        c.Adrs1 = W(k.adrs1);
        c.Adrs2 = W(k.adrs2);
        c.AdrsKana = W(k.kana);
        FillFromDicResult(c, PostalResult(), IDicSearchDialog::kPostalCode);
        EXPECT_EQ(c.Adrs2.toStdString(), k.expectAdrs2) << k.what;
        // The expected prefecture follows from the expected town: plain 丸の内 means the result's
        // address was taken, so it is 東京都; otherwise the typed one stays.
        EXPECT_EQ(c.Tdfkn.toStdString(), std::string(k.expectAdrs2) == "丸の内" ? "東京都" : k.tdfkn) << k.what;
        EXPECT_EQ(c.AdrsKana.toStdString(), k.expectKana) << k.what;
        // The postal code is filled in all three cases, even where the address is left alone.
        EXPECT_EQ(c.Pos.toStdString(), "100-0005") << k.what;
    }
}

TEST(EntryDicFill, LongFilledTextsAreCutToTheEditsWithoutSplittingACharacter) {
    TEntryControls c;
    TDicFillResult r = PostalResult();
    // 99 single bytes and two double-byte characters. Only half of 丁 fits in a field of 100 bytes,
    // so the whole character is dropped and 99 remain. The name below works the same way: 111
    // bytes are kept, and 株 goes because its second byte does not fit.
    r.Adrs2 = std::string(99, 'x') + Sjis("丁目");  // 103 bytes: the cut falls inside a character
    r.Name = std::string(111, 'y') + Sjis("株式会社");
    FillFromDicResult(c, r, IDicSearchDialog::kAddress);
    EXPECT_EQ(c.Adrs2, QString(99, QLatin1Char('x')));
    EXPECT_EQ(c.CorpKanji, QString(111, QLatin1Char('y')));
}

// ----- The window ----------------------------------------------------------------------------------

// The dictionary dialog as a test scripts it.
struct DicScript {
    // The tests use three answers: 0 goes on to the modal dialog, 1 has a result at once and the
    // dialog is skipped, and 9 has nothing to take, whatever ok says.
    int start = 0;      // StartSearch's answer
    bool ok = true;     // the modal answer
    int kind = IDicSearchDialog::kPostalCode;
    TDicFillResult result;
    int recNo = 0;
    // The calls in the order they arrived, so a test can check both the arguments and whether the
    // dialog was opened at all.
    std::vector<std::string> calls;
};

// Answers from a DicScript it does not own and logs the calls there. The test can therefore change
// the answers between two clicks and read the log after the dialog object is gone. The script has
// to outlive the dialog.
class FakeDic : public IDicSearchDialog {
public:
    explicit FakeDic(DicScript& s) : s_(s) {}
    void SetListHelpContext(int context) override { s_.calls.push_back("help " + std::to_string(context)); }
    void SetOptions(int pages, int book, bool saveTel) override {
        s_.calls.push_back("options " + std::to_string(pages) + " " + std::to_string(book) + (saveTel ? " saveTel" : ""));
    }
    int StartSearch(int kind, const std::string& text) override {
        // The search text is written after a blank, so a search with no text is logged as "start 0
        // " with a trailing blank.
        s_.calls.push_back("start " + std::to_string(kind) + " " + text);
        return s_.start;
    }
    bool ExecModal() override {
        s_.calls.push_back("modal");
        return s_.ok;
    }
    int ResultKind() const override { return s_.kind; }
    void GetResult(TDicFillResult& r) const override { r = s_.result; }
    int GetSelectedRecNo() const override { return s_.recNo; }

private:
    DicScript& s_;
};

class EntryButtons : public EntryEditorWindow {
protected:
    EntryButtons() {
        factory.all = true;
        // Only the entry editor is real; any other window the list asks for is a logging fake. The
        // dialog maker is set before the editor is handed back, because a new entry starts a
        // telephone look-up and that one must already meet the fake.
        factory.make = [this](FormKind kind, QWidget* owner) -> QWidget* {
            if (kind != FormKind::DataInquiry) return new FakeWindow(log, FormName(kind));
            auto* e = new TDataInquiry(qobject_cast<TAddressList*>(owner));
            // A fresh fake for every look-up, all sharing the fixture's dic, so the log runs on
            // across look-ups until a test clears it.
            e->SetDicSearchMaker([this](QWidget*) { return std::make_unique<FakeDic>(dic); });
            return e;
        };
    }
    // The editor's dictionary dialog answers from dic, so the forms close while dic is still here.
    ~EntryButtons() override { CloseForms(); }
    // A new entry, its dictionary search cancelled.
    TDataInquiry* NewEntry() {
        // A new entry begins with a look-up by itself. The 9 makes it end without a result, and it
        // is put back to 0 only after the events have run, so that a look-up started from the
        // event loop is covered too. The log is then cleared, and a test sees just the calls it
        // causes.
        dic.start = 9;
        window->Action("actNumerSearch")->trigger();
        QCoreApplication::processEvents();
        dic.start = 0;
        dic.calls.clear();
        return Editor();
    }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    void Click(const char* name) const { Child<QPushButton>(name)->click(); }

    DicScript dic;
};

TEST_F(EntryButtons, ANewEntryStartsWithTheTelephoneLookUpAndContinualAddGoesOnWithoutAsking) {
    Open();
    // Start stays 0 here, so the dialog does open and is then cancelled; that is why the expected
    // log ends in "modal".
    dic.ok = false;  // the look-ups are cancelled
    window->Action("actNumerSearch")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(dic.calls, (Strings{"help 34", "options 15 1 saveTel", "start 0 ", "modal"}));
    TDataInquiry* editor = Editor();
    ASSERT_NE(editor, nullptr);

    Child<QCheckBox>("chkContinualAdd")->setChecked(true);
    Edit("nmedtCorpKanji")->setText(W("連続商事"));
    Edit("edtTel")->setText(W("044-555-0001"));
    dic.calls.clear();
    ScriptedMessageBox boxes;  // no prompt, no message
    Click("btnAdd");
    EXPECT_EQ(boxes.Count(), 0u);
    // The fixture's list has six entries, so the first one registered is the seventh and gets
    // record number 7. The other window tests count on the same number.
    EXPECT_EQ(window->GetRecordCount(), 7);
    // The same log as for the first entry: after registering, the editor cleared itself and began
    // the next new entry, look-up included.
    EXPECT_EQ(dic.calls, (Strings{"help 34", "options 15 1 saveTel", "start 0 ", "modal"}));
    EXPECT_EQ(Text("nmedtCorpKanji"), "");
    EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報登録");
    EXPECT_FALSE(editor->IsModified());
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecordByRecNo(7, rec));
    EXPECT_EQ(rec.CorpKanji.str(), Sjis("連続商事"));
    // The number is stored without its hyphens: 044-555-0001 becomes 0445550001.
    EXPECT_EQ(rec.Tel.str(), "0445550001");
}

// Mozc and the web give "−" and "〜" as JIS X 0208 spells them; the book keeps CP932's codes for
// the same characters, and the list shows them as CP932 reads them, where "?" once stood.
TEST_F(EntryButtons, JisSpellingsTypedIntoAnEntryAreStoredAsTheirCp932Characters) {
    struct Case {
        const char* typed;   // UTF-8
        const char* stored;  // CP932
        const char* shown;   // UTF-8
    };
    // The typed and the shown character differ on purpose. The typed minus sign U+2212 is stored
    // as 81 7C, and reading those bytes back as CP932 gives the full-width hyphen-minus U+FF0D.
    const Case cases[] = {
        {"−", "\x81\x7c", "－"}, {"〜", "\x81\x60", "～"}, {"‖", "\x81\x61", "∥"}, {"—", "\x81\x5c", "―"},
        {"¢", "\x81\x91", "￠"}, {"£", "\x81\x92", "￡"}, {"¬", "\x81\xca", "￢"},
    };
    Open();
    int rows = window->GetRecordCount();
    for (const Case& c : cases) {
        ASSERT_NE(NewEntry(), nullptr) << c.typed;
        Edit("nmedtCorpKanji")->setText(W("商事") + W(c.typed));
        Edit("edtAdrs3")->setText(W("1") + W(c.typed) + W("1"));
        ScriptedMessageBox boxes;
        Click("btnAdd");
        EXPECT_EQ(boxes.Count(), 0u) << c.typed;
        // Raised before the comparison, so rows is both the expected count and the record number
        // of the entry just stored, which the read below uses.
        ASSERT_EQ(window->GetRecordCount(), ++rows) << c.typed;
        TAdrsRecord rec;
        ASSERT_TRUE(window->ReadRecordByRecNo(rows, rec)) << c.typed;
        EXPECT_EQ(rec.CorpKanji.str(), Sjis("商事") + c.stored) << c.typed;
        EXPECT_EQ(rec.Adrs3.str(), std::string("1") + c.stored + "1") << c.typed;
        // Checks the way back too: the list must decode the stored bytes into the shown form, not
        // only store them properly.
        const Strings companies = Companies();
        EXPECT_NE(std::find(companies.begin(), companies.end(), std::string("商事") + c.shown), companies.end()) << c.typed;
    }
}

// A character no CP932 code stands for is named with its field, wherever the field is, and the
// entry is not stored until it is changed; the name fields keep wide text and take it.
TEST_F(EntryButtons, ACharacterTheBookCannotHoldIsRefusedNamingItsFieldAndNothingIsStored) {
    struct Case {
        const char* field;
        bool combo;
        const char* text;
        const char* message;  // nullptr: stored
        // The tab that must come to the front, so that the refused field can be seen; cbxKeyword7
        // is on the third tab, index 2.
        int page;
    };
    // The position counts characters from 1. In 1😀1 the second one is refused, although the emoji
    // takes two UTF-16 units in a QString.
    const Case cases[] = {
        {"edtAdrs3", false, "1😀1", "「住所3」の2文字目（U+1F600）は保存できない文字です  \r\nこの文字を変えてから保存してください  ", 0},
        {"nmedtCorpKanji", false, "𠮷野商事", "「会社名」の1文字目（U+20BB7）は保存できない文字です  \r\nこの文字を変えてから保存してください  ", 0},
        {"cbxKeyword7", true, "김", "「キーワード7」の1文字目（U+AE40）は保存できない文字です  \r\nこの文字を変えてから保存してください  ", 2},
        {"nmedtNameKanji", false, "𠮷田", nullptr, 0},
    };
    Open();
    for (const Case& c : cases) {
        TDataInquiry* editor = NewEntry();
        ASSERT_NE(editor, nullptr) << c.field;
        const int rows = window->GetRecordCount();
        // The same number every time raises no question about duplicates, because the refused
        // entries before the last case were never stored.
        Edit("edtTel")->setText(W("03-5555-0001"));
        if (c.combo) Child<QComboBox>(c.field)->setEditText(W(c.text));
        else Edit(c.field)->setText(W(c.text));
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        Click("btnAdd");
        if (!c.message) {
            EXPECT_EQ(boxes.Count(), 0u) << c.field;
            EXPECT_EQ(window->GetRecordCount(), rows + 1) << c.field;
            // The stored entry has no refusal to check and nothing unsaved to let go.
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u) << c.field;
        EXPECT_TRUE(boxes.TextIs(0, c.message)) << boxes.TextUtf8(0);
        EXPECT_EQ(window->GetRecordCount(), rows) << c.field;
        EXPECT_EQ(Child<QTabWidget>("pgctlData")->currentIndex(), c.page) << c.field;
        // Closing a changed entry asks whether to save it. Without this answer the next case could
        // not start from a clean new entry.
        boxes.QueueAnswer(IDNO);  // the unsaved entry is let go
        editor->close();
    }
}

// The refusal in the program's own box over the editor: both lines whole, the box on the screen.
// With QV_WINDOW_SHOT_DIR set the box and the screen are saved as PNGs to look at (under Xvfb).
TEST_F(EntryButtons, TheRefusalOfACharacterShowsWholeInTheProgramsBox) {
    Open();
    TDataInquiry* editor = NewEntry();
    ASSERT_NE(editor, nullptr);
    Edit("edtTel")->setText(W("03-5555-0001"));
    Edit("edtAdrs3")->setText(W("1−1😀"));
    QtMessageBox real;
    // Install returns the service that was active. It has to be put back before the test ends,
    // because real is a local object and the service would otherwise point at it after it is gone.
    MessageBoxService* scripted = MessageBoxService::Install(&real);
    QString shown;
    // The click on btnAdd does not return while the modal box is open. The timer keeps firing
    // inside the box's own event loop, so the box can be examined and closed from there.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Waits until the window is really exposed. Before that the layout and the frame are not
        // final, and the measurements below would mean little.
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        // Stopped before anything else, so the checks and the click run once.
        poll.stop();
        shown = box->text();
        EXPECT_TRUE(box->screen()->availableGeometry().contains(box->frameGeometry()));
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // An EXPECT and not an ASSERT: an ASSERT would return from this function before the click
        // on OK, and with the timer stopped nothing would close the box, so the test would hang.
        EXPECT_NE(label, nullptr);
        if (label) {
            // With word wrap the height depends on the actual width, so the size hint alone would
            // not tell whether a line is cut.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << "no line of the message is cut";
            EXPECT_GE(label->width(), label->minimumSizeHint().width());
        }
        if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR")) {
            box->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/entry-refusal-box.png"));
            box->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/entry-refusal-screen.png"));
        }
        // Ends the modal loop and lets the Click below return.
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    Click("btnAdd");
    MessageBoxService::Install(scripted);
    // The box shows a plain \n where the scripted boxes see \r\n. The emoji is the fourth
    // character because − before it can be stored, in its CP932 form, and is not refused.
    EXPECT_EQ(shown.toStdString(),
              "「住所3」の4文字目（U+1F600）は保存できない文字です  \nこの文字を変えてから保存してください  ");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDNO);  // the unsaved entry is let go
    editor->close();
}

TEST_F(EntryButtons, ARegisteredDirectoryRecordAppearsSelectedAndChangesAndDeletesFollow) {
    Open();
    TDataInquiry* editor = NewEntry();
    ASSERT_NE(editor, nullptr);
    // The function passed in fills the controls of the new entry, as a record taken from a
    // directory would. The text set into the combo afterwards counts as typed.
    editor->ShowForRegister([](TEntryControls& c) {
        c.Priv = false;
        c.CorpKanji = W("電話帳商事");
        c.Tel = W("0455551234");
    });
    Child<QComboBox>("cbxDptmnt")->setEditText(W("総務部"));
    ScriptedMessageBox boxes;
    Click("btnAdd");
    // The department list learnt the text.
    ASSERT_TRUE(DMQuvarn215->DptmntHistory && DMQuvarn215->DptmntHistory->Count() > 0);
    std::string first;
    DMQuvarn215->DptmntHistory->GetText(0, first);
    EXPECT_EQ(first, Sjis("総務部"));
    // No search result row is current and no entry shown: the window closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(window->GetRecordCount(), 7);
    // The position in the list is not the record number, so it is looked up before the row is
    // used.
    const int row = window->IndexOfRecNo(7);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(window->IsSelected(row));

    // 変更 writes the shown entry and shows it again.
    editor = Inquire(row);
    ASSERT_NE(editor, nullptr);
    Edit("edtCustomCode")->setText("C-7");
    Click("btnUpdate");
    EXPECT_EQ(Text("edtCustomCode"), "C-7");
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->GetRecNo(), 7);
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecordByRecNo(7, rec));
    EXPECT_EQ(rec.CustomCode.str(), "C-7");
    // Registration left its stamp alone and the change set a new update time, so the two must
    // differ now.
    EXPECT_NE(rec.UpdDateTime, rec.AddDateTime);

    // Another entry may not take the same code.
    editor = Inquire(0);
    Edit("edtCustomCode")->setText("C-7");
    boxes.QueueAnswer(IDOK);
    Click("btnUpdate");
    EXPECT_TRUE(boxes.TextIs(0, "入力した顧客コードは既に使われています  \r\n別のコードに変更してください  "));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(editor->IsModified());
    // Takes the refused code out again, which leaves the entry unchanged. The next Inquire
    // therefore asks nothing, and the count of two boxes below confirms it.
    Edit("edtCustomCode")->setText("");

    // 削除 asks, deletes and closes without the prompt.
    editor = Inquire(window->IndexOfRecNo(7));
    boxes.QueueAnswer(IDYES);
    Click("btnDelete");
    // Index 1, since box 0 was the refusal of the used code. The default button is the second one,
    // No.
    EXPECT_TRUE(boxes.TextIs(1, "このデータを削除します  \r\nよろしいですか？  "));
    EXPECT_TRUE(boxes.FlagsAre(1, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(boxes.Count(), 2u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Editor(), nullptr);
    EXPECT_EQ(window->GetRecordCount(), 6);
    EXPECT_EQ(window->IndexOfRecNo(7), -1);
}

TEST_F(EntryButtons, LookUpButtonsFillAndABookEntryIsShownAfterThePrompt) {
    Open();
    TDataInquiry* editor = NewEntry();
    ASSERT_NE(editor, nullptr);
    // The telephone field is empty, so the look-up by number uses the fax number, as the logged
    // search text shows.
    Edit("edtFax")->setText("03-3333-4444");
    dic.result = PostalResult();
    dic.kind = IDicSearchDialog::kPostalCode;
    Click("bbtnTelSch");
    // No saveTel this time: it was passed in the look-up that opens a new entry and is absent when
    // the button is pressed.
    EXPECT_EQ(dic.calls, (Strings{"help 34", "options 15 1", "start 0 03-3333-4444", "modal"}));
    EXPECT_EQ(Text("edtTdfkn"), "東京都");
    EXPECT_EQ(Text("edtPos"), "100-0005");
    EXPECT_EQ(Child<QLabel>("lblKajoCode")->text().toStdString(), "005000");
    // A dictionary result is the new baseline when untouched results are no change.
    EXPECT_FALSE(editor->IsModified());

    // Cancelled, or nothing to take: nothing changes.
    for (auto [start, ok] : {std::pair{0, false}, std::pair{9, true}}) {
        dic.start = start;
        dic.ok = ok;
        dic.result.Pos = "999-9999";
        Click("bbtnPosSch");
        EXPECT_EQ(Text("edtPos"), "100-0005");
    }
    // Settled without the dialog.
    dic.start = 1;
    dic.calls.clear();
    Click("bbtnAdrsSearch");
    EXPECT_EQ(dic.calls.back(), Sjis("start 2 東京都千代田区丸の内"));
    EXPECT_EQ(Text("edtPos"), "999-9999");

    // An entry of the book: what was typed is offered for saving first.
    Edit("nmedtCorpKanji")->setText(W("入力中"));
    dic.kind = IDicSearchDialog::kBookEntry;
    dic.recNo = 3;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDCANCEL);
    Click("bbtnTelSch");
    EXPECT_EQ(Text("nmedtCorpKanji"), "入力中");
    boxes.QueueAnswer(IDNO);
    Click("bbtnTelSch");
    EXPECT_EQ(Text("nmedtCorpKanji"), "佐藤建設");
    EXPECT_EQ(editor->GetRecNo(), 3);
    EXPECT_EQ(editor->SourceMode(), IEntryEditor::kSourceAddressList);
    EXPECT_EQ(editor->windowTitle().toStdString(), "アドレス帳情報照会");
}

// A new company, its name typed, then its postal code looked up and a town chosen (決定): the name
// and its reading stay, and are what the entry is saved with.
TEST_F(EntryButtons, ATownLookedUpByItsPostalCodeKeepsTheCompanyNameTyped) {
    Open();
    TDataInquiry* editor = NewEntry();
    ASSERT_NE(editor, nullptr);
    Child<QToolButton>("sbtnCorp")->click();
    // Keys are sent one by one instead of setting the text, so the field's own handling of typing
    // runs as it does for a user.
    qv::testing::TypeKeys(Edit("nmedtCorpKanji"), QString::fromUtf8("株式会社港物流"));
    qv::testing::TypeKeys(Edit("edtCorpKana"), QString::fromUtf8("ﾐﾅﾄﾌﾞﾂﾘｭｳ"));
    // Typed without its hyphen.
    qv::testing::TypeKeys(Edit("edtPos"), QStringLiteral("1050011"));
    dic.result = PostalResult();
    dic.result.Pos = "105-0011";
    dic.result.Adrs1 = Sjis("港区");
    dic.result.Adrs2 = Sjis("芝公園");
    dic.kind = IDicSearchDialog::kPostalCode;
    Click("bbtnPosSch");
    EXPECT_EQ(dic.calls.back(), "modal");
    EXPECT_EQ(Text("edtAdrs2"), "芝公園");
    EXPECT_EQ(Text("nmedtCorpKanji"), "株式会社港物流");
    EXPECT_EQ(Text("edtCorpKana"), "ﾐﾅﾄﾌﾞﾂﾘｭｳ");
    // A town's result is not marked private, but it names nobody, so it must not touch the choice
    // between 会社 and 個人 either.
    EXPECT_TRUE(Child<QToolButton>("sbtnCorp")->isChecked());
    ScriptedMessageBox boxes;
    Click("btnAdd");
    EXPECT_EQ(window->GetRecordCount(), 7);
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecordByRecNo(7, rec));
    EXPECT_EQ(rec.CorpKanji.str(), Sjis("株式会社港物流"));
    EXPECT_EQ(rec.CorpKana.str(), Sjis("ﾐﾅﾄﾌﾞﾂﾘｭｳ"));
}

TEST_F(EntryButtons, YesAtThePromptWritesTheShownEntryAndStepsOn) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    // The change is what makes the step to the next entry ask. Yes saves it to record 1 first, and
    // then the next row is shown.
    Edit("edtTel")->setText("03-9999-0000");
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDYES);
    Child<QToolButton>("sbtnNext")->click();
    EXPECT_EQ(Text("nmedtCorpKanji"), "青木工業");
    TAdrsRecord rec;
    ASSERT_TRUE(window->ReadRecordByRecNo(1, rec));
    EXPECT_EQ(rec.Tel.str(), "0399990000");
    // A refused entry is not written and keeps the window on it.
    Edit("edtPos")->setText("1234");
    // Two boxes come up: the question about saving, then the refusal. With the question of the
    // first step they are numbers 1 and 2, so the refusal is read at index 2.
    boxes.QueueAnswers({IDYES, IDOK});
    Child<QToolButton>("sbtnNext")->click();
    EXPECT_TRUE(boxes.TextIs(2, "正しい桁数の郵便番号を入力してください  "));
    EXPECT_EQ(Text("nmedtCorpKanji"), "青木工業");
    // The caret stands behind the fourth character, at the end of the refused 1234.
    EXPECT_EQ(Edit("edtPos")->cursorPosition(), 4);
}

TEST_F(EntryButtons, AShownEntryRegisteredAgainShowsItsNewRow) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    ScriptedMessageBox boxes;
    // The entry is registered again with its own number, which is already in the book, so the
    // question about the same number comes up once. On yes the editor moves from the old row to
    // the copy, record 7, and the list follows.
    boxes.QueueAnswer(IDYES);
    Click("btnAdd");
    EXPECT_TRUE(boxes.TextIs(0, "既に同一の電話番号のデータが登録されています  \r\n登録しますか？  "));
    EXPECT_EQ(editor->GetRecNo(), 7);
    EXPECT_EQ(Text("nmedtCorpKanji"), "山田商事");
    EXPECT_EQ(window->CurrentIndex(), window->IndexOfRecNo(7));
    EXPECT_FALSE(editor->IsModified());
}

// Knows a single address and records every one it is asked for. The list belongs to the test,
// since the search object is made and dropped inside the look-up.
class FakeCodeSearch : public IAdrsCodeSearch {
public:
    explicit FakeCodeSearch(std::vector<std::string>& seen) : seen_(seen) {}
    int Search(const std::string& address, std::string& jis, std::string& kajo) override {
        seen_.push_back(address);
        // Any answer but 0 means not found, and both outputs are left as they were.
        if (address != Sjis("東京都千代田区丸の内1-2")) return 9;
        // The blanks are there to be trimmed: the caller must get 13101.
        jis = " 13101 ";
        kajo = "005000";
        return 0;
    }

private:
    std::vector<std::string>& seen_;
};

TEST(EntryCodeSearch, CodesOfAnAddressTrimmedOrNone) {
    std::vector<std::string> seen;
    std::vector<std::filesystem::path> folders;
    const TAdrsCodeSearchMaker maker = [&](const std::filesystem::path& lib, const std::filesystem::path& data) {
        folders = {lib, data};
        return std::make_unique<FakeCodeSearch>(seen);
    };
    const auto codes = FindAdrsCodes(maker, "/opt/qv", W("東京都千代田区丸の内1-2"));
    ASSERT_TRUE(codes);
    EXPECT_EQ(codes->Jis, QStringLiteral("13101"));
    EXPECT_EQ(codes->Kajo, QStringLiteral("005000"));
    // The maker gets the program's folder and, for the data, the folder Dic under it.
    EXPECT_EQ(folders, (std::vector<std::filesystem::path>{"/opt/qv", "/opt/qv/Dic"}));
    EXPECT_FALSE(FindAdrsCodes(maker, "/opt/qv", W("どこか")));
    // One search for the known address and one for the unknown.
    EXPECT_EQ(seen.size(), 2u);
    // An empty std::function throws when called, so this passes only if the maker is tested first.
    // A maker that returns a null pointer, below, likewise has to end as no codes.
    EXPECT_FALSE(FindAdrsCodes(TAdrsCodeSearchMaker(), "/opt/qv", W("東京都")));
    const TAdrsCodeSearchMaker none = [](const std::filesystem::path&, const std::filesystem::path&) {
        return std::unique_ptr<IAdrsCodeSearch>();
    };
    EXPECT_FALSE(FindAdrsCodes(none, "/opt/qv", W("東京都")));
}

TEST_F(EntryButtons, TheMunicipalCodeOfTheTypedAddress) {
    Open();
    TDataInquiry* editor = NewEntry();
    ASSERT_NE(editor, nullptr);
    std::vector<std::string> seen;
    std::vector<std::filesystem::path> folders;
    editor->SetAdrsCodeSearchMaker([&](const std::filesystem::path& lib, const std::filesystem::path& data) {
        folders = {lib, data};
        return std::make_unique<FakeCodeSearch>(seen);
    });
    // The blanks at the edges of the fields must not reach the search: " 東京都", "千代田区 " and
    // "丸の内1-2" are looked up as one unbroken address.
    Edit("edtTdfkn")->setText(W(" 東京都"));
    Edit("edtAdrs1")->setText(W("千代田区 "));
    Edit("edtAdrs2")->setText(W("丸の内1-2"));
    Click("bbtnGetJisCode");
    EXPECT_EQ(seen, Strings{Sjis("東京都千代田区丸の内1-2")});
    EXPECT_EQ(folders.at(1), std::filesystem::path(G().gExePath) / "Dic");
    EXPECT_EQ(Text("edtJisCode"), "13101");
    EXPECT_EQ(Child<QLabel>("lblKajoCode")->text().toStdString(), "005000");
    // Not found: kept, without a message.
    Edit("edtAdrs2")->setText(W("どこか"));
    ScriptedMessageBox boxes;
    Click("bbtnGetJisCode");
    EXPECT_EQ(Text("edtJisCode"), "13101");
    EXPECT_EQ(boxes.Count(), 0u);
    // No address: both cleared, no search.
    for (const char* e : {"edtTdfkn", "edtAdrs1", "edtAdrs2"}) Edit(e)->clear();
    Click("bbtnGetJisCode");
    EXPECT_EQ(Text("edtJisCode"), "");
    EXPECT_EQ(Child<QLabel>("lblKajoCode")->text().toStdString(), "");
    // Three clicks but two searches, so the empty address was settled without asking.
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EntryButtons, ABatchChangeOfKeywordsTwoAndSevenChangesExactlyThem) {
    Open();
    TDataInquiry* editor = Inquire(0);
    ASSERT_NE(editor, nullptr);
    // Copies, not references: the batch change alters the shown record, and the checks need its
    // earlier state.
    const TAdrsRecord before = *editor->Model().ShownRecord();
    const TEntryControls controlsBefore = editor->Controls();
    TAdrsRecord entry = before;
    entry.Keyword[1] = Sjis("二番");
    entry.Keyword[6] = Sjis("七番");
    // Keyword 1 and the group get new values without a flag, so the test can see that unflagged
    // values are left out. The update time has no flag either but is taken over all the same.
    entry.Keyword[0] = Sjis("一番（印なし）");
    entry.Group = 5;
    entry.UpdDateTime = EncodeDateTime(2026, 1, 2, 3, 4, 5, 600);
    // The braces set all flags to false before two are raised. Keyword n is at kBatchKeyword1 + n
    // - 1, in step with Keyword[n - 1] of the record.
    TBatchFlags flags{};
    flags[kBatchKeyword1 + 1] = true;
    flags[kBatchKeyword1 + 6] = true;
    editor->ApplyBatchChange(entry, flags);

    EXPECT_EQ(Text("edtKeyword2"), "二番");
    EXPECT_EQ(Child<QComboBox>("cbxKeyword7")->currentText().toStdString(), "七番");
    // The field shows whole seconds; the 600 milliseconds are kept in the record, which is
    // compared in full below.
    EXPECT_EQ(Text("edtUpdDateTime"), "2026/01/02 03:04:05");
    const TEntryControls after = editor->Controls();
    EXPECT_EQ(after.Keyword[0], controlsBefore.Keyword[0]);
    EXPECT_EQ(after.Group, controlsBefore.Group);
    const TAdrsRecord& shown = *editor->Model().ShownRecord();
    EXPECT_EQ(shown.Keyword[1].str(), Sjis("二番"));
    EXPECT_EQ(shown.Keyword[6].str(), Sjis("七番"));
    EXPECT_EQ(shown.Keyword[0].str(), before.Keyword[0].str());
    EXPECT_EQ(shown.Group, before.Group);
    EXPECT_EQ(shown.UpdDateTime, entry.UpdDateTime);
    // The batch change has already been written to the book, so the values it puts on screen
    // belong to the baseline and must not raise the prompt for saving.
    EXPECT_FALSE(editor->IsModified());
}

}  // namespace
