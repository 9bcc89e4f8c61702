// The cross-check's PBKDF2 on OpenSSL.
#include <openssl/evp.h>

#include "support/library_pbkdf2.hpp"

namespace test_support {

crypto::Key256 library_pbkdf2_hmac_sha256(std::string_view password, crypto::ByteSpan salt,
                                          std::uint32_t iterations) {
    crypto::Key256 key{};
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                      static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                      static_cast<int>(key.size()), key.data());
    return key;
}

}  // namespace test_support
