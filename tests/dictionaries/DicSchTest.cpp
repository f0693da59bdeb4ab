// The dictionary search dialog offscreen over the small address master (DicFixture), the tiny
// sample directory and a small address book: its three lookups, the kana-row filters, the result
// record and the remembered area code.
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTabBar>
#include <QWheelEvent>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "platform/AppInfo.h"
#include "app/books/DBInfo.h"
#include "tests/dictionaries/DicFixture.h"
#include "dictionaries/AdrsDicClass.h"
#include "dictionaries/DicSch.h"
#include "dictionaries/KanaAdrsDic.h"
#include "dictionaries/KykbnDicClass.h"
#include "dictionaries/PosDicClass.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/QtMessageBox.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"
#include "tests/dictionaries/TinyDirectory.h"
#include "dictionaries/Zelmot17.h"
#include "tests/support/SingleByteFields.h"

namespace qv {
namespace {

using testing::Dictionaries;
using testing_support::SetField;
using testing_support::TinyDirectory;
using text::Sjis;

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Gives each test a folder of its own and, until MakeBook is called, no address book. A test
// builds an Env, constructs the dialog from it and drives it through its public calls or through
// child widgets found by object name.
class DicSearchTest : public ::testing::Test {
protected:
    // The flag changes the address dictionaries alone; the company data come from the tiny
    // directory in both cases. The area code file lies in the test's own folder, so a remembered
    // code can't reach another test.
    TDicSearch::Environment Env(bool tinyDirectory = false) {
        TDicSearch::Environment env;
        env.exeFolder = Dictionaries().bin;
        env.dicFolder = tinyDirectory ? TinyDirectory::Get().Dic() : Dictionaries().dic;
        env.dataFolder = TinyDirectory::Get().Data();
        env.kykbnFile = tmp.path() / "Kykbn.dat";
        // The callback reads book when it is called, so it returns null as long as MakeBook hasn't
        // run. It captures the fixture, which therefore has to outlive the dialog.
        env.bookTable = [this]() -> table::Table* { return book.get(); };
        return env;
    }
    // A book of rows {RecNo, Tel, Fax, private, company, person}.
    struct Entry {
        // This number is not written to the row. The table assigns it on Post, and MakeBook checks
        // that it matches, because the tests later compare GetSelectedRecNo() with it.
        int recNo;
        const char* tel;
        const char* fax;
        bool priv;
        const char* corp;
        const char* name;
    };
    // Creates the table file, opens it and posts one row per entry in the given order. An empty
    // list gives an open table without rows, which is not the same as having no book.
    void MakeBook(const std::vector<Entry>& entries) {
        const auto file = tmp.path() / kAdrsTableName;
        table::Table::Create(file, AdrsTableDef(), kBuiltInTablePassword);
        book = std::make_unique<table::Table>(file);
        book->Open(kBuiltInTablePassword);
        for (const Entry& e : entries) {
            book->Append();
            book->SetString("Tel", e.tel);
            book->SetString("Fax", e.fax);
            book->SetBoolean("PrivCorp", e.priv);
            book->SetString("CorpKanji", Sjis(e.corp));
            book->SetString("NameKanji", Sjis(e.name));
            book->Post();
            EXPECT_EQ(book->GetInteger("RecNo"), e.recNo) << "rows are numbered in order";
        }
    }
    // Uses EXPECT because gtest's ASSERT macros can't be used in a function that returns a value.
    // A wrong object name is reported together with that name.
    template <class T>
    T* Child(TDicSearch& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Reads the rows in display order, so a comparison checks their order as well as their
    // content.
    static QStringList Column(QTreeWidget* t, int column) {
        QStringList out;
        for (int i = 0; i < t->topLevelItemCount(); ++i) out << t->topLevelItem(i)->text(column);
        return out;
    }

    // book is declared after tmp and so destroyed before it: the table is released before the
    // folder that holds its file.
    TempDir tmp;
    std::unique_ptr<table::Table> book;
};

// The numbers of the tiny directory, with how many companies each one finds.
std::vector<std::pair<std::string, int>> DirectoryNumbers() {
    static const TSearchNameLists lists{"", ""};
    std::vector<std::pair<std::string, int>> out;
    // The library has to be loaded before both searches below; FreeZelmot17 at the end balances
    // this call. The dialogs under test are created after that.
    EXPECT_EQ(LoadZelmot17(Dictionaries().bin), 0);
    TAreaSearchRequest r{};
    r.Marker = 1;
    // Equals the size of rows, the array that receives the companies found.
    r.MaxCount = 50;
    r.AddAffix = 1;
    SetField(r.DataPath, TinyDirectory::Get().Data());
    SetField(r.DicPath, TinyDirectory::Get().Dic());
    r.NameLists = &lists;
    std::array<TAreaSearchRow, 50> rows{};
    TAreaSearchCursor cursor{};
    std::int32_t count = 0;
    CorpSearchArea(r, rows.data(), count, cursor, 10000, nullptr);
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        const std::string tel = rows[static_cast<std::size_t>(i)].Tel;
        // Companies that share a number come back as separate rows, so the set makes sure each
        // number is looked up and listed once.
        if (!seen.insert(tel).second) continue;
        TTelSearchRequest q{};
        SetField(q.Tel, tel);
        SetField(q.DataPath, TinyDirectory::Get().Data());
        SetField(q.DicPath, TinyDirectory::Get().Dic());
        std::array<TTelSearchResult, kTelResultSlots> res{};
        std::int32_t found = 0;
        // found is the count that the number search itself reports, the one the dialog's match
        // list is later compared with. A number whose search fails is left out.
        if (CorpSearchTel(q, res.data(), found) == 0) out.emplace_back(tel, found);
    }
    FreeZelmot17();
    return out;
}

// The number and postal code to look up are typed without the input method; pasted in full width
// they come out half-width. The address keeps it.
TEST_F(DicSearchTest, TheNumberFieldsTakeNoInputMethod) {
    TDicSearch d(nullptr, Env());
    // The samples mix several full-width dashes, among them the long vowel mark ー, which looks
    // much like a hyphen; each has to come out as '-'.
    ExpectSingleByteFields(d, {{"edtTelSch", "０３－３２１１ー１１１１", "03-3211-1111"}, {"edtPosSch", "１００‐０００１", "100-0001"}});
    EXPECT_TRUE(AcceptsInputMethod(*Child<QLineEdit>(d, "edtAdrsSch")));
}

// StartSearch takes the page and the text of the editor's field. The 〒 mark is dropped and the
// digits are written back as 100-0001.
TEST_F(DicSearchTest, PostalCodeAsTheEntryEditorOpensIt) {
    TDicSearch d(nullptr, Env());
    d.SetListHelpContext(34);
    d.SetOptions(15, 1, true);
    EXPECT_EQ(d.StartSearch(1, Sjis("〒1000001")), 0) << "the dialog is shown for the choice";
    EXPECT_EQ(d.ResultKind(), 1);
    // The pages' help contexts are 34, 36 and 37 for telephone, postal code and address, so they
    // can't be had by adding the page index to 34. The value passed to SetListHelpContext above
    // does not replace the page's own.
    EXPECT_EQ(d.HelpContext(), 36);
    EXPECT_EQ(Child<QLineEdit>(d, "edtPosSch")->text(), U("100-0001"));
    auto* cities = Child<QListWidget>(d, "lvPosCity");
    ASSERT_EQ(cities->count(), 1);
    auto* towns = Child<QTreeWidget>(d, "lvPosTown");
    ASSERT_GE(towns->topLevelItemCount(), 1);
    // Column 0 holds the postal code, 1 the kana label and 2 the town; the office view adds the
    // office as column 3.
    EXPECT_EQ(towns->topLevelItem(0)->text(2), U("千代田"));
    EXPECT_EQ(towns->topLevelItem(0)->text(0), U("100-0001"));
    EXPECT_EQ(Child<QLabel>(d, "lblPosSch")->text(), U("郵便番号検索結果から住所を選択してください。"));

    // The test selects no row, so this also shows that the first town is taken by default.
    d.DecisionClick();
    ASSERT_TRUE(d.Confirmed());
    TDicSchResult r;
    d.GetResult(r);
    EXPECT_EQ(r.Tdfkn + r.Adrs1 + r.Adrs2, Sjis("東京都千代田区千代田"));
    EXPECT_EQ(r.AdrsKana, Sjis("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸﾁﾖﾀﾞ"));
    EXPECT_EQ(r.Pos, "100-0001");
    EXPECT_EQ(r.JisCode, "13101");
    EXPECT_EQ(r.KajoCode, "002000");
    // No office was chosen, so the result carries an address without a name.
    EXPECT_TRUE(r.Name.empty());
    EXPECT_FALSE(r.Private);
    EXPECT_NE(r.Latitude, 0);
}

// The first four inputs are refused by the input check, each with a message of its own. The last
// is well formed and fails in the dictionary. The full-width １００ is set by setText and reaches the
// check unconverted, unlike text pasted into the field.
TEST_F(DicSearchTest, PostalInputIsCheckedBeforeTheDictionary) {
    struct Case {
        const char* typed;
        const char* label;
    } cases[] = {
        {"", "検索する郵便番号を入力してください。"},
        {"100 0001", "半角の数字とハイフン以外は無効です。"},
        {"１００", "半角の数字とハイフン以外は無効です。"},
        {"---", "ハイフンのみは無効です。"},
        {"9999999", "該当する住所は見つかりませんでした。"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that a label or a city left by the case before can't make
        // a check pass.
        TDicSearch d(nullptr, Env());
        d.SetPage(TDicSearch::kPagePos);
        Child<QLineEdit>(d, "edtPosSch")->setText(U(c.typed));
        d.PosSearchClick();
        EXPECT_EQ(Child<QLabel>(d, "lblPosSch")->text(), U(c.label)) << c.typed;
        EXPECT_EQ(Child<QListWidget>(d, "lvPosCity")->count(), 0) << c.typed;
        d.DecisionClick();
        EXPECT_FALSE(d.Confirmed()) << "決定 without a town does nothing: " << c.typed;
    }
    // Without digits the start leaves the edit empty and shows the dialog.
    TDicSearch d(nullptr, Env());
    EXPECT_EQ(d.StartSearch(1, Sjis("東京")), 0);
    EXPECT_TRUE(Child<QLineEdit>(d, "edtPosSch")->text().isEmpty());
}

// StartSearch lists the matching cities and the towns of the first one. A change of the current
// city refills the town list, and the decision then takes a town of that city: 出口町 in 広島県, not 浅間町
// in 東京都.
TEST_F(DicSearchTest, AddressToItsCitiesTownsAndOffices) {
    TDicSearch d(nullptr, Env());
    d.SetOptions(13, 0, false);
    EXPECT_EQ(d.StartSearch(2, Sjis("府中市")), 0);
    auto* cities = Child<QListWidget>(d, "lvAdrsCity");
    ASSERT_EQ(cities->count(), 2);
    EXPECT_EQ(cities->item(0)->text() + cities->item(1)->text(), U("東京都府中市広島県府中市"));
    auto* towns = Child<QTreeWidget>(d, "lvAdrsTown");
    EXPECT_EQ(Column(towns, 2), QStringList{U("浅間町")});
    cities->setCurrentRow(1);
    EXPECT_EQ(Column(towns, 2), QStringList{U("出口町")});
    d.DecisionClick();
    TDicSchResult r;
    d.GetResult(r);
    EXPECT_EQ(d.ResultKind(), 2);
    EXPECT_EQ(r.Tdfkn + r.Adrs1 + r.Adrs2, Sjis("広島県府中市出口町"));

    TDicSearch o(nullptr, Env());
    o.StartSearch(2, Sjis("千代田区"));
    auto* otowns = Child<QTreeWidget>(o, "lvAdrsTown");
    EXPECT_EQ(Column(otowns, 2), (QStringList{U("千代田"), U("丸の内")})) << "a town without a name is left out";
    // Switches the same tree from towns to offices. Two towns are replaced by the city's one
    // office, and a fourth column appears for its name.
    o.SetOfficeView(TDicSearch::kPageAdrs, true);
    EXPECT_EQ(otowns->columnCount(), 4);
    ASSERT_EQ(otowns->topLevelItemCount(), 1);
    EXPECT_EQ(otowns->topLevelItem(0)->text(3), U("千代田区役所"));
    o.DecisionClick();
    TDicSchResult ro;
    o.GetResult(ro);
    EXPECT_EQ(ro.Name, Sjis("千代田区役所"));
    // The office's own postal code is returned, not the 100-0001 of the town it lies in.
    EXPECT_EQ(ro.Pos, "100-8111");
}

// Each pair of neighbouring rows is tried at its border: 0xB6 fails for entry 1 and passes for
// entry 2. Entry 10 takes 0xDC but neither 0xDD nor 0xA6. The bytes 0xA7 and 0xB0, just below
// 0xB1, don't pass as part of entry 1.
TEST_F(DicSearchTest, KanaRowFiltersAreHalfOpenRanges) {
    struct Case {
        int entry;
        unsigned char b;
        bool passes;
    } cases[] = {
        {0, 0xA6, true},  {0, 0x41, true},   {1, 0xB1, true},  {1, 0xB5, true},  {1, 0xB6, false},
        {2, 0xB6, true},  {2, 0xBB, false},  {3, 0xBB, true},  {4, 0xC0, true},  {4, 0xC5, false},
        {5, 0xC5, true},  {6, 0xCA, true},   {6, 0xCF, false}, {7, 0xCF, true},  {8, 0xD4, true},
        {8, 0xD7, false}, {9, 0xD7, true},   {9, 0xDC, false}, {10, 0xDC, true}, {10, 0xA6, false},
        {10, 0xDD, false}, {1, 0xA7, false}, {1, 0xB0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(KanaRowPasses(c.entry, c.b), c.passes) << c.entry << " " << int(c.b);
    // The label is the hiragana of the byte itself, not the head of its row: 0xDD gives ん. A byte
    // that is no kana, such as '1', is returned unchanged.
    EXPECT_EQ(KanaRowLabel(0xB1), Sjis("あ"));
    EXPECT_EQ(KanaRowLabel(0xA6), Sjis("を"));
    EXPECT_EQ(KanaRowLabel(0xDD), Sjis("ん"));
    EXPECT_EQ(KanaRowLabel('1'), "1");
}

// Uses the city with 45 towns, so the list also has to be put together from several chunks of the
// telephone dictionary.
TEST_F(DicSearchTest, TownListFollowsTheFilterAndLabelsOnlyNewRows) {
    TDicSearch d(nullptr, Env());
    d.SetOptions(2, 0, false);
    EXPECT_EQ(d.StartSearch(0, Dictionaries().NumberOf("13104")), 0);
    // The number lists the cities of its area code 03; 新宿区 comes after 千代田区.
    auto* cities = Child<QListWidget>(d, "lvTelCity");
    ASSERT_EQ(cities->count(), 2);
    EXPECT_EQ(cities->item(1)->text(), U("東京都新宿区"));
    cities->setCurrentRow(1);
    auto* towns = Child<QTreeWidget>(d, "lvTelTown");
    ASSERT_EQ(towns->topLevelItemCount(), 45);
    QStringList labels = Column(towns, 1);
    EXPECT_EQ(labels.front(), U("し"));
    // All towns read ｼﾝﾏﾁ, so the first row shows し and the other 44 labels are empty.
    EXPECT_EQ(labels.count(QString()), 44) << "a repeated label is shown once";
    EXPECT_EQ(Child<QLabel>(d, "lblTelSch")->text(), U("局番検索結果から住所を選択してください。"));
    // No town starts with a kana of the ｱ row. The list is emptied and the prompt gives way to the
    // not-found text, although the city stays selected.
    d.SetKanaFilter(TDicSearch::kPageTel, 1);
    EXPECT_EQ(towns->topLevelItemCount(), 0);
    EXPECT_EQ(Child<QLabel>(d, "lblTelSch")->text(), U("該当する住所は見つかりませんでした。"));
    // ｼ is 0xBC, inside entry 3, which runs from 0xBB up to but not including 0xC0, so all 45
    // towns return.
    d.SetKanaFilter(TDicSearch::kPageTel, 3);
    EXPECT_EQ(towns->topLevelItemCount(), 45);
    // The towns are numbered from 1, so the item at index 20 is 新町21.
    towns->setCurrentItem(towns->topLevelItem(20));
    d.DecisionClick();
    TDicSchResult r;
    d.GetResult(r);
    EXPECT_EQ(d.ResultKind(), 0);
    EXPECT_EQ(r.Adrs1 + r.Adrs2, Sjis("新宿区新町21"));
    EXPECT_FALSE(r.Tel.empty());
}

// StartSearch returns 1 when an entry is taken without showing the dialog, 0 when the dialog has
// to be shown and 9 when the search was given up. Result kind 8 stands for the address book. Each
// block has its own box script, so index 0 is the first question asked in that block.
TEST_F(DicSearchTest, NumberFoundInTheBook) {
    MakeBook({{1, "0311112222", "", false, "甲商事", "山田"},
              {2, "0399990000", "0322223333", false, "乙工業", "田中"},
              {3, "0355556666", "", true, "", "佐藤"},
              {4, "0677778888", "", true, "", "鈴木"},
              {5, "0677778888", "", false, "丙社", ""}});
    {  // One entry: taken without the dialog.
        ScriptedMessageBox boxes;
        // The question is asked inside StartSearch, so the answer has to be queued before that
        // call.
        boxes.QueueAnswer(IDYES);
        TDicSearch d(nullptr, Env());
        d.SetOptions(15, 1, false);
        EXPECT_EQ(d.StartSearch(0, "03-5555-6666"), 1);
        EXPECT_TRUE(boxes.TextIs(0, "アドレス帳の中に該当するデータが見つかりました  \r\nこのデータを照会しますか？  \r\n\r\n"
                                    "照会しない場合はCDを検索します  \r\n\r\nキャンセルすると検索を中止します  "));
        EXPECT_TRUE(boxes.CaptionIs(0, kProductTitle));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_YESNOCANCEL | MB_ICONQUESTION));
        EXPECT_EQ(d.ResultKind(), 8);
        // The typed number has hyphens and the stored one has none, yet record 3 is found: the
        // comparison doesn't depend on them.
        EXPECT_EQ(d.GetSelectedRecNo(), 3);
    }
    {  // Two entries: the match list; the chosen row's number.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        TDicSearch d(nullptr, Env());
        d.SetOptions(15, 1, false);
        EXPECT_EQ(d.StartSearch(0, "0677778888"), 0);
        // Index 1 of this stack is the match list, index 0 the search pages.
        EXPECT_EQ(Child<QStackedWidget>(d, "pgctlDicSch")->currentIndex(), 1);
        auto* list = Child<QTreeWidget>(d, "lvTelList");
        EXPECT_EQ(Column(list, 0), (QStringList{U("個人"), U("会社")}));
        // A private entry is listed by its person and a company entry by its company; record 5 has
        // no person at all.
        EXPECT_EQ(Column(list, 1), (QStringList{U("鈴木"), U("丙社")}));
        EXPECT_EQ(Child<QLabel>(d, "pnlSchKey")->text(), U("TEL"));
        EXPECT_EQ(Child<QLabel>(d, "lblTelList1")->text(), U("アドレス帳に複数のデータが見つかりました。"));
        // The second row belongs to record 5. Choosing it rather than the first shows that the
        // selection decides, not the default.
        list->setCurrentItem(list->topLevelItem(1));
        Child<QPushButton>(d, "btnDecision")->click();
        EXPECT_TRUE(d.Confirmed());
        EXPECT_EQ(d.GetSelectedRecNo(), 5);
    }
    {  // Only a fax matches: its label; Cancel ends the search with nothing to show.
        ScriptedMessageBox boxes;
        // One answer for each of the two dialogs below: the first search is cancelled, the second
        // continues past the book.
        boxes.QueueAnswers({IDCANCEL, IDNO});
        TDicSearch d(nullptr, Env());
        d.SetOptions(15, 1, false);
        EXPECT_EQ(d.StartSearch(0, "0322223333"), 9);
        EXPECT_FALSE(d.Confirmed());
        // No goes on to the directory and the area code.
        TDicSearch n(nullptr, Env());
        n.SetOptions(15, 1, false);
        EXPECT_EQ(n.StartSearch(0, "0322223333"), 0);
        EXPECT_EQ(n.ResultKind(), 0);
        EXPECT_GT(Child<QListWidget>(n, "lvTelCity")->count(), 0);
    }
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDYES);
        TDicSearch d(nullptr, Env());
        d.SetOptions(15, 1, false);
        EXPECT_EQ(d.GetSelectedRecNo(), -1) << "before any book lookup";
        EXPECT_EQ(d.StartSearch(0, "0322223333"), 1);
        // Record 2 has this number as its fax and a different telephone number, so the fax field
        // alone is enough for a match.
        EXPECT_EQ(d.GetSelectedRecNo(), 2);
    }
}

// The numbers are taken from the tiny directory at run time, one that finds a single company and
// one that finds several, so the test holds no fixed number. The asserts stop it if the directory
// lacks either sort.
TEST_F(DicSearchTest, NumberFoundInTheDirectory) {
    const auto numbers = DirectoryNumbers();
    ASSERT_FALSE(numbers.empty());
    const auto one = std::find_if(numbers.begin(), numbers.end(), [](const auto& n) { return n.second == 1; });
    ASSERT_NE(one, numbers.end());
    // An empty book: the book lookup has a table to search but finds nothing, so no question is
    // asked and the search goes on to the directory.
    MakeBook({});
    TDicSearch d(nullptr, Env(true));
    d.SetOptions(15, 1, false);
    EXPECT_EQ(d.StartSearch(0, one->first), 1) << "one company: taken without the dialog";
    EXPECT_EQ(d.ResultKind(), 9);
    TDicSchResult r;
    d.GetResult(r);
    EXPECT_FALSE(r.Name.empty());
    EXPECT_FALSE(r.Adrs1.empty());
    // The company depends on the directory's data, so the test checks the form of the codes: five
    // digits for the city, and eight characters with a hyphen at index 3 for the postal code.
    EXPECT_EQ(r.JisCode.size(), 5u);
    EXPECT_EQ(r.Pos.size(), 8u);
    EXPECT_EQ(r.Pos[3], '-');

    // Several companies share a number: the match list of the directory.
    const auto several = std::find_if(numbers.begin(), numbers.end(), [](const auto& n) { return n.second > 1; });
    ASSERT_NE(several, numbers.end());
    TDicSearch m(nullptr, Env(true));
    m.SetOptions(15, 1, false);
    EXPECT_EQ(m.StartSearch(0, several->first), 0);
    EXPECT_EQ(m.ResultKind(), 9);
    EXPECT_EQ(Child<QLabel>(m, "lblTelList1")->text(), U("電話帳データに複数のデータが見つかりました。"));
    auto* list = Child<QTreeWidget>(m, "lvTelList");
    ASSERT_EQ(list->topLevelItemCount(), several->second);
    EXPECT_EQ(list->topLevelItem(0)->text(0), U("会社"));
    // The panel that names the search key, shown as TEL for book matches, is hidden for directory
    // matches.
    EXPECT_TRUE(Child<QLabel>(m, "pnlSchKey")->isHidden());
    list->setCurrentItem(list->topLevelItem(1));
    Child<QPushButton>(m, "btnDecision")->click();
    TDicSchResult second;
    m.GetResult(second);
    // Compares the first five characters, which tells the rows apart without fixing how the rest
    // of a name is written in the list and in the result.
    EXPECT_EQ(FromCp932(second.Name).left(5), list->topLevelItem(1)->text(1).left(5)) << "the chosen row";
    // 戻る returns to the search pages and undoes the directory kind.
    TDicSearch b(nullptr, Env(true));
    b.SetOptions(15, 1, false);
    b.StartSearch(0, several->first);
    Child<QPushButton>(b, "btnPrior")->click();
    EXPECT_EQ(Child<QStackedWidget>(b, "pgctlDicSch")->currentIndex(), 0);
    EXPECT_EQ(b.ResultKind(), 0);
}

// Code 9 means that the input was refused and nothing was searched. The last number is well
// formed, so TelSearch returns 0 although no exchange matches, and the label tells the user.
TEST_F(DicSearchTest, NumberNotFoundAnywhere) {
    struct Case {
        const char* typed;
        int result;
        const char* label;
    } cases[] = {
        {"", 9, "検索する電話番号を入力してください。"},
        {"03 1234", 9, "半角の数字とハイフン以外は無効です。"},
        {"--", 9, "ハイフンのみは無効です。"},
        {"0999999999", 0, "該当する局番は見つかりませんでした。"},
    };
    for (const Case& c : cases) {
        TDicSearch d(nullptr, Env());
        d.SetOptions(15, 0, false);
        d.SetPage(TDicSearch::kPageTel);
        Child<QLineEdit>(d, "edtTelSch")->setText(U(c.typed));
        EXPECT_EQ(d.TelSearch(), c.result) << c.typed;
        EXPECT_EQ(Child<QLabel>(d, "lblTelSch")->text(), U(c.label)) << c.typed;
        EXPECT_EQ(Child<QListWidget>(d, "lvTelCity")->count(), 0);
    }
}

// Without the address dictionaries (a dictionary folder without their data) the libraries answer
// code 12: the dialog says so in the search windows' words, once and over itself, not with the
// library's call error; the lists stay empty.
TEST_F(DicSearchTest, WithoutTheDictionariesTheSearchSaysSoOnce) {
    TDicSearch::Environment env = Env();
    // The folder is created but left empty, so the libraries are given a path that exists and has
    // no dictionary data.
    env.dicFolder = tmp.path() / "noDic";
    std::filesystem::create_directories(env.dicFolder);
    ScriptedMessageBox boxes;
    TDicSearch d(nullptr, env);
    d.SetOptions(15, 0, false);
    d.show();
    d.SetPage(TDicSearch::kPagePos);
    Child<QLineEdit>(d, "edtPosSch")->setText(U("1000001"));
    boxes.QueueAnswer(IDOK);
    d.PosSearchClick();
    ASSERT_EQ(boxes.Count(), 1u);
    // rfind with position 0 tests for a prefix, so the rest of the message may change without
    // failing here.
    EXPECT_EQ(boxes.TextUtf8(0).rfind("住所辞書がインストールされていません。", 0), 0u) << boxes.TextUtf8(0);
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    EXPECT_EQ(boxes.Requests()[0].owner, &d);
    EXPECT_EQ(Child<QListWidget>(d, "lvPosCity")->count(), 0);

    d.SetPage(TDicSearch::kPageTel);
    Child<QLineEdit>(d, "edtTelSch")->setText(U("0422896330"));
    // These searches meet the same missing data, one on another page and one on the page already
    // reported. The count stays at 1, so the dialog remembers that it has told the user.
    d.TelSearch();
    d.PosSearchClick();
    EXPECT_EQ(boxes.Count(), 1u) << boxes.TextUtf8(boxes.Count() - 1);
    EXPECT_EQ(Child<QListWidget>(d, "lvTelCity")->count(), 0);
}

// The program's own box, over the dialog that asked, on the screen. With QV_WINDOW_SHOT_DIR set the
// screen is saved there (under Xvfb).
TEST_F(DicSearchTest, TheMissingDictionariesBoxStandsOverTheDialog) {
    TDicSearch::Environment env = Env();
    env.dicFolder = tmp.path() / "noDic";
    std::filesystem::create_directories(env.dicFolder);
    TDicSearch d(nullptr, env);
    d.SetOptions(15, 0, false);
    d.show();
    d.SetPage(TDicSearch::kPagePos);
    Child<QLineEdit>(d, "edtPosSch")->setText(U("1000001"));
    QtMessageBox real;
    // Install returns the service that was active before. It is put back right after the search,
    // while real still exists, so no pointer to the local box service is left behind.
    MessageBoxService* scripted = MessageBoxService::Install(&real);
    QString shown;
    QTimer poll;
    // PosSearchClick doesn't return until the box is closed, so a timer running in the box's event
    // loop has to find it, check it and press OK.
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks that come too early do nothing. Waiting until the window is exposed means that its
        // position is settled and that a screenshot shows it.
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()) return;
        // Stopped before the checks, so that no further tick handles the same box. The text is
        // copied before the click, which ends the box.
        poll.stop();
        shown = box->text();
        EXPECT_TRUE(d.frameGeometry().contains(box->frameGeometry().center())) << "over the dialog";
        // Window id 0 grabs the whole screen, so the picture shows the box together with the
        // dialog under it.
        if (const char* dir = std::getenv("QV_WINDOW_SHOT_DIR"))
            box->screen()->grabWindow(0).save(QString::fromLocal8Bit(dir) + QStringLiteral("/shot-fields-dicsearch.png"));
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    d.PosSearchClick();
    MessageBoxService::Install(scripted);
    EXPECT_TRUE(shown.startsWith(U("住所辞書がインストールされていません。"))) << shown.toStdString();
}

// Only the answer that the data are missing counts as missing dictionaries: every other code, and
// a library that could not be loaded, keeps its call error.
TEST(DictionaryErrors, OnlyCode12MeansTheDictionariesAreMissing) {
    // The decision rests on the error's type and its code, not on its text: a plain runtime_error
    // that says "12" doesn't count, and a library that failed to load carries code 0.
    const std::string text = "LUNAROPrefix (Lunaro.so) Call Error\r\nRC = ";
    EXPECT_TRUE(IsNoDictionaryError(ELunaroError(text + "12", dicapi::kNoDictionary)));
    EXPECT_TRUE(IsNoDictionaryError(EMebrixError(text + "12", dicapi::kNoDictionary)));
    EXPECT_TRUE(IsNoDictionaryError(EKODUNAError(text + "12", dicapi::kNoDictionary)));
    EXPECT_TRUE(IsNoDictionaryError(EPAMUROError(text + "12", dicapi::kNoDictionary)));
    EXPECT_FALSE(IsNoDictionaryError(ELunaroError(text + "3", 3)));
    EXPECT_FALSE(IsNoDictionaryError(EMebrixError("Mebrix.so LoadLibrary Error", 0)));
    EXPECT_FALSE(IsNoDictionaryError(std::runtime_error("12")));
}

// Follows the area code from its file into the edit and back: saved, read again, offered in a new
// dialog, then cleared by a search with the box unchecked.
TEST_F(DicSearchTest, AreaCodeIsRememberedInItsFile) {
    const auto file = tmp.path() / "Kykbn.dat";
    EXPECT_FALSE(LoadKykbnSetting(file).Save) << "a missing file reads as the defaults";
    ASSERT_TRUE(SaveKykbnSetting(file, {true, "042"}));
    const TKykbnSetting back = LoadKykbnSetting(file);
    EXPECT_TRUE(back.Save);
    EXPECT_EQ(back.Tel, "042");

    struct Case {
        bool checked;
        const char* hyphenated;
        bool ok;
        const char* stored;
    } cases[] = {{true, "03-1234-5678", true, "03"}, {true, "0312345678", true, "0312345678"},
                 {true, "-0312", true, "-0312"},      {true, "03-1234", false, ""},
                 {false, "03-1234-5678", true, ""}};
    // The part before the first hyphen is stored: 03-1234-5678 gives 03. Without a hyphen, or with
    // one at the very start, the whole text is kept. A failed search or a cleared box gives an
    // empty code.
    for (const Case& c : cases) EXPECT_EQ(AreaCodeToStore(c.checked, c.hyphenated, c.ok), c.stored) << c.hyphenated;

    // Opened from an empty telephone field, the remembered code is in the edit.
    TDicSearch d(nullptr, Env());
    // The third option turns on the check box for remembering the code; with false it is hidden.
    d.SetOptions(15, 0, true);
    EXPECT_EQ(d.StartSearch(0, ""), 0) << "nothing searched: the dialog is shown";
    EXPECT_EQ(Child<QLineEdit>(d, "edtTelSch")->text(), U("042"));
    EXPECT_TRUE(Child<QCheckBox>(d, "chkSaveTel")->isChecked());
    // A search with the box cleared forgets it.
    Child<QCheckBox>(d, "chkSaveTel")->setChecked(false);
    Child<QLineEdit>(d, "edtTelSch")->setText(QString::fromStdString(Dictionaries().NumberOf("13101")));
    EXPECT_EQ(d.TelSearch(), 0);
    // Both the flag and the code are cleared in the file, so the old 042 can't come back when the
    // box is checked again.
    EXPECT_FALSE(LoadKykbnSetting(file).Save);
    EXPECT_EQ(LoadKykbnSetting(file).Tel, "");
}

// Fills a raw directory record field by field and checks the conversion on its own, without a
// dialog or a library.
TEST_F(DicSearchTest, DirectoryResultRecord) {
    TTelSearchResult t{};
    SetField(t.Tel, " 03-1234-5678 ");
    t.TelKind = 3;
    SetField(t.Pos, "1000001");
    SetField(t.Name, Sjis("(株)甲"));
    SetField(t.Tdfkn, Sjis("東京都"));
    SetField(t.City, Sjis("千代田区"));
    SetField(t.Town, Sjis("千代田"));
    SetField(t.Chome, Sjis("１丁目"));
    SetField(t.AdrsDetail, Sjis("２番"));
    SetField(t.TdfknKana, Sjis("ﾄｳｷﾖｳﾄ"));
    SetField(t.CityKana, Sjis("ﾁﾖﾀﾞｸ"));
    // Cut by position: the first five digits are the JIS code 13101, the next six the town code
    // 002001, and the last three are dropped.
    SetField(t.AdrsCode, "13101002001000");
    SetField(t.PubDate, "202401");
    t.Latitude = 3;    // 11.71875 ms
    t.Longitude = -2;  // -7.8125 ms
    const TDicSchResult r = ResultFromDirectory(t);
    EXPECT_EQ(r.Tel, "03-1234-5678");
    EXPECT_EQ(r.TelKind, 3);
    EXPECT_EQ(r.Pos, "100-0001");
    EXPECT_EQ(r.Name, Sjis("株式会社甲"));
    // Town, chome and detail are joined into one field. AdrsKana below is made of the prefecture's
    // and the city's readings, as no town reading is set in this record.
    EXPECT_EQ(r.Adrs2, Sjis("千代田１丁目２番"));
    EXPECT_EQ(r.AdrsKana, Sjis("ﾄｳｷﾖｳﾄﾁﾖﾀﾞｸ"));
    EXPECT_EQ(r.JisCode, "13101");
    EXPECT_EQ(r.KajoCode, "002001");
    EXPECT_EQ(r.PubDate, "202401");
    // The directory counts in 1/256 seconds and the result in milliseconds, rounded to the
    // nearest: 3 * 1000 / 256 = 11.72 becomes 12 and -7.81 becomes -8. Cutting off the fraction
    // would give 11 and -7.
    EXPECT_EQ(r.Latitude, 12);
    EXPECT_EQ(r.Longitude, -8);
    EXPECT_FALSE(r.Private);
}

TEST_F(DicSearchTest, OptionsChooseThePagesAndTheWheelTurnsThem) {
    TDicSearch d(nullptr, Env());
    auto* pages = Child<QTabWidget>(d, "pgctlDicType");
    // The first option is a set of bits for the pages: 4 leaves the postal page alone visible, and
    // 13 shows all three.
    d.SetOptions(4, 0, false);
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_TRUE(pages->isTabVisible(1));
    EXPECT_FALSE(pages->isTabVisible(2));
    d.SetOptions(13, 0, false);
    for (int p = 0; p < 3; ++p) EXPECT_TRUE(pages->isTabVisible(p));
    EXPECT_TRUE(Child<QCheckBox>(d, "chkSaveTel")->isHidden());
    d.SetPage(TDicSearch::kPageAdrs);
    EXPECT_EQ(d.HelpContext(), 37);
    // An angle delta of -120 is one notch downwards. The address page is the last one, so the step
    // wraps round to the telephone page at index 0.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the checks can follow at once. The result
    // kind and the help context have to change with the page, or a decision would be read as one
    // from the page left behind.
    QCoreApplication::sendEvent(pages->tabBar(), &down);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(d.ResultKind(), 0);
    EXPECT_EQ(d.HelpContext(), 34);
}

}  // namespace
}  // namespace qv
