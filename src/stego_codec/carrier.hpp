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

// A copy of pixels whose stream starts with packet; StegError::Capacity when it does not fit.
[[nodiscard]] Result<PixelBuffer> embed_packet(const PixelBuffer& pixels, ByteSpan packet);

// The first count bytes of the stream. Asked for more than the stream holds, it returns only
// the whole bytes the stream has; it never reads outside the pixel data.
[[nodiscard]] Bytes read_lsb_bytes(const PixelBuffer& pixels, std::uint64_t count);

}  // namespace stego_codec
