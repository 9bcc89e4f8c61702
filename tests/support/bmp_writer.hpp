// Uncompressed BMP files for tests and benchmarks, written from RGBA pixels.
#pragma once

#include <cstdint>
#include <string>

#include "stego_codec/carrier.hpp"

namespace test_support {

// Uncompressed BMP, bottom-up, 24 or 32 bits per pixel.
inline std::string bmp_of(const base::PixelBuffer& p, int bits) {
    const std::uint32_t row = (p.width * (bits / 8) + 3) / 4 * 4;
    const std::uint32_t size = 54 + row * p.height;
    std::string b(size, '\0');
    auto le = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        }
    };
    b[0] = 'B';
    b[1] = 'M';
    le(2, size, 4);
    le(10, 54, 4);
    le(14, 40, 4);
    le(18, p.width, 4);
    le(22, p.height, 4);
    le(26, 1, 2);
    le(28, static_cast<std::uint32_t>(bits), 2);
    le(34, row * p.height, 4);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint8_t* px = &p.data[4 * (std::size_t{p.height - 1 - y} * p.width + x)];
            const std::size_t at = 54 + std::size_t{y} * row + std::size_t{x} * (bits / 8);
            b[at] = static_cast<char>(px[2]);
            b[at + 1] = static_cast<char>(px[1]);
            b[at + 2] = static_cast<char>(px[0]);
            if (bits == 32) {
                b[at + 3] = static_cast<char>(0xFF);
            }
        }
    }
    return b;
}

}  // namespace test_support
