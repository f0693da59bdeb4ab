// The web map service, opened in the desktop's browser at the position or the address.
#pragma once

#include <string>
#include <string_view>

#include "maplinks/MapCmn.h"
#include "app/settings/Settings.h"

namespace qv {

// The address opened: https://<host>/maps?q=<latitude,longitude on the World Geodetic System, or
// the percent-encoded address>. Empty for a mode other than 0 and 1 or a host that is not a plain
// host name (with an optional port).
std::string WebMapUrl(const TMapSearchParams& params, std::string_view host);

// Opens it without waiting. False when there is nothing to open or the browser could not be opened.
bool ShowGoogleMap(const TMapSearchParams& params, std::string_view host = kDefaultWebMapHost);

}  // namespace qv
