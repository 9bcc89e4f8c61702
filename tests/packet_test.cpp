// Packet layout, CRC-32 and the codec's error texts.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "stego_codec/packet.hpp"
#include "stego_codec/steg_error.hpp"
#include "text/text_decode.hpp"

using namespace stego_codec;

namespace {

// Reference CRC-32 computed one bit at a time with the reflected polynomial 0xEDB88320, starting
// from all ones and complementing at the end, so the table-driven crc32 can be checked against the
// plain definition.
std::uint32_t bitwise_crc32(ByteSpan bytes) {
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::uint8_t b : bytes) {
        c ^= b;
        for (int i = 0; i < 8; ++i) {
            c = (c & 1U) != 0 ? (c >> 1) ^ 0xEDB88320U : c >> 1;
        }
    }
    // With no input the register stays 0xFFFFFFFF and its complement is 0, which is what the empty
    // case in KnownValues expects.
    return ~c;
}

}  // namespace

TEST(Crc32, KnownValues) {
    EXPECT_EQ(crc32(text::as_bytes("123456789")), 0xCBF43926U);
    EXPECT_EQ(crc32(text::as_bytes("abc")), 0x352441C2U);
    EXPECT_EQ(crc32({}), 0U);
}

TEST(Crc32, MatchesBitwiseDefinitionAtEveryLengthAndOffset) {
    std::mt19937 rng(7);
    Bytes data(300);
    for (auto& b : data) {
        b = static_cast<std::uint8_t>(rng());
    }
    for (std::size_t offset = 0; offset < 8; ++offset) {
        // Lengths step by 13 from 0, and offsets 0 to 7 start the span at every alignment within
        // eight bytes; for example, offset 7 allows lengths up to 286, the last multiple of 13
        // within 293.
        for (std::size_t len = 0; len + offset <= data.size(); len += 13) {
            const ByteSpan s(data.data() + offset, len);
            ASSERT_EQ(crc32(s), bitwise_crc32(s)) << "offset " << offset << " len " << len;
        }
    }
}

TEST(PlainPacket, GoldenBytes) {
    // The header is 14 bytes: a 4-byte magic, version 1, flag 0, a little-endian length (3), then
    // the payload's CRC in little-endian (0x352441C2 from KnownValues), followed by the payload.
    EXPECT_EQ(build_plain_packet(text::as_bytes("abc")),
              (Bytes{0x53, 0x54, 0x45, 0x47, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0xC2, 0x41, 0x24,
                     0x35, 0x61, 0x62, 0x63}));
    // An empty payload leaves only the header, with length 0 and CRC 0.
    EXPECT_EQ(build_plain_packet({}), (Bytes{0x53, 0x54, 0x45, 0x47, 0x01, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(PlainPacket, HeaderParsesBack) {
    // The six letters encode to 10 UTF-8 bytes, since each of the four accented letters takes two.
    const Bytes packet = build_plain_packet(text::as_bytes("Zażółć"));
    const auto h =
        StegHeader::parse(std::span<const std::uint8_t, STEG_HEADER_LEN>(packet.data(), 14));
    EXPECT_TRUE(h.has_magic());
    EXPECT_EQ(h.version, 1);
    EXPECT_EQ(h.flag, 0);
    EXPECT_EQ(h.length, 10U);
    EXPECT_EQ(h.crc, crc32(ByteSpan(packet).subspan(14)));
}

// What a partial decode must read: everything extraction would look at, and nothing when no
// later byte could change its answer.
TEST(PacketLength, BytesNeededFollowsTheHeader) {
    struct Case {
        const char* what;
        StegHeader header;
        std::optional<std::uint64_t> needed;
    };
    // Plain needs the 14-byte header plus the length, so 100 gives 114 and 2^31 - 1 gives 2^31 +
    // 13. Sealed needs 48 bytes more than plain. Lengths from 2^31, a wrong magic, and a version
    // that does not match its flag or is unknown all give no count.
    const Case cases[] = {
        {"plain", {STEG_MAGIC, PLAIN_VERSION, PLAIN_FLAG, 100, 0}, 114},
        {"sealed", {STEG_MAGIC, SEALED_VERSION, SEALED_FLAG, 100, 0}, 162},
        {"empty plain", {STEG_MAGIC, PLAIN_VERSION, PLAIN_FLAG, 0, 0}, 14},
        {"largest length",
         {STEG_MAGIC, PLAIN_VERSION, PLAIN_FLAG, (1U << 31) - 1, 0},
         std::uint64_t{1} << 31 | 13},
        {"length from 2^31", {STEG_MAGIC, SEALED_VERSION, SEALED_FLAG, 1U << 31, 0}, {}},
        {"no magic", {{'S', 'T', 'E', 'H'}, PLAIN_VERSION, PLAIN_FLAG, 100, 0}, {}},
        {"plain version, sealed flag", {STEG_MAGIC, PLAIN_VERSION, SEALED_FLAG, 100, 0}, {}},
        {"unknown version", {STEG_MAGIC, 3, 0, 100, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_needed(c.header), c.needed) << c.what;
    }
}

TEST(StegErrorText, ShowsFixedOrCarriedTextUnchanged) {
    // PasswordRequired has fixed text, while Failure and Capacity return the text they carry
    // unchanged.
    EXPECT_EQ(StegError{StegError::PasswordRequired{}}.text(), "Wiadomość wymaga hasła.");
    EXPECT_EQ(StegError{StegError::Failure{"Nie znaleziono nagłówka STEG."}}.text(),
              "Nie znaleziono nagłówka STEG.");
    const StegError capacity{StegError::Capacity{"Wiadomość nie mieści się w obrazie."}};
    EXPECT_EQ(capacity.text(), "Wiadomość nie mieści się w obrazie.");
    EXPECT_TRUE(capacity.is<StegError::Capacity>());
    EXPECT_FALSE(capacity.is<StegError::Failure>());
}
