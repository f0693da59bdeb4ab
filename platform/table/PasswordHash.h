// The table password is never stored: a table keeps a random salt and SHA-256(salt || password).
#pragma once

#include <string>
#include <string_view>

namespace qv::table {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kHashBytes = 32;

// A fresh random salt of kSaltBytes bytes; throws std::runtime_error when no randomness is available.
std::string NewSalt();

// SHA-256 of salt followed by password (kHashBytes bytes).
std::string HashPassword(std::string_view salt, std::string_view password);

// Whether password hashes to hash under salt, compared in constant time.
bool PasswordMatches(std::string_view salt, std::string_view hash, std::string_view password);

}  // namespace qv::table
