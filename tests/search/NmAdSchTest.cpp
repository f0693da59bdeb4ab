// The name-and-address search: the name cleaning and the check before a job, the include and
// exclude texts from the search-name tables, and the window's match kinds and name lists.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/search/NoAreas.h"
#include "app/books/DBInfo.h"
#include "dictionaries/KanaAdrsDic.h"
#include "search/DirSchForm.h"
#include "search/NmAdSch.h"
#include "search/NmAdSchModel.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace {

using namespace qv;
using text::Sjis;

// Takes the search from its plain rules up to a live window. The first test calls the name
// cleaning and the job check directly; the others share a fixture that fills three small name
// tables in a temporary folder and lends them to the code under test. An area dictionary that
// knows nothing, or one that throws, serves the windows, and scripted message boxes answer for the
// user, so an answer is queued before the click or show that raises its box. The same rows are
// checked as job texts and as window lists, so changing a row moves both expectations.
TEST(NameAdrsRules, CleaningAndTheCheckBeforeAJob) {
    struct Clean {
        std::string in, out;
    };
    // The second row drops the control bytes 0x01, CR and LF but keeps 0x7F. Its literal is split
    // because a hex escape runs on through following hex digits: an A or B written straight after
    // it would become part of the escape.
    const Clean cleans[] = {
        {"Ca\tfe", "Cafe"},
        {"\x01" "A\x7f" "B\r\n", "A\x7f" "B"},
        {"\xb1\xb2 \xdf", "\xb1\xb2 \xdf"},  // half-width katakana kept
        {"\x80\xa0\xfd" "X", "X"},           // single bytes outside the ranges dropped
        {Sjis("喫茶\tてん"), Sjis("喫茶てん")},
    };
    for (const Clean& c : cleans) EXPECT_EQ(CleanSearchName(c.in), c.out) << c.in;

    // The common tail of the refusals for a missing name; each row puts its own job's wording in
    // front. The trailing blanks and the CRLF belong to the compared text.
    const std::string nameNeeded = "を行うために  \r\n名称が入力されている必要があります  ";
    struct Case {
        bool vicinage;
        SearchJobKind job;
        int mask;
        std::string name;
        int codeKind, prefectures;
        std::string refusal;  // empty: allowed
    };
    // A full-width, a half-width and another full-width space in Shift_JIS: a name of blanks alone
    // has to be refused like an empty one.
    const std::string blanks = Sjis("　 　");
    // How narrow the area must be without a name depends on the job: with blanks, a page search is
    // refused for a prefecture and allowed for a city, while an output is still refused for a city
    // and allowed for a district. A mask of 2 | 4 lifts the need for a name, but 15, which
    // contains both bits, does not. With a name, an output is still refused for the whole country
    // or for two prefectures. The last row would break both rules and passes because
    // enableVicinage is set.
    const Case cases[] = {
        {false, kCountJob, 15, blanks, kAreaPrefecture, 1, "この条件で件数確認" + nameNeeded},
        {false, kPageSearchJob, 15, blanks, kAreaPrefecture, 1, "この条件で検索" + nameNeeded},
        {false, kPageSearchJob, 15, "\t", kAreaPrefecture, 1, "この条件で検索" + nameNeeded},
        {false, kPageSearchJob, 15, blanks, kAreaCity, 1, ""},
        {false, kCountJob, 1, "", kAreaWholeCountry, 0, "この条件で件数確認" + nameNeeded},
        {false, kCountJob, 8, "", kAreaWholeCountry, 0, "この条件で件数確認" + nameNeeded},
        {false, kCountJob, 2 | 4, "", kAreaWholeCountry, 0, ""},
        {false, kOutputJob, 2 | 4, "", kAreaPrefecture, 1, ""},
        {false, kOutputJob, 1, "", kAreaCity, 1, "この条件でファイル出力" + nameNeeded},
        {false, kOutputJob, 1, "", kAreaDistrict, 1, ""},
        {false, kOutputJob, 1, "Cafe", kAreaWholeCountry, 0, "全国を指定したファイル出力はできません  "},
        {false, kOutputJob, 1, "Cafe", kAreaPrefecture, 2, "複数都道府県を指定したファイル出力はできません  "},
        {false, kPageSearchJob, 1, "Cafe", kAreaWholeCountry, 0, ""},
        {true, kOutputJob, 1, "", kAreaWholeCountry, 0, ""},
    };
    for (const Case& c : cases) {
        NameJobCheck check;
        check.enableVicinage = c.vicinage;
        check.job = c.job;
        check.telKindMask = c.mask;
        check.name = c.name;
        check.codeKind = c.codeKind;
        check.prefectures = c.prefectures;
        EXPECT_EQ(NameJobRefusal(check), c.refusal) << c.job << " mask " << c.mask << " area " << c.codeKind;
    }
}

// Creates the file and opens it through a second step with the same password, so the caller gets a
// table ready for Append. The caller owns the table, and the file lies in tmp, which therefore has
// to outlive it.
std::unique_ptr<table::Table> NewTable(const TempDir& tmp, const char* name, const table::TableDef& def) {
    const auto file = tmp.path() / name;
    table::Table::Create(file, def, kBuiltInTablePassword);
    auto t = std::make_unique<table::Table>(file);
    t->Open(kBuiltInTablePassword);
    return t;
}

using qv::testing_support::NoAreas;

// Three tables with rows under "Cafe" and one under "CAFE". tmp is declared first because the
// table initializers build their files in it; it is also destroyed last, after the tables in it.
class NameTables : public ::testing::Test {
protected:
    NameTables()
        : target(NewTable(tmp, "Target.DB", TargetTableDef())),
          exception(NewTable(tmp, "Exception.DB", ExceptionTableDef())),
          original(NewTable(tmp, "Original.DB", OriginalTableDef())) {
        // Runs on across the three tables: the target rows get 0 to 2, the exception rows 3 and 4,
        // the original rows 5 to 7.
        int recNo = 0;
        // A flag of -1 means that no Flag is set, which is how the target and exception rows are
        // added; the original rows pass 0 or 1.
        const auto add = [&](table::Table& t, const char* category, const char* name, bool show, int flag = -1) {
            t.Append();
            t.SetInteger("RecNo", recNo++);
            t.SetString("Category", category);
            t.SetString("Name", name);
            t.SetBoolean("Show", show);
            if (flag >= 0) t.SetInteger("Flag", flag);
            t.Post();
        };
        add(*target, "CAFE", "other", true);  // a case variant is another name
        add(*target, "Cafe", "bakery", true);
        // Rows with Show false are there to be left out: tea, bar and unused must turn up in no
        // text and no list.
        add(*target, "Cafe", "tea", false);
        add(*exception, "Cafe", "pub", true);
        add(*exception, "Cafe", "bar", false);
        // Flag sorts the original names: mine with 0 joins the targets, noisy with 1 joins the
        // exclusions.
        add(*original, "Cafe", "mine", true, 0);
        add(*original, "Cafe", "noisy", true, 1);
        add(*original, "Cafe", "unused", false, 1);
    }
    // Plain pointers; the fixture keeps the tables. A window made in a test body is gone before
    // the fixture's members are.
    TSearchNameTables Tables() { return {target.get(), exception.get(), original.get()}; }

    TempDir tmp;
    std::unique_ptr<table::Table> target, exception, original;
};

TEST_F(NameTables, IncludeAndExcludeTextsFollowTheMatchKind) {
    CategoryConditions c;
    // The tab stays in the conditions while the lookup below gets the cleaned name. The expected
    // texts begin with Cafe, so the job has to clean the name as well.
    c.name = "Ca\tfe";
    c.telKindMask = 1;
    c.pageSize = 50;
    c.areaCodes = {"13101", "13102"};
    struct Case {
        int kind;
        std::string include, exclude;
    };
    // Each entry ends in a comma and the whole text in a NUL, so an empty list is a lone NUL. The
    // NUL is added as a character because a string built from a literal stops at the first one. An
    // ambiguous match sends the name, then bakery and mine, and excludes pub and noisy; the other
    // two kinds send the name alone.
    const Case cases[] = {
        {kMatchAmbiguous, std::string("Cafe,bakery,mine,") + '\0', std::string("pub,noisy,") + '\0'},
        {kMatchFront, std::string("Cafe,") + '\0', std::string(1, '\0')},
        {kMatchFull, std::string("Cafe,") + '\0', std::string(1, '\0')},
    };
    for (const Case& k : cases) {
        const ShownTargetNames shown =
            LoadShownTargetNames(target.get(), exception.get(), original.get(), k.kind, CleanSearchName(c.name));
        const CategoryJob job = BuildNameAdrsJob(c, k.kind, shown.targets, shown.exclusions, "/data/Dt00/", "/prog/Dic/");
        EXPECT_EQ(job.include, k.include) << k.kind;
        EXPECT_EQ(job.exclude, k.exclude) << k.kind;
        // One request for each area code, in the order given. It is an ASSERT because the second
        // request is indexed below.
        ASSERT_EQ(job.requests.size(), 2u);
        for (const TAreaSearchRequest& r : job.requests) {
            EXPECT_EQ(r.MatchKind, k.kind);
            EXPECT_STREQ(r.DataPath, "/data/Dt00/");  // the data root itself, no category folder
            EXPECT_EQ(r.MaxCount, 50);
        }
        EXPECT_STREQ(job.requests[1].AreaCode, "13102");
    }
    // Without a name only the targets are sent.
    c.name = "";
    // An empty name leaves no empty entry in front: the text starts with the first target.
    EXPECT_EQ(BuildNameAdrsJob(c, kMatchAmbiguous, {"a"}, {}, "/d/", "/p/").include, std::string("a,") + '\0');
}

TEST_F(NameTables, TheWindowListsTargetsOnlyForAmbiguousMatches) {
    // The fixture's folder is new, so there is no saved history here and the window opens with its
    // defaults.
    TNameAdrsSearch w(nullptr, std::make_unique<NoAreas>(), Tables(), tmp.path() / "NmAd.shc");
    EXPECT_EQ(w.windowTitle().toStdString(), "名称住所検索");
    EXPECT_FALSE(w.bbtnFileExport->isHidden());
    EXPECT_EQ(w.stPanels.size(), static_cast<std::size_t>(TDirectorySearchForm::kStatusPanels + 1));
    EXPECT_EQ(w.MatchKind(), kMatchFront);
    EXPECT_TRUE(w.rbFront->isChecked());
    EXPECT_FALSE(w.bbtnTargetException->isEnabled());

    w.nmedtName->setText("Ca\tfe");
    EXPECT_EQ(w.CurrentName(), "Cafe");
    EXPECT_EQ(w.Conditions().name, "Cafe");
    // Cafe has shown targets in the tables, yet nothing is listed while the match kind is still
    // the front one.
    EXPECT_EQ(w.lbxTarget->count(), 0);

    w.rbAmbiguous->click();
    EXPECT_EQ(w.MatchKind(), kMatchAmbiguous);
    // The same names as in the include text, without the typed name itself.
    EXPECT_EQ(w.Shown().targets, (std::vector<std::string>{"bakery", "mine"}));
    EXPECT_EQ(w.lbxTarget->count(), 2);
    EXPECT_EQ(w.lbxException->count(), 2);
    EXPECT_TRUE(w.bbtnTargetException->isEnabled());
    EXPECT_TRUE(w.lbxTarget->isEnabled());

    // Another name refills the lists; an empty one empties them.
    w.nmedtName->setText("CAFE");
    // Only the row stored as CAFE answers, so the lookup distinguishes case.
    EXPECT_EQ(w.Shown().targets, (std::vector<std::string>{"other"}));
    w.nmedtName->clear();
    EXPECT_EQ(w.lbxTarget->count(), 0);
    EXPECT_FALSE(w.bbtnTargetException->isEnabled());

    // Back to 前方一致: both lists empty and disabled, so the next search sends the name alone.
    w.nmedtName->setText("Cafe");
    // Filled again first, so that the empty lists after the click come from the change of match
    // kind.
    EXPECT_EQ(w.lbxTarget->count(), 2);
    w.rbFront->click();
    EXPECT_EQ(w.lbxTarget->count(), 0);
    EXPECT_EQ(w.lbxException->count(), 0);
    EXPECT_FALSE(w.lbxTarget->isEnabled());
    EXPECT_FALSE(w.bbtnTargetException->isEnabled());
    EXPECT_TRUE(w.Shown().targets.empty());
}

// The target button's caption does not run up to the button's frame: the button leaves at least
// half a character beside it on each side.
TEST_F(NameTables, TheTargetButtonHasRoomBesideItsCaption) {
    TNameAdrsSearch w(nullptr, std::make_unique<NoAreas>(), Tables(), tmp.path() / "NmAd.shc");
    // The button's width is measured after the window is shown and its pending events are handled,
    // so that the layout has been applied.
    w.show();
    QApplication::processEvents();
    const QPushButton& b = *w.bbtnTargetException;
    const QFontMetrics metrics = b.fontMetrics();
    // The spare width is split over both sides: a 100 px button with a 72 px caption leaves 14 px
    // on each. Half the font height is the measure for half a character, so a height of 20 would
    // ask for 10.
    const int beside = (b.width() - metrics.horizontalAdvance(b.text())) / 2;
    EXPECT_GE(beside, metrics.height() / 2) << b.width() << " px for " << metrics.horizontalAdvance(b.text());
}

TEST_F(NameTables, SavedConditionsComeBackWithTheirMatchKind) {
    TSearchConditionEntry e;
    e.Name = "Cafe";
    e.MatchKind = 1;
    e.TelKindMask = 2 | 8;
    e.PageSize = 100;
    e.SetArea(0, {""}, kAreaWholeCountry);
    {
        // The block ends the history object before the window opens the same file.
        SearchConditionHistory h(tmp.path() / "NmAd.shc", ShcLayout::NameAddress);
        h.AddCurrent(e, 10);
    }
    TNameAdrsSearch w(nullptr, std::make_unique<NoAreas>(), Tables(), tmp.path() / "NmAd.shc");
    EXPECT_EQ(w.nmedtName->text().toStdString(), "Cafe");
    EXPECT_EQ(w.MatchKind(), kMatchAmbiguous);
    EXPECT_EQ(w.Conditions().telKindMask, 2 | 8);
    EXPECT_EQ(w.Conditions().pageSize, 100);
    EXPECT_EQ(w.lbxTarget->count(), 2);
    // With a history the name box is the drop-down of the saved names; a pick loads its entry.
    {
        TSearchConditionEntry other = e;
        other.Name = "Bar";
        other.MatchKind = 3;
        SearchConditionHistory h(tmp.path() / "NmAd2.shc", ShcLayout::NameAddress);
        // Cafe is added last and comes first in the drop-down, which leaves Bar at index 1, the
        // one picked below.
        h.AddCurrent(other, 10);
        h.AddCurrent(e, 10);
    }
    TNameAdrsSearch two(nullptr, std::make_unique<NoAreas>(), Tables(), tmp.path() / "NmAd2.shc");
    EXPECT_FALSE(two.nmcbxName->isHidden());
    EXPECT_TRUE(two.nmedtName->isHidden());
    ASSERT_EQ(two.nmcbxName->count(), 2);
    EXPECT_EQ(two.nmcbxName->currentText().toStdString(), "Cafe");
    // Setting the index from code does not emit activated in Qt, so the signal is sent by hand to
    // act as the user's pick.
    emit two.nmcbxName->activated(1);
    EXPECT_EQ(two.NameText().toStdString(), "Bar");
    EXPECT_EQ(two.MatchKind(), kMatchFull);
    EXPECT_EQ(two.lbxTarget->count(), 0);

    // A match kind outside 1-3 loads as 前方一致.
    e.MatchKind = 7;
    // The window still holds the ambiguous match and its two targets, so the load has to reset the
    // kind and empty the list.
    w.LoadConditions(e);
    EXPECT_EQ(w.MatchKind(), kMatchFront);
    EXPECT_EQ(w.lbxTarget->count(), 0);
}

// An area dictionary whose list of prefectures fails with the code the library answered.
class FailingAreas final : public IKanaAreaDictionary {
public:
    explicit FailingAreas(int code) : code_(code) {}
    // Read by the test through a plain pointer while the window holds the dictionary.
    int searches = 0;

    // Counts before it throws, so a failed attempt is counted too. The code travels both in the
    // text and as the exception's own value.
    int SearchPrefectures(unsigned) override {
        ++searches;
        throw EPAMUROError("PAMUROTdfkn (Pamuro.so) Call Error\r\nRC = " + std::to_string(code_), code_);
    }
    int GetPrefectureCount() const override { return 0; }
    const TKanaPrefectureItem* GetPrefecture(int) const override { return nullptr; }
    int SearchCities(int, int) override { return 0; }
    int GetCityCount() const override { return 0; }
    const TKanaCityItem* GetCity(int) const override { return nullptr; }
    int SearchOhazas(const std::string&, int, bool) override { return 0; }
    int GetOhazaCount() const override { return 0; }
    const TKanaOhazaItem* GetOhaza(int) const override { return nullptr; }

private:
    int code_;
};

TEST_F(NameTables, WithoutTheAddressDictionariesTheWindowSaysSoOnceOverItself) {
    struct Case {
        int code;
        const char* text;
        unsigned flags;
        bool overTheWindow;  // and the region box offers no region, as the lists stay empty
    };
    // Code 12 gets its own message, compared by its beginning only, and disables the region box
    // with a tool tip. Code 3 shows the exception's text as it is and leaves the box enabled.
    const Case cases[] = {
        {12, nullptr, MB_OK | MB_ICONINFORMATION, true},  // the address dictionaries' message
        {3, "PAMUROTdfkn (Pamuro.so) Call Error\r\nRC = 3", MB_OK | MB_ICONERROR, false},  // any other code
    };
    for (const Case& c : cases) {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        auto dic = std::make_unique<FailingAreas>(c.code);
        // Taken before the dictionary is moved into the window; good only as long as w lives.
        FailingAreas* asked = dic.get();
        TNameAdrsSearch w(nullptr, std::move(dic), Tables(), tmp.path() / "NmAd.shc");
        w.show();
        QApplication::processEvents();
        w.hide();
        w.show();  // shown again: nothing more to say
        QApplication::processEvents();
        EXPECT_EQ(asked->searches, 1) << c.code;
        ASSERT_EQ(boxes.Count(), 1u) << c.code;
        // rfind with position 0 can match at the start only, so a result of 0 means the text
        // begins with these words.
        if (c.text)
            EXPECT_TRUE(boxes.TextIs(0, c.text)) << c.code;
        else
            EXPECT_EQ(boxes.TextUtf8(0).rfind("住所辞書がインストールされていません。", 0), 0u) << boxes.TextUtf8(0);
        EXPECT_TRUE(boxes.FlagsAre(0, c.flags)) << c.code;
        if (c.overTheWindow) {
            EXPECT_EQ(boxes.Requests()[0].owner, &w);
        }
        EXPECT_EQ(w.cbxArea->isEnabled(), !c.overTheWindow) << c.code;
        EXPECT_EQ(w.cbxArea->toolTip().isEmpty(), !c.overTheWindow) << c.code;
        if (c.overTheWindow) {
            EXPECT_EQ(w.cbxArea->currentIndex(), 0);
        }
    }
}

TEST_F(NameTables, RefusedJobsAskNothingAndStartNothing) {
    // A copy of all globals, put back at the end. The block below closes the window before that,
    // so it never sees the restored values.
    const ProgramGlobals before = G();
    std::filesystem::create_directories(tmp.path() / "Quvarn215");
    G().gHddInstalled = false;
    G().gSearchDrive = tmp.path().string();
    // Has to be off: with it on, the job check lets an output for the whole country through.
    G().gEnableVicinage = false;
    {
        ScriptedMessageBox boxes;
        TNameAdrsSearch w(nullptr, std::make_unique<NoAreas>(), Tables(), tmp.path() / "NmAd.shc");
        w.nmedtName->setText(QString::fromUtf8("　 "));
        struct Case {
            QPushButton* button;
            const char* text;
        };
        // The name is blank and the area is the whole country, so the file output breaks both
        // rules. Its message is the one about the area, which shows that this check comes before
        // the one for the name.
        const Case cases[] = {
            {w.bbtnFileExport, "全国を指定したファイル出力はできません  "},
            {w.bbtnSearch, "この条件で検索を行うために  \r\n名称が入力されている必要があります  "},
            {w.bbtnCount, "この条件で件数確認を行うために  \r\n名称が入力されている必要があります  "},
        };
        std::size_t box = 0;
        for (const Case& c : cases) {
            // Queued first, since click() runs the handler, and with it the box, before it
            // returns.
            boxes.QueueAnswer(IDOK);
            c.button->click();
            EXPECT_TRUE(boxes.TextIs(box++, c.text));
            EXPECT_FALSE(w.IsSearching());
            EXPECT_EQ(w.Worker(), nullptr);
        }
        // One box for each click: a refused job does not go on to a question of its own.
        EXPECT_EQ(boxes.Count(), 3u);
    }
    G() = before;
}

}  // namespace
