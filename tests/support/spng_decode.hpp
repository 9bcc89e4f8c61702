// A PNG decoded to RGBA by libspng on its own, as a second reader to check our writers against.
#pragma once

#include <spng.h>

#include <cstdint>
#include <vector>

namespace test_support {

// The RGBA bytes, with the size in width and height; empty when libspng refuses the file.
inline std::vector<std::uint8_t> spng_decode(const std::vector<std::uint8_t>& png,
                                             std::uint32_t& width, std::uint32_t& height) {
    std::vector<std::uint8_t> out;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_ihdr ihdr{};
    std::size_t size = 0;
    if (spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        out.resize(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0) != 0) {
            out.clear();
        }
        width = ihdr.width;
        height = ihdr.height;
    }
    spng_ctx_free(ctx);
    return out;
}

}  // namespace test_support
