// Output PNG speed and size: our encoder against libpng at zlib level 1 with all filters, on a
// 12-megapixel photo-like image.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <random>
#include <vector>

#include "files/write/png_writer.hpp"
#include "photo.hpp"

namespace {

using base::PixelBuffer;

const PixelBuffer& photo_12mp() {
    static const PixelBuffer photo = bench::make_photo(4000, 3000);
    return photo;
}

void BM_encode_png(benchmark::State& state) {
    const PixelBuffer& photo = photo_12mp();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = files::encode_png(photo);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<std::uint8_t> libpng_encode(const PixelBuffer& pixels) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(pixels.height);
    for (std::uint32_t y = 0; y < pixels.height; ++y) {
        rows[y] = const_cast<png_bytep>(pixels.data.data() + std::size_t{4} * pixels.width * y);
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, append_to_vector, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void BM_libpng_level1_all_filters(benchmark::State& state) {
    const PixelBuffer& photo = photo_12mp();
    std::size_t size = 0;
    for (auto _ : state) {
        const auto png = libpng_encode(photo);
        size = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_encode_png)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_libpng_level1_all_filters)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
