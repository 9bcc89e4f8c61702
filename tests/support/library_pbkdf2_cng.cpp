// The cross-check's PBKDF2 on Windows' CNG.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "support/library_pbkdf2.hpp"

namespace test_support {

crypto::Key256 library_pbkdf2_hmac_sha256(std::string_view password, crypto::ByteSpan salt,
                                          std::uint32_t iterations) {
    crypto::Key256 key{};
    BCRYPT_ALG_HANDLE hmac = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&hmac, BCRYPT_SHA256_ALGORITHM, nullptr,
                                                    BCRYPT_ALG_HANDLE_HMAC_FLAG))) {
        return key;
    }
    // A zero-length password is passed as a valid pointer: CNG rejects a null one.
    static std::uint8_t none = 0;
    auto* pw =
        password.empty() ? &none : reinterpret_cast<PUCHAR>(const_cast<char*>(password.data()));
    BCryptDeriveKeyPBKDF2(hmac, pw, static_cast<ULONG>(password.size()),
                          const_cast<PUCHAR>(salt.data()), static_cast<ULONG>(salt.size()),
                          iterations, key.data(), static_cast<ULONG>(key.size()), 0);
    BCryptCloseAlgorithmProvider(hmac, 0);
    return key;
}

}  // namespace test_support
