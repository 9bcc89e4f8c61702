// Preview textures for loaded images, shared by the encoding and decoding sides.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"
#include "platform/texture.hpp"
#include "stego_codec/carrier.hpp"
#include "stego_codec/steg_error.hpp"

namespace app {

// The preview's size in points: the image's pixels taken as points, scaled down with its
// aspect kept to at most 280 points high, never enlarged.
struct PreviewSize {
    float width;
    float height;
};
[[nodiscard]] PreviewSize preview_size(std::uint32_t width, std::uint32_t height);

// The preview texture's size for an image drawn at scale pixels per point: the drawn size in
// whole pixels, or the image's own when it is drawn at least that large; within max_side.
[[nodiscard]] files::Size preview_texture_size(std::uint32_t width, std::uint32_t height,
                                               float scale, std::uint32_t max_side);

// The image at preview_texture_size, reduced by area averaging, so it is drawn texel for pixel
// and fine detail averages out rather than aliasing as a sparsely sampled full-size texture
// does. The pixels the codec works on are never reduced.
[[nodiscard]] platform::TextureHandle make_preview_texture(platform::TextureFactory& textures,
                                                           std::string_view name,
                                                           const stego_codec::PixelBuffer& pixels,
                                                           float scale);

// Remakes preview when its size is not the one pixels are drawn at for scale: the first frame
// at a new scale, never every frame.
void refresh_preview_texture(platform::TextureHandle& preview, platform::TextureFactory& textures,
                             std::string_view name, const stego_codec::PixelBuffer& pixels,
                             float scale);

// An image file read for one side of the window, with its preview texture made for a scale of
// 1; the frame remakes it when it draws at another.
struct LoadedImage {
    stego_codec::PixelBuffer pixels;
    platform::TextureHandle preview;
};
// Why the image was not loaded, as the catalogue words it, on failure. Covers are read
// upright; images read for a message, as stored.
[[nodiscard]] stego_codec::Result<LoadedImage, std::string> load_image_with_preview(
    platform::TextureFactory& textures, std::string_view texture_name,
    const std::filesystem::path& path, files::Orientation orientation);

// "{width} × {height} px", as the log and the file lines write an image's size.
[[nodiscard]] std::string size_text(const stego_codec::PixelBuffer& pixels);
}  // namespace app
