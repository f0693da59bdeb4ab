// The Ekispert route form, its station picker and conditions dialog: their rules, and the forms
// over a scripted station library, message box and launcher.
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QTreeWidget>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "maplinks/ExpMain.h"
#include "maplinks/ExpSch.h"
#include "maplinks/ExpSel.h"
#include "maplinks/ExpStation.h"
#include "platform/testing/FakeLibraryLoader.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "platform/IniFile.h"
#include "tests/maplinks/ModalWatch.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "maplinks/RouteForms.h"
#include "maplinks/RouteWidgets.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/ProcessGuards.h"
#include "tools/sampledata/ScaledPlaces.h"
#include "tools/stationwriter/StationWriter.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Builds a record whose position follows from its serial: serial 1 lies at 9000001, 36000001. The
// map test uses this to tell the station's position from the form's. Name and reading are turned
// into CP932; the kick code is copied as it is.
TStationRecord Station(const char* name, const char* reading, const char* kick, std::int32_t serial,
                       std::int32_t distance = 0, std::int32_t direction = 0) {
    TStationRecord r{};
    r.Latitude = 9000000 + serial;
    r.Longitude = 36000000 + serial;
    SetFieldText(r.KickCode, kick);
    SetFieldText(r.Name, Sjis(name));
    SetFieldText(r.Reading, Sjis(reading));
    r.Distance = distance;
    r.Direction = direction;
    r.Serial = serial;
    return r;
}

// ---- rules ----

TEST(ExpertRules, StartArguments) {
    const QDate today(2026, 12, 14);
    // The seven numbers become the seven digits of "-c0120120" in this order, so the order of the
    // struct's fields is part of the command line.
    TExpertConditions c{0, 1, 2, 0, 1, 2, 0, "20991231"};
    const struct {
        const char* start;
        const char* destination;
        const char* date;
        std::vector<std::string> args;  // empty: refused
    } cases[] = {
        {"ABC123", "456789", "20991231", {"-d20991231", "-c0120120", "ABC123", "456789"}},
        {" ABC123 ", "456789", "", {"-d20261214", "-c0120120", "ABC123", "456789"}},  // trimmed; no date is today
        {"AB C", "456789", "20991231", {}},
        {"../x", "456789", "20991231", {}},
        {"ABC123", "", "20991231", {}},
        {"ABC1234", "456789", "20991231", {}},
        {"ABC123", "456789", "2099123x", {}},
    };
    // Besides the accepted rows, the table refuses a code with a blank or a path character, an
    // empty one, one of seven characters, and a date that is not eight digits.
    for (const auto& t : cases) {
        c.RideDate = t.date;
        const auto args = ExpertStartArguments(c, t.start, t.destination, today);
        if (t.args.empty())
            EXPECT_FALSE(args.has_value()) << t.start << " " << t.destination << " " << t.date;
        else
            EXPECT_EQ(args.value_or(std::vector<std::string>{}), t.args) << t.start;
    }
    // The last row left "2099123x" here, which would be refused by itself and hide the check of
    // Transfers.
    c.RideDate.clear();
    c.Transfers = 3;  // out of range: not one digit the starter knows
    EXPECT_FALSE(ExpertStartArguments(c, "A", "B", today).has_value());
}

TEST(ExpertRules, RideDateIsReadStrictly) {
    // A fixed day keeps the result independent of the clock.
    const QDate today(2026, 12, 14);
    const struct {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"20261214", ""},          // today: it has begun
        {"20261215", "20261215"},  // tomorrow
        {"20991231", "20991231"},
        {"20991301", ""},  // month 13
        {"20990230", ""},
        {"2099123", ""},
        {"209912310", ""},
        {" 2099123", ""},
        {"", ""},
    };
    // A date is kept when it is eight digits, a real day and later than today. February 2099 has
    // 28 days, so 20990230 is dropped; " 2099123" has eight characters, which shows that the
    // length alone is not enough.
    for (const auto& t : cases) EXPECT_EQ(ReadRideDate(t.stored, today), t.kept) << t.stored;
}

TEST(ExpertRules, SettingsReadOutOfRangeValuesAsZeroAndWriteAllKeys) {
    // The text is parsed directly, so no file is needed at this path. The allowed range differs by
    // key: 2 is kept for Transfers but becomes 0 for FirstTrainSt, and 3, -1 and "x" become 0 as
    // well.
    IniFile ini("/nonexistent/Quvarn215.ini", std::string_view(
        "[EXPERT STATION SEARCH]\r\nFirstTrainSt=2\r\nLeavingStRide=1\r\nTransfers=2\r\nWalkingAmongSt=3\r\n"
        "JRRailway=-1\r\nLimitedExpress=1\r\nAirway=x\r\nRideDate=20991231\r\n"
        "[EXPERT START STATION]\r\nLatitude=123\r\nLongitude=456\r\nKickCode=ABC123\r\nThrough=7\r\n"));
    const TExpertConditions c = ReadExpertConditions(ini, QDate(2026, 12, 14));
    EXPECT_EQ(std::vector<int>({c.FirstTrainSt, c.LeavingStRide, c.Transfers, c.WalkingAmongSt, c.JRRailway,
                                c.LimitedExpress, c.Airway}),
              std::vector<int>({0, 1, 2, 0, 0, 1, 0}));
    EXPECT_EQ(c.RideDate, "20991231");
    const expmain::TSelectStInfo s = ReadExpertStartStation(ini);
    EXPECT_EQ(FieldText(s.Station.KickCode), "ABC123");
    // The serial is stored under the key "Through".
    EXPECT_EQ(s.Station.Serial, 7);
    // No KanaIndex key is stored, and -1 is the value for "no kana row chosen"; the picker then
    // starts with the first row.
    EXPECT_EQ(s.KanaIndex, -1);
    EXPECT_EQ(s.Station.Distance, 0);
    EXPECT_EQ(s.Station.Direction, 0);
}

TEST(ExpertRules, NearListKeepsOneUserRowAndAtMostFour) {
    std::array<TStationRecord, 4> found{};
    found[0] = Station("東京", "ﾄｳｷﾖｳ", "000001", 1, 300, 2);
    TExpertNearList one;
    // The unused elements are zeroed, and the list stops counting at them, so one station gives
    // one row.
    one.SetFound(found);
    EXPECT_EQ(one.Rows(), 1);
    // The return value is the row taken: after one found station that is row 1. Another choice
    // gets the same row back and sets LastAddReplaced, which keeps the list from growing with each
    // choice.
    EXPECT_EQ(one.AddUserStation(Station("新宿", "ｼﾝｼﾞﾕｸ", "000005", 5)), 1);
    EXPECT_FALSE(one.LastAddReplaced());
    EXPECT_EQ(one.AddUserStation(Station("渋谷", "ｼﾌﾞﾔ", "000006", 6)), 1);
    EXPECT_TRUE(one.LastAddReplaced());
    EXPECT_EQ(one.Rows(), 2);
    EXPECT_EQ(one.Slot(1).Serial, 6);
    EXPECT_EQ(one.Slot(1).Direction, TExpertNearList::kUserChosen);

    found[1] = Station("秋葉原", "ｱｷﾊﾊﾞﾗ", "000002", 2);
    found[2] = Station("神田", "ｶﾝﾀﾞ", "000003", 3);
    found[3] = Station("余分", "ﾖﾌﾞﾝ", "000004", 4);  // a fourth is never taken
    TExpertNearList full;
    full.SetFound(found);
    EXPECT_EQ(full.Rows(), 3);
    full.AddUserStation(Station("新宿", "ｼﾝｼﾞﾕｸ", "000005", 5));
    full.AddUserStation(Station("渋谷", "ｼﾌﾞﾔ", "000006", 6));
    // Three found rows and one of the user's are the most the list holds; the second choice
    // overwrote slot 3.
    EXPECT_EQ(full.Rows(), 4);
    EXPECT_EQ(full.Slot(3).Serial, 6);
}

// Both counts must be nonzero, and the code must also pass the rule that ExpertStartArguments
// applies, so the button is not offered for a code that would be refused.
TEST(ExpertRules, StartButtonRule) {
    EXPECT_TRUE(ExpertCanStart(1, 1, "ABC123"));
    EXPECT_FALSE(ExpertCanStart(0, 1, "ABC123"));
    EXPECT_FALSE(ExpertCanStart(1, 0, "ABC123"));
    EXPECT_FALSE(ExpertCanStart(1, 1, ""));
    EXPECT_FALSE(ExpertCanStart(1, 1, "AB C"));
}

// ---- the forms over a scripted station library ----

struct ScriptedMorvask {
    // A nonzero code here is returned before anything is written to the caller's buffer.
    int searchRc = 0;
    std::vector<TStationRecord> found;
    int lineRc = 0;
    std::vector<std::string> lines;  // CP932
    // Keys are the CP932 bytes the form sends, a half-width kana or a whole name; a key not listed
    // here answers 8, "none found".
    std::map<std::string, std::vector<TStationRecord>> byKey;
    int listRc = 0;                  // answered for every key when not 0
    std::vector<std::string> keysAsked;
};
// The library's functions are plain C and take no context, so they reach the script through this
// pointer. They use it unchecked: it is valid only while an ExpertFormTest exists.
ScriptedMorvask* gScript = nullptr;

// Writes at most three records, the room the caller gives, and answers 8 when there are none.
int FakeSearch(std::int32_t, std::int32_t, TStationRecord* out, const char*) {
    if (gScript->searchRc != 0) return gScript->searchRc;
    for (std::size_t i = 0; i < gScript->found.size() && i < 3; ++i) out[i] = gScript->found[i];
    return gScript->found.empty() ? 8 : 0;
}

// Called twice: without a buffer it reports the count, and with one it fills slots of
// kLineNameBytes, stopping at the count the caller passes in.
int FakeLineList(std::int32_t, std::int32_t* count, char* buffer, const char*) {
    if (gScript->lineRc != 0) return gScript->lineRc;
    if (!buffer) {
        *count = static_cast<std::int32_t>(gScript->lines.size());
        return 0;
    }
    for (std::size_t i = 0; i < gScript->lines.size() && static_cast<std::int32_t>(i) < *count; ++i)
        SetFieldText(buffer + i * morvask::kLineNameBytes, morvask::kLineNameBytes, gScript->lines[i]);
    return 0;
}

// Follows the same two calls as FakeLineList. A key is logged on the counting call alone, so one
// search leaves one entry in keysAsked, and it is logged even if the search then fails.
int FakeListEx(const char* key, std::int32_t* count, TStationRecord* buffer, const char*) {
    if (!buffer) gScript->keysAsked.emplace_back(key);
    if (gScript->listRc != 0) return gScript->listRc;
    const auto it = gScript->byKey.find(key);
    if (it == gScript->byKey.end()) return 8;
    if (!buffer) {
        *count = static_cast<std::int32_t>(it->second.size());
        return 0;
    }
    std::copy_n(it->second.begin(), std::min<std::size_t>(it->second.size(), static_cast<std::size_t>(*count)), buffer);
    return 0;
}

class ExpertFormTest : public ::testing::Test {
protected:
    ExpertFormTest() {
        ResetGlobals();
        // The settings file lies below this folder, so each test begins without stored settings
        // and leaves nothing behind.
        G().gUserPath = (tmp.path() / "user").string() + "/";
        G().gExePath = tmp.path().string() + "/";
        fs::create_directories(G().gUserPath);
        gScript = &script;
        loader.AddLibrary(Library(), {{"StationSearchFromPoint", FakeLibraryLoader::Entry(&FakeSearch)},
                                      {"LineList", FakeLibraryLoader::Entry(&FakeLineList)},
                                      {"StationListEx", FakeLibraryLoader::Entry(&FakeListEx)}});
    }
    ~ExpertFormTest() override {
        // This runs before the members are destroyed, and the forms, being locals of the tests,
        // are gone by then, so nothing calls the fakes afterwards.
        gScript = nullptr;
        ResetGlobals();
    }

    fs::path Library() const { return tmp.path() / "Morvask.so"; }
    // Opens the file anew on each call, so a test sees what was really saved and not a copy held
    // in memory.
    IniFile Settings() const { return IniFile(SettingsFilePath()); }
    void StoreStart(const char* kick) {
        IniFile ini = Settings();
        ini.WriteString("EXPERT START STATION", "KickCode", kick);
        ini.WriteString("EXPERT START STATION", "StNameKj", Sjis("東京"));
        // Without this the values would stay in the object and the form would find no start
        // station.
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Prepare is left to the test, which first has to set up the script and the answers to the
    // boxes. Without a position the form makes no search.
    std::unique_ptr<TExpertMain> Form(bool withPosition = true) {
        auto form = std::make_unique<TExpertMain>(nullptr);
        form->SetPaths(tmp.path(), tmp.path() / "Dic");
        if (withPosition) {
            form->StartLatitude = 9000000;
            form->StartLongitude = 36000000;
        }
        return form;
    }

    TempDir tmp;
    ScriptedMorvask script;
    FakeLibraryLoader loader;
    FakeProcessLauncher launcher;
};

// A row that does not exist reads like an empty cell, so the tests check the row count before they
// compare cells.
QString Cell(const QTreeWidget* list, int row, int column) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

TEST_F(ExpertFormTest, BindingAndSearchFailuresShowTheirTexts) {
    const struct {
        const char* what;
        int searchRc;
        bool failLoad;
        const char* missing;
        const char* text;
        const char* caption;
        unsigned flags;
    } cases[] = {
        {"nothing near", 8, false, nullptr, "半径 10km 以内に駅は見つかりませんでした  ", "Tovana2017 Ver.21.5 Omnar",
         MB_OK | MB_ICONINFORMATION},
        {"a failed search", 5, false, nullptr, "StationSearchFromPoint (Morvask.so) Call Error\r\nRC = 5",
         "Tovana2017 Ver.21.5 Omnar", MB_OK | MB_ICONERROR},
        {"no library", 0, true, nullptr, "Morvask.so\r\nDLLのロードに失敗しました", "Morvask.so LoadLibrary Error",
         MB_OK | MB_ICONERROR},
        {"no search function", 0, false, "StationSearchFromPoint", "StationSearchFromPoint\r\n関数の割り当てに失敗しました",
         "Morvask.so GetProcAddress Error", MB_OK | MB_ICONERROR},
        {"no line function", 0, false, "LineList", "LineList\r\n関数の割り当てに失敗しました",
         "Morvask.so GetProcAddress Error", MB_OK | MB_ICONERROR},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // StationListEx is left out in all rows: the main form binds just these two, and the
        // picker needs the third.
        FakeLibraryLoader::Exports exports = {{"StationSearchFromPoint", FakeLibraryLoader::Entry(&FakeSearch)},
                                              {"LineList", FakeLibraryLoader::Entry(&FakeLineList)}};
        if (t.missing) exports.erase(t.missing);
        // Registering again also undoes the load failure of the row before; "no search function"
        // needs a library that loads.
        loader.AddLibrary(Library(), exports);
        if (t.failLoad) loader.FailLoad(Library());
        script.searchRc = t.searchRc;
        script.found.clear();
        // The loader counts over all rows, so the check below compares with this value.
        const int unloadsBefore = loader.Unloads(Library());
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        auto form = Form();
        form->Prepare();
        EXPECT_TRUE(boxes.TextIs(0, t.text));
        EXPECT_TRUE(boxes.CaptionIs(0, t.caption));
        EXPECT_TRUE(boxes.FlagsAre(0, t.flags));
        EXPECT_EQ(form->lvNear->topLevelItemCount(), 0);
        // After any failure the form stays usable but empty, and a route cannot be started.
        EXPECT_FALSE(form->btnStartUp->isEnabled());
        if (t.missing) {
            EXPECT_EQ(loader.Unloads(Library()), unloadsBefore + 1) << "the library is freed";
        }
    }
}

// The route button on an entry with no station within 10 km: said every time, over the entry
// (its owner), and no route form of empty lists opens.
TEST_F(ExpertFormTest, NoStationNearIsToldOverTheEntryEveryTimeAndNoFormOpens) {
    script.searchRc = 8;
    script.found.clear();
    QWidget editor;
    editor.setGeometry(200, 150, 640, 480);
    // Has to exist before the first press, as it counts the modal windows opened from then on.
    testing_support::ModalWatch forms;
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDOK, IDOK});
    // Pressed twice, since a notice remembered from the first time would show up only on the
    // second.
    for (int press = 0; press < 2; ++press) ShowRouteForm(&editor, 0, 32400000, 502200000);
    ASSERT_EQ(boxes.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "半径 10km 以内に駅は見つかりませんでした  "));
        EXPECT_EQ(boxes.Requests()[i].owner, &editor);
    }
    EXPECT_EQ(forms.opened, 0);
}

TEST_F(ExpertFormTest, NearestStationsAndTheirLines) {
    // Direction 2 has a text, northeast; 9 lies outside the table and must give an empty cell, not
    // a wrong one.
    script.found = {Station("東京", "ﾄｳｷﾖｳ", "000001", 1, 350, 2), Station("神田", "ｶﾝﾀﾞ", "000003", 3, 1200, 9)};
    script.lines = {Sjis("ＪＲ山手線"), Sjis("ＪＲ中央線")};
    auto form = Form();
    form->Prepare();
    ASSERT_EQ(form->lvNear->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(form->lvNear, 0, 0), QString::fromUtf8("東京"));
    EXPECT_EQ(Cell(form->lvNear, 0, 1), QString::fromUtf8("ﾄｳｷﾖｳ"));
    // The distance text carries trailing blanks, so the comparison includes them.
    EXPECT_EQ(Cell(form->lvNear, 0, 2), QStringLiteral("350     "));
    EXPECT_EQ(Cell(form->lvNear, 0, 3), QString::fromUtf8("北東"));
    EXPECT_EQ(Cell(form->lvNear, 1, 3), QString());  // no direction text for 9
    // Prepare selects the first row, and this selection is what fetches the lines of 東京.
    EXPECT_EQ(SelectedRow(form->lvNear), 0);
    ASSERT_EQ(form->lvRailway->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(form->lvRailway, 1, 0), QString::fromUtf8("ＪＲ中央線"));
    EXPECT_FALSE(form->btnStartUp->isEnabled()) << "no start station yet";

    // A failed line list keeps the lines shown.
    script.lineRc = 3;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // Selecting another row asks for its lines. The answer is an error, so the box appears and the
    // two lines of the row before remain.
    SelectRow(form->lvNear, 1);
    EXPECT_TRUE(boxes.TextIs(0, "LineList (Morvask.so) Call Error\r\nRC = 3"));
    EXPECT_EQ(form->lvRailway->topLevelItemCount(), 2);
}

TEST_F(ExpertFormTest, UserStationsReplaceTheirRowAndEnableTheStart) {
    script.found = {Station("東京", "ﾄｳｷﾖｳ", "000001", 1, 350, 2)};
    script.lines = {Sjis("ＪＲ山手線")};
    auto form = Form();
    form->Prepare();
    EXPECT_FALSE(form->btnStartUp->isEnabled());

    expmain::TSelectStInfo start;
    start.Station = Station("渋谷", "ｼﾌﾞﾔ", "ABC123", 6);
    // The first argument says which list gets the station: 1 is the start list, 0 the near list.
    form->ApplyStationChoice(1, start);
    EXPECT_EQ(form->lvStart->topLevelItemCount(), 1);
    EXPECT_EQ(Cell(form->lvStart, 0, 0), QString::fromUtf8("渋谷"));
    // One near station, one start station and a usable code are now present, which is what
    // ExpertCanStart asks for.
    EXPECT_TRUE(form->btnStartUp->isEnabled());

    for (const char* name : {"新宿", "秋葉原"}) {
        expmain::TSelectStInfo chosen;
        chosen.Station = Station(name, "ｱ", "000009", 9);
        form->ApplyStationChoice(0, chosen);
    }
    ASSERT_EQ(form->lvNear->topLevelItemCount(), 2) << "the second choice replaces the first";
    EXPECT_EQ(Cell(form->lvNear, 1, 0), QString::fromUtf8("秋葉原"));
    // A station the user chose has no distance from the entry, so the cell is blank.
    EXPECT_EQ(Cell(form->lvNear, 1, 2), QString());
    EXPECT_EQ(SelectedRow(form->lvNear), 1);
    // 99 is no compass direction but marks the row as chosen by the user, which is how the next
    // choice finds the row to replace.
    EXPECT_EQ(form->NearList().Slot(1).Direction, 99);

    // A start station whose code cannot be handed on keeps the button off.
    start.Station = Station("渋谷", "ｼﾌﾞﾔ", "AB C", 6);
    form->ApplyStationChoice(1, start);
    EXPECT_FALSE(form->btnStartUp->isEnabled());
}

TEST_F(ExpertFormTest, StartingSavesTheStartStationAndClosingEndsEkispertOnce) {
    // A start station already stored is loaded by Prepare, so the button is on without a choice in
    // the picker.
    StoreStart("ABC123");
    {
        IniFile ini = Settings();
        // A 1 is valid in each of the seven groups, so the command line must read "-c1111111"; one
        // key lost on the way would show as a 0.
        for (const char* key : {"FirstTrainSt", "LeavingStRide", "Transfers", "WalkingAmongSt", "JRRailway",
                                "LimitedExpress", "Airway"})
            ini.WriteInteger("EXPERT STATION SEARCH", key, 1);
        ini.WriteString("EXPERT STATION SEARCH", "RideDate", "20991231");
        ASSERT_TRUE(ini.UpdateFile());
    }
    script.found = {Station("東京", "ﾄｳｷﾖｳ", "456789", 1, 350, 2)};
    script.lines = {Sjis("ＪＲ山手線")};
    auto form = Form();
    form->Prepare();
    ASSERT_TRUE(form->btnStartUp->isEnabled());
    form->StartUpClick();
    ASSERT_EQ(launcher.Runs().size(), 1u);
    EXPECT_EQ(launcher.Runs()[0].program, tmp.path() / "Exp_kick");
    // The start station's code comes before that of the selected near station.
    EXPECT_EQ(launcher.Runs()[0].args, (std::vector<std::string>{"-d20991231", "-c1111111", "ABC123", "456789"}));
    EXPECT_EQ(Settings().ReadString("EXPERT START STATION", "StNameKj", ""), Sjis("東京"));
    // The default passed here is 0, so the -1 can come only from the file: starting wrote the
    // station back.
    EXPECT_EQ(Settings().ReadInteger("EXPERT START STATION", "KanaIndex", 0), -1);

    form->StartUpClick();
    form->reject();
    form->reject();
    // Two starts and two closings make three runs: the end request "-q" goes out once, however
    // often the program was started or the form closed.
    ASSERT_EQ(launcher.Runs().size(), 3u);
    EXPECT_EQ(launcher.Runs()[2].program, tmp.path() / "Exp_kick");
    EXPECT_EQ(launcher.Runs()[2].args, std::vector<std::string>{"-q"});
}

TEST_F(ExpertFormTest, AFailedStartSavesNothingAndSendsNoEnd) {
    script.found = {Station("東京", "ﾄｳｷﾖｳ", "456789", 1, 350, 2)};
    script.lines = {Sjis("ＪＲ山手線")};
    auto form = Form();
    form->Prepare();
    expmain::TSelectStInfo start;
    start.Station = Station("渋谷", "ｼﾌﾞﾔ", "ABC123", 6);
    form->ApplyStationChoice(1, start);
    // The default result is "not started"; the error text is set as a real failed launch would
    // have one.
    ProcessResult failed;
    failed.error = "no such file";
    launcher.QueueResult(failed);
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    form->StartUpClick();
    EXPECT_TRUE(boxes.TextIs(0, "駅すぱあとが起動できませんでした  "));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONWARNING));
    // Nothing was stored before, so the section can only be absent if the chosen station was not
    // saved.
    EXPECT_FALSE(Settings().SectionExists("EXPERT START STATION"));
    form->reject();
    EXPECT_EQ(launcher.Runs().size(), 1u) << "no end request for a program that did not start";
}

TEST_F(ExpertFormTest, WithoutAPositionNoSearchAndTheMapShowsTheStation) {
    auto quiet = Form(false);
    quiet->Prepare();  // no box: the strict double fails on any
    EXPECT_EQ(quiet->lvNear->topLevelItemCount(), 0);

    script.found = {Station("東京", "ﾄｳｷﾖｳ", "456789", 1, 350, 2)};
    auto form = Form();
    // The third and fourth numbers are the ones passed on to the map options below, as 60 for
    // ProAtlas and 59 for MapFan.
    form->HelpContexts = {61, 61, 60, 59};
    int mapSoft = -1;
    TMapSearchParams shown;
    MapProgramOptions given;
    // Takes the place of the real map call and keeps copies of what it was given, so no map
    // program is needed.
    form->MapDispatch = [&](int soft, TMapSearchParams& p, const MapProgramOptions& o) {
        mapSoft = soft;
        shown = p;
        given = o;
        return true;
    };
    G().gMapSoft = 3;
    form->Prepare();
    form->MapClick();
    EXPECT_EQ(mapSoft, 3);
    EXPECT_EQ(shown.Mode, 0);
    // The station with serial 1 lies at 9000001; the form's own position, 9000000, would mean that
    // the wrong place is shown. The map takes milliseconds, hence the conversion.
    EXPECT_EQ(shown.Latitude, static_cast<std::uint32_t>(Sec256ToMs(9000001)));
    EXPECT_EQ(shown.Longitude, static_cast<std::uint32_t>(Sec256ToMs(36000001)));
    EXPECT_EQ(given.programFolder, tmp.path());
    EXPECT_EQ(given.proAtlasHelpContext, 60);
    EXPECT_EQ(given.mapFanHelpContext, 59);
}

// ---- the picker ----

TEST_F(ExpertFormTest, PickerSearchesEveryKanaOfItsRow) {
    // The keys are the kana's single CP932 bytes. Row 7 has three sounds and row 9 asks for ﾜ
    // alone, so a row is not simply five consecutive bytes.
    const struct {
        int kanaIndex;
        std::vector<std::string> keys;
    } cases[] = {
        {7, {"\xD4", "\xD5", "\xD6"}},                // や行: ﾔ ﾕ ﾖ
        {9, {"\xDC"}},                                // わ行: ﾜ
        {-1, {"\xB1", "\xB2", "\xB3", "\xB4", "\xB5"}},  // none: あ行
    };
    for (const auto& t : cases) {
        // No key is scripted in this test, so each answers 8. The picker must take that as "none
        // for this kana" and go on to the next one without a message.
        script.keysAsked.clear();
        TExpertSelectStation picker(nullptr);
        picker.SetPaths(tmp.path(), tmp.path() / "Dic");
        picker.Info.KanaIndex = t.kanaIndex;
        picker.Prepare();
        EXPECT_EQ(script.keysAsked, t.keys) << t.kanaIndex;
        EXPECT_TRUE(picker.rbKana->isChecked());
    }
}

TEST_F(ExpertFormTest, PickerRestoresItsStateAndGivesTheStationBack) {
    // The results are joined in kana order and ｲ, which has none, is skipped: 相生 0, 赤羽 1, 上野 2.
    // ListIndex 2 below therefore means 上野, found under the third key.
    script.byKey["\xB1"] = {Station("相生", "ｱｲｵｲ", "000011", 11), Station("赤羽", "ｱｶﾊﾞﾈ", "000012", 12)};
    script.byKey["\xB3"] = {Station("上野", "ｳｴﾉ", "000013", 13)};
    {
        TExpertSelectStation picker(nullptr);
        picker.SetPaths(tmp.path(), tmp.path() / "Dic");
        picker.Info.KanaIndex = 0;
        picker.Info.ListIndex = 2;
        picker.Prepare();
        ASSERT_EQ(picker.Stations().size(), 3u);
        EXPECT_EQ(picker.SelectedRow(), 2);
        picker.OkClick();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(FieldText(picker.Info.Station.Name), Sjis("上野"));
        // The row and the list index go back with the station, so that opening the picker again
        // can restore the same view.
        EXPECT_EQ(picker.Info.KanaIndex, 0);
        EXPECT_EQ(picker.Info.ListIndex, 2);
    }
    {
        // A row beyond the list is not chosen: the search's first row stays selected.
        TExpertSelectStation picker(nullptr);
        picker.SetPaths(tmp.path(), tmp.path() / "Dic");
        picker.Info.KanaIndex = 0;
        picker.Info.ListIndex = 5;
        picker.Prepare();
        EXPECT_EQ(picker.SelectedRow(), 0);
        // Without a selected row OK is Cancel.
        picker.lvStation->selectionModel()->clearSelection();
        picker.OkClick();
        EXPECT_EQ(picker.result(), QDialog::Rejected);
    }
}

TEST_F(ExpertFormTest, PickerSearchesByName) {
    script.byKey[Sjis("東京")] = {Station("東京", "ﾄｳｷﾖｳ", "000001", 1)};
    TExpertSelectStation picker(nullptr);
    picker.SetPaths(tmp.path(), tmp.path() / "Dic");
    // The blanks must be trimmed before the search, as the script knows the name without them, and
    // the trimmed form is also handed back. A name given here makes the picker start by name and
    // not by kana.
    picker.Info.Kana = Sjis(" 東京 ");
    picker.Prepare();
    EXPECT_TRUE(picker.rbName->isChecked());
    ASSERT_EQ(picker.Stations().size(), 1u);
    picker.OkClick();
    EXPECT_EQ(picker.Info.Kana, Sjis("東京"));

    // Nothing found: an empty list and no message.
    TExpertSelectStation none(nullptr);
    none.SetPaths(tmp.path(), tmp.path() / "Dic");
    none.Info.Kana = Sjis("大宮");
    none.Prepare();
    EXPECT_TRUE(none.Stations().empty());

    // A failure other than "none": its message and an empty list.
    script.listRc = 4;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    // Runs the search again with the same name; this time the error code 4 has to replace the list
    // with an empty one and be told.
    none.NameEnter();
    EXPECT_TRUE(boxes.TextIs(0, "StationListEx (Morvask.so) Call Error\r\nRC = 4"));
    EXPECT_TRUE(none.Stations().empty());
}

// ---- the conditions dialog ----

TEST_F(ExpertFormTest, ConditionsOkWritesAllEightKeys) {
    TExpertSearchCondition dialog(nullptr);
    // The first seven values follow the order of Groups, and a value is the index of the checked
    // button: 1 in the first group, 2 in the third.
    dialog.SetConditions({1, 0, 2, 0, 0, 0, 0, ""});
    dialog.Prepare();
    EXPECT_TRUE(dialog.Groups[0][1]->isChecked());
    EXPECT_TRUE(dialog.Groups[2][2]->isChecked());
    // An empty ride date is shown as today.
    EXPECT_EQ(dialog.dtpRideDate->date(), QDate::currentDate());
    dialog.OkClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const IniFile ini = Settings();
    // The file had no such section, so these eight keys, in this order, are what OK wrote, groups
    // at 0 included.
    EXPECT_EQ(ini.ReadSection("EXPERT STATION SEARCH"),
              (std::vector<std::string>{"FirstTrainSt", "LeavingStRide", "Transfers", "WalkingAmongSt", "JRRailway",
                                        "LimitedExpress", "Airway", "RideDate"}));
    EXPECT_EQ(ini.ReadInteger("EXPERT STATION SEARCH", "FirstTrainSt", -1), 1);
    EXPECT_EQ(ini.ReadInteger("EXPERT STATION SEARCH", "Transfers", -1), 2);
    // Today is stored, but ReadRideDate gives an empty text for it when it is read again;
    // ExpertStartArguments then fills in the day of the start.
    EXPECT_EQ(ini.ReadString("EXPERT STATION SEARCH", "RideDate", ""),
              QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString());
    EXPECT_EQ(dialog.Conditions().RideDate, QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString());
}

}  // namespace
}  // namespace qv

// ---- with the stand-ins: the built Morvask.so and the starter stand-in ----

namespace qv {
namespace {

// A file that does not exist yet gives an empty text, so a caller can poll with this until the
// other process has written.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ExpertStandIns, NearStationsOfAnEntryAndARouteRequest) {
    const fs::path bin = test_folders::Program();
    TempDir tmp;
    EnvGuard env;
    // Set before any start, since the started program inherits the environment and finds its log
    // file through it.
    env.Set("QUVARN_STANDIN_LOG", (tmp.path() / "standin.log").c_str());
    ResetGlobals();
    G().gUserPath = (tmp.path() / "user").string() + "/";
    fs::create_directories(G().gUserPath);
    // The form looks for library and starter in its program folder and for Morvask.dat in Dic, so
    // all three are put below one temporary folder. The copy bears the name the form launches.
    fs::create_symlink(bin / "Morvask.so", tmp.path() / "Morvask.so");
    fs::copy_file(bin.parent_path() / "standins" / "qv-mapstandin", tmp.path() / "Exp_kick");
    stationwriter::WriteStationFile(tmp.path() / "Dic" / "Morvask.dat", sampledata::SamplePlaceSet().prefectures);

    TExpertMain form(nullptr);
    form.SetPaths(tmp.path(), tmp.path() / "Dic");
    form.StartLatitude = sampledata::PositionFromDegrees(35.6790);  // near 東京 station
    form.StartLongitude = sampledata::PositionFromDegrees(139.7650);
    form.Prepare();
    ASSERT_EQ(form.lvNear->topLevelItemCount(), 3);
    EXPECT_EQ(form.lvNear->topLevelItem(0)->text(0), QString::fromUtf8("東京"));
    EXPECT_EQ(form.lvNear->topLevelItem(0)->text(3), QString::fromUtf8("北東"));
    // The lines belong to the first row, which Prepare selects.
    EXPECT_EQ(form.lvRailway->topLevelItemCount(), 4);

    TExpertSelectStation picker(nullptr);
    picker.SetPaths(tmp.path(), tmp.path() / "Dic");
    picker.Info.Kana = Sjis("渋谷");
    picker.Prepare();
    ASSERT_EQ(picker.Stations().size(), 1u);
    picker.OkClick();
    // Picker and form are joined here by hand: the picker's Info goes to the start list, marked by
    // 1, as in the scripted tests.
    form.ApplyStationChoice(1, picker.Info);
    ASSERT_TRUE(form.btnStartUp->isEnabled());
    form.StartUpClick();
    const std::string start = FieldText(picker.Info.Station.KickCode);
    // Slot 0 is the selected near station and so the destination.
    const std::string destination = FieldText(form.NearList().Slot(0).KickCode);
    const std::string date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
    // One log line has program, working folder and arguments, parted by tabs. No conditions are
    // stored, so the date is today's and the seven digits are 0.
    const std::string request = "Exp_kick\t" + tmp.path().string() + "\t-d" + date + "\t-c0000000\t" + start + "\t" + destination + "\n";
    // The starter is a separate process and nothing waits for it to end, so its line may come
    // later than the click returns.
    EXPECT_TRUE(testing_support::WaitFor([&] { return ReadAll(tmp.path() / "standin.log").find(request) != std::string::npos; }))
        << ReadAll(tmp.path() / "standin.log");
    // Closing after a successful start sends the one "-q".
    form.reject();
    EXPECT_TRUE(testing_support::WaitFor([&] { return ReadAll(tmp.path() / "standin.log").find("Exp_kick\t" + tmp.path().string() + "\t-q\n") != std::string::npos; }))
        << ReadAll(tmp.path() / "standin.log");
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("EXPERT START STATION", "StNameKj", ""), Sjis("渋谷"));
    // No fixture does this here; otherwise gUserPath would still name the temporary folder after
    // it is gone.
    ResetGlobals();
}

}  // namespace
}  // namespace qv
