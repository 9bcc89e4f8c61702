// The hidden packet: the 14-byte header, its CRC-32 and the plain packet builder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "stego_codec/steg_error.hpp"

namespace stego_codec {

using ByteSpan = std::span<const std::uint8_t>;

inline constexpr std::size_t STEG_HEADER_LEN = 14;
// Header, salt (16), iteration count (4), nonce (12) and tag (16).
inline constexpr std::size_t SEALED_PREFIX_LEN = 62;

inline constexpr std::array<std::uint8_t, 4> STEG_MAGIC = {'S', 'T', 'E', 'G'};
inline constexpr std::uint8_t PLAIN_VERSION = 1;
inline constexpr std::uint8_t PLAIN_FLAG = 0;
inline constexpr std::uint8_t SEALED_VERSION = 2;
inline constexpr std::uint8_t SEALED_FLAG = 1;

// Wire layout, all integers little-endian: magic 0..3, version 4, flag 5, length 6..9, crc 10..13.
struct StegHeader {
    std::array<std::uint8_t, 4> magic{};
    std::uint8_t version = 0;
    std::uint8_t flag = 0;
    std::uint32_t length = 0;  // message bytes only, never the header or envelope
    std::uint32_t crc = 0;     // CRC-32 of the plaintext message

    [[nodiscard]] static StegHeader parse(std::span<const std::uint8_t, STEG_HEADER_LEN> bytes);
    void write_to(std::span<std::uint8_t, STEG_HEADER_LEN> out) const;
    [[nodiscard]] bool has_magic() const { return magic == STEG_MAGIC; }
};

// Stream bytes of the packet this header opens: header, envelope and message. Nothing when the
// header opens no packet this program reads, or states a length beyond any image it reads; then
// no later byte of the stream can change what extraction answers.
[[nodiscard]] std::optional<std::uint64_t> bytes_needed(const StegHeader& header);

// The whole hidden byte string, plain (14 + n bytes) or sealed (62 + n bytes).
using StegPacket = Bytes;

// CRC-32 of ISO-HDLC / zlib / PNG: reflected 0xEDB88320, init and final XOR 0xFFFFFFFF.
[[nodiscard]] std::uint32_t crc32(ByteSpan bytes);

[[nodiscard]] StegPacket build_plain_packet(ByteSpan message);

[[nodiscard]] inline std::uint32_t load_le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}
inline void store_le32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace stego_codec
