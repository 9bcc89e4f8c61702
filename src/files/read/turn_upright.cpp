// Mirrors and quarter turns of RGBA8 buffers, as the EXIF Orientation values name them.
#include "files/read/turn_upright.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "files/read/image_decoders.hpp"

namespace files {

namespace {

using base::PixelBuffer;
using base::PixelBytes;

// Whole pixels as one word each, which the compiler turns into wide moves.
void swap_pixels(std::uint8_t* a, std::uint8_t* b) {
    std::uint32_t pa = 0;
    std::uint32_t pb = 0;
    std::memcpy(&pa, a, 4);
    std::memcpy(&pb, b, 4);
    std::memcpy(a, &pb, 4);
    std::memcpy(b, &pa, 4);
}

// Reverses `count` pixels starting at `first`: a row for a mirror, the whole image for 180°.
void reverse_pixels(std::uint8_t* first, std::size_t count) {
    for (std::size_t i = 0, j = count; i + 1 < j; ++i, --j) {
        swap_pixels(first + 4 * i, first + 4 * (j - 1));
    }
}

void flip_rows(PixelBuffer& image) {
    const std::size_t row = std::size_t{4} * image.width;
    std::uint8_t* data = image.data.data();
    for (std::size_t top = 0, bottom = image.height; top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(data + top * row, data + (top + 1) * row, data + (bottom - 1) * row);
    }
}

// Orientations 5 to 8: output pixel (x, y) of the h x w result is stored pixel (sx, sy), where
// sx is y or w-1-y and sy is x or h-1-x. Square tiles keep both buffers' rows in cache.
void transpose_into(const PixelBuffer& in, std::uint8_t* out, bool mirror_x, bool mirror_y) {
    constexpr std::size_t TILE = 64;
    const std::size_t w = in.width;
    const std::size_t h = in.height;
    const std::uint8_t* src = in.data.data();
    for (std::size_t y0 = 0; y0 < w; y0 += TILE) {
        const std::size_t y_end = std::min(y0 + TILE, w);
        for (std::size_t x0 = 0; x0 < h; x0 += TILE) {
            const std::size_t x_end = std::min(x0 + TILE, h);
            for (std::size_t y = y0; y < y_end; ++y) {
                const std::size_t sx = mirror_x ? w - 1 - y : y;
                std::uint8_t* dst = out + 4 * (y * h + x0);
                for (std::size_t x = x0; x < x_end; ++x, dst += 4) {
                    const std::size_t sy = mirror_y ? h - 1 - x : x;
                    std::memcpy(dst, src + 4 * (sy * w + sx), 4);
                }
            }
        }
    }
}

}  // namespace

base::Result<void, ImageError> turn_upright(PixelBuffer& image, std::uint8_t orientation) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    if (orientation < 2 || orientation > 8 || image.data.size() != 4 * pixels) {
        return {};
    }
    switch (orientation) {
        case 2:
            for (std::size_t y = 0; y < image.height; ++y) {
                reverse_pixels(image.data.data() + 4 * y * image.width, image.width);
            }
            return {};
        case 3:
            reverse_pixels(image.data.data(), pixels);
            return {};
        case 4:
            flip_rows(image);
            return {};
        default:
            break;
    }
    PixelBytes turned;
    try {
        turned = PixelBytes(image.data.size());
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
    transpose_into(image, turned.data(), orientation == 7 || orientation == 8,
                   orientation == 6 || orientation == 7);
    image = PixelBuffer{image.height, image.width, std::move(turned)};
    return {};
}

}  // namespace files
