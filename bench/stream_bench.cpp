// The streamed PNG output against today's whole-image encoder, on a real photograph and on the
// synthetic photo-like cover: the deflate engines over bands of filtered rows (isa-l and zlib
// streaming, libdeflate whole-image), the filters (Paeth alone, adaptive), the streaming
// encoder whole, and the written stream inflated back by each engine. Counters: bytes out, and
// output as a share of the 48 MB of pixels.
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/write/deflate_stream.hpp"
#include "files/write/png_filter.hpp"
#include "files/write/png_stream.hpp"
#include "files/write/png_writer.hpp"
#include "photo.hpp"
#include "real_photo.hpp"

namespace {

using base::PixelBuffer;

enum Cover : int { REAL = 0, SYNTHETIC = 1 };

const PixelBuffer& cover(std::int64_t which) {
    static const PixelBuffer synthetic = bench::make_photo(4000, 3000);
    static const std::optional<PixelBuffer> real = bench::load_real_photo();
    if (which == REAL) {
        if (!real) {
            std::fprintf(stderr, "stream_bench: %s missing (scripts/setup.sh --bench)\n",
                         bench::REAL_PHOTO_PATH);
            std::exit(1);
        }
        return *real;
    }
    return synthetic;
}

const char* cover_name(std::int64_t which) {
    return which == REAL ? "photo" : "synthetic";
}

std::size_t row_bytes(const PixelBuffer& p) {
    return std::size_t{4} * p.width;
}

// The image filtered as today's encoder filters it: the deflate engines' common input.
std::vector<std::uint8_t> filtered_adaptive(const PixelBuffer& p) {
    const std::size_t row = row_bytes(p);
    std::vector<std::uint8_t> out(p.height * (row + 1));
    std::vector<std::uint8_t> zero(row, 0);
    std::vector<std::uint8_t> cand(4 * row);
    std::uint8_t* const c[5] = {nullptr, cand.data(), cand.data() + row, cand.data() + 2 * row,
                                cand.data() + 3 * row};
    for (std::size_t y = 0; y < p.height; ++y) {
        const std::uint8_t* cur = p.data.data() + y * row;
        files::png_filter::adaptive_row(cur, y == 0 ? zero.data() : cur - row, row, c,
                                        out.data() + y * (row + 1));
    }
    return out;
}

const std::vector<std::uint8_t>& filtered(std::int64_t which) {
    static const std::vector<std::uint8_t> real = filtered_adaptive(cover(REAL));
    static const std::vector<std::uint8_t> synthetic = filtered_adaptive(cover(SYNTHETIC));
    return which == REAL ? real : synthetic;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["share_%"] = 100.0 * static_cast<double>(bytes) / (4000.0 * 3000.0 * 4.0);
}

// One streaming engine fed band by band (range(1) rows of filtered data per call), its output
// through a 256 KiB buffer as the encoder's IDAT buffer takes it.
void BM_deflate_stream(benchmark::State& state, files::DeflateEngine engine) {
    const auto& in = filtered(state.range(0));
    const std::size_t band = static_cast<std::size_t>(state.range(1)) * (4000 * 4 + 1);
    std::vector<std::uint8_t> out(std::size_t{256} << 10);
    std::size_t total = 0;
    for (auto _ : state) {
        const auto stream = files::make_deflate_stream(engine);
        total = 0;
        for (std::size_t at = 0; at < in.size();) {
            const std::size_t n = std::min(band, in.size() - at);
            const bool last = at + n == in.size();
            std::span<const std::uint8_t> piece(in.data() + at, n);
            for (;;) {
                const auto step = stream->step(piece, out, last);
                piece = piece.subspan(step->consumed);
                total += step->produced;
                if (step->finished || (!last && piece.empty())) {
                    break;
                }
            }
            at += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

void BM_deflate_isal(benchmark::State& state) {
    BM_deflate_stream(state, files::DeflateEngine::isal);
}
void BM_deflate_zlib(benchmark::State& state) {
    BM_deflate_stream(state, files::DeflateEngine::zlib);
}

// Today's engine: one call over the whole filtered image, the output held whole.
void BM_deflate_libdeflate_whole(benchmark::State& state) {
    const auto& in = filtered(state.range(0));
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(c, in.size()));
    std::size_t total = 0;
    for (auto _ : state) {
        total = libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_compressor(c);
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

// Reading back: the zlib stream of the PNG the program writes (the default streaming encoder,
// as hide writes it), inflated whole. Every check that reads the whole stream costs at least
// this; zlib and isa-l stream through a 128 KiB window, libdeflate needs the 48 MB at once.
const std::vector<std::uint8_t>& written_stream(std::int64_t which) {
    static std::vector<std::uint8_t> streams[2];
    auto& z = streams[which];
    if (z.empty()) {
        const PixelBuffer& p = cover(which);
        std::vector<std::uint8_t> png;
        auto writer = files::PngStreamWriter::start(p.width, p.height, [&png](auto bytes) {
            png.insert(png.end(), bytes.begin(), bytes.end());
            return true;
        });
        if (!writer || !writer->write_rows(p.data) || !writer->finish()) {
            std::fprintf(stderr, "stream_bench: the cover could not be encoded\n");
            std::exit(1);
        }
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::size_t n = std::size_t{png[at]} << 24U | std::size_t{png[at + 1]} << 16U |
                                  std::size_t{png[at + 2]} << 8U | png[at + 3];
            if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) {
                z.insert(z.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         png.begin() + static_cast<std::ptrdiff_t>(at + 8 + n));
            }
            at += 12 + n;
        }
    }
    return z;
}

void BM_inflate_zlib(benchmark::State& state) {
    const auto& z = written_stream(state.range(0));
    std::vector<std::uint8_t> window(std::size_t{128} << 10);
    std::size_t total = 0;
    for (auto _ : state) {
        z_stream s{};
        inflateInit(&s);
        s.next_in = const_cast<std::uint8_t*>(z.data());
        s.avail_in = static_cast<uInt>(z.size());
        total = 0;
        int rc = Z_OK;
        while (rc == Z_OK) {
            s.next_out = window.data();
            s.avail_out = static_cast<uInt>(window.size());
            rc = inflate(&s, Z_NO_FLUSH);
            total += window.size() - s.avail_out;
        }
        inflateEnd(&s);
        benchmark::DoNotOptimize(window.data());
    }
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

void BM_inflate_isal(benchmark::State& state) {
    const auto& z = written_stream(state.range(0));
    std::vector<std::uint8_t> window(std::size_t{128} << 10);
    std::size_t total = 0;
    for (auto _ : state) {
        inflate_state s;
        isal_inflate_init(&s);
        s.crc_flag = ISAL_ZLIB;
        s.next_in = const_cast<std::uint8_t*>(z.data());
        s.avail_in = static_cast<std::uint32_t>(z.size());
        total = 0;
        int rc = ISAL_DECOMP_OK;
        while (rc == ISAL_DECOMP_OK && s.block_state != ISAL_BLOCK_FINISH) {
            s.next_out = window.data();
            s.avail_out = static_cast<std::uint32_t>(window.size());
            rc = isal_inflate(&s);
            total += window.size() - s.avail_out;
        }
        benchmark::DoNotOptimize(window.data());
    }
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

void BM_inflate_libdeflate_whole(benchmark::State& state) {
    const auto& z = written_stream(state.range(0));
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    std::vector<std::uint8_t> out(std::size_t{3000} * (4000 * 4 + 1));
    std::size_t total = 0;
    for (auto _ : state) {
        libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), &total);
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(d);
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

// Filtering alone, row by row into one reused row.
void BM_filter(benchmark::State& state, files::PngFilterChoice choice) {
    const PixelBuffer& p = cover(state.range(0));
    const std::size_t row = row_bytes(p);
    std::vector<std::uint8_t> zero(row, 0);
    std::vector<std::uint8_t> cand(4 * row);
    std::vector<std::uint8_t> out(row + 1);
    std::uint8_t* const c[5] = {nullptr, cand.data(), cand.data() + row, cand.data() + 2 * row,
                                cand.data() + 3 * row};
    for (auto _ : state) {
        for (std::size_t y = 0; y < p.height; ++y) {
            const std::uint8_t* cur = p.data.data() + y * row;
            const std::uint8_t* above = y == 0 ? zero.data() : cur - row;
            if (choice == files::PngFilterChoice::paeth) {
                files::png_filter::paeth_row(cur, above, row, out.data());
            } else {
                files::png_filter::adaptive_row(cur, above, row, c, out.data());
            }
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetLabel(cover_name(state.range(0)));
}

void BM_filter_paeth(benchmark::State& state) {
    BM_filter(state, files::PngFilterChoice::paeth);
}
void BM_filter_adaptive(benchmark::State& state) {
    BM_filter(state, files::PngFilterChoice::adaptive);
}

// The streaming encoder whole, fed range(1) rows at a time, its output counted and dropped.
void BM_png_stream(benchmark::State& state, files::PngFilterChoice filter,
                   files::DeflateEngine engine) {
    const PixelBuffer& p = cover(state.range(0));
    const std::size_t row = row_bytes(p);
    const std::size_t band = static_cast<std::size_t>(state.range(1));
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        auto writer = files::PngStreamWriter::start(p.width, p.height,
                                                    [&total](std::span<const std::uint8_t> bytes) {
                                                        total += bytes.size();
                                                        return true;
                                                    },
                                                    {filter, engine});
        for (std::size_t y = 0; y < p.height; y += band) {
            const std::size_t n = std::min<std::size_t>(band, p.height - y);
            if (!writer->write_rows({p.data.data() + y * row, n * row})) {
                state.SkipWithError("write_rows failed");
            }
        }
        if (!writer->finish()) {
            state.SkipWithError("finish failed");
        }
    }
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

void BM_png_stream_paeth_isal(benchmark::State& state) {
    BM_png_stream(state, files::PngFilterChoice::paeth, files::DeflateEngine::isal);
}
void BM_png_stream_adaptive_isal(benchmark::State& state) {
    BM_png_stream(state, files::PngFilterChoice::adaptive, files::DeflateEngine::isal);
}
void BM_png_stream_paeth_zlib(benchmark::State& state) {
    BM_png_stream(state, files::PngFilterChoice::paeth, files::DeflateEngine::zlib);
}
void BM_png_stream_adaptive_zlib(benchmark::State& state) {
    BM_png_stream(state, files::PngFilterChoice::adaptive, files::DeflateEngine::zlib);
}

// Today's encoder: adaptive filters, libdeflate over the whole image, the PNG in a vector.
void BM_encode_png_today(benchmark::State& state) {
    const PixelBuffer& p = cover(state.range(0));
    std::size_t total = 0;
    for (auto _ : state) {
        const auto png = files::encode_png(p);
        total = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.SetLabel(cover_name(state.range(0)));
    report(state, total);
}

// {cover, rows per band}
const std::vector<std::vector<std::int64_t>> COVERS_AND_BANDS = {{REAL, SYNTHETIC}, {1, 16, 128}};

BENCHMARK(BM_deflate_isal)->ArgsProduct(COVERS_AND_BANDS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_deflate_zlib)->ArgsProduct({{REAL, SYNTHETIC}, {16}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_deflate_libdeflate_whole)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inflate_zlib)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inflate_isal)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_inflate_libdeflate_whole)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_paeth)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_filter_adaptive)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_stream_paeth_isal)->ArgsProduct(COVERS_AND_BANDS)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_stream_adaptive_isal)
    ->ArgsProduct({{REAL, SYNTHETIC}, {16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_stream_paeth_zlib)
    ->ArgsProduct({{REAL, SYNTHETIC}, {16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_png_stream_adaptive_zlib)
    ->ArgsProduct({{REAL, SYNTHETIC}, {16}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_encode_png_today)->Arg(REAL)->Arg(SYNTHETIC)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
