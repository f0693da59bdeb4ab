/*
 * Runs the ProAtlas W link against an in-process fake of the program's automation object. A test
 * picks a version and fills a FakeState, lets TProAtlasWView run, then checks the recorded calls,
 * the message boxes or the position given back. The fake only refers to the fixture's state, so a
 * test can steer an object that the view makes for itself and can read its calls afterwards. A run
 * uses up the live answers, so a test that runs the fake again assigns a fresh state first. The
 * chosen version is a global, which the fixture clears before and after each test.
 */
#include "maplinks/ProAtlsW.h"

#include <chrono>

#include <gtest/gtest.h>

#include "platform/testing/FakeLibraryLoader.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

constexpr const char* kClassFailed =
    "プロアトラスＷ または プロアトラスSV のクラスが生成できませんでした\r\n一度 プロアトラスＷ または プロアトラスSV を単体起動させてください";
// Expected in two cases below: when MoveTo answers false, and when the program's window has not
// come within the answer limit.
constexpr const char* kProAtlasShowFailed =
    "プロアトラスＷ または プロアトラスSV が表示できませんでした\r\nプロアトラスＷ または プロアトラスSV のインストール状況を確認してください";

// The script and the record of one run. hwndMain uses up startingAnswers before it touches
// liveAnswers, so with 3 and 3 it answers 0 three times, 77 three times and then nothing.
struct FakeState {
    int startingAnswers = 0;  // hwndMain answers 0 this many times first (-1: always)
    int liveAnswers = 3;      // then the window this many times, then the program has gone
    bool addressFound = true;
    bool moveResult = true;
    int markOnAnswer = -1;    // the user sets the mark at this live answer
    std::string markLatitude = "36/00/00000", markLongitude = "140/00/00000";
    int mapLatitude = 129'000'000, mapLongitude = 504'000'000;
    std::vector<std::string> calls;
};

class FakeProAtlasW final : public IProAtlasWMap {
public:
    explicit FakeProAtlasW(FakeState& s) : s_(s) {}
    std::optional<std::intptr_t> hwndMain() override {
        // Any nonzero count means the window is not there yet. Only a positive count goes down, so
        // -1 stays as it is and the program never gets past starting.
        if (s_.startingAnswers != 0) {
            if (s_.startingAnswers > 0) --s_.startingAnswers;
            return 0;
        }
        // Only exactly 0 means the program has gone. A negative count moves away from 0, so -1
        // stands for a program that nobody closes.
        if (s_.liveAnswers == 0) return std::nullopt;
        --s_.liveAnswers;
        // live_ counts just the answers that carry a window and starts at 0 in each new fake. With
        // markOnAnswer at 3 the event is sent from inside the third such answer, and the default
        // of -1 never matches.
        if (++live_ == s_.markOnAnswer && events_) events_->ProAtlasWEvent(message_);
        return 77;
    }
    std::optional<bool> AddressSearch(std::string& address) override {
        s_.calls.push_back("AddressSearch " + address);
        return s_.addressFound;
    }
    bool MoveTo(std::string& latitude, std::string& longitude) override {
        s_.calls.push_back("MoveTo " + latitude + " " + longitude);
        return s_.moveResult;
    }
    std::optional<int> NumLayer() override { return 3; }
    // Any index gets a name, also one past the three layers that NumLayer reports; the L6 expected
    // for versions 2 and 3 is the name this gives for index 6.
    std::optional<std::string> LayerName(int index) override { return "L" + std::to_string(index); }
    std::optional<bool> ChangeLayer(std::string& name) override {
        s_.calls.push_back("ChangeLayer " + name);
        return name != "L2";  // the most detailed layer of version 1 is not there
    }
    bool SetEnableAddedText(bool e) override {
        s_.calls.push_back(std::string("AddedText ") + (e ? "1" : "0"));
        return true;
    }
    bool SetEnableMark(bool e) override {
        s_.calls.push_back(std::string("Mark ") + (e ? "1" : "0"));
        return true;
    }
    bool SetEventWindow(IProAtlasWEvents* w, int message) override {
        // Taking the window away with a null pointer is not recorded, so the expected call lists
        // hold only the setting of it. The pointer is still stored, and hwndMain sends no event
        // while it is null.
        if (w) s_.calls.push_back("EventWindow " + std::to_string(message));
        events_ = w;
        message_ = message;
        return true;
    }
    std::optional<std::string> MarkLatitude() override { return s_.markLatitude; }
    std::optional<std::string> MarkLongitude() override { return s_.markLongitude; }
    std::optional<int> LatitudeOfMap() override { return s_.mapLatitude; }
    std::optional<int> LongitudeOfMap() override { return s_.mapLongitude; }

private:
    FakeState& s_;
    IProAtlasWEvents* events_ = nullptr;
    int message_ = 0;
    int live_ = 0;
};

// The hook library's entries are plain functions and cannot carry a test's state, so their counts
// and the answer of BeginHook are globals that the fixture's constructor resets.
int hookBegins = 0, hookEnds = 0, hookAnswer = 1;
int BeginHook() {
    ++hookBegins;
    return hookAnswer;
}
void EndHook() { ++hookEnds; }

class ProAtlasW : public testing_support::MapLinkFixture {
protected:
    ProAtlasW() {
        gProAtlasWVersion = 0;
        hookBegins = hookEnds = 0;
        hookAnswer = 1;
    }
    ~ProAtlasW() override { gProAtlasWVersion = 0; }

    // The class of version is registered and made as the fake.
    void UseVersion(int version) {
        gProAtlasWVersion = version;
        // Versions count from 1 and the table from 0, so version 2 is entry 1.
        const char* name = kProAtlasWVersions[version - 1].className;
        RegisterClass(name);
        // emplace destroys the maker of the version used before, then sets up the new one. The
        // lambda reads state_ only when the view asks for an object, so a test may still change
        // the state after UseVersion.
        maker_.emplace(name, [this] { return std::make_unique<FakeProAtlasW>(state_); });
    }

    static TMapSearchParams Params(int mode, std::uint32_t latitude, std::uint32_t longitude, const char* addressUtf8) {
        TMapSearchParams p;
        p.Mode = mode;
        p.Latitude = latitude;
        p.Longitude = longitude;
        // The link works with Shift_JIS text, while the literals in the tests are UTF-8.
        p.Address = text::Sjis(addressUtf8);
        return p;
    }

    // One run of the link; the position it gives back.
    std::pair<std::uint32_t, std::uint32_t> Run(const TMapSearchParams& p, LinkLimits limits = {2s, 5s}) {
        // The first limit is how long the view waits for the program to answer, the second how
        // long it follows a program that stays open. The defaults leave room for a slow machine,
        // and tests of a limit shorten just that one.
        TProAtlasWView view(nullptr, limits);
        view.SetProgramPath(Dir() / "bin");
        view.SetSearchParams(p);
        view.ShowModal();
        std::pair<std::uint32_t, std::uint32_t> at;
        view.GetMapPosition(at.first, at.second);
        return at;
    }

    FakeState state_;
    std::optional<ScopedAutomationMaker> maker_;
};

TEST_F(ProAtlasW, PositionTexts) {
    // Positions are in milliseconds of arc. 35 degrees are 126,000,000 and 40 minutes 2,400,000,
    // which leaves 12,345 for the last field; that field counts milliseconds and is padded to five
    // digits.
    EXPECT_EQ(FormatDmsText(128'412'345), "35/40/12345");
    EXPECT_EQ(FormatDmsText(126'000'000), "35/00/00000");
    EXPECT_EQ(FormatDmsText(0), "");
    EXPECT_EQ(ParseDmsText("35/40/12345"), 128'412'345u);
    // Text with a missing field, no text at all and a stray letter all parse to 0, the value that
    // FormatDmsText turns into empty text.
    EXPECT_EQ(ParseDmsText("35/40"), 0u);
    EXPECT_EQ(ParseDmsText(""), 0u);
    EXPECT_EQ(ParseDmsText("35/4x/12345"), 0u);
}

TEST_F(ProAtlasW, TheNewestInstalledVersionCounts) {
    EXPECT_FALSE(IsProAtlasWInstalled());
    // The keys of the earlier passes stay in place, so from the second pass on several versions
    // are installed and the highest must win.
    for (int version = 1; version <= 5; ++version) {
        const std::string key = std::string("HKEY_LOCAL_MACHINE\\SOFTWARE\\") + kProAtlasWVersions[version - 1].key;
        const std::string folder = "v" + std::to_string(version);
        const std::filesystem::path program = MakeProgram(folder + "/PAW");
        WriteKey(key, "installpath", (Dir() / folder).string());
        WriteKey(key, "AppPath", program.string());
        ASSERT_TRUE(IsProAtlasWInstalled());
        EXPECT_EQ(gProAtlasWVersion, version);
        EXPECT_EQ(gProAtlasWInstallPath, (Dir() / folder).string() + "/");
        EXPECT_EQ(gProAtlasWAppPath, program.string());
    }
    // A version whose program has gone is passed over.
    std::filesystem::remove(Dir() / "v5" / "PAW");
    ASSERT_TRUE(IsProAtlasWInstalled());
    EXPECT_EQ(gProAtlasWVersion, 4);
}

TEST_F(ProAtlasW, WhatIsShownByVersionAndMode) {
    struct Case {
        int version;
        int mode;
        const char* address;
        std::uint32_t latitude;
        bool found;
        int result;
        std::vector<std::string> shown;  // the calls before the event window
    };
    const std::string lat = "35/40/12345", lon = "139/43/20000";
    const Case cases[] = {
        // Version 1 has no address search: the position, and the last layer that takes.
        {1, 1, "東京都港区", 128'412'345, true, kShowPosition, {"MoveTo " + lat + " " + lon, "ChangeLayer L2", "ChangeLayer L1"}},
        {1, 1, "東京都港区", 0, true, kNothingOldVersion, {}},
        {2, 1, "東京都港区", 128'412'345, true, kShowText, {"AddressSearch 東京都港区"}},
        {2, 1, "東京都港区", 128'412'345, false, kShowText, {"AddressSearch 東京都港区", "MoveTo " + lat + " " + lon, "ChangeLayer L6"}},
        {3, 0, "東京都港区", 128'412'345, true, kShowPosition, {"MoveTo " + lat + " " + lon, "ChangeLayer L6"}},
        {3, 0, "東京都港区", 0, true, kShowText, {"AddressSearch 東京都港区"}},
        {2, 1, "", 0, true, kNothingFromText, {}},
    };
    for (const Case& c : cases) {
        UseVersion(c.version);
        // The fake made by the view refers to this same object, so resetting it in place empties
        // the call list and refills the live answers for the next case.
        state_ = {};
        state_.addressFound = c.found;
        TProAtlasWView view(nullptr, {2s, 5s});
        // The longitude adds up to 503,000,000, which is the 139/43/20000 of the expected calls. A
        // case without a latitude gets no longitude either.
        TMapSearchParams p = Params(c.mode, c.latitude, c.latitude ? 139 * 3'600'000 + 43 * 60'000 + 20'000 : 0, "東京都港区");
        if (!*c.address) p.Address.clear();
        // The answer is settled before the program is asked for anything. That is why the case
        // whose address is not found still expects kShowText, although the view then falls back to
        // the position.
        EXPECT_EQ(view.SetSearchParams(p), c.result) << c.version << " " << c.mode;
        view.ShowModal();
        std::vector<std::string> expected;
        for (const std::string& s : c.shown) expected.push_back(text::Sjis(s));
        // These three calls follow in every case, also where there is nothing to show.
        for (const char* s : {"AddedText 0", "Mark 1", "EventWindow 2048"}) expected.push_back(s);
        EXPECT_EQ(state_.calls, expected) << c.version << " " << c.mode;
    }
}

TEST_F(ProAtlasW, TheMarkOrTheLastMapPositionComesBack) {
    const TMapSearchParams p = Params(0, 128'412'345, 503'000'000, "");
    for (int version = 1; version <= 5; ++version) {
        UseVersion(version);
        state_ = {};
        // Five answers leave some for the time the program is followed; the default three would
        // end the run right after the mark.
        state_.liveAnswers = 5;
        state_.markOnAnswer = 3;  // the first answer while the program is followed
        const auto [latitude, longitude] = Run(p);
        if (version <= 2) {
            // The given position, the mark and the map's position all differ, so the result tells
            // where it came from. Here it is the mark, 36 degrees or 129,600,000.
            EXPECT_EQ(latitude, 36u * 3'600'000) << version;
            EXPECT_EQ(longitude, 140u * 3'600'000) << version;
        } else {
            // The mark event is scripted for these versions too, but the position of the map
            // itself is what counts.
            EXPECT_EQ(latitude, 129'000'000u) << version;
            EXPECT_EQ(longitude, 504'000'000u) << version;
        }
    }
    // No mark set: versions 1 and 2 give back what they were given.
    UseVersion(2);
    // A fresh state also puts markOnAnswer back to -1, so no mark is set in this run.
    state_ = {};
    EXPECT_EQ(Run(p), std::make_pair(128'412'345u, 503'000'000u));
}

TEST_F(ProAtlasW, FailuresAreSaidAndTheGivenPositionStays) {
    const TMapSearchParams p = Params(0, 128'412'345, 503'000'000, "");
    // Setting the version without UseVersion leaves its class unregistered, so no object can be
    // made.
    gProAtlasWVersion = 3;
    {
        ScriptedMessageBox boxes;  // the class is not registered
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(Run(p), std::make_pair(128'412'345u, 503'000'000u));
        EXPECT_TRUE(boxes.TextIs(0, kClassFailed));
        EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    }
    UseVersion(3);
    {
        // The address is empty, so MoveTo is the only way to show anything and its failure ends in
        // the message.
        state_.moveResult = false;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        EXPECT_EQ(Run(p), std::make_pair(128'412'345u, 503'000'000u));
        EXPECT_TRUE(boxes.TextIs(0, kProAtlasShowFailed));
    }
    {
        // A program that never answers is given up at the answer limit.
        state_ = {};
        state_.startingAnswers = -1;
        ScriptedMessageBox boxes;
        boxes.QueueAnswer(IDOK);
        const auto start = std::chrono::steady_clock::now();
        Run(p, {200ms, 5s});
        // The bound lies below the 5 s limit for following, so a run that waited on that one
        // instead would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_TRUE(boxes.TextIs(0, kProAtlasShowFailed));
        EXPECT_TRUE(state_.calls.empty());
    }
    {
        // One that starts slowly is waited for; one that never closes is followed to the limit.
        state_ = {};
        state_.startingAnswers = 3;
        state_.liveAnswers = -1;
        const auto start = std::chrono::steady_clock::now();
        Run(p, {2s, 300ms});
        EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
        EXPECT_FALSE(state_.calls.empty());
    }
}

TEST_F(ProAtlasW, TheExitMessageHookWrapsTheRun) {
    const std::filesystem::path hook = Dir() / "bin" / "PAExtMsg.so";
    FakeLibraryLoader loader;
    loader.AddLibrary(hook, {{"BeginExitMsgHook", FakeLibraryLoader::Entry(&BeginHook)},
                             {"EndExitMsgHook", FakeLibraryLoader::Entry(&EndHook)}});
    TMapSearchParams p = Params(0, 128'412'345, 503'000'000, "");
    p.ProAtlasWOption = 1;

    UseVersion(2);
    Run(p);  // no file: the run goes on without the hook, silently
    // The loader does know the library by now, so no attempt means that the view looks for the
    // file before it loads anything.
    EXPECT_EQ(loader.Attempts(hook), 0);
    MakeProgram("bin/PAExtMsg.so");
    // The run before used up the live answers; without a fresh state the program would count as
    // gone at once.
    state_ = {};
    Run(p);
    EXPECT_EQ(hookBegins, 1);
    EXPECT_EQ(hookEnds, 1);
    EXPECT_EQ(loader.Unloads(hook), 1);
    EXPECT_FALSE(state_.calls.empty());

    // A hook that did not begin is not ended; version 1 and a run without the option use none.
    hookAnswer = 0;
    state_ = {};
    Run(p);
    EXPECT_EQ(hookBegins, 2);
    EXPECT_EQ(hookEnds, 1);
    UseVersion(1);
    state_ = {};
    Run(p);
    p.ProAtlasWOption = 0;
    UseVersion(3);
    state_ = {};
    Run(p);
    // The two loads are those of the two version 2 runs made after the file was there. Version 1
    // and the run without the option added none.
    EXPECT_EQ(loader.Attempts(hook), 2);

    // A hook library without its functions is said and freed.
    loader.AddLibrary(hook, {{"BeginExitMsgHook", FakeLibraryLoader::Entry(&BeginHook)}});
    p.ProAtlasWOption = 1;
    state_ = {};
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    Run(p);
    EXPECT_TRUE(boxes.TextIs(0, "EndExitMsgHook (PAExtMsg.so) GetProcAddress Error\r\n関数の割り当てに失敗しました"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONERROR));
    EXPECT_FALSE(state_.calls.empty());
}

}  // namespace
}  // namespace qv
