// The enciphered part of a self-extracting file, shared by Nirasko.so and its restore program.
//
// Layout: magic "QVSX1", uint32 (little-endian) PBKDF2-HMAC-SHA256 iteration count, 16-byte random
// salt, 12-byte random nonce (together the header, which is the GCM associated data), the AES-256-GCM
// cipher text, and the 16-byte tag. A self-extracting file is the restore program, the container,
// and at the very end the container's length as uint64 (little-endian) followed by "QVSXEND1".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nirasko {

inline constexpr std::uint32_t kIterations = 600'000;
// A count above this was not written by us: a crafted file would otherwise make every password try
// take minutes before it could be told wrong.
inline constexpr std::uint32_t kMaxIterations = 2'000'000;
inline constexpr std::size_t kHeaderSize = 5 + 4 + 16 + 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::string_view kTrailerMagic = "QVSXEND1";
inline constexpr std::size_t kTrailerSize = 8 + 8;

// The container of plain under password; nothing when the cipher library fails.
std::optional<std::string> Seal(std::string_view plain, std::string_view password,
                                std::uint32_t iterations = kIterations);
// Whether the container can be one that Seal wrote: its magic, room for the tag, and an iteration
// count from 1 to kMaxIterations. Tells a damaged file before any key is derived.
bool IsSoundContainer(std::string_view container);
// The plain text; nothing for a wrong password or a damaged container (refused before deriving).
std::optional<std::string> Open(std::string_view container, std::string_view password);

// The container at the end of a self-extracting file's bytes; nothing when there is none.
std::optional<std::string_view> ContainerOf(std::string_view file);
// The trailer that follows a container of size bytes.
std::string Trailer(std::uint64_t size);

}  // namespace nirasko
