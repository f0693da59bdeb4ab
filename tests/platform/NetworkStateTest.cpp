#include "NetworkState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qv::HasDefaultRoute;

constexpr const char* kIpv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A machine on a local network with no way out: the subnet's route only.
constexpr const char* kIpv4Subnet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
constexpr const char* kIpv4Default = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
// The same default route with the interface down (RTF_UP clear).
constexpr const char* kIpv4DefaultDown = "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
// A default route that only covers a part of the space is no default.
constexpr const char* kIpv4HalfDefault = "tun0\t00000000\t00000000\t0001\t0\t0\t0\t00000080\t0\t0\t0\n";

constexpr const char* kIpv6Link =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n";
constexpr const char* kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000006 00000000 00000003     eth0\n";
// The kernel's own dead end for every address, on the loopback, flagged RTF_REJECT.
constexpr const char* kIpv6Unreachable =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

TEST(NetworkState, ADefaultRouteThatIsUpAndLeadsOutMeansAConnectionCanBeTried) {
    const std::string header = kIpv4Header;
    const struct {
        const char* name;
        std::string ipv4;
        std::string ipv6;
        bool possible;
    } cases[] = {
        {"IPv4 default through eth0", header + kIpv4Subnet + kIpv4Default, kIpv6Link, true},
        {"IPv6 default only", header + kIpv4Subnet, std::string(kIpv6Link) + kIpv6Default, true},
        {"subnet routes only", header + kIpv4Subnet, kIpv6Link, false},
        {"default route down", header + kIpv4DefaultDown, "", false},
        {"half of the space is no default", header + kIpv4HalfDefault, "", false},
        {"the loopback's unreachable default", header, kIpv6Unreachable, false},
        {"both tables empty", "", "", false},
        {"the header alone", header, "", false},
        {"lines cut short and without an end", header + "eth0\t00000000\t010200C0\t0003", "0000 00 0000", false},
        {"flags that are no number", header + "eth0\t00000000\t010200C0\tzz\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {"lines ending in CR LF", header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\r\n", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HasDefaultRoute(c.ipv4, c.ipv6), c.possible) << c.name;
}

}  // namespace
