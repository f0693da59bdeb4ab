/*
 * Builds a web map address from a search record and hands it to the desktop's browser. The host is
 * checked first, then the position or the address text becomes the query. An empty string stands
 * for a refusal, and the opening step launches nothing when it gets one.
 */
#include "maplinks/Google.h"

#include "platform/ProcessLauncher.h"

namespace qv {
namespace {

// The host comes from the settings file: it must not be able to change the scheme, the path or
// the query of the address.
bool IsPlainHost(std::string_view host) {
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.front() == ':') return false;
    const std::size_t colon = host.find(':');
    // Without a colon the length is npos, so the whole host is checked as a name; "host:8080" is
    // cut to "host".
    const std::string_view name = host.substr(0, colon);
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!ok) return false;
    }
    if (colon == std::string_view::npos) return true;
    const std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

std::string WebMapUrl(const TMapSearchParams& params, std::string_view host) {
    if (!IsPlainHost(host)) return {};
    std::string query;
    switch (ChooseMapTarget(params.Mode, HasPosition(params.Latitude, params.Longitude), !params.Address.empty())) {
    case MapTarget::Nothing: return {};
    case MapTarget::Position: {
        long double latitude = MsToDegrees(params.Latitude);
        long double longitude = MsToDegrees(params.Longitude);
        // The conversion works in place and needs both coordinates, so both are turned into
        // degrees before it and written into the query after it.
        ConvertTokyoToWorld(latitude, longitude);
        query = FixedText(latitude, 6) + "," + FixedText(longitude, 6);
        break;
    }
    case MapTarget::Address: query = EncodeUrlUtf8(params.Address); break;
    }
    return "https://" + std::string(host) + "/maps?q=" + query;
}

bool ShowGoogleMap(const TMapSearchParams& params, std::string_view host) {
    const std::string url = WebMapUrl(params, host);
    return !url.empty() && ProcessLauncher::Current().OpenWithDesktop(url);
}

}  // namespace qv
