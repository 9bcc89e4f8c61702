// Preview textures at the size they are drawn, within the GPU's largest texture size.
#include "app/state/preview_texture.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "catalogue/outcomes.hpp"

namespace app {

namespace {

constexpr float PREVIEW_MAX_HEIGHT = 280.0F;

}  // namespace

PreviewSize preview_size(std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (h <= PREVIEW_MAX_HEIGHT) {
        return {w, h};
    }
    return {w * PREVIEW_MAX_HEIGHT / h, PREVIEW_MAX_HEIGHT};
}

files::Size preview_texture_size(std::uint32_t width, std::uint32_t height, float scale,
                                 std::uint32_t max_side) {
    const PreviewSize points = preview_size(width, height);
    const auto pixels = [&](float side, std::uint32_t own) {
        const float drawn = std::max(1.0F, std::round(side * scale));
        return drawn >= static_cast<float>(own) ? own : static_cast<std::uint32_t>(drawn);
    };
    const files::Size drawn{pixels(points.width, width), pixels(points.height, height)};
    return files::fit_within(drawn.width, drawn.height, max_side);
}

platform::TextureHandle make_preview_texture(platform::TextureFactory& textures,
                                             std::string_view name,
                                             const stego_codec::PixelBuffer& pixels, float scale) {
    const files::Size size =
        preview_texture_size(pixels.width, pixels.height, scale, textures.max_size());
    if (size.width == pixels.width && size.height == pixels.height) {
        return textures.create(name, pixels);
    }
    return textures.create(name, files::reduce_area_average(pixels, size.width, size.height));
}

void refresh_preview_texture(platform::TextureHandle& preview, platform::TextureFactory& textures,
                             std::string_view name, const stego_codec::PixelBuffer& pixels,
                             float scale) {
    const files::Size size =
        preview_texture_size(pixels.width, pixels.height, scale, textures.max_size());
    if (preview && preview->width() == size.width && preview->height() == size.height) {
        return;
    }
    preview.reset();  // the old texture goes before the new one is made
    try {
        preview = make_preview_texture(textures, name, pixels, scale);
    } catch (const std::bad_alloc&) {
        // No preview rather than an exception across the frame; the image itself stays.
    }
}

stego_codec::Result<LoadedImage, std::string> load_image_with_preview(
    platform::TextureFactory& textures, std::string_view texture_name,
    const std::filesystem::path& path, files::Orientation orientation) {
    try {
        auto read = files::read_image_file(path, {.orientation = orientation});
        if (!read) {
            return catalogue::image_error_text(read.error());
        }
        LoadedImage loaded{std::move(read).value(), nullptr};
        loaded.preview = make_preview_texture(textures, texture_name, loaded.pixels, 1.0F);
        return loaded;
    } catch (const std::bad_alloc&) {
        return catalogue::image_out_of_memory_text();
    }
}

std::string size_text(const stego_codec::PixelBuffer& pixels) {
    return std::to_string(pixels.width) + " × " + std::to_string(pixels.height) + " px";
}

}  // namespace app
