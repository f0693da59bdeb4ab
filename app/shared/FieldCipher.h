// Enciphered address-book fields (the individual numbers, the protected memos and the common My
// Number of the settings): AES-128 (FIPS-197) in ECB mode over the plain bytes, the last block
// filled up with zero bytes.
//
// Field text format (stored books depend on it, so it never changes):
//   upper-case hexadecimal, two digits a byte, of
//     1 byte    length of the plain text in bytes (its low 8 bits)
//     16*k      the plain bytes enciphered block by block, the last block zero-filled
//   so 2 * (1 + 16 * ceil(n / 16)) characters for n plain bytes (34 for a 12-digit number). An
//   empty or all-blank plain text is stored as an empty text. Plain texts are trimmed and shorter
//   than 256 bytes.
//
// My Number file Quvarn215.mnb (in the user's data folder): the field text of the common My Number
// with every byte transformed (4-bit halves swapped, then all bits inverted); no header, no line
// end. Absent when the common My Number is empty.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// The cipher's own error: input of the wrong size.
class EAESError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A stream that could not be read or written to the end ("Stream read error", "Stream write error").
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key of the protected fields: the setting HIDDEN PARAMETER / ProtectKey (G().gProtectKey,
// where tests and the settings loader put it), or the old built-in key when that is empty.
std::string ProtectKey();

// Enciphers count bytes of source from its position (count 0: all of source from its start) into
// dest, block by block, a last partial block zero-filled. The key is the first 16 bytes of key,
// zero-filled when shorter.
void EncryptStreamECB(std::istream& source, std::int64_t count, std::string_view key, std::ostream& dest);
// Deciphers likewise; EAESError "Invalid buffer size for decryption" when the byte count is not a
// multiple of 16.
void DecryptStreamECB(std::istream& source, std::int64_t count, std::string_view key, std::ostream& dest);

// The field text of plain, trimmed (blanks and control characters at either end are not stored);
// empty when nothing is left.
std::string EncryptStr(std::string_view plain, std::string_view key);
// The plain text of a field text; empty for an empty text. A text that does not decipher to its
// stored length (wrong key, damaged text) ends the operation with SilentAbort; a deciphering part
// that is not whole blocks throws EAESError.
std::string DecryptStr(std::string_view hex, std::string_view key);

// The My Number file's byte transform; it is its own inverse.
std::string ScrambleMyNumberFile(std::string_view s);
std::string UnscrambleMyNumberFile(std::string_view s);

// Writes the field text of the common My Number to file (whole, atomically), or removes the file
// when fieldText is empty. False when that fails.
bool SaveMyNumberFile(const std::filesystem::path& file, std::string_view fieldText);
// The field text kept in file; empty when there is none.
std::string LoadMyNumberFile(const std::filesystem::path& file);

}  // namespace qv
