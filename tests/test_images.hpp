// Small pixel buffers for codec tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "stego_codec/carrier.hpp"

namespace test_images {

// width x height, every pixel opaque, RGB from a fixed pseudo-random sequence.
inline base::PixelBuffer opaque(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 1) {
    base::PixelBuffer img{width, height, base::PixelBytes(std::size_t{4} * width * height)};
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < img.data.size(); ++i) {
        img.data[i] = (i % 4 == 3) ? 255 : static_cast<std::uint8_t>(rng());
    }
    return img;
}

// A single row whose alpha values are given; RGB pseudo-random.
inline base::PixelBuffer row_with_alpha(const std::vector<std::uint8_t>& alpha,
                                        std::uint32_t seed = 2) {
    auto img = opaque(static_cast<std::uint32_t>(alpha.size()), 1, seed);
    for (std::size_t i = 0; i < alpha.size(); ++i) {
        img.data[4 * i + 3] = alpha[i];
    }
    return img;
}

}  // namespace test_images
