// The password envelope: PBKDF2-HMAC-SHA-256 key, AES-256-GCM, salt/count/nonce/tag in the packet.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "crypto/crypto.hpp"
#include "stego_codec/packet.hpp"
#include "stego_codec/steg_error.hpp"

namespace stego_codec {

inline constexpr std::uint32_t PBKDF2_ITERATIONS = 600000;
inline constexpr std::uint32_t MIN_PBKDF2_ITERATIONS = 100000;
inline constexpr std::uint32_t MAX_PBKDF2_ITERATIONS = 2000000;

inline constexpr std::size_t SALT_LEN = 16;
inline constexpr std::size_t NONCE_LEN = 12;
inline constexpr std::size_t TAG_LEN = 16;

// Sealed packet offsets after the header.
inline constexpr std::size_t SALT_OFFSET = 14;
inline constexpr std::size_t ITERATIONS_OFFSET = 30;
inline constexpr std::size_t NONCE_OFFSET = 34;
inline constexpr std::size_t TAG_OFFSET = 46;
inline constexpr std::size_t AAD_LEN = 34;  // header, salt and iteration count

using Key = std::array<std::uint8_t, 32>;

// The password is the UTF-8 text of the field as bytes, unchanged.
[[nodiscard]] Key derive_key(std::string_view password,
                             std::span<const std::uint8_t, SALT_LEN> salt,
                             std::uint32_t iterations);

// Sealed packet of message under password (which must not be empty).
[[nodiscard]] Result<StegPacket> build_sealed_packet(ByteSpan message, std::string_view password);

// The plaintext of the first 62 + length stream bytes of an image whose header has been checked.
[[nodiscard]] Result<Bytes> open_sealed_packet(ByteSpan packet, std::string_view password);

namespace detail {

// Test and fuzz seams: the random source and the accepted iteration range can be replaced
// without touching the program's constants.
using RandomFill = crypto::RandomResult (*)(std::span<std::uint8_t> out);

struct IterationRange {
    std::uint32_t min = MIN_PBKDF2_ITERATIONS;
    std::uint32_t max = MAX_PBKDF2_ITERATIONS;
};

[[nodiscard]] Result<StegPacket> build_sealed_packet(ByteSpan message, std::string_view password,
                                                     std::uint32_t iterations, RandomFill random);

[[nodiscard]] Result<Bytes> open_sealed_packet(ByteSpan packet, std::string_view password,
                                               IterationRange range);

}  // namespace detail

}  // namespace stego_codec
