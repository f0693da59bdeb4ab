// The map links against the stand-ins as qv-install-standins installs them, with real processes.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "maplinks/AtlsMate.h"
#include "maplinks/MapFan.h"
#include "maplinks/ProAtlas.h"
#include "outside/mapcontrols/StandInMap.h"
#include "outside/automation/AutomationStandIns.h"
#include "outside/mapprograms/IMapFanCooperate.h"
#include "maplinks/MapDispatch.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "maplinks/Mapple.h"
#include "outside/dictdata/DicData.h"
#include "maplinks/ProAtlsW.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/ProcessLauncher.h"
#include "platform/text/SjisLiteral.h"
#include "tests/app/WaitFor.h"
#include "tests/support/TestFolders.h"

namespace qv {
namespace {

// Carries no data. An optional of it only records that the click has been sent.
struct MapPositionProbe {};

class StandIns : public testing_support::MapLinkFixture {
protected:
    void SetUp() override {
        const std::filesystem::path binDir = test_folders::Program();
        env_.Set("QUVARN_EXEDIR", (Dir() / "bin").c_str());
        env_.Set("QUVARN_STANDIN_LOG", Log().c_str());
        WriteDictionaries();
        // The dictionaries have to be written by now, and the run gets 30 seconds at most.
        const ProcessResult r = ProcessLauncher::Current().Run(std::filesystem::path(binDir) / "qv-install-standins",
                                                               {(Dir() / "standins").string()}, {}, std::chrono::seconds(30));
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(r.finished && r.exitCode == 0) << r.error;
        standin::RegisterAutomationStandIns();
        // The version found by one test would otherwise carry over to the next, as it is a global.
        gMappleVersion = 0;
    }
    void TearDown() override {
        // Registrations belong to the whole process, so classes left behind would be found by
        // later tests that expect them to be absent.
        for (const char* name : {kMappleDocumentClass, kMapFanNetClass, kMapFanPlanClass}) AutomationFactory::Unregister(name);
        for (const ProAtlasWVersion& v : kProAtlasWVersions) AutomationFactory::Unregister(v.className);
        for (const char* name : {kProAtlasControlClass, kMapFanMapClass, kMapFanAdrsClass}) AutomationFactory::Unregister(name);
        // topLevelWidgets returns a list of its own, so closing windows does not disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        gMappleVersion = 0;
    }

    std::filesystem::path Log() const { return Dir() / "standin.log"; }

    // The dictionaries' data of one city in the program's Dic/: its exchange run for AtlasMate's
    // number table and its town for the map programs' address search.
    void WriteDictionaries() const {
        const std::filesystem::path dic = Dir() / "bin" / "Dic";
        std::filesystem::create_directories(dic);
        const std::string city = text::Sjis("P\t13\t東京都\tﾄｳｷﾖｳﾄ\t1\nC\t13103\t港区\tﾐﾅﾄｸ\t03\t32870000\t128768000\n");
        const std::string town = text::Sjis("T\t13103\t000100\t1070052\t赤坂\tｱｶｻｶ\t1\t32873560\t128768000\n");
        // The A line gives the numbers from 30000 to 39999 after area code 03 to city 13103, and
        // only Lunaro gets it. The stream is a temporary, so the file is closed at the end of the
        // statement and complete before the installer reads the folder.
        std::ofstream(dic / "Lunaro.dat") << dicapi::LayOutFile("Lunaro", city + town + "A\t03\t30000\t39999\t13103\n");
        std::ofstream(dic / "Tirvane.dat") << dicapi::LayOutFile("Tirvane", city + town);
    }
    std::string LogText() const {
        std::ifstream in(Log());
        std::stringstream s;
        // A log that does not exist yet gives empty text, so a caller that waits simply tries
        // again.
        s << in.rdbuf();
        return s.str();
    }
    bool LogHas(const std::string& line) const {
        return testing_support::WaitFor([&] { return LogText().find(line) != std::string::npos; });
    }

    EnvGuard env_;
};

TEST_F(StandIns, EachInstalledProgramIsStartedAndLogsWhatItWasAsked) {
    const std::string s = (Dir() / "standins").string();
    const std::string bin = (Dir() / "bin").string();
    struct Case {
        int soft;
        std::string line;
    };
    // The log is UTF-8, although the links are given Shift_JIS. EmapZ gets the position in tenths
    // of a second with the longitude first: 503,000,000 becomes 5030000, and 128,412,340 becomes
    // 1284123 with the rest cut off. The field after a program's name is a folder, and it differs
    // between the programs.
    const Case cases[] = {
        {3, "EmapZ\t" + std::filesystem::current_path().string() + "\t5030000\t1284123\t0\t0\t0\t0\t2\t1\t東京都港区 赤坂\n"},
        {4, "its-moNavi\t" + std::filesystem::current_path().string() + "\t3\t東京都港区 赤坂\tg\t1\t0\n"},
        {6, std::string(kMapFanNetClass) + "\tShowAddress\t東京都港区 赤坂\n"},
        {7, std::string(kMapFanPlanClass) + "\tShowAddress\t東京都港区 赤坂\n"},
        {8, "MappleKick\t" + bin + "\t/ADDRESS=東京都港区 赤坂\n"},
        {9, "GrandMap\t" + s + "/GrandMap\t/A\t東京都港区 赤坂\t2500\n"},
    };
    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    for (const Case& c : cases) {
        TMapSearchParams p;
        p.Mode = 1;
        p.Latitude = 128'412'340;
        p.Longitude = 503'000'000;
        p.Address = text::Sjis("東京都港区 赤坂");
        EXPECT_TRUE(ShowMapProgram(c.soft, p, options)) << c.soft;
        EXPECT_TRUE(LogHas(c.line)) << c.soft << "\n" << LogText();
    }
    // SetUp left the version at 0, so it was found out during the loop, by the run of MappleKick
    // with -V that the next line looks for.
    EXPECT_EQ(gMappleVersion, 17);
    EXPECT_TRUE(LogHas("MappleKick\t" + bin + "\t-V\n"));
}

TEST_F(StandIns, TheOldSuperMappleIsFollowedUntilItsWindowIsClosed) {
    // Without MappleKick the check falls back to the old program, version 1, which is driven
    // through Mapple.Document. The checks are fatal because the rest of the test makes no sense
    // with another version.
    ASSERT_TRUE(std::filesystem::remove(Dir() / "bin" / "MappleKick"));
    ASSERT_TRUE(IsMappleInstalled(Dir() / "bin"));
    ASSERT_EQ(gMappleVersion, 1);
    TMappleView view(nullptr, Dir() / "bin");
    TMapSearchParams p;
    p.Latitude = 128'412'340;
    p.Longitude = 503'000'000;
    p.MapClass = -1;
    p.Zoom = 300;
    view.SetSearchParams(p);
    bool windowSeen = false;
    // ShowModal blocks until the map's window is closed, so the timer has to be running before it
    // and does its work from the event loop inside it. It keeps firing, so it does not matter how
    // long the window takes to appear.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().contains("Super Mapple Digital")) {
                windowSeen = true;
                w->close();
            }
    });
    closer.start(300);
    view.ShowModal();
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(view.MapLatitude, 128'412'340u);
    // Move is logged with the longitude first, the other way round from the AtlasMate lines.
    EXPECT_TRUE(LogHas("Mapple.Document\tMove\t503000000\t128412340\n"));
    EXPECT_TRUE(LogHas("Mapple.Document\tSetZoom\t300\n"));
}

TEST_F(StandIns, AtlasMateShowsThePositionOrTheNumberAndGivesBackWhereTheMapWasLeft) {
    const std::filesystem::path move = Dir() / "move.txt";
    std::ofstream(move) << "128500000 503100000\n";
    env_.Set("QUVARN_ATLASMATE_MOVE", move.c_str());
    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    options.wantPosition = true;
    TMapSearchParams p;
    p.Latitude = 128'412'345;
    p.Longitude = 503'000'000;
    ASSERT_TRUE(ShowMapProgram(0, p, options));
    EXPECT_EQ(gAtlasMateDataPath, (Dir() / "standins" / "AtlasMate" / "dtmp").string() + "/");
    EXPECT_TRUE(LogHas("Atm95\tAtlasCreateWindow2\t128412345\t503000000\t400\t1\n"));
    EXPECT_EQ(p.Latitude, 128'500'000u);
    EXPECT_EQ(p.Longitude, 503'100'000u);

    // By number: the number table from the dictionaries' runs places 03-3xxx-xxxx in 港区.
    env_.Set("QUVARN_ATLASMATE_MOVE", nullptr);
    TMapSearchParams byTel;
    byTel.Mode = 1;
    // After 03 come the digits 35851, which lie between 30000 and 39999, so the number belongs to
    // 港区.
    byTel.Tel = "0335851111";
    ASSERT_TRUE(ShowMapProgram(0, byTel, options));
    EXPECT_TRUE(LogHas("DTMap32\tDTMapAdrs\t0335851111\t0\n"));
    // The dictionary holds 1/256 seconds: 32,870,000 * 1000 / 256 is 128,398,437 ms after cutting.
    // The product does not fit 32 bits, hence the ull. This is the position of the city, not that
    // of the town 赤坂.
    EXPECT_EQ(byTel.Latitude, 32'870'000ull * 1000 / 256);
    EXPECT_EQ(byTel.Longitude, 128'768'000ull * 1000 / 256);

    // A mark file of the mark export.
    TAtlasMateView marks(nullptr);
    marks.SetProgramPath(Dir() / "bin");
    ASSERT_TRUE(marks.SaveMarkFile(Dir() / "marks.txt", 128'412'345, 503'000'000, text::Sjis("赤坂商店")));
    std::ifstream in(Dir() / "marks.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "# AtlasMate marks 1\nM\t128412345\t503000000\t14DB2D07\t35000\t12345\t" + text::Sjis("赤坂商店") + "\n");
}

TEST_F(StandIns, AMarkClickedInProAtlasWComesBack) {
    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    options.wantPosition = true;
    TMapSearchParams p;
    p.Mode = 1;
    p.Latitude = 128'412'345;
    p.Longitude = 503'000'000;
    p.Address = text::Sjis("東京都港区赤坂");
    // Declared before the timer whose handler refers to it, so it outlives the timer.
    std::optional<MapPositionProbe> clicked;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || !w->windowTitle().contains("ProAtlasW2.Map")) continue;
            auto* map = w->findChild<QWidget*>("mapStandIn");
            if (!map) continue;
            if (!clicked) {
                // The user clicks once the program reports marks.
                if (LogText().find("ProAtlasW2.Map\tSetEventWindow\t2048\n") == std::string::npos) continue;
                // Widget coordinates grow downwards, so taking 30 from the middle means north.
                const QPointF at(map->width() / 2.0 + 40, map->height() / 2.0 - 30);
                QMouseEvent press(QEvent::MouseButtonPress, at, map->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
                QMouseEvent release(QEvent::MouseButtonRelease, at, map->mapToGlobal(at), Qt::LeftButton, {}, {});
                // sendEvent handles the event before it returns, so events on the stack are
                // enough.
                QApplication::sendEvent(map, &press);
                QApplication::sendEvent(map, &release);
                clicked = MapPositionProbe{};
            } else {
                // Closing waits for a later tick, when the click has been dealt with. It also ends
                // ShowMapProgram, which blocks until then.
                w->close();
            }
        }
    });
    clicker.start(200);
    ASSERT_TRUE(ShowMapProgram(2, p, options));
    ASSERT_TRUE(clicked.has_value());
    EXPECT_EQ(gProAtlasWVersion, 2);
    EXPECT_TRUE(LogHas("ProAtlasW2.Map\tAddressSearch\t東京都港区赤坂\t1\n"));
    // The map was centred on 赤坂 (128,412,344 and 503,000,000 ms) at 600 ms a pixel, and the mark
    // set 40 pixels east and 30 north of it.
    EXPECT_EQ(p.Latitude, 128'412'344u + 30 * 600);
    EXPECT_EQ(p.Longitude, 503'000'000u + 40 * 600);
    EXPECT_TRUE(LogHas("ProAtlasW2.Map\tMark\t" + std::to_string(p.Latitude) + "\t" + std::to_string(p.Longitude) + "\n"));
}

TEST_F(StandIns, TheMapWindowsOpenAtTheEntryAndGiveBackTheDoubleClickedPlace) {
    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    options.wantPosition = true;
    // Both programs are shown in a modal dialog of this process, so one user script serves for
    // both.
    for (const int soft : {1, 5}) {
        TMapSearchParams p;
        p.Mode = 1;
        p.Latitude = 128'412'345;
        p.Longitude = 503'000'000;
        p.Address = text::Sjis("東京都港区赤坂");
        std::optional<standin::MapPosition> clicked;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* view = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // The timer may fire before the dialog is open or its control has been made; such
            // ticks do nothing.
            if (!view) return;
            // The stand-in controls' maps, by the controls' names.
            QWidget* control = view->findChild<QWidget*>(soft == 1 ? "PAtlsMapPro" : "Mapocx");
            if (!control) return;
            auto* map = static_cast<standin::StandInMap*>(control);
            if (clicked) {
                // Rejecting the dialog must not lose the position; the double click has already
                // chosen it.
                view->reject();
                return;
            }
            const QPointF at(map->width() / 2.0 - 20, map->height() / 2.0 + 10);
            // Read before the events are sent, so that it is the place under the pointer even if
            // the map reacts by moving.
            clicked = map->PositionAt(at.toPoint());
            QMouseEvent press(QEvent::MouseButtonPress, at, map->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(QEvent::MouseButtonRelease, at, map->mapToGlobal(at), Qt::LeftButton, {}, {});
            // Qt delivers a press and a release before a double click, and the same order is kept
            // here.
            QMouseEvent twice(QEvent::MouseButtonDblClick, at, map->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(map, &press);
            QApplication::sendEvent(map, &release);
            QApplication::sendEvent(map, &twice);
        });
        user.start(100);
        ASSERT_TRUE(ShowMapProgram(soft, p, options)) << soft;
        ASSERT_TRUE(clicked.has_value()) << soft;
        // The address was found (赤坂 lies north of the given position): the map was there.
        EXPECT_NEAR(p.Latitude, clicked->latitude, 4) << soft;  // MapFan holds 1/256 s
        EXPECT_NEAR(p.Longitude, clicked->longitude, 4) << soft;
        EXPECT_GT(p.Latitude, 128'412'344u - 30 * 1000) << soft;
    }
}

}  // namespace
}  // namespace qv
