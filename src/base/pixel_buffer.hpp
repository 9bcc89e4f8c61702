// The decoded image every layer passes around: RGBA8 rows in pixel memory.
#pragma once

#include <cstdint>

#include "base/pixel_memory.hpp"

namespace base {

// RGBA8 in reading order; pixel (x, y) starts at byte 4 * (y * width + x).
struct PixelBuffer {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelBytes data;

    // Pixels the codec looks at: width * height, but never more than data holds.
    [[nodiscard]] std::uint64_t pixel_count() const;
};

}  // namespace base
