// Files compiled into the executable: the built-in fonts (DejaVu and a Symbola cut) and the icon.
#pragma once

#include <cstddef>

namespace app {

// Bytes with static storage duration; never freed, never written.
struct EmbeddedFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

[[nodiscard]] EmbeddedFile dejavu_sans();
[[nodiscard]] EmbeddedFile dejavu_sans_bold();
[[nodiscard]] EmbeddedFile dejavu_sans_mono();
// The few symbols no DejaVu face has, for merging behind each face.
[[nodiscard]] EmbeddedFile symbols();
// assets/icon.png: 256 x 256, 8-bit RGBA.
[[nodiscard]] EmbeddedFile icon_png();

}  // namespace app
