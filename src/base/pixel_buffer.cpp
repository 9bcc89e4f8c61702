// The pixel buffer's one computed property.
#include "base/pixel_buffer.hpp"

#include <algorithm>

namespace base {

std::uint64_t PixelBuffer::pixel_count() const {
    return std::min<std::uint64_t>(std::uint64_t{width} * height, data.size() / 4);
}

}  // namespace base
