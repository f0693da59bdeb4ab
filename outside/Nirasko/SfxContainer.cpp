/*
 * Encrypts a byte string under a password into one container, decrypts it again, and finds such a
 * container at the end of a larger file. Seal lays header, cipher text and tag out in a single
 * buffer and Open reads them back by the same offsets, so the two must change together. Both
 * derive the key from the salt and iteration count in the header. Trailer writes the length that
 * ContainerOf later reads from the file's end.
 */
#include "outside/Nirasko/SfxContainer.h"

#include <cstring>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace nirasko {
namespace {

constexpr std::string_view kMagic = "QVSX1";
constexpr std::size_t kSaltSize = 16;
constexpr std::size_t kNonceSize = 12;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

bool DeriveKey(std::string_view password, const unsigned char* salt, std::uint32_t iterations, unsigned char* key) {
    return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, kSaltSize,
                             static_cast<int>(iterations), EVP_sha256(), 32, key) == 1;
}

const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Reads bytes 5 to 8, lowest first: C0 27 09 00 gives 600,000. The caller must already know that
// the container reaches that far. The cast to unsigned char keeps a byte of 0x80 or more from
// being sign-extended into the higher bits.
std::uint32_t IterationsOf(std::string_view container) {
    std::uint32_t iterations = 0;
    for (int i = 0; i < 4; ++i)
        iterations |= static_cast<std::uint32_t>(static_cast<unsigned char>(container[5 + i])) << (8 * i);
    return iterations;
}

}  // namespace

bool IsSoundContainer(std::string_view container) {
    // The size is tested first because the fixed offsets used later rely on it. The least accepted
    // is 37 + 16 = 53 bytes, the container of an empty text.
    if (container.size() < kHeaderSize + kTagSize || container.substr(0, kMagic.size()) != kMagic) return false;
    const std::uint32_t iterations = IterationsOf(container);
    return iterations != 0 && iterations <= kMaxIterations;
}

std::optional<std::string> Seal(std::string_view plain, std::string_view password, std::uint32_t iterations) {
    // Sized once: the salt and nonce pointers below point into it.
    std::string out(kHeaderSize + plain.size() + kTagSize, '\0');
    std::memcpy(out.data(), kMagic.data(), kMagic.size());
    for (int i = 0; i < 4; ++i) out[5 + i] = static_cast<char>((iterations >> (8 * i)) & 0xFF);
    auto* salt = reinterpret_cast<unsigned char*>(out.data() + 9);
    auto* nonce = salt + kSaltSize;
    // One call fills both fields, as the nonce (bytes 25-36) directly follows the salt (9-24). GCM
    // must not meet the same nonce twice under one key.
    if (RAND_bytes(salt, kSaltSize + kNonceSize) != 1) return std::nullopt;
    unsigned char key[32];
    if (!DeriveKey(password, salt, iterations, key)) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    auto* body = reinterpret_cast<unsigned char*>(out.data() + kHeaderSize);
    // The update with a null output feeds the header in as associated data, so the header must be
    // complete by now; changing any of its bytes later makes Open fail.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &len, U(out), kHeaderSize) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), body, &len, U(plain), static_cast<int>(plain.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> Open(std::string_view container, std::string_view password) {
    if (!IsSoundContainer(container)) return std::nullopt;
    const std::uint32_t iterations = IterationsOf(container);
    const unsigned char* salt = U(container) + 9;
    const unsigned char* nonce = salt + kSaltSize;
    unsigned char key[32];
    if (!DeriveKey(password, salt, iterations, key)) return std::nullopt;
    const std::size_t size = container.size() - kHeaderSize - kTagSize;
    std::string plain(size, '\0');
    std::vector<unsigned char> tag(U(container) + kHeaderSize + size, U(container) + container.size());
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    // The tag has to be set before the final call, which is where it is compared. Until that
    // succeeds the bytes in plain are unverified and must not be returned.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, nonce) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &len, U(container), kHeaderSize) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), out, &len, U(container) + kHeaderSize, static_cast<int>(size)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

std::optional<std::string_view> ContainerOf(std::string_view file) {
    if (file.size() < kTrailerSize || file.substr(file.size() - kTrailerMagic.size()) != kTrailerMagic)
        return std::nullopt;
    std::uint64_t size = 0;
    const std::size_t at = file.size() - kTrailerSize;
    for (int i = 0; i < 8; ++i) size |= static_cast<std::uint64_t>(static_cast<unsigned char>(file[at + i])) << (8 * i);
    // Compared before subtracting, so that at - size cannot wrap. In a file of 100 bytes at is 84:
    // a length of 84 is accepted, 85 refused. The view returned points into the caller's bytes.
    if (size > at) return std::nullopt;
    return file.substr(at - size, size);
}

std::string Trailer(std::uint64_t size) {
    std::string t(8, '\0');
    for (int i = 0; i < 8; ++i) t[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return t + std::string(kTrailerMagic);
}

}  // namespace nirasko
