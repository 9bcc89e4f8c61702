// Image reading against the decoders alone, on the same 12-megapixel photo as PNG and JPEG,
// and what turning a cover upright by its Exif orientation adds to a read.
#include <benchmark/benchmark.h>
#include <spng.h>
#include <turbojpeg.h>

#include <vector>

#include "files/read/image_reader.hpp"
#include "files/read/turn_upright.hpp"
#include "files/write/png_writer.hpp"
#include "photo.hpp"

namespace {

using base::PixelBytes;

const base::PixelBuffer& photo() {
    static const auto p = bench::make_photo(4000, 3000);
    return p;
}

const std::vector<std::uint8_t>& png_file() {
    static const auto bytes = files::encode_png(photo());
    return bytes;
}

const std::vector<std::uint8_t>& jpeg_file() {
    static const auto bytes = [] {
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, photo().data.data(), 4000, 0, 3000, TJPF_RGBA, &out, &size, TJSAMP_420, 90,
                    0);
        std::vector<std::uint8_t> v(out, out + size);
        tjFree(out);
        tjDestroy(tj);
        return v;
    }();
    return bytes;
}

void BM_read_png(benchmark::State& state) {
    for (auto _ : state) {
        auto r = files::decode_image(png_file(), files::ImageFormat::Png);
        benchmark::DoNotOptimize(r.value().data.data());
    }
}

void BM_libspng_alone(benchmark::State& state) {
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, png_file().data(), png_file().size());
        std::size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
        PixelBytes out(size);
        spng_decode_image(ctx, out.data(), size, SPNG_FMT_RGBA8, 0);
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_read_jpeg(benchmark::State& state) {
    for (auto _ : state) {
        auto r = files::decode_image(jpeg_file(), files::ImageFormat::Jpeg);
        benchmark::DoNotOptimize(r.value().data.data());
    }
}

void BM_turbojpeg_alone(benchmark::State& state) {
    for (auto _ : state) {
        tjhandle tj = tjInitDecompress();
        int w = 0;
        int h = 0;
        int sub = 0;
        int space = 0;
        tjDecompressHeader3(tj, jpeg_file().data(), jpeg_file().size(), &w, &h, &sub, &space);
        PixelBytes out(std::size_t{4} * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        tjDecompress2(tj, jpeg_file().data(), jpeg_file().size(), out.data(), w, 0, h, TJPF_RGBA,
                      0);
        tjDestroy(tj);
        benchmark::DoNotOptimize(out.data());
    }
}

// Turned over and over: 3 (180°) works in place, 6 (a quarter turn) through a second buffer.
void BM_turn_upright(benchmark::State& state) {
    base::PixelBuffer image = photo();
    const auto orientation = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        auto turned = files::turn_upright(image, orientation);
        benchmark::DoNotOptimize(turned.ok());
        benchmark::DoNotOptimize(image.data.data());
    }
}

BENCHMARK(BM_read_png)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_libspng_alone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_read_jpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_turbojpeg_alone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_turn_upright)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
