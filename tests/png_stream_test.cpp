// The streaming PNG encoder: every engine and filter, fed in bands of any size, gives a file
// that libpng, libspng and Pillow decode to exactly the pixels given; misuse is refused.
#include <gtest/gtest.h>
#include <png.h>
#include <spng.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/write/png_stream.hpp"
#include "support/spng_decode.hpp"

namespace {

namespace fs = std::filesystem;
using files::DeflateEngine;
using files::PngFilterChoice;
using files::PngStreamOptions;
using files::PngStreamWriter;
using Bytes = std::vector<std::uint8_t>;

// Noise in the left half (which deflate cannot shrink), a smooth gradient in the right, a
// varying alpha: every filter wins somewhere.
Bytes pixels(std::uint32_t w, std::uint32_t h, std::uint32_t seed) {
    Bytes p(std::size_t{4} * w * h);
    std::mt19937 rng(seed);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const bool noisy = x < w / 2;
            const double light = 120 + 80 * std::sin(x / 13.0 + y / 29.0);
            for (int c = 0; c < 3; ++c) {
                p[i++] = noisy ? static_cast<std::uint8_t>(rng())
                               : static_cast<std::uint8_t>(light + c * 20 + rng() % 3);
            }
            p[i++] = static_cast<std::uint8_t>(y % 5 == 0 ? x * 7 : 255);
        }
    }
    return p;
}

// The PNG the writer gives, fed band rows at a time.
Bytes encode(const Bytes& p, std::uint32_t w, std::uint32_t h, std::uint32_t band,
             const PngStreamOptions& options) {
    Bytes out;
    auto writer = PngStreamWriter::start(
        w, h,
        [&out](std::span<const std::uint8_t> b) {
            out.insert(out.end(), b.begin(), b.end());
            return true;
        },
        options);
    if (!writer) {
        return {};
    }
    const std::size_t row = std::size_t{4} * w;
    for (std::uint32_t y = 0; y < h; y += band) {
        const std::size_t n = std::min(band, h - y);
        if (!writer->write_rows({p.data() + y * row, n * row})) {
            return {};
        }
    }
    return writer->finish() ? out : Bytes{};
}

using test_support::spng_decode;

Bytes libpng_decode(const Bytes& png, std::uint32_t& w, std::uint32_t& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        return {};
    }
    image.format = PNG_FORMAT_RGBA;
    Bytes out(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return {};
    }
    w = image.width;
    h = image.height;
    return out;
}

struct Shape {
    std::uint32_t w, h;
};

// Shapes: one pixel, odd widths, heights no band size divides, and one tall enough that the
// band of filtered rows fills several times.
constexpr Shape SHAPES[] = {{1, 1}, {3, 5}, {17, 9}, {1, 41}, {63, 33}, {301, 600}};
constexpr std::uint32_t BANDS[] = {1, 7, 1000};

TEST(PngStream, DecodesToThePixelsGivenWithLibpngLibspngAndPillow) {
    // A folder of this run's own: two trees may run the suite at once.
    const fs::path dir =
        fs::path(::testing::TempDir()) /
        ("png_stream_cases_" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    int files_written = 0;
    for (const DeflateEngine engine : {DeflateEngine::isal, DeflateEngine::zlib}) {
        for (const PngFilterChoice filter : {PngFilterChoice::paeth, PngFilterChoice::adaptive}) {
            for (const Shape s : SHAPES) {
                const Bytes p = pixels(s.w, s.h, s.w * 131 + s.h);
                for (const std::uint32_t band : BANDS) {
                    // Small IDAT chunks on the small images: many chunk boundaries.
                    const PngStreamOptions options{filter, engine, s.w < 100 ? 37U : 65536U};
                    const std::string name = std::to_string(static_cast<int>(engine)) + "_" +
                                             std::to_string(static_cast<int>(filter)) + "_" +
                                             std::to_string(s.w) + "x" + std::to_string(s.h) + "_" +
                                             std::to_string(band);
                    SCOPED_TRACE(name);
                    const Bytes png = encode(p, s.w, s.h, band, options);
                    ASSERT_FALSE(png.empty());
                    std::uint32_t w = 0;
                    std::uint32_t h = 0;
                    EXPECT_EQ(spng_decode(png, w, h), p);
                    EXPECT_EQ(w, s.w);
                    EXPECT_EQ(h, s.h);
                    EXPECT_EQ(libpng_decode(png, w, h), p);
                    // The deflate thread sees the same bands in the same order.
                    PngStreamOptions threaded = options;
                    threaded.deflate_thread = true;
                    EXPECT_EQ(encode(p, s.w, s.h, band, threaded), png);
                    // Pillow reads a sample: every shape, one band size.
                    if (band == 7) {
                        std::ofstream(dir / (name + ".png"), std::ios::binary)
                            .write(reinterpret_cast<const char*>(png.data()),
                                   static_cast<std::streamsize>(png.size()));
                        std::ofstream(dir / (name + ".rgba"), std::ios::binary)
                            .write(reinterpret_cast<const char*>(p.data()),
                                   static_cast<std::streamsize>(p.size()));
                        ++files_written;
                    }
                }
            }
        }
    }
    const std::string command = std::string(LQ_TEST_PYTHON) + " " + LQ_PILLOW_CHECK + " " +
                                dir.string() + " " + std::to_string(files_written);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    fs::remove_all(dir);
}

TEST(PngStream, RefusesSizesItCannotWriteAndRowsThatDoNotFit) {
    const auto sink = [](std::span<const std::uint8_t>) { return true; };
    EXPECT_FALSE(PngStreamWriter::start(0, 1, sink));
    EXPECT_FALSE(PngStreamWriter::start(1, 0, sink));
    EXPECT_FALSE(PngStreamWriter::start(0x80000000U, 1, sink));
    EXPECT_FALSE(
        PngStreamWriter::start(1, 1, sink, {PngFilterChoice::paeth, DeflateEngine::zlib, 0}));

    const Bytes two_rows = pixels(3, 2, 1);
    {
        auto w = PngStreamWriter::start(3, 2, sink);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->write_rows({two_rows.data(), 11}));  // not a whole row
        EXPECT_FALSE(w->write_rows({two_rows.data(), 12}));  // spent after a refusal
    }
    {
        auto w = PngStreamWriter::start(3, 1, sink);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->write_rows(two_rows));  // past the height
    }
    {
        auto w = PngStreamWriter::start(3, 2, sink);
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->write_rows({two_rows.data(), 12}));
        EXPECT_FALSE(w->finish());  // a row missing
    }
}

TEST(PngStream, StopsWhenTheSinkRefuses) {
    const Bytes p = pixels(301, 600, 5);
    for (const bool thread : {false, true}) {
        for (const std::size_t allowed :
             {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
            SCOPED_TRACE(std::to_string(allowed) + (thread ? " with the deflate thread" : ""));
            std::size_t calls = 0;
            const auto sink = [&](std::span<const std::uint8_t>) { return calls++ < allowed; };
            {
                auto w = PngStreamWriter::start(
                    301, 600, sink, {PngFilterChoice::paeth, DeflateEngine::isal, 4096, thread});
                if (!w) {
                    EXPECT_LT(allowed, 2U);  // the signature or IHDR was refused
                    continue;
                }
                bool ok = true;
                for (std::size_t y = 0; ok && y < 600; y += 50) {
                    ok = w->write_rows({p.data() + y * 301 * 4, std::size_t{50} * 301 * 4});
                }
                EXPECT_FALSE(ok && w->finish());
            }
            // Nothing more once refused.
            EXPECT_EQ(calls, allowed + 1);
        }
    }
}

}  // namespace
