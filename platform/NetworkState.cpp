/*
 * Judges from the kernel's interface list whether a connection is worth trying; no packet goes to
 * a remote host.
 */
#include "platform/NetworkState.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace qv {

bool HasConnectedInterface(const std::vector<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& a : addresses) {
        const bool connected = (a.flags & IFF_UP) && (a.flags & IFF_RUNNING) && !(a.flags & IFF_LOOPBACK);
        if (connected && (a.family == AF_INET || a.family == AF_INET6)) return true;
    }
    return false;
}

bool InternetConnectionPossible() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return true;
    std::vector<InterfaceAddress> addresses;
    // An entry without an address gets family 0, which HasConnectedInterface rejects. Names are
    // copied, so the list can be freed before the check.
    for (const ifaddrs* i = list; i; i = i->ifa_next)
        addresses.push_back({i->ifa_name ? i->ifa_name : "", i->ifa_flags, i->ifa_addr ? i->ifa_addr->sa_family : 0});
    ::freeifaddrs(list);
    return HasConnectedInterface(addresses);
}

}  // namespace qv
