/*
 * Hashes a password together with its salt, and checks one by running the same hash again over the
 * stored salt and comparing the results.
 */
#include "platform/table/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace qv::table {

std::string NewSalt() {
    std::string salt(kSaltBytes, '\0');
    // Any return but 1 is a failure, and the salt must not go out without its random bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1)
        throw std::runtime_error("no random bytes for the table password");
    return salt;
}

std::string HashPassword(std::string_view salt, std::string_view password) {
    std::string input;
    // Room for both parts up front: a buffer that grew would leave a freed copy behind, out of
    // reach of the cleanse below.
    input.reserve(salt.size() + password.size());
    input.append(salt).append(password);
    std::string hash(kHashBytes, '\0');
    unsigned int len = 0;
    if (EVP_Digest(input.data(), input.size(), reinterpret_cast<unsigned char*>(hash.data()), &len, EVP_sha256(),
                   nullptr) != 1 ||
        len != kHashBytes)
        throw std::runtime_error("SHA-256 failed");
    OPENSSL_cleanse(input.data(), input.size());
    return hash;
}

bool PasswordMatches(std::string_view salt, std::string_view hash, std::string_view password) {
    // The comparison reads kHashBytes bytes of hash whatever its size, so a shorter one must stop
    // here.
    if (salt.size() != kSaltBytes || hash.size() != kHashBytes) return false;
    const std::string computed = HashPassword(salt, password);
    return CRYPTO_memcmp(computed.data(), hash.data(), kHashBytes) == 0;
}

}  // namespace qv::table
