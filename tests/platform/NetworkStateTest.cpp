/*
 * Feeds hand-built interface lists to HasConnectedInterface, so the answers don't hang on the
 * network of the machine that runs the tests.
 */
#include "platform/NetworkState.h"

#include <net/if.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

namespace {

using qv::HasConnectedInterface;
using qv::InterfaceAddress;

// Both flags are needed: the rows with IFF_RUNNING alone or IFF_UP alone expect false.
constexpr unsigned kUp = IFF_UP | IFF_RUNNING;

TEST(NetworkState, AConnectionCanBeTriedThroughAnInterfaceThatIsUpWithItsLinkAndAnAddress) {
    const InterfaceAddress loopback{"lo", kUp | IFF_LOOPBACK, AF_INET};
    // The loopback in front of most rows has both flags and an IPv4 address, so only IFF_LOOPBACK
    // can rule it out.
    const struct {
        const char* name;
        std::vector<InterfaceAddress> addresses;
        bool possible;
    } cases[] = {
        {"a wired IPv4 address", {loopback, {"eth0", kUp, AF_INET}}, true},
        {"an IPv6 address only", {loopback, {"wlan0", kUp, AF_INET6}}, true},
        {"the loopback alone", {loopback, {"lo", kUp | IFF_LOOPBACK, AF_INET6}}, false},
        {"no interfaces at all", {}, false},
        {"an interface switched off", {loopback, {"eth0", IFF_RUNNING, AF_INET}}, false},
        {"a cable pulled out (up, no link)", {loopback, {"eth0", IFF_UP, AF_INET}}, false},
        {"a link without an address yet", {loopback, {"eth0", kUp, AF_PACKET}, {"eth0", kUp, 0}}, false},
        {"one of several that is connected", {{"eth0", IFF_UP, AF_INET}, {"wlan0", kUp, AF_INET}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(HasConnectedInterface(c.addresses), c.possible) << c.name;
}

}  // namespace
