/*
 * Checks how a map request reaches one of two programs, chosen by the global gMappleVersion. In
 * these tests versions 2 and 4 run the starter through launcher_, which replays queued results and
 * records each run, while version 1 drives a document object that maker_ supplies and that logs
 * its calls in state_. A test sets the version and queues its results and message box answers
 * first, then gives the view its parameters and calls ShowModal. The starter is judged by its exit
 * code alone; the document object also gives a position back.
 */
#include "maplinks/Mapple.h"

#include <chrono>

#include <gtest/gtest.h>

#include "tests/maplinks/FakeMapObjects.h"
#include "platform/testing/FakeProcessLauncher.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using testing_support::FakeMappleDocument;
using testing_support::FakeMappleState;
using Args = std::vector<std::string>;
using namespace std::chrono_literals;

constexpr const char* kShowFailed =
    "スーパーマップル・デジタルが表示できませんでした\r\nスーパーマップル・デジタルのインストール状況を確認してください";
// 50 ms limits keep the cases that run into a limit short; the starter test also expects this
// value as the wait of the run.
constexpr LinkLimits kShortLimits{50ms, 50ms};

ProcessResult Ended(int exitCode) {
    ProcessResult r;
    r.started = r.finished = true;
    r.exitCode = exitCode;
    return r;
}
ProcessResult NotStarted() { return {}; }
// Started but not finished: what the caller sees when its wait runs out before the process ends.
ProcessResult NeverEnds() {
    ProcessResult r;
    r.started = true;
    return r;
}

class Mapple : public testing_support::MapLinkFixture {
protected:
    // state_ is declared before maker_, so it outlives the maker whose lambda uses it. The version
    // and path are globals and would otherwise carry over from an earlier test.
    Mapple() : maker_(kMappleDocumentClass, [this] { return std::make_unique<FakeMappleDocument>(state_); }) {
        gMappleVersion = 0;
        gMapplePath.clear();
    }
    ~Mapple() override { gMappleVersion = 0; }

    // MapClass and Zoom are fixed at -1 and 300, which the old program's call log must show again.
    static TMapSearchParams Params(int mode, std::uint32_t latitude, std::uint32_t longitude, const char* addressUtf8) {
        TMapSearchParams p;
        p.Mode = mode;
        p.Latitude = latitude;
        p.Longitude = longitude;
        p.Address = text::Sjis(addressUtf8);
        p.MapClass = -1;
        p.Zoom = 300;
        return p;
    }

    FakeProcessLauncher launcher_;
    FakeMappleState state_;
    ScopedAutomationMaker maker_;
};

// The starter is asked with -I first, and with -V only after a 0. The second exit code is the
// version: 17 stays 17, 400 becomes 4. When the starter cannot start or does not end on -I, an old
// program in the registered folder counts as version 1. A -V that does not end means not
// installed.
TEST_F(Mapple, InstalledVersionComesFromTheStarterElseTheOldProgram) {
    const std::filesystem::path folder = Dir() / "bin";
    struct Case {
        std::vector<ProcessResult> answers;
        bool oldProgram;
        bool installed;
        int version;
    };
    const Case cases[] = {
        {{Ended(0), Ended(17)}, false, true, 17},
        {{Ended(0), Ended(400)}, false, true, 4},  // a code of 100 or more is the version times 100
        {{Ended(0), Ended(1)}, false, true, 1},
        {{Ended(0), NeverEnds()}, false, false, 0},
        {{Ended(3)}, false, false, 0},
        {{NotStarted()}, true, true, 1},
        {{NeverEnds()}, true, true, 1},
    };
    for (const Case& c : cases) {
        gMappleVersion = 0;
        // Removes the program an earlier row may have made, so that each row's oldProgram flag
        // alone decides whether it exists.
        std::filesystem::remove_all(Dir() / "Mapple");
        if (c.oldProgram) MakeProgram("Mapple/Mapple");
        WriteKey(kMappleAppKey, "Path", (Dir() / "Mapple").string());
        for (const ProcessResult& r : c.answers) launcher_.QueueResult(r);
        // The launcher keeps the runs of all rows, so this row's runs begin at this index.
        const std::size_t before = launcher_.Runs().size();
        EXPECT_EQ(IsMappleInstalled(folder, 50ms), c.installed) << c.answers.size() << c.answers[0].exitCode;
        EXPECT_EQ(gMappleVersion, c.version);
        // An exact count also shows that no -V follows a failed -I, and it guards the indexing
        // below.
        ASSERT_EQ(launcher_.Runs().size(), before + c.answers.size());
        const auto& first = launcher_.Runs()[before];
        EXPECT_EQ(first.program, folder / "MappleKick");
        EXPECT_EQ(first.args, Args{"-I"});
        EXPECT_EQ(first.workingDir, folder);
        EXPECT_EQ(first.wait, 50ms);
        if (c.answers.size() == 2) { EXPECT_EQ(launcher_.Runs()[before + 1].args, Args{"-V"}); }
    }
    // The key was written without a closing slash; the kept path has one.
    EXPECT_EQ(gMapplePath, (Dir() / "Mapple").string() + "/");
}

// The longitude and address are filled in on each row, so latitude 0 alone stands for no position.
// In mode 1, version 4 takes the address even when a position is given, version 1 falls back to
// the position, and without one versions 1 and 2 show nothing, with different results. Mode 0
// gives kShowText even for version 1.
TEST_F(Mapple, VersionsBeforeFourHaveNoAddressSearch) {
    struct Case {
        int version;
        int mode;
        std::uint32_t latitude;
        int result;
    };
    const Case cases[] = {
        {1, 1, 0, kNothingOldVersion}, {2, 1, 0, kNothingFromText}, {4, 1, 0, kShowText},
        {1, 1, 128'412'340, kShowPosition}, {4, 1, 128'412'340, kShowText}, {1, 0, 0, kShowText},
    };
    for (const Case& c : cases) {
        gMappleVersion = c.version;
        TMappleView view(nullptr, Dir());
        EXPECT_EQ(view.SetSearchParams(Params(c.mode, c.latitude, 503'000'000, "東京都")), c.result)
            << c.version << " " << c.mode << " " << c.latitude;
        EXPECT_EQ(view.MapLatitude, c.latitude);
    }
}

TEST_F(Mapple, TheStarterGetsThePositionOrTheAddressAndItsExitCodeIsChecked) {
    struct Case {
        int version;
        int mode;
        const char* addressUtf8;
        ProcessResult answer;
        Args args;
        bool message;
    };
    // The address goes in as Shift_JIS and is expected as UTF-8 in the argument. It is passed only
    // in mode 1, with a non-empty address and version 4; the other rows pass the position.
    const Case cases[] = {
        {4, 1, "", Ended(0), {"/LAT=128412340", "/LON=503000000"}, false},
        {4, 1, "東京都 港区", Ended(0), {"/ADDRESS=東京都 港区"}, false},
        {4, 0, "東京都 港区", Ended(0), {"/LAT=128412340", "/LON=503000000"}, false},
        {2, 1, "東京都 港区", Ended(0), {"/LAT=128412340", "/LON=503000000"}, false},  // no address search
        {4, 1, "", Ended(1), {"/LAT=128412340", "/LON=503000000"}, true},
        {4, 1, "", NeverEnds(), {"/LAT=128412340", "/LON=503000000"}, true},
    };
    for (const Case& c : cases) {
        gMappleVersion = c.version;
        launcher_.QueueResult(c.answer);
        ScriptedMessageBox boxes;
        if (c.message) boxes.QueueAnswer(IDOK);
        TMappleView view(nullptr, Dir() / "bin", kShortLimits);
        view.SetSearchParams(Params(c.mode, 128'412'340, 503'000'000, c.addressUtf8));
        view.ShowModal();
        const auto& run = launcher_.Runs().back();
        EXPECT_EQ(run.program, Dir() / "bin" / "MappleKick");
        EXPECT_EQ(run.args, c.args);
        EXPECT_EQ(run.workingDir, Dir() / "bin");
        EXPECT_EQ(run.wait, 50ms);
        if (c.message) { EXPECT_TRUE(boxes.TextIs(0, kShowFailed)); }
        EXPECT_EQ(view.MapLatitude, 128'412'340u);  // the starter gives no position back
        // The document object must stay untouched when the starter is used.
        EXPECT_TRUE(state_.calls.empty());
    }
}

TEST_F(Mapple, TheOldProgramIsDrivenAndFollowedUntilItGoes) {
    RegisterClass(kMappleDocumentClass);
    gMappleVersion = 1;
    // Differs from the requested position, so the values checked after ShowModal can only have
    // been read back from the program.
    state_.latitude = 128'000'000;
    state_.longitude = 502'000'000;
    TMappleView view(nullptr, Dir());
    view.SetSearchParams(Params(0, 128'412'340, 503'000'000, "東京都"));
    view.ShowModal();
    EXPECT_EQ(state_.calls, (std::vector<std::string>{"Visible 1", "Move 503000000 128412340", "SetMapClass -1", "SetZoom 300"}));
    EXPECT_EQ(view.MapLatitude, 128'000'000u);
    EXPECT_EQ(view.MapLongitude, 502'000'000u);

    // A move that did not happen falls back to the address; an address found needs no move.
    state_ = {};
    // False is an answer, "not moved", and leads to the address; an empty result is a failed call
    // and ends in a message, as the last test shows.
    state_.moveResult = false;
    TMappleView second(nullptr, Dir());
    second.SetSearchParams(Params(0, 128'412'340, 503'000'000, "X"));
    second.ShowModal();
    EXPECT_EQ(state_.calls[1], "Move 503000000 128412340");
    EXPECT_EQ(state_.calls[2], "MoveAddress X");
}

TEST_F(Mapple, AProgramThatNeverGoesIsFollowedOnlyToTheLimit) {
    RegisterClass(kMappleDocumentClass);
    gMappleVersion = 1;
    // The object goes on answering, so only the 50 ms limits can end ShowModal; 2 s leaves room
    // for a slow machine.
    state_.answersLeft = -1;
    TMappleView view(nullptr, Dir(), kShortLimits);
    view.SetSearchParams(Params(0, 128'412'340, 503'000'000, ""));
    const auto start = std::chrono::steady_clock::now();
    view.ShowModal();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(Mapple, FailuresOfTheOldProgramAreReported) {
    gMappleVersion = 1;
    {
        // This block must come before RegisterClass below, because it needs the class to be
        // absent.
        ScriptedMessageBox boxes;  // class not registered
        boxes.QueueAnswer(IDOK);
        TMappleView view(nullptr, Dir());
        view.SetSearchParams(Params(0, 128'412'340, 503'000'000, ""));
        view.ShowModal();
        EXPECT_TRUE(boxes.TextIs(0, "スーパーマップル・デジタルのクラスが生成できませんでした\r\n一度スーパーマップル・デジタルを単体起動させてください"));
    }
    RegisterClass(kMappleDocumentClass);
    state_.moveResult = std::nullopt;
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    TMappleView view(nullptr, Dir());
    view.SetSearchParams(Params(0, 128'412'340, 503'000'000, ""));
    view.ShowModal();
    EXPECT_TRUE(boxes.TextIs(0, kShowFailed));
    EXPECT_EQ(state_.calls.size(), 2u);  // nothing after the failed move
}

}  // namespace
}  // namespace qv
