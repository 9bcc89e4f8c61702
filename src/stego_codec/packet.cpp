// Header layout, CRC-32 and the plain packet builder.
#include "stego_codec/packet.hpp"

#include <algorithm>
#include <cstring>

namespace stego_codec {

namespace {

// Slicing-by-8: table[k][b] is the CRC register after byte b followed by k zero bytes.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
        }
        t[0][b] = c;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (std::size_t b = 0; b < 256; ++b) {
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFU];
        }
    }
    return t;
}

constexpr CrcTables CRC_TABLES = make_crc_tables();

}  // namespace

std::uint32_t crc32(ByteSpan bytes) {
    const auto& t = CRC_TABLES;
    std::uint32_t c = 0xFFFFFFFFU;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    while (n >= 8) {
        const std::uint32_t lo = load_le32(p) ^ c;
        const std::uint32_t hi = load_le32(p + 4);
        c = t[7][lo & 0xFFU] ^ t[6][(lo >> 8) & 0xFFU] ^ t[5][(lo >> 16) & 0xFFU] ^ t[4][lo >> 24] ^
            t[3][hi & 0xFFU] ^ t[2][(hi >> 8) & 0xFFU] ^ t[1][(hi >> 16) & 0xFFU] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0) {
        c = t[0][(c ^ *p++) & 0xFFU] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

StegHeader StegHeader::parse(std::span<const std::uint8_t, STEG_HEADER_LEN> bytes) {
    StegHeader h;
    std::copy_n(bytes.begin(), 4, h.magic.begin());
    h.version = bytes[4];
    h.flag = bytes[5];
    h.length = load_le32(bytes.data() + 6);
    h.crc = load_le32(bytes.data() + 10);
    return h;
}

void StegHeader::write_to(std::span<std::uint8_t, STEG_HEADER_LEN> out) const {
    std::copy(magic.begin(), magic.end(), out.begin());
    out[4] = version;
    out[5] = flag;
    store_le32(out.data() + 6, length);
    store_le32(out.data() + 10, crc);
}

std::optional<std::uint64_t> bytes_needed(const StegHeader& header) {
    // Lengths from 2^31 are refused before anything else is read.
    constexpr std::uint64_t MAX_LENGTH = std::uint64_t{1} << 31;
    if (!header.has_magic() || header.length >= MAX_LENGTH) {
        return std::nullopt;
    }
    if (header.version == PLAIN_VERSION && header.flag == PLAIN_FLAG) {
        return header.length + STEG_HEADER_LEN;
    }
    if (header.version == SEALED_VERSION && header.flag == SEALED_FLAG) {
        return header.length + SEALED_PREFIX_LEN;
    }
    return std::nullopt;
}

StegPacket build_plain_packet(ByteSpan message) {
    StegPacket packet(STEG_HEADER_LEN + message.size());
    const StegHeader header{STEG_MAGIC, PLAIN_VERSION, PLAIN_FLAG,
                            static_cast<std::uint32_t>(message.size()), crc32(message)};
    header.write_to(std::span<std::uint8_t, STEG_HEADER_LEN>(packet.data(), STEG_HEADER_LEN));
    if (!message.empty()) {
        std::memcpy(packet.data() + STEG_HEADER_LEN, message.data(), message.size());
    }
    return packet;
}

}  // namespace stego_codec
