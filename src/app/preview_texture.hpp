// Preview textures for loaded images, shared by the encoding and decoding sides.
#pragma once

#include <string_view>

#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"

namespace app {

// The image at full resolution, or an area-averaged copy when a side exceeds what the GPU
// takes; the pixels the codec works on are never reduced.
[[nodiscard]] platform::TextureHandle make_preview_texture(platform::TextureFactory& textures,
                                                           std::string_view name,
                                                           const stego_codec::PixelBuffer& pixels);

}  // namespace app
