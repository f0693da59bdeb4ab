// The start-up and administrator passwords are only ever compared, never shown or recovered: the
// administrator tool stores a salted PBKDF2 hash of each, and the program checks typed text
// against it.
//
// Stored form (one line of ASCII):
//
//     pbkdf2-sha256$<iterations>$<salt>$<hash>
//
// iterations is decimal (1 to 10,000,000), salt 16 bytes and hash 32 bytes, both lower-case hex.
// The hash is PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the typed text with its blanks and control
// characters at both ends removed. Anything that does not parse as this form matches no password.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::password {

inline constexpr int kDefaultIterations = 600000;
inline constexpr int kMaxIterations = 10000000;

// The typed text as it is hashed: blanks and control characters removed at both ends.
std::string Trim(std::string_view typed);

// The stored form of typed (trimmed first), with a fresh random salt. Empty when the random source
// fails or iterations is out of range.
std::string Hash(std::string_view typed, int iterations = kDefaultIterations);

// True when stored is well formed and typed (trimmed first) hashes to it.
bool Verify(std::string_view typed, std::string_view stored);

bool IsWellFormed(std::string_view stored);

// The longest password the program's dialogs take, in characters.
inline constexpr std::size_t kMaxTypedLength = 16;

// True when a password (already trimmed) can be typed into the program's password dialogs: 1 to
// 16 characters, each printable ASCII 0x21-0x7E, as the dialogs take them with the input method
// off. A password that cannot be typed would lock the users out for good.
bool CanBeTyped(std::string_view trimmed);

}  // namespace qv::password
