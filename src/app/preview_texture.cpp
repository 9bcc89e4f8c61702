// Preview textures within the GPU's largest texture size.
#include "app/preview_texture.hpp"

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

}  // namespace app
