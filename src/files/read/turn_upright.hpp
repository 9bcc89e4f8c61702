// Turns decoded pixels the way an EXIF Orientation value says, so they are seen upright.
#pragma once

#include <cstdint>

#include "base/pixel_buffer.hpp"
#include "base/result.hpp"
#include "files/read/image_reader.hpp"

namespace files {

// Orientation 1 (and anything outside 2 to 8) leaves the image as it is; 2 to 4 mirror or
// turn it in place; 5 to 8 swap width and height through a second buffer, held only while
// turning. Fails only when that buffer cannot be had, leaving the image as stored.
[[nodiscard]] base::Result<void, ImageError> turn_upright(base::PixelBuffer& image,
                                                          std::uint8_t orientation);

}  // namespace files
