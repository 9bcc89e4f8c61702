// The LSB carrier: blue, green and red least significant bits of every fully opaque pixel.
#pragma once

#include <cstdint>

#include "base/pixel_buffer.hpp"
#include "stego_codec/packet.hpp"
#include "stego_codec/steg_error.hpp"

namespace stego_codec {

using base::PixelBuffer;
using base::PixelBytes;

// floor(3 * N / 8) for N pixels with alpha exactly 255.
[[nodiscard]] std::uint64_t capacity_bytes(const PixelBuffer& pixels);

// floor(3 * N / 8) for N = opaque_pixels, counted by whoever holds the pixels.
[[nodiscard]] std::uint64_t capacity_for_opaque(std::uint64_t opaque_pixels);

// Whether a stream of capacity bytes holds a packet of packet_bytes: the one answer that every
// size check asks, from the hide's refusal to the window's gauge.
[[nodiscard]] constexpr bool packet_fits(std::uint64_t packet_bytes, std::uint64_t capacity) {
    return packet_bytes <= capacity;
}

// StegError::Capacity when packet does not fit in the pixels' stream.
[[nodiscard]] Result<void> check_fits(const PixelBuffer& pixels, ByteSpan packet);

// Embeds packet into pixels handed over band by band in reading order, each band's pixels
// following the previous band's, exactly as embed_packet does for the whole image. The caller
// checks with packet_fits first; the packet must outlive the embedder.
class BandEmbedder {
  public:
    explicit BandEmbedder(ByteSpan packet);
    // Embeds the next stream bits into count RGBA8 pixels at out; false once every bit is in.
    bool embed(std::uint8_t* out, std::uint64_t count);
    [[nodiscard]] bool done() const { return k_ == total_; }

  private:
    const std::uint8_t* packet_;
    std::uint64_t k_ = 0;  // next stream bit
    std::uint64_t total_;  // 8 * packet length
};

// A copy of pixels whose stream starts with packet; StegError::Capacity when it does not fit.
[[nodiscard]] Result<PixelBuffer> embed_packet(const PixelBuffer& pixels, ByteSpan packet);

// The first count bytes of the stream. Asked for more than the stream holds, it returns only
// the whole bytes the stream has; it never reads outside the pixel data.
[[nodiscard]] Bytes read_lsb_bytes(const PixelBuffer& pixels, std::uint64_t count);

}  // namespace stego_codec
