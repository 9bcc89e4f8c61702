// PBKDF2-HMAC-SHA-256 through the system library's own implementation (OpenSSL or CNG): an
// independent cross-check of the one the programs use, for the tests and the benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "crypto/crypto.hpp"

namespace test_support {

[[nodiscard]] crypto::Key256 library_pbkdf2_hmac_sha256(std::string_view password,
                                                        crypto::ByteSpan salt,
                                                        std::uint32_t iterations);

}  // namespace test_support
