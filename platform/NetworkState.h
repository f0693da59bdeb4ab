// Whether the machine could reach the internet now: our stand-in for asking the system for its
// connected state before the news and update checks try the service.
//
// As the system the program was made for answers it: a connection can be tried when some network
// interface other than the loopback is up, has its link (running) and holds an address. A machine
// on a local network that reaches the internet through a proxy has no route of its own out, and
// still counts. Asking the kernel for its interfaces takes one netlink round trip, where loading
// the desktop's network monitor cost a library, a bus connection and 11-16 ms of the start.
#pragma once

#include <string>
#include <vector>

namespace qv {

// One address of an interface, as the kernel lists them.
struct InterfaceAddress {
    std::string name;
    unsigned flags = 0;  // IFF_* of the interface
    int family = 0;      // AF_* of the address; 0 for an interface listed without one
};

// The answer for a list of interface addresses.
bool HasConnectedInterface(const std::vector<InterfaceAddress>& addresses);

// The answer for this machine now. Where the interfaces cannot be listed, yes: trying costs no
// more than a failed connection, and saying no would stop the checks for good on such a system.
bool InternetConnectionPossible();

}  // namespace qv
