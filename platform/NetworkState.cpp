#include "NetworkState.h"

#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT: the route is a dead end

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<unsigned long long> Hex(std::string_view text) {
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool AllZero(std::string_view text) { return !text.empty() && text.find_first_not_of('0') == std::string_view::npos; }

bool UsableDefault(std::string_view iface, std::string_view flagsText) {
    const std::optional<unsigned long long> flags = Hex(flagsText);
    return flags && (*flags & kRouteUp) && !(*flags & kRouteReject) && iface != "lo";
}

template <typename IsDefault>
bool AnyLine(std::string_view text, IsDefault isDefault) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (isDefault(Fields(text.substr(0, end)))) return true;
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return false;
}

std::optional<std::string> ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool HasDefaultRoute(std::string_view ipv4Routes, std::string_view ipv6Routes) {
    const bool ipv4 = AnyLine(ipv4Routes, [](const std::vector<std::string_view>& f) {
        return f.size() >= 8 && AllZero(f[1]) && AllZero(f[7]) && UsableDefault(f[0], f[3]);
    });
    return ipv4 || AnyLine(ipv6Routes, [](const std::vector<std::string_view>& f) {
        return f.size() >= 10 && f[0].size() == 32 && AllZero(f[0]) && AllZero(f[1]) && UsableDefault(f[9], f[8]);
    });
}

bool InternetConnectionPossible() {
    const std::optional<std::string> ipv4 = ReadText("/proc/net/route");
    const std::optional<std::string> ipv6 = ReadText("/proc/net/ipv6_route");
    if (!ipv4 && !ipv6) return true;
    return HasDefaultRoute(ipv4.value_or(std::string()), ipv6.value_or(std::string()));
}

}  // namespace qv
