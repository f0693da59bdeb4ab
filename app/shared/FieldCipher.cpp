/*
 * Turns short texts into hexadecimal field texts and back, and keeps one such text in a file under
 * a simple byte transform. EncryptStr puts a length byte ahead of what EncryptStreamECB writes;
 * DecryptStr takes that byte off, deciphers the rest and compares the length of the result with
 * it. Both stream calls load their input into memory through ReadSource and hand whole blocks to
 * Crypt, which writes to dest only once OpenSSL has succeeded. The My Number file functions use no
 * key: the text they save and load is already a field text, so enciphering comes before saving and
 * deciphering after loading.
 */
#include "app/shared/FieldCipher.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <openssl/evp.h>

#include <QString>

#include "app/shared/AppSubText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/tempfiles/TempFiles.h"
#include "platform/text/TrimBlanks.h"

namespace qv {
namespace {

// Serves as the cipher's block size and as the AES-128 key length, which are both 16 bytes.
constexpr std::size_t kBlock = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::array<unsigned char, kBlock> KeyBytes(std::string_view key) {
    std::array<unsigned char, kBlock> k{};
    for (std::size_t i = 0; i < std::min(key.size(), kBlock); ++i) k[i] = static_cast<unsigned char>(key[i]);
    return k;
}

// The bytes a stream call works on: count 0 means the whole stream from its start, otherwise at
// most count bytes from the current position.
std::vector<unsigned char> ReadSource(std::istream& source, std::int64_t count) {
    // A stream that was read past its end carries failbit, with which seekg does nothing, so the
    // state is cleared before the rewind.
    if (count == 0) {
        source.clear();
        source.seekg(0, std::ios::beg);
    }
    // The length is found by seeking to the end and back, so source must be seekable; tellg gives
    // -1 when it fails.
    const std::streampos here = source.tellg();
    source.seekg(0, std::ios::end);
    const std::streampos end = source.tellg();
    source.seekg(here);
    if (here < 0 || end < 0 || !source) throw EStreamError("Stream read error");
    const std::int64_t left = static_cast<std::int64_t>(end - here);
    // A count beyond the end takes what is left: with 10 bytes left, a count of 16 gives 10, which
    // enciphering fills up to 16 and deciphering refuses. A negative count takes nothing.
    const std::int64_t take = count == 0 ? left : std::max<std::int64_t>(0, std::min(count, left));
    std::vector<unsigned char> bytes(static_cast<std::size_t>(take));
    if (take > 0 && !source.read(reinterpret_cast<char*>(bytes.data()), take)) throw EStreamError("Stream read error");
    return bytes;
}

// AES-128 over whole blocks, no padding of OpenSSL's own (the zero fill is the format's).
void Crypt(bool encrypt, const std::vector<unsigned char>& in, std::string_view key, std::ostream& dest) {
    if (in.empty()) return;
    const auto k = KeyBytes(key);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::vector<unsigned char> out(in.size() + kBlock);
    int written = 0;
    // The padding must be off before the update: otherwise OpenSSL holds back the last block when
    // deciphering. With it off and whole blocks given, the update delivers everything and no final
    // call is needed; a partial block shows as written falling short of the input size.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, k.data(), nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_CipherUpdate(ctx.get(), out.data(), &written, in.data(), static_cast<int>(in.size())) != 1 ||
        static_cast<std::size_t>(written) != in.size())
        throw EAESError("AES cipher failed");
    if (!dest.write(reinterpret_cast<const char*>(out.data()), written)) throw EStreamError("Stream write error");
}

// For example 0x31 has its halves swapped to 0x13 and inverted to 0xEC; a second pass makes 0xCE
// and then 0x31 again. The cast drops the high bits that the shift and the inversion leave in the
// int.
unsigned char MyNumberFileByte(unsigned char b) { return static_cast<unsigned char>(~((b << 4) | (b >> 4))); }

}  // namespace

std::string ProtectKey() {
    const std::string& key = G().gProtectKey;
    return key.empty() ? std::string(kDefaultProtectKey) : key;
}

void EncryptStreamECB(std::istream& source, std::int64_t count, std::string_view key, std::ostream& dest) {
    std::vector<unsigned char> bytes = ReadSource(source, count);
    // Rounds the size up to whole blocks: 12 bytes become 16, while 16 stay 16 and get no extra
    // block.
    bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, 0);
    Crypt(true, bytes, key, dest);
}

void DecryptStreamECB(std::istream& source, std::int64_t count, std::string_view key, std::ostream& dest) {
    const std::vector<unsigned char> bytes = ReadSource(source, count);
    if (bytes.size() % kBlock != 0) throw EAESError("Invalid buffer size for decryption");
    Crypt(false, bytes, key, dest);
}

std::string EncryptStr(std::string_view plain, std::string_view key) {
    // The trimmed text is what DecryptStr gives back and checks the length against; enciphering
    // the untrimmed text made a memo with a blank at either end unreadable.
    const std::string_view text = TrimBlanks(plain);
    if (text.empty()) return {};
    std::istringstream source{std::string(text)};
    std::ostringstream dest;
    // The length stands outside the enciphered part. Only its low 8 bits fit, so the caller must
    // keep the text below 256 bytes for the comparison in DecryptStr to hold.
    dest.put(static_cast<char>(text.size() & 0xFF));
    EncryptStreamECB(source, 0, key, dest);
    return StrToHex(dest.str());
}

std::string DecryptStr(std::string_view hex, std::string_view key) {
    if (TrimBlanks(hex).empty()) return {};
    const std::optional<std::string> bytes = HexToStr(TrimBlanks(hex));
    if (!bytes || bytes->empty()) Abort();  // a damaged field text
    std::istringstream source{bytes->substr(1)};
    std::ostringstream dest;
    DecryptStreamECB(source, 0, key, dest);
    const std::string plain = dest.str();
    // Trimming also takes off the zero fill of the last block, so this relies on EncryptStr having
    // trimmed the text by the same rule.
    const std::string_view text = TrimBlanks(plain);
    // The cast matters where char is signed: a stored length of 200 would otherwise be compared as
    // a negative number.
    if (text.size() != static_cast<unsigned char>((*bytes)[0])) Abort();
    return std::string(text);
}

std::string ScrambleMyNumberFile(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(MyNumberFileByte(static_cast<unsigned char>(c)));
    return out;
}

std::string UnscrambleMyNumberFile(std::string_view s) { return ScrambleMyNumberFile(s); }

bool SaveMyNumberFile(const std::filesystem::path& file, std::string_view fieldText) {
    std::error_code ec;
    if (fieldText.empty()) {
        // Removing a file that does not exist sets no error, so clearing a number that was not
        // stored also returns true.
        std::filesystem::remove(file, ec);
        return !ec;
    }
    return tempfiles::ReplaceFile(file, ScrambleMyNumberFile(fieldText));
}

std::string LoadMyNumberFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::string() : UnscrambleMyNumberFile(content);
}

}  // namespace qv
