// Writes 8-bit RGBA pixels as a PNG with only IHDR, IDAT and IEND.
#pragma once

#include <cstdint>
#include <vector>

#include "base/pixel_buffer.hpp"

namespace files {

// The whole PNG file in memory: signature, IHDR (8-bit RGBA, not interlaced), IDAT, IEND.
// Each row gets the filter that is likely to compress best; deflate runs at a fast level.
// Empty only when the image cannot be encoded: a width or height of 0 or above 2^31 - 1, or
// fewer than width * height * 4 bytes of data; bytes beyond that are ignored. Throws
// std::bad_alloc when memory runs out.
[[nodiscard]] std::vector<std::uint8_t> encode_png(const base::PixelBuffer& pixels);

}  // namespace files
