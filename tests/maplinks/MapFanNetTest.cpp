/*
 * Checks the MapFan.net and MapFan PLANNER links, which talk to the same kind of automation object
 * under two class names. A link needs the class key in the registry first and then an object from
 * the maker. The fixture installs a maker for each class but registers neither, so each test
 * chooses what counts as present. Both makers share one state, where the test sets the answers and
 * reads the calls.
 */
#include "maplinks/MapFanNet.h"

#include <gtest/gtest.h>

#include "tests/maplinks/FakeMapObjects.h"
#include "tests/maplinks/MapLinkFixture.h"
#include "platform/testing/ScriptedMessageBox.h"
#include "platform/text/SjisLiteral.h"

namespace qv {
namespace {

using testing_support::FakeMapFanCooperate;
using testing_support::FakeMapFanState;
using Calls = std::vector<std::string>;

class MapFanNet : public testing_support::MapLinkFixture {
protected:
    MapFanNet()
        : net_(kMapFanNetClass, [this] { return std::make_unique<FakeMapFanCooperate>(state_); }),
          plan_(kMapFanPlanClass, [this] { return std::make_unique<FakeMapFanCooperate>(state_); }) {}

    // Declared before the makers, whose functions refer to it, so it is destroyed after them.
    FakeMapFanState state_;
    ScopedAutomationMaker net_;
    ScopedAutomationMaker plan_;
};

TEST_F(MapFanNet, InstalledOnlyWhileRegisteredAndReady) {
    EXPECT_FALSE(IsMapFanNetInstalled());  // a maker but no class key
    RegisterClass(kMapFanNetClass);
    EXPECT_TRUE(IsMapFanNetInstalled());
    // PLANNER has a working maker and the same ready state, but its own class key is missing; the
    // key of MapFan.net does not count for it.
    EXPECT_FALSE(IsMapFanPlanInstalled());
    state_.ready = 0;
    EXPECT_FALSE(IsMapFanNetInstalled());
    state_.ready = 1;
    // The flag stays 1 from here on, so only the result of the call can turn the answer to false.
    state_.readyResult = std::nullopt;
    EXPECT_FALSE(IsMapFanNetInstalled());
    // Any number other than 0 is tried here in place of a missing answer. The constant is too
    // large for a positive 32-bit int and is stored as a negative one.
    state_.readyResult = 0x80004005;
    EXPECT_FALSE(IsMapFanNetInstalled());
}

TEST_F(MapFanNet, EachModeFallsBackToTheOtherKindWhenItsOwnDidNotSucceed) {
    RegisterClass(kMapFanNetClass);
    // Longitude comes first: 503'000'000 ms is 128'768'000, and 128'412'340 ms is 32'873'559 after
    // rounding.
    const std::string position = "position 128768000 32873559 1562";  // 1/256 s
    const std::string address = "address 4";
    struct Case {
        int mode;
        std::uint32_t latitude;
        const char* addressUtf8;
        std::optional<int> addressResult;
        std::optional<int> positionResult;
        Calls calls;
        bool message;
    };
    // A result of 0 ends the run, and another number sends the link on to the other kind if there
    // is one. An empty result is different: no second try, but a message. With latitude 0 there is
    // no position to fall back to, so the third row stops after the address.
    const Case cases[] = {
        {1, 128'412'340, "東京都港", 1, 0, {address, position}, false},  // address not found: the position
        {1, 128'412'340, "東京都港", 0, 0, {address}, false},
        {1, 0, "東京都港", 1, 0, {address}, false},
        {0, 128'412'340, "東京都港", 0, 0, {position}, false},  // the address is not sent
        {0, 128'412'340, "東京都港", 0, 5, {position, address}, false},
        {0, 0, "", 0, 0, {}, false},
        {1, 128'412'340, "東京都港", std::nullopt, 0, {address}, true},  // a failed call ends the run
        {0, 128'412'340, "東京都港", 0, std::nullopt, {position}, true},
    };
    for (const Case& c : cases) {
        state_ = {};
        state_.addressResult = c.addressResult;
        state_.positionResult = c.positionResult;
        TMapSearchParams p;
        p.Mode = c.mode;
        p.Latitude = c.latitude;
        // Stays set even in rows with latitude 0, so those rows also show that half a position is
        // not sent.
        p.Longitude = 503'000'000;
        p.Address = text::Sjis(c.addressUtf8);
        ScriptedMessageBox boxes;
        // An answer is queued only for the rows in which the link has to report a failure.
        if (c.message) boxes.QueueAnswer(IDOK);
        TMapFanNetView view(nullptr);
        view.SetSearchParams(p);
        view.ShowModal();
        EXPECT_EQ(state_.calls, c.calls) << c.mode << " " << c.latitude;
        if (c.message) {
            EXPECT_TRUE(boxes.TextIs(0, "MapFan.net が表示できませんでした\r\nMapFan.net のインストール状況を確認してください"));
        }
    }
}

TEST_F(MapFanNet, AnObjectThatCannotBeMadeIsReportedInTheProductsWords) {
    // PLANNER's class is not registered
    ScriptedMessageBox boxes;
    boxes.QueueAnswer(IDOK);
    TMapFanPLANView view(nullptr);
    TMapSearchParams p;
    // Any position with both values non-zero will do; it gives the link something to show, so that
    // it gets as far as making the object.
    p.Latitude = p.Longitude = 1;
    EXPECT_EQ(view.SetSearchParams(p), kShowPosition);
    view.ShowModal();
    EXPECT_TRUE(boxes.TextIs(
        0, "MapFan PLANNER の連携オブジェクトが生成できませんでした\r\n一度 MapFan PLANNER を単体起動させてください"));
    EXPECT_TRUE(boxes.CaptionIs(0, "Tovana2017 Ver.21.5 Omnar"));
    EXPECT_TRUE(boxes.FlagsAre(0, MB_OK | MB_ICONINFORMATION));
    // The maker for this class would have worked, but without the class key it must not be
    // reached.
    EXPECT_TRUE(state_.calls.empty());
}

}  // namespace
}  // namespace qv
