#include "outside/mapprograms/MapUnits.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace qv {
namespace {

// n / d (d > 0) rounded half away from zero, in whole numbers: exact wherever n is.
std::int64_t DivideHalfAway(std::int64_t n, std::int64_t d) {
    const std::int64_t q = n / d;
    const std::int64_t r = n % d;
    if (2 * (r < 0 ? -r : r) < d) return q;
    return n < 0 ? q - 1 : q + 1;
}

}  // namespace

std::int64_t MsToSec256(std::int64_t ms) { return DivideHalfAway(ms * 256, 1000); }

std::int64_t Sec256ToMs(std::int64_t sec256) { return DivideHalfAway(sec256 * 1000, 256); }

TDmsPosition MsToDms(std::int64_t ms) {
    return {ms / kMsPerDegree, (ms % kMsPerDegree) / 60'000, (ms % 60'000) / 1000, ms % 1000};
}

long double MsToDegrees(std::int64_t ms) { return static_cast<long double>(ms) / static_cast<long double>(kMsPerDegree); }

// to_chars rather than printf: the program runs under the user's locale, and a locale with a
// decimal comma would change the numbers the map programs read.
std::string FixedText(long double value, int decimals) {
    char buffer[128];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string FormatDmsText(std::uint32_t ms) {
    if (ms == 0) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%u/%02u/%05u", ms / 3'600'000u, ms % 3'600'000u / 60'000u, ms % 60'000u);
    return text;
}

std::uint32_t ParseDmsText(const std::string& text) {
    const std::size_t a = text.find('/');
    const std::size_t b = a == std::string::npos ? a : text.find('/', a + 1);
    if (b == std::string::npos) return 0;
    // A part that is not a number makes the whole text none.
    bool ok = true;
    const auto number = [&ok](std::string_view t) -> std::uint64_t {
        std::uint64_t v = 0;
        const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || t.size() > 9 || error != std::errc() || end != t.data() + t.size()) ok = false;
        return v;
    };
    const std::string_view t(text);
    const std::uint64_t ms = number(t.substr(0, a)) * 3'600'000 + number(t.substr(a + 1, b - a - 1)) * 60'000 +
                             number(t.substr(b + 1));
    return !ok || ms > UINT32_MAX ? 0 : static_cast<std::uint32_t>(ms);
}

}  // namespace qv
