// What the encoding pages compute besides drawing, for tests.
#pragma once

#include <cstdint>
#include <string>

#include "app/app_state.hpp"

namespace app {

// The preview's size in points: the image's pixels taken as points, scaled down with its
// aspect kept to at most 280 points high.
struct PreviewSize {
    float width;
    float height;
};
[[nodiscard]] PreviewSize preview_size(std::uint32_t width, std::uint32_t height);

// The encoding page's note: the file line, then the capacity or, before a load, the hint.
[[nodiscard]] std::string cover_note(const AppState& state);

}  // namespace app
