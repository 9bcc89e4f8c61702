// A photo-like test image: smooth light with a little sensor-like noise, fully opaque.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "base/pixel_buffer.hpp"

namespace bench {

inline base::PixelBuffer make_photo(std::uint32_t width, std::uint32_t height) {
    base::PixelBuffer p{width, height, base::PixelBytes(std::size_t{4} * width * height)};
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0F, 1.5F);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto fy = static_cast<float>(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto fx = static_cast<float>(x);
            const float light = 110.0F + 70.0F * std::sin(fx / 700.0F + fy / 900.0F) +
                                30.0F * std::cos(fx / 230.0F - fy / 410.0F);
            const float rgb[3] = {light + 25.0F * std::sin(fy / 350.0F),
                                  light * 0.9F + 15.0F * std::cos(fx / 500.0F),
                                  light * 0.7F + 40.0F * std::sin((fx + fy) / 800.0F)};
            for (const float v : rgb) {
                p.data[i++] = static_cast<std::uint8_t>(std::clamp(v + noise(rng), 0.0F, 255.0F));
            }
            p.data[i++] = 255;
        }
    }
    return p;
}

}  // namespace bench
