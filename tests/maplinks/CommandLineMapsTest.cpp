/*
 * Checks how a position or an address becomes the command line of three installed map programs or
 * the address of a web map. A test writes the install path into the registry key, calls the Show
 * function with parameters from Params, and compares what the fake launcher recorded. The programs
 * differ in unit, in the order of latitude and longitude, and in what they accept as installed, so
 * each has its own expected arguments. No real program or browser is started.
 */
#include <gtest/gtest.h>

#include "platform/testing/FakeProcessLauncher.h"
#include "maplinks/Google.h"
#include "maplinks/GrandMap.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "platform/text/SjisLiteral.h"
#include "maplinks/ZDC.h"
#include "maplinks/Zenrin.h"

namespace qv {
namespace {

using Args = std::vector<std::string>;

class CommandLineMaps : public testing_support::MapLinkFixture {
protected:
    static TMapSearchParams Params(int mode, std::uint32_t latitude, std::uint32_t longitude, const char* addressUtf8) {
        TMapSearchParams p;
        p.Mode = mode;
        p.Latitude = latitude;
        p.Longitude = longitude;
        // The address is stored as CP932, and the launcher's arguments are expected as UTF-8, so
        // it is converted on the way.
        p.Address = text::Sjis(addressUtf8);
        return p;
    }
    static constexpr std::uint32_t kLat = 128'412'340;
    static constexpr std::uint32_t kLon = 503'000'000;
    // An address with blanks and quotes is one argument, as it was given.
    static constexpr const char* kAddress = "東京都港区 赤坂 \"本社\" 1-2";

    FakeProcessLauncher launcher_;
};

TEST_F(CommandLineMaps, ZenrinGetsThePositionInTenthsOfASecondThenTheModeAndTheAddress) {
    // Despite its value name, "Directory" holds the path of the program itself; blanks around it
    // are trimmed.
    const std::string program = (Dir() / "Zenrin Map" / "EmapZ").string();  // a blank: still one path
    WriteKey(kZenrinKey, "Directory", "  " + program + "  ");

    ASSERT_TRUE(ShowZenrinMap(Params(0, kLat, kLon, "")));
    ASSERT_TRUE(ShowZenrinMap(Params(1, kLat, kLon, kAddress)));
    ASSERT_TRUE(ShowZenrinMap(Params(1, kLat, kLon, "")));  // no address: by position
    ASSERT_EQ(launcher_.Runs().size(), 3u);
    EXPECT_EQ(launcher_.Runs()[0].program, program);
    // Longitude comes first, in units of 100 ms and cut off, not rounded up: 128'412'340 becomes
    // 1284123.
    EXPECT_EQ(launcher_.Runs()[0].args, (Args{"5030000", "1284123", "0", "0", "0", "0", "2", "0"}));
    EXPECT_EQ(launcher_.Runs()[0].wait, std::nullopt);
    EXPECT_EQ(launcher_.Runs()[1].args, (Args{"5030000", "1284123", "0", "0", "0", "0", "2", "1", kAddress}));
    EXPECT_EQ(launcher_.Runs()[2].args.back(), "0");
}

TEST_F(CommandLineMaps, ItsmoNaviGetsSecondsWithTwoDecimalsOrTheAddress) {
    const auto program = MakeProgram("ZmapNet/bin/its-moNavi");
    WriteKey(kItsmoNaviKey, "InstallPath", (Dir() / "ZmapNet").string());

    ASSERT_TRUE(ShowItsmoNaviMap(Params(0, kLat, kLon, kAddress)));
    ASSERT_TRUE(ShowItsmoNaviMap(Params(1, kLat, kLon, kAddress)));
    EXPECT_FALSE(ShowItsmoNaviMap(Params(2, kLat, kLon, kAddress)));
    ASSERT_EQ(launcher_.Runs().size(), 2u);
    EXPECT_EQ(launcher_.Runs()[0].program, program);
    // Milliseconds divided by 1000 with two decimals, longitude first: 128'412'340 becomes
    // 128412.34.
    EXPECT_EQ(launcher_.Runs()[0].args, (Args{"1", "tokyo", "second", "503000.00/128412.34", "g", "1", "0"}));
    EXPECT_EQ(launcher_.Runs()[1].args, (Args{"3", kAddress, "g", "1", "0"}));
}

TEST_F(CommandLineMaps, GrandMapGetsDecimalDegreesAndRunsInItsOwnFolder) {
    const auto program = MakeProgram("Grand Map/GrandMap");
    WriteKey(kGrandMapKey, "Install Directory", (Dir() / "Grand Map").string() + "/");

    ASSERT_TRUE(ShowGrandMap(Params(0, kLat, kLon, "")));
    ASSERT_TRUE(ShowGrandMap(Params(0, kLat, 0, kAddress)));  // half a position: the address
    ASSERT_EQ(launcher_.Runs().size(), 2u);
    EXPECT_EQ(launcher_.Runs()[0].program, program);
    EXPECT_EQ(launcher_.Runs()[0].workingDir, program.parent_path());
    // Latitude comes first here, and milliseconds are divided by 3'600'000: 128'412'340 gives
    // 35.670094.
    EXPECT_EQ(launcher_.Runs()[0].args, (Args{"/M", "35.670094", "139.722222", "2500"}));
    EXPECT_EQ(launcher_.Runs()[1].args, (Args{"/A", kAddress, "2500"}));
}

TEST_F(CommandLineMaps, NotInstalledWhenTheRegistryOrTheProgramSaysSo) {
    const TMapSearchParams p = Params(0, kLat, kLon, kAddress);
    EXPECT_FALSE(ShowZenrinMap(p));
    EXPECT_FALSE(ShowItsmoNaviMap(p));
    EXPECT_FALSE(ShowGrandMap(p));
    // Three ways to be absent: a blank value, a folder without the program, and a folder that does
    // not exist. None of them may reach the launcher.
    WriteKey(kZenrinKey, "Directory", "   ");
    WriteKey(kItsmoNaviKey, "InstallPath", Dir().string());  // a folder without the program
    WriteKey(kGrandMapKey, "Install Directory", (Dir() / "none").string());
    EXPECT_FALSE(ShowZenrinMap(p));
    EXPECT_FALSE(ShowItsmoNaviMap(p));
    EXPECT_FALSE(ShowGrandMap(p));
    EXPECT_TRUE(launcher_.Runs().empty());

    // A program named but not startable is not installed either.
    WriteKey(kZenrinKey, "Directory", (Dir() / "gone").string());
    // A default result means "not started". For Zenrin the path is not looked up on disk
    // beforehand, so the launcher's answer decides.
    ProcessResult notStarted;
    launcher_.QueueResult(notStarted);
    EXPECT_FALSE(ShowZenrinMap(p));
}

TEST_F(CommandLineMaps, WebMapOpensThePositionOnTheWorldDatumOrTheEncodedAddress) {
    // Each byte of the address is percent-encoded, plain letters included, so CP932 or reserved
    // characters need no special case.
    EXPECT_EQ(WebMapUrl(Params(0, 0, 0, "ABC"), kDefaultWebMapHost), "https://www.google.com/maps?q=%41%42%43");
    // 35.0 and 135.0 degrees converted to the World Geodetic System
    EXPECT_EQ(WebMapUrl(Params(0, 126'000'000, 486'000'000, "ABC"), "maps.example.jp:8443"),
              "https://maps.example.jp:8443/maps?q=35.003216,134.997218");
    // A zero longitude makes the position incomplete, so the address is used.
    EXPECT_EQ(WebMapUrl(Params(0, 126'000'000, 0, "ABC"), kDefaultWebMapHost), "https://www.google.com/maps?q=%41%42%43");
    EXPECT_EQ(WebMapUrl(Params(2, 126'000'000, 486'000'000, "ABC"), kDefaultWebMapHost), "");
    // The host must be a bare name with an optional numeric port; a path, a user part, an empty or
    // malformed port, or a leading dot yields no address at all.
    for (const char* host : {"", "evil.example/x?q=", "user@host", "host:", "host:99999x", ".host"})
        EXPECT_EQ(WebMapUrl(Params(1, 0, 0, "ABC"), host), "") << host;

    ASSERT_TRUE(ShowGoogleMap(Params(1, 0, 0, "ABC")));
    EXPECT_EQ(launcher_.Opened(), (Args{"https://www.google.com/maps?q=%41%42%43"}));
    // A browser that cannot be opened is reported.
    launcher_.openResult = false;
    EXPECT_FALSE(ShowGoogleMap(Params(1, 0, 0, "ABC")));
    EXPECT_FALSE(ShowGoogleMap(Params(1, 0, 0, "ABC"), "bad/host"));
    // The refused open was still recorded as the second entry; "bad/host" gave no address and
    // never got to the launcher.
    EXPECT_EQ(launcher_.Opened().size(), 2u);
}

}  // namespace
}  // namespace qv
