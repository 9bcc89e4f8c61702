// The LSB carrier: capacity, bit layout, skipped pixels and agreement with the plain bit loop.
#include <gtest/gtest.h>

#include <random>

#include "stego_codec/carrier.hpp"
#include "stego_codec/packet.hpp"
#include "test_images.hpp"
#include "text/text_decode.hpp"

using namespace stego_codec;

namespace {

// The format's definition, one bit at a time: the reference the fast paths must match.
PixelBuffer reference_embed(const PixelBuffer& in, ByteSpan packet) {
    // The copy keeps every byte the loop does not write, so alpha and the unused tail of the image
    // stay as in the input. Each opaque pixel then takes up to three bits, in channel 2, then 1,
    // then 0.
    PixelBuffer out = in;
    std::uint64_t k = 0;
    // For a 3-byte packet this is 24 bits, which fill exactly 8 opaque pixels.
    const std::uint64_t total = 8 * std::uint64_t{packet.size()};
    for (std::uint64_t i = 0; i < std::uint64_t{in.width} * in.height && k < total; ++i) {
        std::uint8_t* px = &out.data[4 * i];
        // Only alpha 255 carries bits; 254 or 0 is skipped whole, so the bit index k does not
        // advance.
        if (px[3] != 255) {
            continue;
        }
        for (int ch = 2; ch >= 0 && k < total; --ch, ++k) {
            // Bits leave each byte most significant first: k = 9 is byte 1, bit 6.
            const int bit = (packet[k / 8] >> (7 - k % 8)) & 1;
            px[ch] = static_cast<std::uint8_t>((px[ch] & 0xFE) | bit);
        }
    }
    return out;
}

// Walks the pixels as reference_embed does, shifting each LSB into its byte from the right, so the
// first bit read ends as the top bit. Bytes the opaque pixels cannot fill stay partly or wholly
// zero.
Bytes reference_read(const PixelBuffer& in, std::uint64_t count) {
    Bytes out(count, 0);
    std::uint64_t k = 0;
    for (std::uint64_t i = 0; i < std::uint64_t{in.width} * in.height && k < 8 * count; ++i) {
        const std::uint8_t* px = &in.data[4 * i];
        if (px[3] != 255) {
            continue;
        }
        for (int ch = 2; ch >= 0 && k < 8 * count; --ch, ++k) {
            out[k / 8] = static_cast<std::uint8_t>((out[k / 8] << 1) | (px[ch] & 1));
        }
    }
    return out;
}

// Alpha values for n pixels, each kind exercising a different mix of carrying and skipped pixels.
// Kinds 1 and 3 draw from rng, so the caller's later draws depend on the kind.
std::vector<std::uint8_t> alpha_pattern(std::size_t n, int kind, std::mt19937& rng) {
    std::vector<std::uint8_t> a(n, 255);
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
            case 0:  // opaque
                break;
            case 1:  // scattered translucent pixels
                // The values drawn for translucent pixels are 0 to 254, never 255, so each one
                // drawn is really skipped.
                a[i] = rng() % 7 == 0 ? static_cast<std::uint8_t>(rng() % 255) : 255;
                break;
            case 2:  // long runs of each
                // Runs of 37 pixels: pixels 37 to 73, 148 to 184 and so on are transparent.
                a[i] = (i / 37) % 3 == 1 ? 0 : 255;
                break;
            default:  // half and half, at random
                // 254 differs from opaque only in its lowest bit, so any test of alpha that is not
                // exact misses it.
                a[i] = rng() % 2 == 0 ? 254 : 255;
                break;
        }
    }
    return a;
}

}  // namespace

// Capacity is floor(3 × opaque pixels / 8): 10000 pixels give 3750, 100 give 37 (300 bits), 37
// give 13 (111 bits) and 38 give 14 (114 bits).
TEST(Capacity, CountsOnlyFullyOpaquePixels) {
    EXPECT_EQ(capacity_bytes(test_images::opaque(100, 100)), 3750U);
    EXPECT_EQ(capacity_bytes(test_images::opaque(10, 10)), 37U);
    EXPECT_EQ(capacity_bytes(test_images::row_with_alpha(std::vector<std::uint8_t>(37, 255))), 13U);
    EXPECT_EQ(capacity_bytes(test_images::row_with_alpha(std::vector<std::uint8_t>(38, 255))), 14U);
    EXPECT_EQ(capacity_bytes(test_images::row_with_alpha(std::vector<std::uint8_t>(64, 254))), 0U);
    auto mixed = test_images::row_with_alpha({255, 0, 254, 255, 1, 255, 255, 255, 255, 255, 255});
    EXPECT_EQ(capacity_bytes(mixed), 3U);  // 8 opaque pixels
}

TEST(Capacity, NeverLooksPastTheData) {
    PixelBuffer short_data = test_images::opaque(10, 10);
    // The buffer holds only 100 pixels, so both calls must stop at the data's end rather than at
    // width × height.
    short_data.height = 1000;  // claims more pixels than it holds
    EXPECT_EQ(capacity_bytes(short_data), 37U);
    EXPECT_EQ(read_lsb_bytes(short_data, 1000).size(), 37U);
}

TEST(Embed, FirstPixelsCarryStMostSignificantBitFirst) {
    const Bytes st = {0x53, 0x54};  // 01010011 01010100
    auto cover = test_images::opaque(8, 1);
    for (std::size_t i = 0; i < cover.data.size(); i += 4) {
        // 0xAA has LSB 0, so every LSB that reads 1 afterwards was written.
        cover.data[i] = cover.data[i + 1] = cover.data[i + 2] = 0xAA;  // all LSBs 0
    }
    const auto out = embed_packet(cover, st);
    ASSERT_TRUE(out.ok());
    const auto& d = out.value().data;
    // Lists the LSBs in the order they are filled: channel 2, then 1, then 0.
    auto bgr = [&](int pixel) {
        return std::array<int, 3>{d[4 * pixel + 2] & 1, d[4 * pixel + 1] & 1, d[4 * pixel] & 1};
    };
    // 0x53 is 01010011. Pixel 0 takes bits 0,1,0, pixel 1 takes 1,0,0, and pixel 2 takes the last
    // two bits 1,1 plus the top bit 0 of 0x54.
    EXPECT_EQ(bgr(0), (std::array<int, 3>{0, 1, 0}));
    EXPECT_EQ(bgr(1), (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(bgr(2), (std::array<int, 3>{1, 1, 0}));
}

TEST(Embed, SkipsTranslucentPixelsAndKeepsEveryOtherBit) {
    // 136 bits need 46 opaque pixels (45 hold 135). The last pixel carries one bit, in channel 2.
    const Bytes packet = build_plain_packet(text::as_bytes("abc"));  // 136 bits
    std::vector<std::uint8_t> alpha(60, 255);
    alpha[1] = 254;
    const auto cover = test_images::row_with_alpha(alpha, 11);
    const auto out = embed_packet(cover, packet);
    ASSERT_TRUE(out.ok());
    const auto& before = cover.data;
    const auto& after = out.value().data;
    ASSERT_EQ(after.size(), before.size());
    // Pixel 1 (alpha 254) keeps all four bytes, not just its LSBs.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(after[4 + ch], before[4 + ch]) << "translucent pixel changed";
    }
    // Every byte may differ only in its LSB, and the alpha bytes not at all.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i] & 0xFE, before[i] & 0xFE) << i;
        if (i % 4 == 3) {
            EXPECT_EQ(after[i], before[i]);
        }
    }
    // 46 opaque pixels are used; with one skipped, the 46th is pixel 46, blue LSB only.
    EXPECT_EQ(after[4 * 46 + 1], before[4 * 46 + 1]);
    // With pixel 1 skipped, the 46th opaque pixel is pixel 46, so its channels 1 and 0 stay as
    // they were.
    EXPECT_EQ(after[4 * 46 + 0], before[4 * 46 + 0]);
    // Nothing after the last carrying pixel is touched.
    for (std::size_t i = 4 * 47; i < before.size(); ++i) {
        EXPECT_EQ(after[i], before[i]);
    }
    EXPECT_EQ(read_lsb_bytes(out.value(), packet.size()), packet);
    EXPECT_EQ(out.value().data, reference_embed(cover, packet).data);
}

TEST(Embed, RefusesAPacketThatDoesNotFitAndLeavesTheInput) {
    const Bytes packet = build_plain_packet(text::as_bytes("abc"));
    // 46 opaque pixels hold 138 bits and fit the 136-bit packet; 45 hold 135 and must be refused
    // with the capacity error, whose text is checked word for word.
    const auto fits = test_images::row_with_alpha(std::vector<std::uint8_t>(46, 255));
    const auto too_small = test_images::row_with_alpha(std::vector<std::uint8_t>(45, 255));
    EXPECT_TRUE(embed_packet(fits, packet).ok());
    const auto refused = embed_packet(too_small, packet);
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().is<StegError::Capacity>());
    EXPECT_EQ(refused.error().text(), "Wiadomość nie mieści się w obrazie.");
    const auto transparent = test_images::row_with_alpha(std::vector<std::uint8_t>(100, 0));
    // A fully transparent image has capacity 0, so even one byte is refused.
    EXPECT_FALSE(embed_packet(transparent, Bytes{1}).ok());
}

TEST(Embed, FastPathsMatchThePlainBitLoopOnEveryAlphaPattern) {
    std::mt19937 rng(42);
    for (int kind = 0; kind < 4; ++kind) {
        // Widths just below, at and above eight (7, 8, 9), along with odd and wide ones, put
        // pixel-group boundaries at different places in each row.
        for (std::uint32_t width : {1U, 7U, 8U, 9U, 33U, 250U}) {
            const std::uint32_t height = 1 + rng() % 9;
            auto cover = test_images::opaque(width, height, rng());
            const auto alpha = alpha_pattern(std::size_t{width} * height, kind, rng);
            for (std::size_t i = 0; i < alpha.size(); ++i) {
                cover.data[4 * i + 3] = alpha[i];
            }
            const std::uint64_t cap = capacity_bytes(cover);
            // min(1, cap) keeps the one-byte case within a zero capacity, as when every pixel of a
            // small cover is translucent, so each length fits and embedding must succeed.
            for (std::uint64_t len :
                 {std::uint64_t{0}, std::min<std::uint64_t>(1, cap), cap / 2, cap}) {
                Bytes packet(len);
                for (auto& b : packet) {
                    b = static_cast<std::uint8_t>(rng());
                }
                const auto out = embed_packet(cover, packet);
                ASSERT_TRUE(out.ok());
                ASSERT_EQ(out.value().data, reference_embed(cover, packet).data)
                    << "kind " << kind << " width " << width << " len " << len;
                ASSERT_EQ(read_lsb_bytes(out.value(), len), packet);
                // Reading the untouched cover over its full capacity also checks the fast reader
                // against reference_read.
                ASSERT_EQ(read_lsb_bytes(cover, cap), reference_read(cover, cap));
            }
        }
    }
}

TEST(Embed, BlocksOfALargeCoverJoinSeamlessly) {
    // Wider than the embedder's block, with a translucent pixel right at a block seam.
    auto cover = test_images::opaque(40000, 2, 5);
    // The two pixels either side of index 16384 are skipped, one translucent and one transparent.
    // The packet fills the whole capacity, so bits run across that point.
    cover.data[4 * 16383 + 3] = 100;
    cover.data[4 * 16384 + 3] = 0;
    const std::uint64_t cap = capacity_bytes(cover);
    Bytes packet(cap);
    std::mt19937 rng(3);
    for (auto& b : packet) {
        b = static_cast<std::uint8_t>(rng());
    }
    const auto out = embed_packet(cover, packet);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value().data, reference_embed(cover, packet).data);
    EXPECT_EQ(read_lsb_bytes(out.value(), cap), packet);
}

// Feeding the image in bands through one BandEmbedder must give the same bytes as reference_embed.
// The embedder carries its bit position from one call to the next.
TEST(Embed, BandByBandGivesTheWholeImageEmbedding) {
    // Bands of any size, cut anywhere in a group of eight, over translucent runs.
    std::mt19937 rng(11);
    for (int kind = 0; kind < 4; ++kind) {
        auto cover = test_images::opaque(97, 13, rng());
        const auto alpha = alpha_pattern(std::size_t{97} * 13, kind, rng);
        for (std::size_t i = 0; i < alpha.size(); ++i) {
            cover.data[4 * i + 3] = alpha[i];
        }
        Bytes packet(capacity_bytes(cover));
        for (auto& b : packet) {
            b = static_cast<std::uint8_t>(rng());
        }
        ASSERT_TRUE(check_fits(cover, packet).ok());
        for (const std::uint64_t band :
             {std::uint64_t{1}, std::uint64_t{5}, std::uint64_t{97}, std::uint64_t{333}}) {
            PixelBuffer out = cover;
            BandEmbedder embedder(packet);
            const std::uint64_t n = out.pixel_count();
            // The last band is shortened by min: with 1261 pixels and bands of 333, the fourth
            // band covers 262 pixels.
            for (std::uint64_t at = 0; at < n; at += band) {
                embedder.embed(out.data.data() + 4 * at, std::min(band, n - at));
            }
            EXPECT_TRUE(embedder.done());
            EXPECT_EQ(out.data, reference_embed(cover, packet).data)
                << "kind " << kind << " band " << band;
        }
        // One byte past the full capacity must be refused by check_fits.
        packet.push_back(0);
        EXPECT_FALSE(check_fits(cover, packet).ok());
    }
}

TEST(ReadLsb, AlphaChangedAfterEmbeddingShiftsTheStream) {
    const Bytes packet = build_plain_packet(text::as_bytes("hello"));
    auto out = embed_packet(test_images::opaque(20, 4), packet).value();
    // Pixel 3 now has alpha 200 and is skipped on reading, so every bit from pixel 4 on is read
    // three positions early and the packet no longer matches.
    out.data[4 * 3 + 3] = 200;
    EXPECT_NE(read_lsb_bytes(out, packet.size()), packet);
}
