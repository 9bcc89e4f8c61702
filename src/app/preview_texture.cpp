// Preview textures within the GPU's largest texture size.
#include "app/preview_texture.hpp"

#include <new>

#include "files/resample.hpp"

namespace app {

platform::TextureHandle make_preview_texture(platform::TextureFactory& textures,
                                             std::string_view name,
                                             const stego_codec::PixelBuffer& pixels) {
    const files::Size fit = files::fit_within(pixels.width, pixels.height, textures.max_size());
    if (fit.width == pixels.width && fit.height == pixels.height) {
        return textures.create(name, pixels);
    }
    return textures.create(name, files::reduce_area_average(pixels, fit.width, fit.height));
}

stego_codec::Result<LoadedImage, std::string> load_image_with_preview(
    platform::TextureFactory& textures, std::string_view texture_name,
    const std::filesystem::path& path, files::Orientation orientation) {
    try {
        auto read = files::read_image_file(path, {.orientation = orientation});
        if (!read) {
            return std::move(read).error();
        }
        LoadedImage loaded{std::move(read).value(), nullptr};
        loaded.preview = make_preview_texture(textures, texture_name, loaded.pixels);
        return loaded;
    } catch (const std::bad_alloc&) {
        return std::string("Za mało pamięci, by wczytać ten obraz.");
    }
}

std::string size_text(const stego_codec::PixelBuffer& pixels) {
    return std::to_string(pixels.width) + " × " + std::to_string(pixels.height) + " px";
}

}  // namespace app
