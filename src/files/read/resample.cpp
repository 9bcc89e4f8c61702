// Area averaging. Output column x covers the source interval [x·sw, (x+1)·sw) and source column
// i the interval [i·dw, (i+1)·dw), both in units of 1/dw·1/sw of the image width, so every
// overlap is an exact integer; rows likewise. Each output pixel's weights sum to sw·sh.
#include "files/read/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace files {

namespace {

// For each of the dst output cells, the source cells it covers and by how much: cell o covers
// source cells first[o] .. first[o] + (start[o + 1] - start[o]) - 1 with weights from start[o].
struct Spans {
    std::vector<std::uint64_t> first;
    std::vector<std::size_t> start;
    std::vector<std::uint64_t> weights;

    Spans(std::uint64_t src, std::uint64_t dst) : first(dst), start(dst + 1) {
        weights.reserve(src + dst);
        for (std::uint64_t o = 0; o < dst; ++o) {
            const std::uint64_t lo = o * src;
            const std::uint64_t hi = (o + 1) * src;
            first[o] = lo / dst;
            start[o] = weights.size();
            for (std::uint64_t i = lo / dst; i * dst < hi; ++i) {
                weights.push_back(std::min((i + 1) * dst, hi) - std::max(i * dst, lo));
            }
        }
        start[dst] = weights.size();
    }
};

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

base::PixelBuffer reduce_area_average(const base::PixelBuffer& source, std::uint32_t width,
                                      std::uint32_t height) {
    const std::uint64_t sw = source.width;
    const std::uint64_t sh = source.height;
    if (width == 0 || height == 0 || sw == 0 || sh == 0 || source.data.size() / 4 / sw < sh) {
        return {};
    }
    const Spans columns(sw, width);
    const Spans rows(sh, height);
    const double total = static_cast<double>(sw) * static_cast<double>(sh);

    base::PixelBuffer out;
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
            std::uint64_t r = 0, g = 0, b = 0, a = 0;
            const std::uint8_t* px = row + columns.first[x] * 4;
            for (std::size_t k = columns.start[x]; k < columns.start[x + 1]; ++k, px += 4) {
                const std::uint64_t w = columns.weights[k];
                r += w * px[0];
                g += w * px[1];
                b += w * px[2];
                a += w * px[3];
            }
            std::uint64_t* dst = across.data() + x * 4;
            dst[0] = r;
            dst[1] = g;
            dst[2] = b;
            dst[3] = a;
        }
        across_row = y;
    };

    for (std::size_t y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0);
        std::uint64_t src_y = rows.first[y];
        for (std::size_t k = rows.start[y]; k < rows.start[y + 1]; ++k) {
            reduce_row(src_y++);
            const double w = static_cast<double>(rows.weights[k]);
            for (std::size_t i = 0; i < sum.size(); ++i) {
                sum[i] += w * static_cast<double>(across[i]);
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
