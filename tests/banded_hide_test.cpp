// The cover read band by band against the whole decode: the same pixels and opaque count for
// every kind of cover, the same output from both hides, and nothing left by a cover that fails
// midway.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "catalogue/outcomes.hpp"
#include "files/output/output_file.hpp"
#include "files/read/cover_bands.hpp"
#include "files/read/image_reader.hpp"
#include "ops/hide.hpp"
#include "stego_codec/carrier.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using base::PixelBuffer;

// Test images come from the directory the build passes in as LQ_TESTDATA_DIR, with JPEG, BMP and
// PNG covers in its subfolders.
const fs::path IMAGES = fs::path(LQ_TESTDATA_DIR) / "images";

// Reads the whole file as binary, so no line ends are translated, through stream buffer iterators.
Bytes read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes as given; an existing file of that name is truncated first.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Appends the low n bytes of v, least significant first, as BMP fields are stored; v = 0x1234 with
// n = 2 gives 0x34, 0x12.
void put_le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// An uncompressed BMP of random stored bytes; the whole decode says what they mean.
struct BmpKind {
    const char* what;
    std::int32_t width;
    std::int32_t height;  // negative: top-down
    std::uint16_t bpp;
    // 0 is uncompressed, 1 is RLE8 and 3 is bit fields, as in the BMP format.
    std::uint32_t compression = 0;
    // 40 is the basic info header; 108 and 124 are the longer headers that hold the masks
    // themselves.
    std::uint32_t info_size = 40;
    // Red, green, blue and alpha masks, in that order; all zero when the format has none.
    std::array<std::uint32_t, 4> masks{};
};

// Lays out the 14-byte file header, the info header, any masks or palette, then the pixel rows;
// the seed makes each file the same on every run.
Bytes random_bmp(const BmpKind& k, std::uint32_t seed) {
    std::mt19937 rng(seed);
    const auto rows = static_cast<std::uint32_t>(k.height < 0 ? -k.height : k.height);
    // Rows are padded to whole 32-bit words: 37 pixels at 24 bits are 888 bits, so (888 + 31) / 32
    // * 4 = 112 bytes, one of them padding.
    const std::uint32_t stride = (static_cast<std::uint32_t>(k.width) * k.bpp + 31) / 32 * 4;
    Bytes after_header;
    // With the 40-byte header, the three colour masks follow it as separate words; the longer
    // headers take them inside.
    if (k.info_size == 40 && k.compression == 3) {
        for (int i = 0; i < 3; ++i) {
            put_le(after_header, k.masks[static_cast<std::size_t>(i)], 4);
        }
    }
    // A palette has 2^bpp entries of four bytes with the fourth set to zero: 16 entries, 64 bytes,
    // at 4 bits.
    if (k.bpp <= 8) {
        for (std::uint32_t i = 0; i < (1U << k.bpp) * 4; ++i) {
            after_header.push_back(i % 4 == 3 ? 0 : static_cast<std::uint8_t>(rng()));
        }
    }
    // The padding bytes get random values too, which the reader must skip.
    Bytes pixels(std::size_t{stride} * rows);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(rng());
        // Alpha in the top byte: mostly opaque, so that the cover still holds a message.
        if (k.bpp == 32 && k.masks[3] == 0xFF000000 && i % 4 == 3 && i / 4 % 5 != 0) {
            // Every fifth pixel keeps a random alpha, so at least four in five are opaque.
            pixels[i] = 255;
        }
    }
    Bytes info;
    // Size, width, height, one plane, depth, compression, image size, two resolutions in pixels
    // per metre, then zero colours used and zero important.
    put_le(info, k.info_size, 4);
    put_le(info, static_cast<std::uint32_t>(k.width), 4);
    put_le(info, static_cast<std::uint32_t>(k.height), 4);
    put_le(info, 1, 2);
    put_le(info, k.bpp, 2);
    put_le(info, k.compression, 4);
    put_le(info, static_cast<std::uint32_t>(pixels.size()), 4);
    put_le(info, 2835, 4);
    put_le(info, 2835, 4);
    put_le(info, 0, 4);
    put_le(info, 0, 4);
    // The masks are written only while the header is short of its declared size, so the 40-byte
    // header gets none here.
    for (const std::uint32_t m : k.masks) {
        if (info.size() < k.info_size) {
            put_le(info, m, 4);
        }
    }
    // Zero-fills the rest of a 108- or 124-byte header.
    info.resize(k.info_size);
    // The pixels start after the 14-byte file header, the info header and any masks or palette.
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + after_header.size());
    Bytes out = {'B', 'M'};
    // The file size field counts the whole file, pixels included.
    put_le(out, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    put_le(out, 0, 4);
    put_le(out, offset, 4);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), after_header.begin(), after_header.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// A horizontal ramp with up to 31 of noise on every channel, compressed as RGBA at quality 90 with
// 4:2:0 chroma; a pitch of 0 means tightly packed rows.
Bytes jpeg_of(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{4} * width * height);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        rgba[i] = static_cast<std::uint8_t>(i / 4 % width + rng() % 32);
    }
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, rgba.data(), static_cast<int>(width), 0, static_cast<int>(height), TJPF_RGBA,
                &out, &size, TJSAMP_420, 90, 0);
    // The output buffer belongs to TurboJPEG, so it is copied out and freed with tjFree.
    Bytes b(out, out + size);
    tjFree(out);
    tjDestroy(tj);
    return b;
}

void put_be32(Bytes& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// A PNG chunk: big-endian length, type, data, and a CRC-32 over the type and data but not the
// length.
void put_chunk(Bytes& png, const char* type, const Bytes& data) {
    put_be32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put_be32(png, libdeflate_crc32(0, png.data() + start, png.size() - start));
}

// An opaque RGB PNG of noise, its rows compressed in one IDAT whose middle is overwritten under
// a good checksum: only decoding finds the damage.
Bytes png_damaged_midway(std::uint32_t width, std::uint32_t height) {
    Bytes raw;
    std::mt19937 rng(3);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Each row starts with filter type 0, so its 3 × width bytes are stored as they are.
        raw.push_back(0);
        for (std::uint32_t x = 0; x < 3 * width; ++x) {
            raw.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    libdeflate_compressor* c = libdeflate_alloc_compressor(1);
    // The buffer is sized to the compressor's bound, then cut to the bytes actually written.
    Bytes idat(libdeflate_zlib_compress_bound(c, raw.size()));
    idat.resize(libdeflate_zlib_compress(c, raw.data(), raw.size(), idat.data(), idat.size()));
    libdeflate_free_compressor(c);
    // The damage goes in before the chunk's CRC is computed, so the chunk checks out and only
    // inflating the stream fails.
    std::fill_n(idat.begin() + static_cast<std::ptrdiff_t>(idat.size() * 3 / 4), 64, 0xFF);
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // Bit depth 8, colour type 2 (RGB), default compression and filter, no interlace.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", idat);
    put_chunk(png, "IEND", {});
    return png;
}

// Counts alpha bytes of 255, taking the buffer as four bytes a pixel with alpha last.
std::uint64_t opaque_in(const PixelBuffer& p) {
    std::uint64_t n = 0;
    for (std::size_t i = 3; i < p.data.size(); i += 4) {
        n += p.data[i] == 255 ? 1 : 0;
    }
    return n;
}

class Banded : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep runs and tests from sharing a directory.
        dir_ = fs::temp_directory_path() /
               ("lq_banded_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same name left.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Reusing a name overwrites the earlier file, as the BMP loop does with cover.bmp.
    fs::path file(const std::string& name, const Bytes& bytes) {
        const fs::path path = dir_ / name;
        write_bytes(path, bytes);
        return path;
    }

    // Sorted, so the before-and-after listings compare equal whatever order the directory gives.
    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            out.push_back(entry.path().filename().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // Reads the banded cover whole in bands of seven rows and compares it with the whole
    // decode; then hides the longest message it takes (up to 300 B) both ways and compares the
    // written pixels.
    void expect_as_whole(const fs::path& cover, const std::string& what) {
        SCOPED_TRACE(what);
        const auto whole =
            files::read_image_file(cover, {.orientation = files::Orientation::Upright});
        ASSERT_TRUE(whole) << catalogue::image_error_text(whole.error());
        auto opened = files::CoverBands::open(cover);
        ASSERT_TRUE(opened) << catalogue::image_error_text(opened.error());
        ASSERT_NE(opened.value(), nullptr);
        files::CoverBands& bands = *opened.value();
        ASSERT_EQ(bands.width(), whole.value().width);
        ASSERT_EQ(bands.height(), whole.value().height);
        EXPECT_EQ(bands.opaque_pixels(), opaque_in(whole.value()));
        Bytes read;
        // 29 rows take bands at rows 0, 7, 14, 21 and 28, the last asking for seven where one is
        // left; the four-iterator std::equal below then demands the same length as well as the
        // same bytes.
        for (std::uint32_t y = 0; y < bands.height(); y += 7) {
            const auto band = bands.next(7);
            // An empty band means the reader stopped; error() says why, if it knows.
            ASSERT_FALSE(band.empty())
                << (bands.error() ? catalogue::image_error_text(*bands.error()) : "");
            read.insert(read.end(), band.begin(), band.end());
        }
        ASSERT_TRUE(std::equal(read.begin(), read.end(), whole.value().data.begin(),
                               whole.value().data.end()));

        const std::uint64_t capacity = stego_codec::capacity_bytes(whole.value());
        // The message is capped at 300 bytes.
        const std::uint64_t length =
            std::min<std::uint64_t>(ops::longest_message(capacity, false), 300);
        if (length == 0) {
            return;  // the few opaque pixels of some alpha images take no message
        }
        // Cycling a to z gives the message bytes that differ from their neighbours.
        std::string message(length, 'a');
        for (std::size_t i = 0; i < message.size(); ++i) {
            message[i] = static_cast<char>('a' + i % 26);
        }
        const ops::HideRequest request{&whole.value(),     message, std::nullopt,
                                       dir_ / "whole.png", false,   {}};
        ASSERT_TRUE(ops::hide(request, ops::plan_hide(request, capacity).value()));
        // The first bands have been read to the end, so the banded hide opens the cover afresh.
        auto again = files::CoverBands::open(cover);
        ASSERT_TRUE(again && again.value());
        const ops::HideRequest banded{again.value().get(), message, std::nullopt,
                                      dir_ / "banded.png", false,   {}};
        // Both hides are planned with one capacity, so the banded cover must report the same.
        ASSERT_EQ(ops::capacity_of(banded.cover), capacity);
        ASSERT_TRUE(ops::hide(banded, ops::plan_hide(banded, capacity).value()));

        const auto a = files::read_image_file(dir_ / "whole.png");
        const auto b = files::read_image_file(dir_ / "banded.png");
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a.value().width, b.value().width);
        EXPECT_TRUE(a.value().data == b.value().data);
        EXPECT_FALSE(a.value().data == whole.value().data);  // the message is in
        // Removed so that the next cover checked in the same test starts without them.
        fs::remove(dir_ / "whole.png");
        fs::remove(dir_ / "banded.png");
    }

    fs::path dir_;
};

TEST_F(Banded, EveryKindOfCoverGivesTheWholeDecodesPixelsAndOutput) {
    for (const char* name : {"testorig.jpg", "testimgari.jpg", "testimgint.jpg"}) {
        expect_as_whole(IMAGES / "jpeg" / name, name);
    }
    for (const char* name : {"nightshot_iso_100.bmp", "vgl_6434_0018a.bmp"}) {
        expect_as_whole(IMAGES / "bmp" / name, name);
    }
    // Grey, RGB, palette, 16-bit, alpha, and tRNS on each colour type.
    for (const char* name :
         {"basn0g01.png", "basn0g16.png", "basn2c08.png", "basn2c16.png", "basn3p02.png",
          "basn3p08.png", "basn4a08.png", "basn4a16.png", "basn6a08.png", "basn6a16.png",
          "ftbbn3p08.png", "ftbrn2c08.png", "ftbwn0g16.png", "ftp1n3p08.png"}) {
        expect_as_whole(IMAGES / "png/pngsuite" / name, name);
    }
    for (const char* name : {"gray-alpha-8.png", "rgb-alpha-16.png", "palette-8-tRNS.png"}) {
        expect_as_whole(IMAGES / "png/gamma" / name, name);
    }
    // Our own output as a cover: RGBA, here with every fifth pixel translucent.
    PixelBuffer holes{61, 40, base::PixelBytes(std::size_t{4} * 61 * 40)};
    std::mt19937 rng(5);
    for (std::size_t i = 0; i < holes.data.size(); ++i) {
        holes.data[i] = i % 4 != 3 ? static_cast<std::uint8_t>(rng()) : i / 4 % 5 == 0 ? 17 : 255;
    }
    // Gives count rows from row first as a view into holes, 4 × 61 bytes a row; holes must outlive
    // the write.
    const files::RowSource holes_rows = [&holes](std::uint32_t first, std::uint32_t count) {
        const std::size_t row = std::size_t{4} * holes.width;
        return std::span<const std::uint8_t>(holes.data.data() + first * row, count * row);
    };
    ASSERT_TRUE(
        files::write_output_png_rows(holes.width, holes.height, holes_rows, dir_ / "holes.png"));
    expect_as_whole(dir_ / "holes.png", "RGBA with translucent pixels");
    fs::remove(dir_ / "holes.png");

    // An odd width of 37 makes every depth pad its rows; heights mix bottom-up and top-down.
    const BmpKind bmps[] = {
        {"1-bit palette, bottom-up, odd width", 37, 29, 1},
        {"4-bit palette, top-down", 37, -29, 4},
        {"8-bit palette, bottom-up", 37, 29, 8},
        {"16-bit 5-6-5 bit fields after a 40-byte header",
         37,
         29,
         16,
         3,
         40,
         {0xF800, 0x07E0, 0x001F, 0}},
        {"24-bit top-down", 37, -29, 24},
        {"32-bit with alpha, 124-byte header, top-down",
         37,
         -29,
         32,
         3,
         124,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
        {"32-bit with alpha, 108-byte header, bottom-up",
         37,
         29,
         32,
         3,
         108,
         {0xFF0000, 0xFF00, 0xFF, 0xFF000000}},
    };
    // A new seed for each kind gives each file different bytes.
    std::uint32_t seed = 1;
    for (const auto& k : bmps) {
        expect_as_whole(file("cover.bmp", random_bmp(k, seed++)), k.what);
    }
}

// What needs the whole image is left to the whole decode; what cannot be read says so in the
// whole decode's words.
TEST_F(Banded, TurnsInterlacingAndRleAreDecodedWholeAndErrorsAreTheReaders) {
    const BmpKind rle{"RLE8", 4, 2, 8, 1};
    Bytes rle_bmp = random_bmp(rle, 1);
    // The end of the image at once.
    std::fill(rle_bmp.end() - 8, rle_bmp.end(), std::uint8_t{0});
    // The pixel data is those eight bytes (two rows of four), so the first pair becomes 00 01, the
    // RLE end-of-bitmap code.
    rle_bmp[rle_bmp.size() - 7] = 1;
    for (const fs::path& cover :
         {IMAGES / "png/pngsuite/ibasn0g08.png", file("rle.bmp", rle_bmp)}) {
        const auto opened = files::CoverBands::open(cover);
        ASSERT_TRUE(opened) << catalogue::image_error_text(opened.error());
        // An interlaced PNG and an RLE BMP open without error but with no bands, which leaves them
        // to the whole decode.
        EXPECT_EQ(opened.value(), nullptr) << cover;
    }
    const Bytes jpeg = read_bytes(IMAGES / "jpeg/testorig.jpg");
    const Bytes bmp = read_bytes(IMAGES / "bmp/vgl_5674_0098.bmp");
    // A 12-bit JPEG, a missing file, a cut BMP and a JPEG of its header only must fail to open
    // with the very error the whole decode gives.
    for (const fs::path& cover : {IMAGES / "jpeg/testorig12.jpg", dir_ / "missing.png",
                                  file("cut.bmp", Bytes(bmp.begin(), bmp.begin() + 2000)),
                                  file("header.jpg", Bytes(jpeg.begin(), jpeg.begin() + 100))}) {
        const auto opened = files::CoverBands::open(cover);
        ASSERT_FALSE(opened) << cover;
        EXPECT_EQ(opened.error(), files::read_image_file(cover).error());
    }
}

// The first band is already in the temporary file when the cover turns out damaged: the hide
// fails with the reader's own error and leaves no file behind.
TEST_F(Banded, ACoverDamagedMidwayLeavesNothingBehind) {
    // Several bands of rows at these widths; each file is damaged after the first band.
    const Bytes jpeg = jpeg_of(64, 3000);
    // 64 by 3000 rows cut at nine tenths, so the loss lies past the first band.
    const Bytes cut_jpeg(jpeg.begin(),
                         jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 9 / 10));
    const Bytes png = png_damaged_midway(300, 700);
    for (const fs::path& cover : {file("cut.jpg", cut_jpeg), file("bad.png", png)}) {
        SCOPED_TRACE(cover.filename().string());
        const auto whole =
            files::read_image_file(cover, {.orientation = files::Orientation::Upright});
        // The whole decode sees the damage, while the banded open below succeeds, as its first
        // band reads well.
        ASSERT_FALSE(whole);
        auto opened = files::CoverBands::open(cover);
        ASSERT_TRUE(opened && opened.value())
            << (opened ? "" : catalogue::image_error_text(opened.error()));
        // Snapshot of the directory, to show that the failed hide leaves no output or temporary
        // file.
        const std::vector<std::string> before = names();
        const ops::HideRequest request{opened.value().get(), "wiadomość", std::nullopt,
                                       dir_ / "out.png",     false,       {}};
        const auto plan = ops::plan_hide(request, ops::capacity_of(request.cover));
        ASSERT_TRUE(plan);
        const auto hidden = ops::hide(request, plan.value());
        ASSERT_FALSE(hidden);
        // The error is CoverUnreadable carrying the reason the whole decode gives.
        ASSERT_TRUE(std::holds_alternative<ops::CoverUnreadable>(hidden.error()));
        EXPECT_EQ(std::get<ops::CoverUnreadable>(hidden.error()).reason, whole.error());
        EXPECT_EQ(names(), before);
    }
}

}  // namespace
