// The name library through its binding, and the name pop-up over it with its keys and mouse sent
// as events. Checked by hand under Xvfb with fcitx5-mozc (they need a real X server and input
// method): typing さと shows the two readings under the field; a double-click on 佐東 while the
// composition runs puts "佐東　" into the field and "ｻﾄｳ " into its reading, the keyboard focus
// staying in the field all along; typing はなこ next asks for given names; activating another
// window closes the pop-up within 150 ms.
#include "dictionaries/TntNMDic.h"

#include <QLayout>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include "platform/testing/FakeLibraryLoader.h"
#include "tests/dictionaries/NameDicFixture.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "dictionaries/TessalyBinding.h"
#include "dictionaries/TntNMDEdit.h"

namespace qv {
namespace {

using testing_support::BinFolder;
using testing_support::NameDicFolder;

QString TntText(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<std::pair<std::string, std::string>> Items(const std::vector<TNameDicItem>& items) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& i : items) out.emplace_back(i.Reading, i.Name);  // both zero-terminated
    return out;
}

TEST(TessalyLibrary, MatchesReadingsThatBeginWithTheReadingInTheFilesOrder) {
    NameDicFolder folder;
    TTessalyBinding lib;
    ASSERT_TRUE(lib.Load(BinFolder()));
    struct Case {
        bool given;
        const char* reading;
        std::int32_t code;
        std::int32_t count;
    } const cases[] = {
        {false, "ｻﾄ", kTessalyFound, 3},  {false, "ｻﾄｳ", kTessalyFound, 2}, {false, "ｽ", kTessalyFound, 1},
        {false, "ﾀ", kTessalyNone, 0},    {true, "ﾊﾅｺ", kTessalyFound, 7},  {true, "ｻﾄ", kTessalyNone, 0},
        {true, "ﾋﾛｼ", kTessalyFound, 1},  // the name too long for the items is left out
        {false, "", kTessalyNone, 0},
    };
    for (const Case& c : cases) {
        std::int32_t count = -1;
        EXPECT_EQ(lib.Count(c.given, text::Sjis(c.reading), count, folder.Dic()), c.code) << c.reading;
        EXPECT_EQ(count, c.count) << c.reading;
    }
    std::vector<TNameDicItem> items;
    EXPECT_EQ(lib.List(false, text::Sjis("ｻﾄ"), items, 3, folder.Dic()), kTessalyFound);
    EXPECT_EQ(Items(items), (std::vector<std::pair<std::string, std::string>>{
                                {text::Sjis("ｻﾄｳ"), text::Sjis("佐藤")},
                                {text::Sjis("ｻﾄｳ"), text::Sjis("佐東")},
                                {text::Sjis("ｻﾄﾐ"), text::Sjis("里見")}}));
    // A shorter array gets the first names only; the rest stays zero.
    EXPECT_EQ(lib.List(false, text::Sjis("ｻﾄ"), items, 1, folder.Dic()), kTessalyFound);
    EXPECT_EQ(Items(items).size(), 1u);
}

TEST(TessalyLibrary, AMissingOrDamagedFileAnswersNoData) {
    TTessalyBinding lib;
    ASSERT_TRUE(lib.Load(BinFolder()));
    TempDir dir;
    std::int32_t count = -1;
    const std::string folder = dir.path().string() + "/";
    EXPECT_EQ(lib.Count(false, text::Sjis("ｻ"), count, folder), kTessalyNoData);
    for (const char* damaged : {"# Pamuro 1\nN\tS\tｻﾄｳ\t佐藤\n", "# Tessaly 1\nN\tS\tｻﾄｳ\n", "# Tessaly 1\nN\tX\tｻﾄｳ\t佐藤\n"}) {
        dir.WriteFile("Tessaly.dat", text::Sjis(damaged));
        EXPECT_EQ(lib.Count(false, text::Sjis("ｻ"), count, folder), kTessalyNoData) << damaged;
        EXPECT_EQ(count, 0);
    }
}

std::int32_t CountStub(const char*, std::int32_t, std::int32_t* count, const char*) {
    *count = 1;
    return 0;
}

TEST(TessalyBinding, AFileThatCannotBeLoadedOrBoundLeavesTheBindingEmpty) {
    FakeLibraryLoader fake;
    const std::filesystem::path lib = std::filesystem::path("/lib/") / kTessalyLibraryFile;
    fake.FailLoad(lib);
    TTessalyBinding binding;
    EXPECT_FALSE(binding.Load("/lib/"));
    fake.AddLibrary(lib, {{"TESSALYSeiCount", FakeLibraryLoader::Entry(&CountStub)},
                          {"TESSALYMeiCount", FakeLibraryLoader::Entry(&CountStub)},
                          {"TESSALYSeiList", nullptr}});
    EXPECT_FALSE(binding.Load("/lib/"));
    std::int32_t count = -1;
    EXPECT_EQ(binding.Count(false, "x", count, "/"), kTessalyNoData);
    EXPECT_EQ(count, 0);
}

class NamePopup : public ::testing::Test {
protected:
    void SetUp() override {
        dic = new TTntNameDic(&owner);
        dic->SetPaths(folder.Exe(), folder.Dic());
        dic->Setup();
        dic->resize(400, 200);
    }
    void TearDown() override { delete dic.data(); }

    void ShowFor(const char* reading, int kind) {
        dic->SetKind(kind);
        dic->Reading = text::Sjis(reading);
        dic->ShowNames(dic->CountNames(dic->Reading, kind ? nkFirst : nkLineage));
    }
    std::vector<std::vector<QString>> Grid() const {
        std::vector<std::vector<QString>> rows;
        for (int r = 0; r < dic->sgNameList->rowCount(); ++r) {
            rows.emplace_back();
            for (int c = 0; c < dic->sgNameList->columnCount(); ++c) rows.back().push_back(dic->CellText(r, c));
        }
        return rows;
    }
    std::pair<int, int> Cell() const { return {dic->SelectedRow(), dic->SelectedColumn()}; }
    void Mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
    QPoint CellCentre(int row, int column) {
        return dic->sgNameList->visualRect(dic->sgNameList->model()->index(row, column)).center();
    }

    NameDicFolder folder;
    QWidget owner;
    QPointer<TTntNameDic> dic;
};

TEST_F(NamePopup, ListsTheReadingsWithUpToFiveNamesARow) {
    ShowFor("ﾊﾅｺ", 1);
    EXPECT_EQ(Grid(), (std::vector<std::vector<QString>>{
                          {TntText("ﾊﾅｺ"), TntText("花子"), TntText("華子"), TntText("英子"), TntText("花代子"), TntText("羽奈子")},
                          {TntText(""), TntText("波奈子"), TntText("葉菜子"), TntText(""), TntText(""), TntText("")}}));
    ShowFor("ｻﾄ", 0);
    EXPECT_EQ(Grid(), (std::vector<std::vector<QString>>{{TntText("ｻﾄｳ"), TntText("佐藤"), TntText("佐東")}, {TntText("ｻﾄﾐ"), TntText("里見"), TntText("")}}));
    ShowFor("ｽｽﾞ", 0);
    EXPECT_EQ(Grid(), (std::vector<std::vector<QString>>{{TntText("ｽｽﾞｷ"), TntText("鈴木")}}));
    EXPECT_EQ(Cell(), std::make_pair(-1, -1));
    EXPECT_EQ(dic->CountNames(text::Sjis("ﾀ"), nkLineage), 0);
}

TEST_F(NamePopup, KeysMoveInTheListAndEnterPicksTheName) {
    ShowFor("ﾊﾅｺ", 1);
    int picked = 0;
    QObject::connect(dic.data(), &TTntNameDic::NameDicSelect, [&picked] { ++picked; });
    EXPECT_FALSE(dic->HandleKey(38));  // nothing selected: the field keeps Up
    EXPECT_FALSE(dic->HandleKey(13));
    EXPECT_TRUE(dic->HandleKey(40));
    EXPECT_EQ(Cell(), std::make_pair(0, 1));
    struct Step {
        std::uint32_t key;
        std::pair<int, int> cell;
    } const steps[] = {
        {39, {0, 2}}, {39, {0, 3}}, {40, {1, 2}},   // down keeps the column the row has
        {39, {1, 2}},                               // nothing to the right
        {38, {0, 3}},                               // the remembered column comes back
        {37, {0, 2}}, {34, {1, 2}}, {40, {1, 2}},   // already on the last row
        {33, {0, 2}}, {38, {-1, -1}},               // up on the first row hands the keys back
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(dic->HandleKey(s.key)) << s.key;
        EXPECT_EQ(Cell(), s.cell) << s.key;
    }
    EXPECT_FALSE(dic->HandleKey(37));
    EXPECT_TRUE(dic->HandleKey(34));
    EXPECT_TRUE(dic->HandleKey(40));
    EXPECT_TRUE(dic->HandleKey(39));
    EXPECT_TRUE(dic->HandleKey(13));
    EXPECT_EQ(picked, 0);  // posted, not sent
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(dic->SelectedName, text::Sjis("葉菜子"));
    EXPECT_EQ(dic->Reading, text::Sjis("ﾊﾅｺ"));  // from the row above
}

TEST_F(NamePopup, AClickSelectsANameAndADoubleClickPicksIt) {
    ShowFor("ｻﾄ", 0);
    dic->show();
    int picked = 0;
    QObject::connect(dic.data(), &TTntNameDic::NameDicSelect, [&picked] { ++picked; });
    QWidget* grid = dic->sgNameList->viewport();
    Mouse(grid, QEvent::MouseButtonPress, CellCentre(0, 0));  // the reading column is not a name
    EXPECT_EQ(Cell(), std::make_pair(-1, -1));
    Mouse(grid, QEvent::MouseButtonPress, CellCentre(1, 2));  // an empty cell
    EXPECT_EQ(Cell(), std::make_pair(-1, -1));
    Mouse(grid, QEvent::MouseButtonPress, CellCentre(1, 1), Qt::RightButton);
    EXPECT_EQ(Cell(), std::make_pair(-1, -1));
    Mouse(grid, QEvent::MouseButtonPress, CellCentre(0, 2));
    EXPECT_EQ(Cell(), std::make_pair(0, 2));
    Mouse(grid, QEvent::MouseButtonDblClick, CellCentre(1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(picked, 1);
    EXPECT_EQ(dic->SelectedName, text::Sjis("里見"));
    EXPECT_EQ(dic->Reading, text::Sjis("ｻﾄﾐ"));
}

TEST_F(NamePopup, ChoosingAKindWithoutNamesEmptiesTheListAndTheOtherKindRefillsIt) {
    ShowFor("ｻﾄ", 0);
    Mouse(dic->rbFirst, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_EQ(dic->Kind(), 1);
    EXPECT_TRUE(dic->rbFirst->isChecked());
    EXPECT_TRUE(dic->NoCandidates());
    EXPECT_EQ(dic->sgNameList->rowCount(), 0);
    ASSERT_TRUE(dic);
    EXPECT_EQ(dic->rbFirst->palette().color(QPalette::WindowText), dic->CheckedColor);
    Mouse(dic->rbLineage, QEvent::MouseButtonPress, QPoint(2, 2));
    EXPECT_EQ(dic->Kind(), 0);
    EXPECT_FALSE(dic->NoCandidates());
    EXPECT_EQ(dic->sgNameList->rowCount(), 2);
}

TEST_F(NamePopup, WithoutTheLibraryNothingIsFound) {
    TempDir empty;
    TTntNameDic bare(&owner);
    bare.SetPaths(empty.path().string(), folder.Dic());
    bare.Setup();
    EXPECT_EQ(bare.CountNames(text::Sjis("ｻﾄ"), nkLineage), 0);
}

// The openers' part: a name field of a form asks, the pop-up comes, the pick goes into the field.
class NamePopupOpener : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        G().gExePath = folder.Exe();
        name.SetAssociate(&kana);
        ConnectNameDic(&name);
    }
    void TearDown() override {
        delete TntNameDic.data();
        ResetGlobals();
    }
    void Ask(bool show, const char* reading) {
        name.OnConvertNeed()(&name, nkLineage, show, text::Sjis(reading));
    }
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NameDicFolder folder;
    QWidget form;
    TTntNMDEdit name{&form};
    QLineEdit kana{&form};
};

TEST_F(NamePopupOpener, ShowsTheCandidatesAndPutsThePickIntoTheField) {
    Ask(true, "ｻﾄ");
    ASSERT_TRUE(TntNameDic);
    EXPECT_TRUE(TntNameDic->isVisible());
    EXPECT_EQ(TntNameDic->parentWidget(), &form);
    EXPECT_EQ(TntNameDic->CheckedColor, QColor(Qt::blue));
    EXPECT_EQ(TntNameDic->sgNameList->rowCount(), 2);
    Ask(true, "ｻﾄｳ");  // updated in place
    EXPECT_EQ(TntNameDic->sgNameList->rowCount(), 1);
    bool used = false;
    std::uint32_t key = 40;
    name.OnConvertKeyDown()(&name, key, used);
    EXPECT_TRUE(used);
    key = 13;
    name.OnConvertKeyDown()(&name, key, used);
    Settle();
    EXPECT_EQ(name.text(), TntText("佐藤　"));
    EXPECT_EQ(kana.text(), TntText("ｻﾄｳ "));
}

TEST_F(NamePopupOpener, AHideRequestOrNoCandidatesCloseThePopup) {
    Ask(true, "ｻﾄ");
    ASSERT_TRUE(TntNameDic);
    Ask(false, "");
    Settle();
    EXPECT_FALSE(TntNameDic);
    Ask(true, "ｻﾄ");
    ASSERT_TRUE(TntNameDic);
    TntNameDic->findChild<QToolButton*>("btnClose")->click();
    Settle();
    EXPECT_FALSE(TntNameDic);
    Ask(true, "ﾀ");
    Settle();
    EXPECT_FALSE(TntNameDic);
    bool used = true;
    std::uint32_t key = 40;
    name.OnConvertKeyDown()(&name, key, used);
    EXPECT_FALSE(used);  // no pop-up: the field keeps its keys
}

}  // namespace
}  // namespace qv

namespace {

// Every name is shown whole, each column as wide as its texts (a five-character given name too),
// and the pop-up is no window of its own for the window manager: no task-bar button, no focus.
TEST_F(NamePopup, ColumnsShowTheirNamesWholeInAPopupWithoutATaskBarButton) {
    for (const char* reading : {"ﾀﾛｳｻﾞｴﾓﾝ", "ﾊﾅｺ"}) {
        SCOPED_TRACE(reading);
        ShowFor(reading, 1);
        const QFontMetrics metrics(dic->sgNameList->font());
        int total = 0;
        for (int c = 0; c < dic->sgNameList->columnCount(); ++c) {
            total += dic->sgNameList->columnWidth(c);
            for (int r = 0; r < dic->sgNameList->rowCount(); ++r)
                EXPECT_LT(metrics.horizontalAdvance(dic->CellText(r, c)), dic->sgNameList->columnWidth(c))
                    << dic->CellText(r, c).toStdString();
        }
        dic->adjustSize();
        dic->layout()->activate();
        EXPECT_LE(total, dic->sgNameList->viewport()->width());
    }
    EXPECT_TRUE(dic->windowFlags().testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(dic->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(dic->parentWidget(), &owner);
}

}  // namespace
