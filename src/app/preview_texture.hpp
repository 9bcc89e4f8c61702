// Preview textures for loaded images, shared by the encoding and decoding sides.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/image_reader.hpp"
#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"
#include "stego_codec/steg_error.hpp"

namespace app {

// The image at full resolution, or an area-averaged copy when a side exceeds what the GPU
// takes; the pixels the codec works on are never reduced.
[[nodiscard]] platform::TextureHandle make_preview_texture(platform::TextureFactory& textures,
                                                           std::string_view name,
                                                           const stego_codec::PixelBuffer& pixels);

// An image file read for one side of the window, with its preview texture.
struct LoadedImage {
    stego_codec::PixelBuffer pixels;
    platform::TextureHandle preview;
};
// The reader's error text, or a clear one when memory runs out, on failure. Covers are read
// upright; images read for a message, as stored.
[[nodiscard]] stego_codec::Result<LoadedImage, std::string> load_image_with_preview(
    platform::TextureFactory& textures, std::string_view texture_name,
    const std::filesystem::path& path, files::Orientation orientation);

// "{width} × {height} px", as the log and the file lines write an image's size.
[[nodiscard]] std::string size_text(const stego_codec::PixelBuffer& pixels);
}  // namespace app
