/*
 * Checks the pure rules beneath the map links: unit conversion of positions, the datum shift, URL
 * encoding, and the choice between position and text. The mode functions are run over tables in
 * which each row gives the inputs and the expected outcome. No registry, window or map program is
 * needed, so the tests share no state and can run in any order.
 */
#include "maplinks/MapCmn.h"

#include <gtest/gtest.h>

#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

// Milliseconds times 256/1000 give 1/256 s: 128'412'345 becomes 32'873'560.32 and is held as
// 32'873'560. Going back gives 128'412'343.75, rounded to 128'412'344, so a round trip may shift a
// position by 1 ms.
TEST(MapCmn, UnitsOfAPosition) {
    struct Case {
        std::int64_t ms;
        std::int64_t sec256;
    };
    // ms -> 1/256 s (rounded half away from zero)
    for (const Case& c : {Case{128'412'345, 32'873'560}, Case{128'412'340, 32'873'559}, Case{503'000'000, 128'768'000},
                          Case{0, 0}, Case{-128'412'345, -32'873'560}})
        EXPECT_EQ(MsToSec256(c.ms), c.sec256) << c.ms;
    // 1/256 s -> ms; 16/256 s is exactly 62.5 ms
    for (const Case& c : {Case{128'412'344, 32'873'560}, Case{63, 16}, Case{-63, -16}, Case{59, 15}})
        EXPECT_EQ(Sec256ToMs(c.sec256), c.ms) << c.sec256;

    // 35 degrees take 126'000'000 ms and 40 minutes 2'400'000 ms, which leaves 12'345 ms, that is
    // 12 s and 345 ms.
    const TDmsPosition dms = MsToDms(128'412'345);
    EXPECT_EQ(dms.Degrees, 35);
    EXPECT_EQ(dms.Minutes, 40);
    EXPECT_EQ(dms.Seconds, 12);
    EXPECT_EQ(dms.Milliseconds, 345);
    // 5'400'000 / 3'600'000 is 1.5, which binary floating point holds exactly, so an exact
    // comparison works here.
    EXPECT_EQ(MsToDegrees(5'400'000), 1.5L);
}

TEST(MapCmn, TokyoDatumToWorldGeodeticSystem) {
    long double latitude = 35.0L, longitude = 135.0L;
    // Both arguments are overwritten. At this point the latitude grows by about 0.0032 degrees and
    // the longitude shrinks by about 0.0028, so swapped arguments or a reversed direction would
    // show.
    ConvertTokyoToWorld(latitude, longitude);
    EXPECT_NEAR(static_cast<double>(latitude), 35.00321609, 1e-11);
    EXPECT_NEAR(static_cast<double>(longitude), 134.997217865, 1e-11);
}

TEST(MapCmn, EveryByteOfTheUtf8TextIsPercentEncoded) {
    EXPECT_EQ(EncodeUrlUtf8("abc"), "%61%62%63");
    EXPECT_EQ(EncodeUrlUtf8(""), "");
    // The input is Shift_JIS and is turned into UTF-8 before encoding, hence three escapes for
    // each kanji. The space becomes %20, not a plus sign.
    EXPECT_EQ(EncodeUrlUtf8(text::Sjis("東 京")), "%E6%9D%B1%20%E4%BA%AC");
}

TEST(MapCmn, ModeRules) {
    // The link windows' rule.
    struct LinkCase {
        int mode;
        bool position;
        const char* text;
        bool noTextSearch;
        // Matters in the table where the text was dropped and no position is left: the same inputs
        // give kNothingFromText without it and kNothingOldVersion with it.
        bool gives4;
        int wantMode;
        int wantResult;
        bool textKept;
    };
    // Mode 0 prefers the position and Mode 1 the text. The mode switches to the other kind when
    // its own is missing and the other is there; with neither, it stays and the result names the
    // kind that was asked for.
    const LinkCase linkCases[] = {
        {0, true, "x", false, false, 0, kShowPosition, true},
        {0, false, "", false, false, 0, kNothingFromPosition, true},
        {0, false, "x", false, false, 1, kShowText, true},
        {1, true, "x", false, false, 1, kShowText, true},
        {1, true, "", false, false, 0, kShowPosition, true},
        {1, false, "", false, false, 1, kNothingFromText, true},
        // programs without a text search drop the text in Mode 1 only
        {1, true, "x", true, false, 0, kShowPosition, false},
        {1, false, "x", true, false, 1, kNothingFromText, false},
        {1, false, "x", true, true, 1, kNothingOldVersion, false},
        {0, false, "x", true, true, 1, kShowText, true},
    };
    for (const LinkCase& c : linkCases) {
        // Mode and text are changed in place, so each row works on copies and the row itself
        // remains for the comparison.
        std::int32_t mode = c.mode;
        std::string text = c.text;
        EXPECT_EQ(ResolveLinkMode(mode, c.position, text, c.noTextSearch, c.gives4), c.wantResult)
            << c.mode << c.position << c.text << c.noTextSearch;
        EXPECT_EQ(mode, c.wantMode);
        EXPECT_EQ(text == c.text, c.textKept);
    }

    // The command-line links' rule, and the its-mo NAVI and web map rule.
    struct TargetCase {
        int mode;
        bool position;
        bool address;
        int commandLineMode;
        MapTarget target;
    };
    // The two functions must agree row by row: 0 goes with Position, 1 with Address. A mode
    // outside these, here 2, is passed through unchanged and selects Nothing even though both a
    // position and an address are given.
    const TargetCase targetCases[] = {
        {0, true, true, 0, MapTarget::Position},
        {0, false, true, 1, MapTarget::Address},
        {0, false, false, 0, MapTarget::Position},
        {1, true, false, 0, MapTarget::Position},
        {1, true, true, 1, MapTarget::Address},
        {1, false, false, 1, MapTarget::Address},
        {2, true, true, 2, MapTarget::Nothing},
    };
    for (const TargetCase& c : targetCases) {
        EXPECT_EQ(ResolveCommandLineMode(c.mode, c.position, c.address), c.commandLineMode) << c.mode << c.position << c.address;
        EXPECT_EQ(ChooseMapTarget(c.mode, c.position, c.address), c.target) << c.mode << c.position << c.address;
    }
    // Only one coordinate is no position.
    EXPECT_FALSE(HasPosition(128'412'340, 0));
}

}  // namespace
}  // namespace qv
