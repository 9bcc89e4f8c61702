// The window's first and least sizes.
#include "app/window/window_size.hpp"

#include <algorithm>

namespace app {

WindowSizes window_sizes(float scale, PixelSize room) {
    const auto pixels = [scale](float points) { return static_cast<int>(points * scale); };
    WindowSizes sizes{{pixels(1200.0F), pixels(760.0F)}, {pixels(960.0F), pixels(640.0F)}};
    if (room.width > 0) {
        sizes.first.width = std::min(sizes.first.width, room.width);
        sizes.least.width = std::min(sizes.least.width, sizes.first.width);
    }
    if (room.height > 0) {
        sizes.first.height = std::min(sizes.first.height, room.height);
        sizes.least.height = std::min(sizes.least.height, sizes.first.height);
    }
    return sizes;
}

}  // namespace app
