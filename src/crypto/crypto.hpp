// Cryptographic primitives: secure random bytes, PBKDF2-HMAC-SHA-256 and AES-256-GCM.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace crypto {

using ByteSpan = std::span<const std::uint8_t>;
using Key256 = std::array<std::uint8_t, 32>;

inline constexpr std::size_t GCM_NONCE_LEN = 12;
inline constexpr std::size_t GCM_TAG_LEN = 16;

// Nothing on success, or the cause of the failure.
using RandomResult = base::Result<void, std::string>;

// Fills out from the operating system's secure generator; on failure out is wiped.
[[nodiscard]] RandomResult random_bytes(std::span<std::uint8_t> out);

// PBKDF2-HMAC-SHA-256 with a 32-byte output (one block), on our own SHA-256 compression on
// every system. HMAC's inner and outer states are computed once, so each iteration costs
// exactly two compressions.
[[nodiscard]] Key256 pbkdf2_hmac_sha256(std::string_view password, ByteSpan salt,
                                        std::uint32_t iterations);

// Runs `count` SHA-256 compressions of one 64-byte block through sha256_blocks, each on the
// previous state: the floor that the key derivation is measured against.
void sha256_compress_chain(std::array<std::uint32_t, 8>& state, ByteSpan block64,
                           std::uint64_t count);

enum class GcmStatus : std::uint8_t { Ok, InitFailed, EncryptFailed, AuthFailed };

struct GcmOutcome {
    GcmStatus status = GcmStatus::Ok;
    std::string detail;  // the library's description when status is a failure
};

// AES-256-GCM with a 96-bit nonce and a 128-bit tag. ciphertext must be as long as plaintext.
[[nodiscard]] GcmOutcome aes256gcm_seal(const Key256& key, ByteSpan nonce, ByteSpan aad,
                                        ByteSpan plaintext, std::span<std::uint8_t> ciphertext,
                                        std::span<std::uint8_t, GCM_TAG_LEN> tag);

// Opens what aes256gcm_seal produced; plaintext must be as long as ciphertext. On AuthFailed
// the plaintext buffer is wiped.
[[nodiscard]] GcmOutcome aes256gcm_open(const Key256& key, ByteSpan nonce, ByteSpan aad,
                                        ByteSpan ciphertext,
                                        std::span<const std::uint8_t, GCM_TAG_LEN> tag,
                                        std::span<std::uint8_t> plaintext);

// Overwrites memory that held key material so the compiler cannot drop the write.
void wipe(std::span<std::uint8_t> bytes);

namespace detail {

// Calls that fail as if the library itself had failed, on the same path a real failure takes.
struct LibraryFaults {
    bool random = false;  // random_bytes
    bool cipher = false;  // the set-up of aes256gcm_seal and aes256gcm_open
};

// None in the shipped programs. A target with the property LQ_TEST_HOOKS links
// library_faults_probed.cpp instead, which takes them from LUMENQUILL_TEST_CRYPTO_FAULT
// ("random" or "cipher"), read at every call.
[[nodiscard]] LibraryFaults library_faults();

}  // namespace detail

}  // namespace crypto
