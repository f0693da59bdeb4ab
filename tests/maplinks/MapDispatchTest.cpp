/*
 * Drives ShowMapProgram, which picks a map program by its number, and LinkRunner, which keeps the
 * calling form disabled while a link runs. The programs are replaced by a private registry,
 * scripted automation objects and a fake launcher, so each test decides what is installed and what
 * answers. Checked are the message for a missing program, the parameters that reach a program, and
 * the position handed back. The LinkRunner test uses real time with short limits.
 */
#include "maplinks/MapDispatch.h"

#include <chrono>

#include <QWidget>
#include <gtest/gtest.h>

#include "tests/maplinks/FakeMapObjects.h"
#include "outside/mapprograms/INodeDetector.h"
#include "outside/mapprograms/INorikaeSdk.h"
#include "outside/mapprograms/IProAtlasWMap.h"
#include "outside/mapprograms/IRailServControl.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "app/settings/MapSoftNames.h"
#include "maplinks/Mapple.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// The route links' objects are made by the same factory.
static_assert(std::is_base_of_v<AutomationObject, IProAtlasWMap> && std::is_base_of_v<AutomationObject, IRailServControl> &&
              std::is_base_of_v<AutomationObject, INodeDetector> && std::is_base_of_v<AutomationObject, INorikaeSdk>);

class MapDispatch : public testing_support::MapLinkFixture {
protected:
    // gMappleVersion is a global that outlives a test. It is cleared before and after, so a
    // version found by one test can't steer the next.
    MapDispatch() { gMappleVersion = 0; }
    ~MapDispatch() override { gMappleVersion = 0; }
    FakeProcessLauncher launcher_;
};

TEST_F(MapDispatch, EachProgramThatIsNotInstalledIsReportedInItsOwnWords) {
    const char* const messages[] = {
        "AtlasMate4/5のどちらのCD-ROMも見つかりません  ",
        "プロアトラス2002がインストールされていません  ",
        "プロアトラスＷ～Ｗ３/SV～SV7のいずれもインストールされていません  ",
        "電子地図帳Ｚ[zi]Ⅱ～５のいずれもインストールされていません  ",
        "いつもNAVIがインストールされていません  ",
        "MapFanⅣ/Ⅴのどちらもインストールされていません  ",
        "MapFan.netがインストールされていません  ",
        "MapFan PLANNER1/2がインストールされていません  ",
        "スーパーマップル・デジタル Ver.1～17のいずれもインストールされていません  ",
        "グランマップがインストールされていません  ",
        "Google マップが呼び出せません  ",
    };
    // MapFan.net is registered but not ready: that is not installed too.
    testing_support::FakeMapFanState notReady;
    // The object can be made and its class is registered, so the refusal for MapFan.net has to
    // come from the readiness answer alone.
    notReady.ready = 0;
    ScopedAutomationMaker net(kMapFanNetClass, [&] { return std::make_unique<testing_support::FakeMapFanCooperate>(notReady); });
    RegisterClass(kMapFanNetClass);
    launcher_.openResult = false;  // the browser cannot be opened
    ProcessResult notStarted;
    launcher_.QueueResult(notStarted);  // MappleKick -I

    QWidget owner;
    MapProgramOptions options;
    options.owner = &owner;
    // The folder is the fixture's fresh temporary one, where this test puts no program.
    options.programFolder = Dir();
    for (int soft = 0; soft <= 10; ++soft) {
        // A new box for every program makes the count start from 0, so exactly one message per
        // program can be required.
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        // Both a position and an address are given, so a refusal can't be put down to having
        // nothing to show.
        TMapSearchParams p;
        p.Mode = 1;
        p.Latitude = 128'412'340;
        p.Longitude = 503'000'000;
        p.Address = text::Sjis("東京都港区");
        EXPECT_FALSE(ShowMapProgram(soft, p, options)) << soft;
        // Stops the test here if no box came up, because the lines below read box 0.
        ASSERT_EQ(boxes.Count(), 1u) << soft;
        EXPECT_TRUE(boxes.TextIs(0, messages[soft])) << soft;
        EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
        EXPECT_EQ(boxes.Requests()[0].owner, &owner);
        EXPECT_EQ(p.Latitude, 128'412'340u) << soft;  // nothing given back
    }
    EXPECT_EQ(std::string(gMapSoftNames[8]), "スーパーマップル・デジタル Ver.1～17");
    EXPECT_EQ(std::string(gRootSoftNames[1]), "乗換案内");

    // Outside 0-10 nothing happens.
    TMapSearchParams p;
    EXPECT_FALSE(ShowMapProgram(11, p, options));
    EXPECT_FALSE(ShowMapProgram(-1, p, options));
    // The single run is the kick that was given a result above; numbers outside the range have
    // started nothing more.
    EXPECT_EQ(launcher_.Runs().size(), 1u);
}

TEST_F(MapDispatch, WebMapGetsTheParametersTheCallerHandsIt) {
    TMapSearchParams p;
    p.Mode = 0;
    p.Latitude = 126'000'000;
    p.Longitude = 486'000'000;
    p.Address = "ABC";
    MapProgramOptions options;
    TMapSearchParams byAddress = p;  // as the entry editor asks: the address, no position
    byAddress.Mode = 1;
    // The two parameter sets differ on purpose: p asks for a position, byAddress has only the
    // address. The query in the URL is the encoded address, which shows that webMapParams was used
    // and not p.
    byAddress.Latitude = byAddress.Longitude = 0;
    options.webMapParams = byAddress;
    options.webMapHost = "maps.example.jp";
    EXPECT_TRUE(ShowMapProgram(10, p, options));
    ASSERT_EQ(launcher_.Opened().size(), 1u);
    EXPECT_EQ(launcher_.Opened()[0], "https://maps.example.jp/maps?q=%41%42%43");
}

TEST_F(MapDispatch, SuperMappleGetsClassZoomAndBoundsAndGivesThePositionBackWhenAsked) {
    testing_support::FakeMappleState state;
    state.latitude = 128'000'000;
    state.longitude = 502'000'000;
    ScopedAutomationMaker maker(kMappleDocumentClass, [&] { return std::make_unique<testing_support::FakeMappleDocument>(state); });
    RegisterClass(kMappleDocumentClass);
    MakeProgram("Mapple/Mapple");
    // The key names the folder that holds the program file made above, not the file itself.
    WriteKey(kMappleAppKey, "Path", (Dir() / "Mapple").string());

    QWidget owner;
    owner.setGeometry(100, 120, 300, 200);
    MapProgramOptions options;
    options.owner = &owner;
    options.programFolder = Dir() / "bin";
    for (const bool want : {false, true}) {
        ProcessResult notStarted;
        launcher_.QueueResult(notStarted);  // no starter: the old program
        // The state is shared by both rounds, so the count and the log are set anew. After two
        // answers GetLat returns nullopt, which is how the link learns that the program has gone.
        state.answersLeft = 2;
        state.calls.clear();
        TMapSearchParams p;
        p.Latitude = 128'412'340;
        p.Longitude = 503'000'000;
        options.wantPosition = want;
        EXPECT_TRUE(ShowMapProgram(8, p, options));
        EXPECT_EQ(p.MapClass, -1);
        EXPECT_EQ(p.Zoom, 300);
        // The bounds follow the frame geometry, which includes the window's border, and not the
        // client width of 300 set above.
        EXPECT_EQ(p.Bounds.Right - p.Bounds.Left, owner.frameGeometry().width());
        EXPECT_EQ(state.calls.back(), "SetZoom 300");
        // Unless the position is asked for, the caller's own values must survive. When it is,
        // 128'412'340 is replaced by the 128'000'000 that the program reported.
        EXPECT_EQ(p.Latitude, want ? 128'000'000u : 128'412'340u);
        EXPECT_EQ(p.Longitude, want ? 502'000'000u : 503'000'000u);
        EXPECT_TRUE(owner.isEnabled());  // the calling form takes input again
    }
}

TEST(LinkRunner, RunsTheLinkWithTheCallingFormClosedToInputAndBoundsEveryWait) {
    QWidget owner;
    LinkRunner runner(&owner, {50ms, 50ms});
    bool enabledDuring = true;
    int answeredAfter = 0;
    bool followedEnd = true;
    std::chrono::steady_clock::duration followed{};
    runner.Run([&] {
        // Has to be read inside the link, since the form is enabled again by the time Run returns.
        enabledDuring = owner.isEnabled();
        int polls = 0;
        // This second runner has limits of 1 s, so the three polls need not fit into the 50 ms of
        // the outer one. Polling must stop at the first true answer, which the count of 3
        // confirms.
        EXPECT_TRUE(LinkRunner(&owner, {1s, 1s}).WaitForAnswer([&] { return ++polls == 3; }));
        answeredAfter = polls;
        EXPECT_FALSE(runner.WaitForAnswer([] { return false; }));
        const auto start = std::chrono::steady_clock::now();
        // For Follow, true means that the program is still there. As it never goes, the limit ends
        // the wait and the result is false.
        followedEnd = runner.Follow([] { return true; });  // a program that never goes
        followed = std::chrono::steady_clock::now() - start;
    });
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(answeredAfter, 3);
    EXPECT_FALSE(followedEnd);
    // Far above the 50 ms limit, so a slow machine does not fail the test while a wait without end
    // would.
    EXPECT_LT(followed, 2s);

    // An exception of the link reaches the caller, and the form takes input again.
    EXPECT_THROW(runner.Run([] { throw std::runtime_error("link"); }), std::runtime_error);
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
}  // namespace qv
