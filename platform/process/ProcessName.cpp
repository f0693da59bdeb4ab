#include "platform/process/ProcessName.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <limits>
#include <random>

#include "platform/process/ProcessFacts.h"

namespace qv::process {
namespace {

constexpr std::size_t kHostChars = 24;
constexpr std::size_t kUniqueChars = 8;

bool AllOf(std::string_view text, bool (*allowed)(char)) {
    for (const char c : text)
        if (!allowed(c)) return false;
    return !text.empty();
}
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool LowerHex(char c) { return Digit(c) || (c >= 'a' && c <= 'f'); }
bool HostChar(char c) { return Digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A number as the writer spells it: digits alone, no leading zero, not 0, within max.
template <typename T>
std::optional<T> Number(std::string_view text, T max) {
    if (!AllOf(text, Digit) || text.front() == '0') return std::nullopt;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return value;
}

}  // namespace

std::string FreshProcessName() {
    // A counter mixed with a random start: names of one process never repeat, and a name left by
    // an earlier process of the same number is unlikely to be met (O_EXCL settles it when it is).
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    char unique[kUniqueChars + 1];
    std::snprintf(unique, sizeof unique, "%08x", (seed + counter.fetch_add(1) * 2654435761u) & 0xFFFFFFFFu);
    const std::uint64_t space = OwnPidSpace();
    return HostTag() + "-" + std::to_string(::getpid()) + (space != 0 ? "." + std::to_string(space) : std::string()) +
           "-" + unique;
}

std::optional<NamedProcess> ReadProcessName(std::string_view name) {
    // host-process-unique: neither the host nor the process holds a '-'.
    const std::size_t first = name.find('-');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = name.find('-', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view host = name.substr(0, first), process = name.substr(first + 1, second - first - 1),
                           unique = name.substr(second + 1);
    if (host.size() > kHostChars || !AllOf(host, HostChar) || unique.size() != kUniqueChars || !AllOf(unique, LowerHex))
        return std::nullopt;
    const std::size_t dot = process.find('.');
    const std::optional<pid_t> pid = Number<pid_t>(process.substr(0, dot), std::numeric_limits<pid_t>::max());
    if (!pid) return std::nullopt;
    NamedProcess named{std::string(host), *pid, 0};
    if (dot != std::string_view::npos) {
        const std::optional<std::uint64_t> space =
            Number<std::uint64_t>(process.substr(dot + 1), std::numeric_limits<std::uint64_t>::max());
        if (!space) return std::nullopt;
        named.space = *space;
    }
    return named;
}

}  // namespace qv::process
