// The Norikae Annai route form and its picker: distance and direction, and the forms over
// scripted route objects and with the stand-ins.
#include <QApplication>
#include <QPushButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/Cp932.h"
#include "platform/IniFile.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "tests/maplinks/ModalWatch.h"
#include "platform/MessageBoxService.h"
#include "maplinks/NoriMain.h"
#include "maplinks/NoriSel.h"
#include "maplinks/NoriStation.h"
#include "outside/automation/RailStandIns.h"
#include "maplinks/RouteForms.h"
#include "maplinks/RouteWidgets.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "tests/support/TestFolders.h"
#include "tools/sampledata/ScaledPlaces.h"
#include "tools/stationwriter/StationWriter.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using text::Sjis;

// Directions run clockwise from 1 for north to 8 for north-west, with 0 for the same point. Both
// axes have one scale, about 0.030864 per unit: 1000 north or west gives 31, and 1000 on both
// gives 31 × 1.414, rounded to 44. The limits lie where the ratio of the differences passes tan
// 22.5° = 0.4142136, so 414,213 to 1,000,000 is still north and 414,214 is north-east.
TEST(NorikaeRules, DistanceAndDirection) {
    constexpr std::int32_t lat = 126'000'000, lon = 502'000'000;
    const struct {
        std::int32_t dLat, dLon;
        std::int32_t distance;
        int direction;
    } cases[] = {
        {1000, 1000, 44, 2},    // north-east
        {0, 0, 0, 0},           // the point itself
        {0, -1000, 31, 7},      // due west
        {1000, 0, 31, 1},       // due north
        {-1000, 0, 31, 5},      // due south
        {0, 1000, 31, 3},       // due east
        {1'000'000, 414'213, 33'407, 1},   // just inside 22.5 degrees
        {1'000'000, 414'214, 33'407, 2},   // just past it
        {1'000'000, -414'214, 33'407, 8},
        {414'214, 1'000'000, 33'407, 2},   // just inside 67.5 degrees
        {414'213, 1'000'000, 33'407, 3},
        {414'213, -1'000'000, 33'407, 7},
        {-414'213, 1'000'000, 33'407, 3},  // just inside 112.5 degrees
        {-414'214, 1'000'000, 33'407, 4},
        {-1'000'000, 414'214, 33'407, 4},  // just inside 157.5 degrees
        {-1'000'000, 414'213, 33'407, 5},
        {-1'000'000, -414'214, 33'407, 6},
    };
    for (const auto& c : cases) {
        // The first point is the one looked from: a second point with a greater latitude lies to
        // the north.
        EXPECT_EQ(NodeDistance(lat, lon, lat + c.dLat, lon + c.dLon), c.distance) << c.dLat << "," << c.dLon;
        EXPECT_EQ(StationDirection(lat, lon, lat + c.dLat, lon + c.dLon), c.direction) << c.dLat << "," << c.dLon;
    }
}

TEST(NorikaeRules, NodeNamesAreCutWithoutSplittingACharacter) {
    // 17 double-byte characters and one more: 36 bytes; kept 35 (17 whole characters and nothing
    // of the 18th), shown 33 (16 characters).
    const std::string name = Sjis("あいうえおかきくけこさしすせそたちつ");
    const std::string kept = KeptNodeName(name);
    EXPECT_EQ(kept, Sjis("あいうえおかきくけこさしすせそたち"));
    TNearNode node;
    std::memcpy(node.Name, kept.data(), kept.size());
    EXPECT_EQ(ShownNodeName(node), Sjis("あいうえおかきくけこさしすせそた"));
    // Six bytes of mixed one-byte and two-byte characters are under the limit and come back
    // unchanged.
    EXPECT_EQ(KeptNodeName(Sjis("ab渋谷")), Sjis("ab渋谷"));
}

// ---- scripted route objects ----

struct RouteScript {
    // Each flag decides whether the matching maker gives an object or null, as when a component
    // cannot be created.
    bool makeControl = true, makeDetector = true, makeSdk = true;
    std::string path = "/opt/norikae";
    std::vector<std::tuple<std::string, int, int>> nodes;  // UTF-8 name, latitude, longitude
    bool searchFails = false;
    std::vector<std::string> calls;  // "Eki 0 <name>", "Rosen 0 ", "DoKensaku"
    // The answer of the SDK's Init; a negative value makes the picker give up.
    int init = 0;
    // Makes EkiHenkan return null although the SDK object itself was made.
    bool noCandidates = false;
    std::vector<std::string> candidates;  // CP932
    std::vector<std::string> asked;
};
// The fakes read the script through this pointer at each call, so a test can change its script
// after a form has connected. It is set only while a NorikaeFormTest lives, and no fake may be
// used outside that time.
RouteScript* gRouteScript = nullptr;

class FakeControl final : public IRailServControl {
public:
    std::optional<std::string> JrailPath() override { return gRouteScript->path; }
    bool SetKensakuEki(int slot, const std::string& name) override {
        gRouteScript->calls.push_back("Eki " + std::to_string(slot) + " " + name);
        return true;
    }
    bool SetKensakuRosen(int slot, const std::string& name) override {
        gRouteScript->calls.push_back("Rosen " + std::to_string(slot) + " " + name);
        return true;
    }
    bool DoKensaku() override {
        gRouteScript->calls.push_back("DoKensaku");
        return !gRouteScript->searchFails;
    }
};

class FakeDetector final : public INodeDetector {
public:
    // Checks what the form asks for: at most three nodes within 10000, the 10 km of the message.
    // The fake does not apply these limits itself; NodeCount reports all scripted nodes.
    bool DetectNearNodes(int count, int&, int&, int radius) override {
        EXPECT_EQ(count, 3);
        EXPECT_EQ(radius, 10000);
        return true;
    }
    std::optional<int> NodeCount() override { return static_cast<int>(gRouteScript->nodes.size()); }
    bool GetNodeInfo(int index, std::u16string& name, std::u16string& second, int& latitude, int& longitude) override {
        // at() throws on an index outside the list, so a form that reads past NodeCount fails its
        // test.
        const auto& [n, lat, lon] = gRouteScript->nodes.at(static_cast<std::size_t>(index));
        name = QString::fromStdString(n).toStdU16String();
        second.clear();  // the second text is not used
        latitude = lat;
        longitude = lon;
        return true;
    }
};

class FakeCandidates final : public INorikaeStationCandidates {
public:
    bool GetEkiKouho(const std::string& text) override {
        // Kept so that a test can check which text was searched, or that there was no search.
        gRouteScript->asked.push_back(text);
        return true;
    }
    std::optional<int> EkiKouhoCount() override { return static_cast<int>(gRouteScript->candidates.size()); }
    std::optional<std::string> EkiKouhoList(int index) override {
        // An index outside the list gives no value rather than an empty name.
        if (index < 0 || index >= static_cast<int>(gRouteScript->candidates.size())) return std::nullopt;
        return gRouteScript->candidates[static_cast<std::size_t>(index)];
    }
};

class FakeKouho final : public INorikaeEkiKouho {
public:
    std::unique_ptr<INorikaeStationCandidates> EkiHenkan() override {
        if (gRouteScript->noCandidates) return nullptr;
        return std::make_unique<FakeCandidates>();
    }
};

class FakeSdk final : public INorikaeSdk {
public:
    std::optional<int> Init(const std::string& a, const std::string& version, const std::string& c) override {
        // Joined with bars so that one comparison covers all three arguments: the first and last
        // must be empty.
        EXPECT_EQ(a + "|" + version + "|" + c, "|9.99|");
        return gRouteScript->init;
    }
    std::unique_ptr<INorikaeEkiKouho> EkiKouho() override { return std::make_unique<FakeKouho>(); }
};

// Builds a maker for one fake class. The flag is a pointer to a member and is looked up when an
// object is asked for, not when the maker is registered, so the tests can switch makeControl,
// makeDetector or makeSdk between forms.
template <class T>
AutomationMaker MakerIf(bool RouteScript::*flag) {
    return [flag]() -> std::unique_ptr<AutomationObject> {
        if (!(gRouteScript->*flag)) return nullptr;
        return std::make_unique<T>();
    };
}

class NorikaeFormTest : public testing_support::MapLinkFixture {
protected:
    // The makers are registered before gRouteScript is set; this works because they read the
    // script only when an object is made. The globals are reset first, so that the user folder set
    // next is not lost again.
    NorikaeFormTest()
        : control_(kRailServControlClass, MakerIf<FakeControl>(&RouteScript::makeControl)),
          detector_(kNodeDetectorClass, MakerIf<FakeDetector>(&RouteScript::makeDetector)),
          sdk_(kNorikaeSdkClass, MakerIf<FakeSdk>(&RouteScript::makeSdk)) {
        ResetGlobals();
        G().gUserPath = (Dir() / "user").string() + "/";
        fs::create_directories(G().gUserPath);
        for (const char* c : {kRailServControlClass, kNodeDetectorClass, kNorikaeSdkClass}) RegisterClass(c);
        gRouteScript = &script;
    }
    ~NorikaeFormTest() override {
        gRouteScript = nullptr;
        ResetGlobals();
    }

    // Gives a form that has its two objects and its start point but has not searched yet; the test
    // calls Prepare itself once its script is ready. EXPECT is used because ASSERT cannot return
    // from a function that has a value.
    std::unique_ptr<TNorikaeMain> Connected() {
        auto form = std::make_unique<TNorikaeMain>(nullptr);
        EXPECT_TRUE(form->ConnectRailServ());
        form->SetProgramPath(Dir());
        form->StartLatitude = kLat;
        form->StartLongitude = kLon;
        return form;
    }
    // Opens the file anew at each call, so a test sees what has been saved up to that moment.
    IniFile Settings() const { return IniFile(SettingsFilePath()); }

    static constexpr std::int32_t kLat = 128'412'340, kLon = 503'000'000;
    RouteScript script;

private:
    // Declared after script, so the makers are removed before the script they read is destroyed.
    ScopedAutomationMaker control_, detector_, sdk_;
};

// A missing row gives an empty string, so the comparison fails instead of reading through a null
// item.
QString RouteCell(const QTreeWidget* list, int row, int column) {
    const QTreeWidgetItem* item = list->topLevelItem(row);
    return item ? item->text(column) : QString();
}

// Each row takes away one need and leaves the others in place, and all three end in the same
// message. A path of two blanks counts as empty.
TEST_F(NorikaeFormTest, ConnectingNeedsBothObjectsAndAFolder) {
    const struct {
        const char* what;
        bool control, detector;
        const char* path;
    } cases[] = {
        {"no route service", false, true, "/opt/norikae"},
        {"no node detector", true, false, "/opt/norikae"},
        {"an empty folder", true, true, "  "},
    };
    for (const auto& c : cases) {
        script.makeControl = c.control;
        script.makeDetector = c.detector;
        script.path = c.path;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        TNorikaeMain form(nullptr);
        EXPECT_FALSE(form.ConnectRailServ()) << c.what;
        EXPECT_TRUE(boxes.TextIs(0, "乗換案内がインストールされていません  ")) << c.what;
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    }
    // The last row left a blank path behind, so the script goes back to its defaults before the
    // connection that must work.
    script = RouteScript{};
    TNorikaeMain form(nullptr);
    EXPECT_TRUE(form.ConnectRailServ());
    // The folder comes back with a closing slash that the control's path did not have; path
    // comparison tells the two apart.
    EXPECT_EQ(form.RouteProgramFolder(), fs::path("/opt/norikae/"));
}

// The first station lies 1000 north and 1000 east of the start, which gives 44 and north-east as
// in the rules test; the second lies due north. The distance cell has six spaces after the number,
// and the first row is selected.
TEST_F(NorikaeFormTest, NearStationsWithDistanceAndDirection) {
    script.nodes = {{"東京", kLat + 1000, kLon + 1000}, {"神田", kLat + 2000, kLon}};
    auto form = Connected();
    form->Prepare();
    ASSERT_EQ(form->lvNear->topLevelItemCount(), 2);
    EXPECT_EQ(RouteCell(form->lvNear, 0, 0), QString::fromUtf8("東京"));
    EXPECT_EQ(RouteCell(form->lvNear, 0, 1), QStringLiteral("44      "));
    EXPECT_EQ(RouteCell(form->lvNear, 0, 2), QString::fromUtf8("北東"));
    EXPECT_EQ(RouteCell(form->lvNear, 1, 2), QString::fromUtf8("北"));
    EXPECT_EQ(SelectedRow(form->lvNear), 0);

    script.nodes.clear();
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    auto none = Connected();
    none->Prepare();
    EXPECT_TRUE(boxes.TextIs(0, "半径10km以内に駅は見つかりませんでした  "));
    EXPECT_EQ(none->lvNear->topLevelItemCount(), 0);
}

// No station within 10 km: said over the entry every time, and no route form of empty lists.
TEST_F(NorikaeFormTest, NoStationNearIsToldOverTheEntryEveryTimeAndNoFormOpens) {
    script.nodes.clear();
    G().gExePath = Dir().string() + "/";
    QWidget editor;
    editor.setGeometry(200, 150, 640, 480);
    // Counts and closes a route form if one should open. The message boxes are answered by the
    // script below and are not windows it would count.
    testing_support::ModalWatch forms;
    ScriptedMessageBox boxes;
    boxes.QueueAnswers({IDOK, IDOK});
    for (int press = 0; press < 2; ++press) ShowRouteForm(&editor, 1, kLat, kLon);
    // Has to stop the test on a mismatch, since the loop below indexes the requests.
    ASSERT_EQ(boxes.Count(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(boxes.TextIs(i, "半径10km以内に駅は見つかりませんでした  "));
        EXPECT_EQ(boxes.Requests()[i].owner, &editor);
    }
    EXPECT_EQ(forms.opened, 0);
}

// Follows one form through its whole use, and each step builds on the rows left by the one before:
// a found station, a chosen destination in its place, a chosen start, a search that fails and then
// two that work.
TEST_F(NorikaeFormTest, UserStationsTheMapAndTheRouteSearch) {
    script.nodes = {{"東京", kLat + 1000, kLon + 1000}};
    auto form = Connected();
    int maps = 0;
    TMapSearchParams shown;
    // Takes the place of the real map call and keeps the parameters, so the test can count the
    // calls and see the position asked for.
    form->MapDispatch = [&](int, TMapSearchParams& p, const MapProgramOptions&) {
        ++maps;
        shown = p;
        return true;
    };
    form->Prepare();
    form->MapClick();
    EXPECT_EQ(maps, 1);
    // The map opens at the selected station, 1000 north of the start point, not at the start
    // itself.
    EXPECT_EQ(shown.Latitude, static_cast<std::uint32_t>(kLat + 1000));

    norisel::TSelectStInfo chosen;
    for (const char* name : {"新宿", "渋谷"}) {
        // Slot 0 is the destination: the choice is added as a row below the found stations and
        // becomes the selected one.
        chosen.Station = Sjis(name);
        form->ApplyStationChoice(0, chosen);
    }
    ASSERT_EQ(form->lvNear->topLevelItemCount(), 2) << "the second choice replaces the first";
    EXPECT_EQ(RouteCell(form->lvNear, 1, 0), QString::fromUtf8("渋谷"));
    EXPECT_EQ(SelectedRow(form->lvNear), 1);
    form->MapClick();
    EXPECT_EQ(maps, 1) << "a chosen station has no position";

    // The blanks around the station name are wanted: the list and the search must use it trimmed,
    // while the settings keep it as chosen.
    norisel::TSelectStInfo start{Sjis("しながわ"), 2, Sjis(" 品川 ")};
    form->ApplyStationChoice(1, start);
    EXPECT_EQ(RouteCell(form->lvStart, 0, 0), QString::fromUtf8("品川"));

    // A failing search: its message, nothing saved.
    script.searchFails = true;
    {
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        form->StartUpClick();
        EXPECT_TRUE(boxes.TextIs(0, "乗換案内が起動できませんでした  "));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
        // The start station is saved only after a search that worked.
        EXPECT_FALSE(Settings().SectionExists("NORIKAE START STATION"));
    }
    script.searchFails = false;
    // The failed search has logged its calls too, and the comparison below needs those of one
    // search alone.
    script.calls.clear();
    form->StartUpClick();
    // A search first empties the station and line of all six slots, which makes 12 calls, so
    // nothing of an earlier request is left. Then the start goes into slot 0, the destination into
    // slot 1, and DoKensaku comes last.
    std::vector<std::string> expected;
    for (int slot = 0; slot < 6; ++slot) {
        expected.push_back("Eki " + std::to_string(slot) + " ");
        expected.push_back("Rosen " + std::to_string(slot) + " ");
    }
    expected.push_back("Eki 0 " + Sjis("品川"));
    expected.push_back("Eki 1 " + Sjis("渋谷"));
    expected.push_back("DoKensaku");
    EXPECT_EQ(script.calls, expected);
    const IniFile ini = Settings();
    EXPECT_EQ(ini.ReadString("NORIKAE START STATION", "Name", ""), Sjis("しながわ"));
    EXPECT_EQ(ini.ReadInteger("NORIKAE START STATION", "Index", 0), 2);
    EXPECT_EQ(ini.ReadString("NORIKAE START STATION", "Station", ""), Sjis(" 品川 "));

    // A found station is searched by its shown name.
    SelectRow(form->lvNear, 0);
    script.calls.clear();
    form->StartUpClick();
    // Index 13 follows the 12 emptying calls, 0 to 11, and the start station at 12.
    EXPECT_EQ(script.calls.at(13), "Eki 1 " + Sjis("東京"));
}

// The object, its Init and the candidate object are needed in that order. Each row lets one of
// them fail, and the message is the same for all.
TEST_F(NorikaeFormTest, PickerConnectsOrSaysItCannotStart) {
    const struct {
        const char* what;
        bool make;
        int init;
        bool noCandidates;
    } cases[] = {
        {"no SDK object", false, 0, false},
        {"Init negative", true, -1, false},
        {"no candidate object", true, 0, true},
    };
    for (const auto& c : cases) {
        script.makeSdk = c.make;
        script.init = c.init;
        script.noCandidates = c.noCandidates;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        TNorikaeSelectStation picker(nullptr);
        EXPECT_FALSE(picker.ConnectNorikae()) << c.what;
        EXPECT_TRUE(boxes.TextIs(0, "乗換案内が起動できませんでした  ")) << c.what;
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    }
}

// The picker searches again for the name it was given. OK then hands back the chosen row's number
// and its station without the surrounding blanks, while the typed name stays as it was.
TEST_F(NorikaeFormTest, PickerRestoresItsSearchAndGivesTheStationBack) {
    script.candidates = {Sjis("新宿"), Sjis(" 新宿三丁目 "), Sjis("西新宿")};
    {
        TNorikaeSelectStation picker(nullptr);
        ASSERT_TRUE(picker.ConnectNorikae());
        picker.Info = {Sjis("しんじゅく"), 7, ""};  // beyond the rows: the first row
        picker.Prepare();
        EXPECT_EQ(script.asked, std::vector<std::string>{Sjis("しんじゅく")});
        EXPECT_EQ(picker.Rows(), 3);
        EXPECT_EQ(picker.SelectedRow(), 0);
        picker.SelectRow(1);
        picker.OkClick();
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        EXPECT_EQ(picker.Info.Index, 1);
        EXPECT_EQ(picker.Info.Station, Sjis("新宿三丁目"));
        EXPECT_EQ(picker.Info.Name, Sjis("しんじゅく"));
    }
    {
        TNorikaeSelectStation picker(nullptr);
        ASSERT_TRUE(picker.ConnectNorikae());
        picker.Prepare();  // no name: no search
        EXPECT_EQ(picker.Rows(), 0);
        // With no row to give back, OK must not count as a choice.
        picker.OkClick();
        EXPECT_EQ(picker.result(), QDialog::Rejected);
    }
}

// ---- with the stand-ins ----

std::string RouteReadAll(const fs::path& file) {
    // A file that cannot be opened gives an empty string, so the search for the log line fails
    // without an exception.
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class NorikaeStandIns : public testing_support::MapLinkFixture {};

TEST_F(NorikaeStandIns, NearStationsAndARouteRequest) {
    const fs::path binDir = test_folders::Program();
    EnvGuard env;
    // The program folder is a temporary one, filled below with a link to the library and a new
    // station file. The folder must exist before the link is made in it.
    env.Set("QUVARN_EXEDIR", (Dir() / "bin").c_str());
    env.Set("QUVARN_STANDIN_LOG", (Dir() / "standin.log").c_str());
    fs::create_directories(Dir() / "bin");
    fs::create_symlink(fs::path(binDir) / "Morvask.so", Dir() / "bin" / "Morvask.so");
    stationwriter::WriteStationFile(Dir() / "bin" / "Dic" / "Morvask.dat", sampledata::SamplePlaceSet().prefectures);
    WriteKey(ClassKeyPath(kRailServControlClass), standin::kRailServPathValue, "/opt/norikae");
    for (const char* c : {kRailServControlClass, kNodeDetectorClass, kNorikaeSdkClass}) RegisterClass(c);
    standin::RegisterRailStandIns();
    ResetGlobals();
    G().gUserPath = (Dir() / "user").string() + "/";
    fs::create_directories(G().gUserPath);

    TNorikaeMain form(nullptr);
    ASSERT_TRUE(form.ConnectRailServ());
    // Degrees become milliseconds of arc by way of the sample data's own unit: 35.6790° is about
    // 128,444,400.
    form.StartLatitude = static_cast<std::int32_t>(Sec256ToMs(sampledata::PositionFromDegrees(35.6790)));
    form.StartLongitude = static_cast<std::int32_t>(Sec256ToMs(sampledata::PositionFromDegrees(139.7650)));
    form.Prepare();
    ASSERT_EQ(form.lvNear->topLevelItemCount(), 3);
    EXPECT_EQ(form.lvNear->topLevelItem(0)->text(0), QString::fromUtf8("東京"));

    TNorikaeSelectStation picker(nullptr);
    ASSERT_TRUE(picker.ConnectNorikae());
    picker.Info.Name = Sjis("渋谷");
    picker.Prepare();
    ASSERT_EQ(picker.Rows(), 1);
    picker.OkClick();
    form.ApplyStationChoice(1, picker.Info);
    form.StartUpClick();
    // The log line names the start before the destination: the picked 渋谷, then 東京, the nearest
    // station, whose row Prepare selected.
    EXPECT_NE(RouteReadAll(Dir() / "standin.log").find("RailServ.Control\tDoKensaku\t渋谷\t東京\n"), std::string::npos)
        << RouteReadAll(Dir() / "standin.log");
    EXPECT_EQ(IniFile(SettingsFilePath()).ReadString("NORIKAE START STATION", "Station", ""), Sjis("渋谷"));
    for (const char* c : {kRailServControlClass, kNodeDetectorClass, kNorikaeSdkClass}) AutomationFactory::Unregister(c);
    ResetGlobals();
}

}  // namespace
}  // namespace qv
