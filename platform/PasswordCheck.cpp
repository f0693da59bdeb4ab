/*
 * Turns typed passwords into one-line salted hashes and checks typed text against them. Hash trims
 * the text, draws a salt, derives the key and joins the fields with '$'; Verify takes such a line
 * apart through Parse and derives again with the salt and iteration count found there. Both go
 * through the same Trim and Derive, so changing what either yields stops existing stored lines
 * from matching. No state is kept between calls.
 */
#include "platform/PasswordCheck.h"

#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qv::password {
namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Parse returns one only with salt and hash of exactly kSaltBytes and kHashBytes; Derive and the
// compare in Verify read those lengths unchecked.
struct Parsed {
    int iterations = 0;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> hash;
};

std::string ToHex(const unsigned char* bytes, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 0xF]);
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;  // upper case is not the stored form
}

std::optional<std::vector<unsigned char>> FromHex(std::string_view hex, std::size_t bytes) {
    // Checked first, so that the index 2 * i + 1 below stays inside hex.
    if (hex.size() != bytes * 2) return std::nullopt;
    std::vector<unsigned char> out(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const int hi = HexDigit(hex[2 * i]);
        const int lo = HexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    return out;
}

std::optional<Parsed> Parse(std::string_view stored) {
    std::array<std::string_view, 4> parts;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dollar = stored.find('$');
        // The first three fields must end in '$' and the fourth must not: "a$b$c" fails at i = 2,
        // a fifth field at i = 3.
        if ((dollar == std::string_view::npos) != (i == parts.size() - 1)) return std::nullopt;
        parts[i] = stored.substr(0, dollar);
        stored = dollar == std::string_view::npos ? std::string_view() : stored.substr(dollar + 1);
    }
    if (parts[0] != kScheme) return std::nullopt;
    Parsed p;
    const char* end = parts[1].data() + parts[1].size();
    auto [ptr, ec] = std::from_chars(parts[1].data(), end, p.iterations);
    // Refuses trailing characters ("600x"), overflow and leading zeros; a minus sign gets through
    // from_chars and falls to the range check.
    if (ec != std::errc() || ptr != end || parts[1].empty() || parts[1][0] == '0') return std::nullopt;
    if (p.iterations < 1 || p.iterations > kMaxIterations) return std::nullopt;
    auto salt = FromHex(parts[2], kSaltBytes);
    auto hash = FromHex(parts[3], kHashBytes);
    if (!salt || !hash) return std::nullopt;
    p.salt = std::move(*salt);
    p.hash = std::move(*hash);
    return p;
}

bool Derive(std::string_view trimmed, const unsigned char* salt, int iterations, unsigned char* out) {
    return PKCS5_PBKDF2_HMAC(trimmed.data(), static_cast<int>(trimmed.size()), salt, kSaltBytes, iterations,
                             EVP_sha256(), kHashBytes, out) == 1;
}

}  // namespace

std::string Trim(std::string_view typed) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and be
    // trimmed as blanks.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; };
    while (!typed.empty() && isBlank(typed.front())) typed.remove_prefix(1);
    while (!typed.empty() && isBlank(typed.back())) typed.remove_suffix(1);
    return std::string(typed);
}

std::string Hash(std::string_view typed, int iterations) {
    if (iterations < 1 || iterations > kMaxIterations) return {};
    unsigned char salt[kSaltBytes];
    unsigned char hash[kHashBytes];
    if (RAND_bytes(salt, sizeof salt) != 1) return {};
    if (!Derive(Trim(typed), salt, iterations, hash)) return {};
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + ToHex(salt, sizeof salt) + "$" +
           ToHex(hash, sizeof hash);
}

bool Verify(std::string_view typed, std::string_view stored) {
    std::optional<Parsed> p = Parse(stored);
    if (!p) return false;
    unsigned char hash[kHashBytes];
    if (!Derive(Trim(typed), p->salt.data(), p->iterations, hash)) return false;
    // Takes the same time wherever the first difference lies, so timing does not tell how much of
    // the hash matched.
    return CRYPTO_memcmp(hash, p->hash.data(), kHashBytes) == 0;
}

bool IsWellFormed(std::string_view stored) { return Parse(stored).has_value(); }

bool CanBeTyped(std::string_view trimmed) {
    // Counts bytes, which equal characters once the loop has let only ASCII through.
    if (trimmed.empty() || trimmed.size() > kMaxTypedLength) return false;
    for (const char c : trimmed)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

}  // namespace qv::password
