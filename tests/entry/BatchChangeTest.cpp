// Batch change over a temporary book: what is written, what is left alone, and that a failing run
// leaves the book as it was.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "platform/testing/TypeKeys.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/listwindow/AdrsList.h"
#include "entry/BatchChg.h"
#include "tests/app/ListWindowFixture.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/books/DBInfo.h"
#include "platform/testing/FileSizeLimit.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;

constexpr TDateTime kOldTime = 46000.25;
// Differs from kOldTime so that a row's time shows whether the run wrote it. Fractions of a
// quarter and a half are exact in a double, so stored times can be compared without a tolerance.
constexpr TDateTime kRunTime = 46100.5;

class BatchChange : public ::testing::Test {
public:
    // GoogleTest builds a new fixture for each TEST_F, so a test may edit, delete or append
    // entries without affecting another test. Cases looped inside one test do share the book.
    BatchChange() {
        file = tmp.path() / kAdrsTableName;
        table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        t.SetFileName(file);
        t.Open(kBuiltInTablePassword);
        for (int i = 0; i < 5; ++i) {
            t.Append();
            t.SetString("NameKanji", Sjis("名前") + std::to_string(i));
            t.SetInteger("Group", 3);
            t.SetString("Keyword1", "same");
            t.SetString("Tdfkn", Sjis("東京都"));
            t.SetString("Adrs1", Sjis("千代田区"));
            t.SetString("JisCode", "13101");
            t.SetString("KajoCode", "131010");
            t.SetDateTime("UpdDateTime", kOldTime);
            t.Post();
            // The record number is read back after Post because the table supplies it; recNos[i]
            // then stands for row i everywhere below.
            recNos.push_back(t.GetInteger("RecNo"));
        }
        selected.assign(recNos.size(), true);
    }

    // The callbacks capture this and read the fields when called, so a test can change selected or
    // current up to the moment of the run. With only row 3 cleared, the first selected index is 0,
    // the last is 4, and IsSelected(3) is false between them. The result must not outlive the
    // fixture.
    TBatchSelection Selection() {
        TBatchSelection s;
        s.GetSelectedIndex = [this] {
            for (std::size_t i = 0; i < selected.size(); ++i)
                if (selected[i]) return static_cast<int>(i);
            return -1;
        };
        s.GetLastSelectedIndex = [this] {
            // The size becomes an int before 1 is subtracted: an empty list starts at -1 and skips
            // the loop, where the unsigned size would wrap to a huge index.
            for (int i = static_cast<int>(selected.size()) - 1; i >= 0; --i)
                if (selected[i]) return i;
            return -1;
        };
        s.IsSelected = [this](int i) { return static_cast<bool>(selected[i]); };
        s.GetRecNo = [this](int i) { return recNos[i]; };
        s.CurrentIndex = [this] { return current; };
        return s;
    }

    // Without a lookup of its own, a test gets one that notes each address and always finds the
    // same codes. These carry a blank before or after, so a stored "27100" or "271000" shows that
    // the run trims what the dictionary returns.
    TBatchOutcome Run(const TBatchValues& v, BatchCodeLookup lookup = nullptr) {
        if (!lookup) lookup = [this](const std::string& a, std::string& jis, std::string& kajo) {
            lookedUp.push_back(a);
            jis = " 27100";
            kajo = "271000 ";
            return 0;
        };
        return RunBatchChange(t, Selection(), v, lookup, [] { return kRunTime; });
    }

    // Searches by record number, not position, so it still finds row 4 after row 3 has been
    // deleted. ASSERT_TRUE needs a void function and on failure leaves only Go(), not the test
    // that called it.
    void Go(int row) {
        t.SetIndexName("");
        ASSERT_TRUE(t.FindKey({recNos[row]}));
    }

    // Declared before the table so that it is destroyed after it: members go in reverse order, and
    // t still has its file in this directory.
    TempDir tmp;
    std::filesystem::path file;
    table::Table t;
    std::vector<std::int32_t> recNos;
    // Runs parallel to recNos and must keep the same length, since the callbacks index both
    // without a bounds check.
    std::vector<char> selected;
    // -1 stands for no current row; otherwise an index into recNos.
    int current = -1;
    std::vector<std::string> lookedUp;
};

TEST_F(BatchChange, OnlyEntriesThatReallyChangeAreStampedAndReported) {
    // Row 1 already holds the new values; row 3 is not selected.
    Go(1);
    // This edit leaves UpdDateTime alone, and the check below expects kOldTime in row 1, so a new
    // time can only come from the run.
    t.Edit();
    t.SetInteger("Group", 5);
    t.SetString("Keyword2", "new");
    t.Post();
    selected[3] = false;
    TBatchValues v;
    v.Flags[kBatchGroup] = true;
    // Keyword items are numbered in sequence: kBatchKeyword1 + 1 goes with Keyword[1] and the
    // column Keyword2.
    v.Flags[kBatchKeyword1 + 1] = true;
    v.Rec.Group = 5;
    // The blanks must go before the comparison. Untrimmed, this value would differ from the "new"
    // in row 1, and that row would be stamped and reported.
    v.Rec.Keyword[1] = "  new ";
    const TBatchOutcome out = Run(v);
    ASSERT_EQ(out.status, TBatchOutcome::Done) << out.message;
    EXPECT_EQ(out.changed, (std::vector<std::int32_t>{recNos[0], recNos[2], recNos[4]}));
    for (int row = 0; row < 5; ++row) {
        Go(row);
        const bool changed = row != 1 && row != 3;
        EXPECT_DOUBLE_EQ(t.GetDateTime("UpdDateTime"), changed ? kRunTime : kOldTime) << row;
        // Row 1 expects 5 although the run skipped it, because it was given that group beforehand;
        // only the unselected row 3 keeps 3.
        EXPECT_EQ(t.GetInteger("Group"), row == 3 ? 3 : 5) << row;
        EXPECT_EQ(t.GetString("Keyword2"), row == 3 ? "" : "new") << row;
        // Unchecked items stay.
        EXPECT_EQ(t.GetString("Keyword1"), "same") << row;
        EXPECT_EQ(t.GetString("JisCode"), "13101") << row;
    }
    EXPECT_TRUE(lookedUp.empty());
}

TEST_F(BatchChange, EachItemWritesItsValue) {
    struct Case {
        const char* what;
        int item;
        std::function<void(TAdrsRecord&)> value;
        // Needed where row 0 already holds the case's value, since an equal value counts as no
        // change. Sender, for example, is set to 7 first so that writing 0 changes something.
        std::function<void(table::Table&)> stored;  // before the run
        std::function<void(table::Table&)> check;
    };
    // The cases share row 0 and run in this order without a reset, so each starts from what the
    // last one left. The "▲" case needs no preparation because the case before it cleared the
    // mark. Keyword 8 shows what trimming takes: the leading blank and the closing tab go, while
    // the full-width space and the inner blank stay.
    const Case cases[] = {
        {"no group", kBatchGroup, [](TAdrsRecord& r) { r.Group = 0; }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetInteger("Group"), 0); }},
        {"standard sender", kBatchSender, [](TAdrsRecord& r) { r.Sender = 0; },
         [](table::Table& t) { t.SetInteger("Sender", 7); }, [](table::Table& t) { EXPECT_EQ(t.GetInteger("Sender"), 0); }},
        {"no symbol mark", kBatchSymbolMark, [](TAdrsRecord& r) { r.SymbolMark = ""; },
         [](table::Table& t) { t.SetString("SymbolMark", Sjis("★")); },
         [](table::Table& t) { EXPECT_EQ(t.GetString("SymbolMark"), ""); }},
        {"symbol mark", kBatchSymbolMark, [](TAdrsRecord& r) { r.SymbolMark = Sjis("▲"); }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetString("SymbolMark"), Sjis("▲")); }},
        {"empty keyword clears", kBatchKeyword1, [](TAdrsRecord& r) { r.Keyword[0] = "   "; }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetString("Keyword1"), ""); }},
        {"keyword 8 trimmed", kBatchKeyword1 + 7, [](TAdrsRecord& r) { r.Keyword[7] = Sjis(" 　x y\t"); }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetString("Keyword8"), Sjis("　x y")); }},
        {"company", kBatchPrivCorp, [](TAdrsRecord& r) { r.PrivCorp = false; },
         [](table::Table& t) { t.SetBoolean("PrivCorp", true); }, [](table::Table& t) { EXPECT_FALSE(t.GetBoolean("PrivCorp")); }},
        {"no name", kBatchIgnoreName, [](TAdrsRecord& r) { r.IgnoreName = true; }, nullptr,
         [](table::Table& t) { EXPECT_TRUE(t.GetBoolean("IgnoreName")); }},
        {"excluded from printing", kBatchPrintTarget, [](TAdrsRecord& r) { r.PrintTarget = 2; }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetInteger("PrintTarget"), 2); }},
        {"colour", kBatchSymbolColor, [](TAdrsRecord& r) { r.SymbolColor = 0x7FDF3F; }, nullptr,
         [](table::Table& t) { EXPECT_EQ(t.GetInteger("SymbolColor"), 0x7FDF3F); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        if (k.stored) {
            Go(0);
            t.Edit();
            k.stored(t);
            // An earlier case has already stamped the row with kRunTime, so the old time is put
            // back for this run to replace.
            t.SetDateTime("UpdDateTime", kOldTime);
            t.Post();
        }
        TBatchValues v;
        v.Flags[k.item] = true;
        k.value(v.Rec);
        std::fill(selected.begin(), selected.end(), false);
        selected[0] = true;
        const TBatchOutcome out = Run(v);
        ASSERT_EQ(out.status, TBatchOutcome::Done);
        EXPECT_EQ(out.changed, std::vector<std::int32_t>{recNos[0]});
        Go(0);
        k.check(t);
        EXPECT_DOUBLE_EQ(t.GetDateTime("UpdDateTime"), kRunTime);
    }
}

TEST_F(BatchChange, CodesFromTheAddress) {
    // Row 0 has no address; rows 1-3 are unknown to the dictionary; row 4 is found.
    Go(0);
    t.Edit();
    t.SetString("Tdfkn", " ");
    t.SetString("Adrs1", "");
    t.Post();
    Go(4);
    t.Edit();
    // The blanks around this part must not reach the dictionary: the fourth address looked up is
    // expected without them.
    t.SetString("Adrs2", Sjis(" 一丁目 "));
    t.Post();
    // Results other than 0 mean no codes were found. Rows 1, 2 and 3 receive them in turn and must
    // keep the codes they have.
    const int unknown[] = {1, 4, 8};
    int call = 0;
    TBatchValues v;
    v.Flags[kBatchCodes] = true;
    const TBatchOutcome out = Run(v, [&](const std::string& a, std::string& jis, std::string& kajo) {
        lookedUp.push_back(a);
        // Counting calls relies on rows being visited in order and on row 0 asking nothing. A call
        // for row 0 would shift the answers, and row 3 would be the one found.
        if (call < 3) return unknown[call++];
        jis = " 13102";
        kajo = "131020 ";
        return 0;
    });
    ASSERT_EQ(out.status, TBatchOutcome::Done) << out.message;
    // Row 0 counts as changed because its blank address empties both codes; rows 1 to 3 keep
    // theirs and are not reported.
    EXPECT_EQ(out.changed, (std::vector<std::int32_t>{recNos[0], recNos[4]}));
    ASSERT_EQ(lookedUp.size(), 4u);
    EXPECT_EQ(lookedUp[3], Sjis("東京都千代田区一丁目"));
    for (int row = 0; row < 5; ++row) {
        Go(row);
        const char* jis = row == 0 ? "" : row == 4 ? "13102" : "13101";
        const char* kajo = row == 0 ? "" : row == 4 ? "131020" : "131010";
        EXPECT_EQ(t.GetString("JisCode"), jis) << row;
        EXPECT_EQ(t.GetString("KajoCode"), kajo) << row;
    }
}

// Both cases use one book, and the entry deleted by the first stays missing in the second. The
// second still ends as Failed because the third lookup belongs to row 2, before the missing row 3
// is reached.
TEST_F(BatchChange, AFailureUndoesTheWholeRun) {
    struct Case {
        const char* what;
        std::function<void(BatchChange&)> arrange;
        bool codes;
        TBatchOutcome::Status status;
        const char* message;  // UTF-8
    };
    const Case cases[] = {
        {"entry deleted behind the list's back",
         [](BatchChange& f) {
             f.Go(3);
             f.t.Delete();
         },
         false, TBatchOutcome::EntryMissing, "アドレス帳が読み出せませんでした  "},
        {"dictionary call error", [](BatchChange&) {}, true, TBatchOutcome::Failed, "辞書エラー"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.arrange(*this);
        TBatchValues v;
        v.Flags[kBatchGroup] = true;
        v.Flags[kBatchCodes] = k.codes;
        v.Rec.Group = 9;
        int call = 0;
        // Row 0 would take the new group if the run succeeded, so a false currentChanged shows
        // that a failed run hands nothing over.
        current = 0;
        const TBatchOutcome out = Run(v, [&](const std::string&, std::string& jis, std::string& kajo) {
            // Throws after two rows have received codes. The exception must not leave the run; its
            // text is expected unchanged as the outcome's message.
            if (++call == 3) throw std::runtime_error(Sjis("辞書エラー"));
            jis = "99999";
            kajo = "999999";
            return 0;
        });
        EXPECT_EQ(out.status, k.status);
        EXPECT_EQ(out.message, Sjis(k.message));
        EXPECT_TRUE(out.changed.empty());
        EXPECT_FALSE(out.currentChanged);
        EXPECT_FALSE(t.InTransaction());
        // Row 3 is left out because the test itself deleted it, outside the run, so undoing the
        // run does not bring it back.
        for (int row : {0, 1, 2, 4}) {
            Go(row);
            EXPECT_EQ(t.GetInteger("Group"), 3) << row;
            EXPECT_EQ(t.GetString("JisCode"), "13101") << row;
            EXPECT_DOUBLE_EQ(t.GetDateTime("UpdDateTime"), kOldTime) << row;
        }
    }
}

TEST_F(BatchChange, AFailedWriteOnAFullDiskUndoesTheWholeRun) {
    // A book large enough that the run's journal outgrows what the disk has left half way.
    t.StartTransaction();
    for (int i = 0; i < 3000; ++i) {
        t.Append();
        t.SetString("NameKanji", Sjis("追加") + std::to_string(i));
        t.SetString("Keyword1", "same");
        t.SetDateTime("UpdDateTime", kOldTime);
        t.Post();
        recNos.push_back(t.GetInteger("RecNo"));
    }
    t.Commit();
    // The flags are sized again for all 3005 entries, as the callbacks would otherwise read past
    // the end.
    selected.assign(recNos.size(), true);
    TBatchValues v;
    v.Flags[kBatchKeyword1] = true;
    // Every entry grows from 4 to 90 bytes in this field, still within the 100 a keyword can hold,
    // so the value itself is no reason to fail.
    v.Rec.Keyword[0] = std::string(90, 'k');
    TBatchOutcome out;
    {
        // The limit object lives only inside this block, so the checks afterwards read the book
        // without it. The outcome is declared outside for the same reason.
        FileSizeLimit full(std::filesystem::file_size(file) / 2);
        ASSERT_TRUE(full.Active());
        out = Run(v);
    }
    EXPECT_EQ(out.status, TBatchOutcome::Failed);
    EXPECT_EQ(out.message, Sjis("テーブル「Adrs.DB」の読み書きに失敗しました  \r\nアドレス帳は一括編集前のままです  "));
    EXPECT_TRUE(out.changed.empty());
    EXPECT_FALSE(t.InTransaction());
    int changed = 0;
    // Columns arrive in the order of the field list: 0 is the keyword, 1 the time. A row counts if
    // either differs, so a half-undone entry is caught too.
    t.ReadColumns({t.FieldNo("Keyword1"), t.FieldNo("UpdDateTime")}, "", [&](const table::Table::ColumnRow& r) {
        if (r.Text(0) != "same" || r.DateTime(1) != kOldTime) ++changed;
        return true;
    });
    EXPECT_EQ(changed, 0);
}

TEST_F(BatchChange, TheCurrentRowHandsOverTheValuesWithItsStoredCodes) {
    current = 2;
    TBatchValues v;
    v.Flags[kBatchCodes] = true;
    v.Flags[kBatchKeyword1] = true;
    v.Rec.Keyword[0] = " kw ";
    const TBatchOutcome out = Run(v);
    ASSERT_EQ(out.status, TBatchOutcome::Done);
    ASSERT_TRUE(out.currentChanged);
    EXPECT_EQ(out.currentValues.RecNo, recNos[2]);
    EXPECT_EQ(out.currentValues.Keyword[0], "kw");
    EXPECT_EQ(out.currentValues.JisCode, "27100");
    EXPECT_EQ(out.currentValues.KajoCode, "271000");

    // A current row that did not change hands nothing over.
    const TBatchOutcome again = Run(v);
    // Every row already holds the first run's results. This also needs the codes compared after
    // trimming: " 27100" against the stored "27100" would count as a change in each row.
    EXPECT_TRUE(again.changed.empty());
    EXPECT_FALSE(again.currentChanged);
}

// ----- The dialog ------------------------------------------------------------------------------------

TEST(BatchChangeDialog, StartNeedsACheckedBoxAndTheControlsGiveTheValues) {
    TBatchChange dialog(nullptr);
    auto* start = dialog.findChild<QPushButton*>("btnStart");
    ASSERT_NE(start, nullptr);
    EXPECT_FALSE(start->isEnabled());
    const TBatchValues none = dialog.Values();
    EXPECT_EQ(std::count(none.Flags.begin(), none.Flags.end(), true), 0);
    // Defaults: no group, standard sender, no mark, 個人, チェックする, 印刷対象, the initial colour.
    EXPECT_EQ(none.Rec.Group, 0);
    EXPECT_EQ(none.Rec.Sender, 0);
    EXPECT_EQ(none.Rec.SymbolMark, "");
    EXPECT_TRUE(none.Rec.PrivCorp);
    EXPECT_TRUE(none.Rec.IgnoreName);
    EXPECT_EQ(none.Rec.PrintTarget, 1);
    // The same number as 0x7FDF3F in the colour case above.
    EXPECT_EQ(none.Rec.SymbolColor, 8380223);

    auto* keyword = dialog.findChild<QLineEdit*>("edtKeyword3");
    ASSERT_NE(keyword, nullptr);
    EXPECT_FALSE(keyword->isEnabled());
    // Check boxes are named by item number, not keyword number: the one for edtKeyword3 is
    // kBatchKeyword1 + 2.
    auto* box = dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchKeyword1 + 2));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(keyword->isEnabled());
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::blue));
    // Typed, a keyword stops at the 100 bytes its field holds, so the value is what the user sees.
    const QString longKeyword = QString::fromUtf8("顧客").repeated(30);
    // Keyword 3 is a plain line edit and keyword 7 the line edit inside a combo box, so the limit
    // is tried on both kinds.
    for (QLineEdit* edit : {keyword, dialog.findChild<QComboBox*>("edtKeyword7")->lineEdit()}) {
        // The box is checked first because a disabled control takes no typed keys.
        dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchKeyword1 + (edit == keyword ? 2 : 6)))->setChecked(true);
        edit->clear();
        qv::testing::TypeKeys(edit, longKeyword);
        // The 60 characters typed take two bytes each in CP932, 120 in all; the first 50 fill the
        // 100 bytes exactly.
        EXPECT_EQ(edit->text(), longKeyword.left(50));
    }
    EXPECT_EQ(dialog.Values().Rec.Keyword[6], ToCp932(longKeyword.left(50)));
    // Must be cleared here, or this second checked box would keep the start button enabled at the
    // end of the test.
    dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchKeyword1 + 6))->setChecked(false);
    keyword->setText(QString::fromUtf8("  キー "));
    dialog.findChild<QComboBox*>("cbxGroup")->setCurrentIndex(3);
    dialog.findChild<QComboBox*>("cbxSymbolMark")->setCurrentIndex(6);
    const TBatchValues v = dialog.Values();
    EXPECT_TRUE(v.Flags[kBatchKeyword1 + 2]);
    EXPECT_EQ(v.Rec.Keyword[2], Sjis("キー"));
    // The group and mark boxes are not checked, yet their values are filled in: Values() reads the
    // controls regardless, and Flags alone decides which items apply.
    EXPECT_EQ(v.Rec.Group, 3);
    EXPECT_EQ(v.Rec.SymbolMark, Sjis("★"));
    box->setChecked(false);
    EXPECT_FALSE(start->isEnabled());
}

TEST(BatchChangeDialog, AChosenKeywordTheBookCannotHoldIsSaidBeforeAnything) {
    TBatchChange dialog(nullptr);
    auto* box = dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchKeyword1 + 6));
    ASSERT_NE(box, nullptr);
    box->setChecked(true);
    QLineEdit* edit = dialog.findChild<QComboBox*>("edtKeyword7")->lineEdit();
    // The three characters before the last can be stored, so the message counts from 1 and names
    // the fourth.
    edit->setText(QString::fromUtf8("得意先\xEA\xB9\x80"));
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    dialog.Start();
    ASSERT_EQ(boxes.Count(), 1u);  // nothing asked: the run never starts
    EXPECT_TRUE(boxes.TextIs(0, "「" + box->text().toStdString() +
                                    "」の4文字目（U+AE40）は保存できない文字です  \r\nこの文字を変えてから保存してください  "));
    // The dialog is never shown, so isVisible() would be false whatever page is chosen;
    // isVisibleTo() asks whether the field would appear along with the dialog.
    EXPECT_TRUE(edit->isVisibleTo(&dialog)) << "the page of the keyword is shown";
    // The combo box takes the focus on behalf of its inner line edit, hence the parent.
    EXPECT_EQ(dialog.focusWidget(), edit->parentWidget());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(BatchChangeDialog, EnterMovesToTheNextControlWithoutStarting) {
    ScriptedMessageBox boxes;
    TBatchChange dialog(nullptr);
    // Enables the start button; while disabled it would ignore the key, and the test would pass
    // without proving anything.
    dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchGroup))->setChecked(true);
    auto* start = dialog.findChild<QPushButton*>("btnStart");
    start->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered directly and handled before the call returns, so the results can be checked at
    // once. A start would show up as a message box, since Start() asks first.
    QCoreApplication::sendEvent(start, &enter);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(dialog.result(), 0);
}

// ----- Over the list window --------------------------------------------------------------------------

class BatchChangeOverList : public list_window_testing::ListWindow {};

TEST_F(BatchChangeOverList, StartAsksWritesTheSelectionAndTellsTheWindowsAfterwards) {
    TAddressList& list = Open();
    list_window_testing::Strings log;
    auto* editor = new list_window_testing::FakeWindow(log, "editor");
    list.Windows().Set(FormKind::DataInquiry, editor);
    list.SelectRow(1, true, false);
    list.SetSelected(3, true);
    // Makes one of the two selected rows the current one, so the run changes the entry that an
    // open editor is concerned with.
    list.SetCurrentIndex(3);
    // Taken before the run and compared by number later, so the check does not depend on rows
    // keeping their positions.
    const std::int32_t changedRecNos[] = {list.GetRecNo(1), list.GetRecNo(3)};

    TBatchChange dialog(&list);
    dialog.findChild<QCheckBox*>(QString("chkItem%1").arg(kBatchGroup))->setChecked(true);
    dialog.findChild<QComboBox*>("cbxGroup")->setCurrentIndex(7);
    ScriptedMessageBox boxes;
    // One answer for each call of Start(): the first is declined, the second accepted.
    boxes.QueueAnswers({IDNO, IDYES});
    dialog.Start();  // declined: nothing happens
    EXPECT_TRUE(boxes.TextIs(0, "一覧で選択したデータを、設定した内容で変更します  \r\nよろしいですか？  "));
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_TRUE(log.empty());
    dialog.Start();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Exactly one entry: the declined start told the editor nothing, and the accepted one told it
    // once.
    EXPECT_EQ(log, (list_window_testing::Strings{"editor ApplyBatchChange"}));
    for (int row = 0; row < list.GetRecordCount(); ++row) {
        TAdrsRecord r;
        ASSERT_TRUE(list.ReadRecordByRecNo(list.GetRecNo(row), r));
        const bool changed = r.RecNo == changedRecNos[0] || r.RecNo == changedRecNos[1];
        // The other branch relies on the fixture's book having no further entry in group 7 from
        // the beginning.
        if (changed) EXPECT_EQ(r.Group, 7) << row;
        else EXPECT_NE(r.Group, 7) << row;
    }
}

}  // namespace
