// Whether the machine could reach the internet now: our stand-in for asking the system for its
// connected state before the news and update checks try the service.
//
// Linux lists its routes in two tables of text, one line a route:
//   /proc/net/route       Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
//                         (a header line first; addresses and flags in hexadecimal)
//   /proc/net/ipv6_route  Destination PrefixLength Source SourceLength NextHop Metric RefCnt Use
//                         Flags Iface (no header)
// A connection to the internet can be tried when a default route (destination and mask zero) is up
// and leads out through an interface other than the loopback; the kernel's own "unreachable"
// default on the loopback does not count. This is what the desktop's network monitors decide by
// too, and it needs two small reads where loading a monitor costs a library and a bus connection.
#pragma once

#include <string_view>

namespace qv {

// The answer for the two tables' texts. Lines that are not routes are passed over.
bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes);

// The answer for this machine now. Where neither table can be read, yes: trying costs no more than
// a failed connection, and saying no would stop the checks for good on such a system.
bool InternetConnectionPossible();

}  // namespace qv
