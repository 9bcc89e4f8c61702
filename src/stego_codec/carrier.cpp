// LSB carrier. Stream bit 8j is bit 7 of packet byte j; each opaque pixel carries three stream
// bits in the channel order B, G, R. Runs of eight opaque pixels carry exactly three bytes, so
// once the bit index is byte-aligned they are handled a group at a time.
#include "stego_codec/carrier.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/language.hpp"

namespace stego_codec {

static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");

namespace {

constexpr std::uint32_t ALPHA_MASK = 0xFF000000U;  // alpha byte of a little-endian RGBA word
constexpr std::uint64_t GROUP_ALPHA_MASK = 0xFF000000FF000000ULL;

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store64(std::uint8_t* p, std::uint64_t v) {
    std::memcpy(p, &v, 8);
}

inline bool opaque(const std::uint8_t* px) {
    return px[3] == 255;
}

// Three stream bits (first one highest) placed on the B, G and R LSBs of a pixel word, and
// back. Pixel words are little-endian: R is bit 0, G bit 8, B bit 16.
constexpr std::uint32_t spread3(std::uint32_t b) {
    return ((b & 4U) << 14) | ((b & 2U) << 7) | (b & 1U);
}
inline std::uint32_t gather3(std::uint32_t w) {
    return ((w >> 14) & 4U) | ((w >> 7) & 2U) | (w & 1U);
}

// Six stream bits onto the LSBs of two pixels held in one 64-bit word.
constexpr std::array<std::uint64_t, 64> make_spread6() {
    std::array<std::uint64_t, 64> t{};
    for (std::uint32_t b = 0; b < 64; ++b) {
        t[b] = std::uint64_t{spread3(b >> 3)} | std::uint64_t{spread3(b & 7U)} << 32;
    }
    return t;
}
constexpr std::array<std::uint64_t, 64> SPREAD6 = make_spread6();
constexpr std::uint64_t LSB_MASK2 = 0x0001010100010101ULL;

inline std::uint32_t gather6(std::uint64_t w) {
    return gather3(static_cast<std::uint32_t>(w)) << 3 |
           gather3(static_cast<std::uint32_t>(w >> 32));
}

constexpr std::uint64_t GROUP_BITS = 24;
constexpr std::uint64_t GROUP_PIXELS = 8;
constexpr std::uint64_t GROUP_BYTES = 32;

// Eight pixels as four 64-bit words.
struct Group {
    std::array<std::uint64_t, 4> w;
    [[nodiscard]] bool opaque() const {
        return ((w[0] & w[1] & w[2] & w[3]) & GROUP_ALPHA_MASK) == GROUP_ALPHA_MASK;
    }
};

inline Group load_group(const std::uint8_t* px) {
    return {{load64(px), load64(px + 8), load64(px + 16), load64(px + 24)}};
}

// Writes whole groups of eight opaque pixels, three packet bytes each, starting byte-aligned
// in the stream; stops at the first group with a translucent pixel. Returns groups written.
std::uint64_t embed_groups(std::uint8_t* px, const std::uint8_t* src, std::uint64_t groups) {
    std::uint64_t g = 0;
    for (; g < groups; ++g, px += GROUP_BYTES, src += 3) {
        const Group w = load_group(px);
        if (!w.opaque()) {
            break;
        }
        const std::uint32_t bits =
            std::uint32_t{src[0]} << 16 | std::uint32_t{src[1]} << 8 | std::uint32_t{src[2]};
        store64(px, (w.w[0] & ~LSB_MASK2) | SPREAD6[(bits >> 18) & 63U]);
        store64(px + 8, (w.w[1] & ~LSB_MASK2) | SPREAD6[(bits >> 12) & 63U]);
        store64(px + 16, (w.w[2] & ~LSB_MASK2) | SPREAD6[(bits >> 6) & 63U]);
        store64(px + 24, (w.w[3] & ~LSB_MASK2) | SPREAD6[bits & 63U]);
    }
    return g;
}

std::uint64_t read_groups(const std::uint8_t* px, std::uint8_t* dst, std::uint64_t groups) {
    std::uint64_t g = 0;
    for (; g < groups; ++g, px += GROUP_BYTES, dst += 3) {
        const Group w = load_group(px);
        if (!w.opaque()) {
            break;
        }
        const std::uint32_t bits =
            gather6(w.w[0]) << 18 | gather6(w.w[1]) << 12 | gather6(w.w[2]) << 6 | gather6(w.w[3]);
        dst[0] = static_cast<std::uint8_t>(bits >> 16);
        dst[1] = static_cast<std::uint8_t>(bits >> 8);
        dst[2] = static_cast<std::uint8_t>(bits);
    }
    return g;
}

}  // namespace

std::uint64_t capacity_bytes(const PixelBuffer& pixels) {
    const std::uint64_t n = pixels.pixel_count();
    const std::uint8_t* p = pixels.data.data();
    std::uint64_t opaque_count = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        opaque_count += (load32(p + 4 * i) & ALPHA_MASK) == ALPHA_MASK ? 1 : 0;
    }
    return capacity_for_opaque(opaque_count);
}

std::uint64_t capacity_for_opaque(std::uint64_t opaque_pixels) {
    return 3 * opaque_pixels / 8;
}

Result<void> check_fits(const PixelBuffer& pixels, ByteSpan packet) {
    if (!packet_fits(packet.size(), capacity_bytes(pixels))) {
        return StegError{StegError::Capacity{base::tr("Wiadomość nie mieści się w obrazie.")}};
    }
    return {};
}

BandEmbedder::BandEmbedder(ByteSpan packet)
    : packet_(packet.data()), total_(8 * std::uint64_t{packet.size()}) {}

bool BandEmbedder::embed(std::uint8_t* out, std::uint64_t count) {
    std::uint64_t i = 0;
    while (i < count && k_ < total_) {
        if ((k_ & 7U) == 0) {
            const std::uint64_t groups =
                std::min((total_ - k_) / GROUP_BITS, (count - i) / GROUP_PIXELS);
            const std::uint64_t done = embed_groups(out + 4 * i, packet_ + k_ / 8, groups);
            k_ += done * GROUP_BITS;
            i += done * GROUP_PIXELS;
            if (i == count || k_ == total_) {
                break;
            }
        }
        std::uint8_t* px = out + 4 * i;
        if (opaque(px)) {
            for (int ch = 2; ch >= 0 && k_ < total_; --ch, ++k_) {
                const unsigned bit = (packet_[k_ / 8] >> (7 - (k_ % 8))) & 1U;
                px[ch] = static_cast<std::uint8_t>((px[ch] & 0xFEU) | bit);
            }
        }
        ++i;
    }
    return k_ != total_;
}

Result<PixelBuffer> embed_packet(const PixelBuffer& pixels, ByteSpan packet) {
    if (auto fits = check_fits(pixels, packet); !fits) {
        return fits.error();
    }
    PixelBuffer out{pixels.width, pixels.height, {}};
    out.data.reserve(pixels.data.size());

    // Copy and embed block by block so each block is modified while still in cache.
    constexpr std::uint64_t BLOCK_PIXELS = 16384;
    BandEmbedder embedder(packet);
    const std::uint64_t n = pixels.pixel_count();
    bool more = !packet.empty();
    std::uint64_t copied = 0;
    while (more && copied < n) {
        const std::uint64_t end = std::min(n, copied + BLOCK_PIXELS);
        out.data.insert(out.data.end(),
                        pixels.data.begin() + static_cast<std::ptrdiff_t>(4 * copied),
                        pixels.data.begin() + static_cast<std::ptrdiff_t>(4 * end));
        more = embedder.embed(out.data.data() + 4 * copied, end - copied);
        copied = end;
    }
    out.data.insert(out.data.end(), pixels.data.begin() + static_cast<std::ptrdiff_t>(4 * copied),
                    pixels.data.end());
    return out;
}

Bytes read_lsb_bytes(const PixelBuffer& pixels, std::uint64_t count) {
    const std::uint64_t n = pixels.pixel_count();
    // No more bytes than the pixels could ever carry, whatever count asks for.
    count = std::min(count, 3 * n / 8);
    Bytes result(count, 0);
    const std::uint64_t total = 8 * count;
    const std::uint8_t* p = pixels.data.data();
    std::uint64_t k = 0;
    for (std::uint64_t i = 0; i < n && k < total;) {
        if ((k & 7U) == 0) {
            const std::uint64_t groups = std::min((total - k) / GROUP_BITS, (n - i) / GROUP_PIXELS);
            const std::uint64_t done = read_groups(p + 4 * i, result.data() + k / 8, groups);
            k += done * GROUP_BITS;
            i += done * GROUP_PIXELS;
            if (i == n || k == total) {
                break;
            }
        }
        const std::uint8_t* px = p + 4 * i;
        if (opaque(px)) {
            for (int ch = 2; ch >= 0 && k < total; --ch, ++k) {
                std::uint8_t& dst = result[k / 8];
                dst = static_cast<std::uint8_t>((dst << 1) | (px[ch] & 1U));
            }
        }
        ++i;
    }
    result.resize(k / 8);
    return result;
}

}  // namespace stego_codec
