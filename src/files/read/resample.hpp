// Reduced copies of pixel buffers for previews and icons; the full image stays untouched.
#pragma once

#include <cstdint>

#include "base/pixel_buffer.hpp"

namespace files {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The largest size with the aspect of width × height (rounded, at least 1) whose sides are at
// most max_side; width × height itself when it already fits or max_side is 0.
[[nodiscard]] Size fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_side);

// A width × height copy of source in which each pixel is the average of the source area it
// covers (partly covered source pixels weighted by the covered part), each RGBA channel on its
// own, alpha not premultiplied. An empty buffer when a size is 0 or source holds fewer than
// width × height × 4 bytes.
[[nodiscard]] base::PixelBuffer reduce_area_average(const base::PixelBuffer& source,
                                                    std::uint32_t width, std::uint32_t height);

}  // namespace files
