// Area averaging. Output column x covers the source interval [x·sw, (x+1)·sw) and source column
// i the interval [i·dw, (i+1)·dw), both in units of 1/dw·1/sw of the image width, so every
// overlap is an exact integer; rows likewise. Each output pixel's weights sum to sw·sh.
#include "files/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace files {

namespace {

struct Span {
    std::uint64_t first = 0;  // first source index covered
    std::vector<std::uint64_t> weights;
};

// For each of the dst output cells, the source cells it covers and by how much.
std::vector<Span> spans(std::uint64_t src, std::uint64_t dst) {
    std::vector<Span> out(dst);
    for (std::uint64_t o = 0; o < dst; ++o) {
        const std::uint64_t lo = o * src;
        const std::uint64_t hi = (o + 1) * src;
        out[o].first = lo / dst;
        for (std::uint64_t i = lo / dst; i * dst < hi; ++i) {
            out[o].weights.push_back(std::min((i + 1) * dst, hi) - std::max(i * dst, lo));
        }
    }
    return out;
}

}  // namespace

Size fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t max_side) {
    if (max_side == 0 || (width <= max_side && height <= max_side)) {
        return {width, height};
    }
    const auto scaled = [&](std::uint64_t side, std::uint64_t longest) {
        const std::uint64_t s = (side * max_side + longest / 2) / longest;
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(s, 1, max_side));
    };
    if (width >= height) {
        return {max_side, scaled(height, width)};
    }
    return {scaled(width, height), max_side};
}

stego_codec::PixelBuffer reduce_area_average(const stego_codec::PixelBuffer& source,
                                             std::uint32_t width, std::uint32_t height) {
    const std::uint64_t sw = source.width;
    const std::uint64_t sh = source.height;
    if (width == 0 || height == 0 || sw == 0 || sh == 0 || source.data.size() / 4 / sw < sh) {
        return {};
    }
    const auto columns = spans(sw, width);
    const auto rows = spans(sh, height);
    const double total = static_cast<double>(sw) * static_cast<double>(sh);

    stego_codec::PixelBuffer out;
    out.width = width;
    out.height = height;
    out.data.resize(std::size_t{width} * height * 4);

    // One source row reduced across: exact integers (each at most about (sw + 2·dw) · 255).
    std::vector<std::uint64_t> across(std::size_t{width} * 4);
    std::vector<double> sum(std::size_t{width} * 4);
    std::uint64_t across_row = UINT64_MAX;
    const auto reduce_row = [&](std::uint64_t y) {
        if (y == across_row) {
            return;
        }
        const std::uint8_t* row = source.data.data() + y * sw * 4;
        for (std::size_t x = 0; x < width; ++x) {
            std::uint64_t acc[4] = {0, 0, 0, 0};
            const std::uint8_t* px = row + columns[x].first * 4;
            for (const std::uint64_t w : columns[x].weights) {
                for (int c = 0; c < 4; ++c) {
                    acc[c] += w * px[c];
                }
                px += 4;
            }
            std::copy(acc, acc + 4, across.begin() + static_cast<std::ptrdiff_t>(x * 4));
        }
        across_row = y;
    };

    for (std::size_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::uint64_t src_y = rows[y].first;
        for (const std::uint64_t w : rows[y].weights) {
            reduce_row(src_y++);
            for (std::size_t i = 0; i < sum.size(); ++i) {
                sum[i] += static_cast<double>(w) * static_cast<double>(across[i]);
            }
        }
        std::uint8_t* dst = out.data.data() + y * width * 4;
        for (std::size_t i = 0; i < sum.size(); ++i) {
            dst[i] = static_cast<std::uint8_t>(std::min(255.0, std::floor(sum[i] / total + 0.5)));
        }
    }
    return out;
}

}  // namespace files
