// Tests for the image reader: PNG, JPEG and BMP decoding to RGBA8 with stored sample values,
// the decoder chosen by signature, covers turned upright by their Exif orientation, the size
// limit, partial decoding and the messages for files that cannot be read.
#include <gtest/gtest.h>
#include <spng.h>
#include <turbojpeg.h>
#ifdef _WIN32
#include <process.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/outcomes.hpp"
#include "files/read/cover_bands.hpp"
#include "files/read/exif_orientation.hpp"
#include "files/read/image_reader.hpp"
#include "stego_codec/packet.hpp"
#include "support/exif_jpeg.hpp"

namespace {

namespace fs = std::filesystem;
using base::PixelBuffer;
using files::decode_image;
using files::DecodeOptions;
using files::ImageFormat;
using files::ImageResult;
using files::read_image_file;
using Bytes = std::vector<std::uint8_t>;
using Rgba = std::array<std::uint8_t, 4>;

// Every fixture file these tests read sits under this folder.
const fs::path IMAGES = fs::path(LQ_TESTDATA_DIR) / "images";

// A failed open is reported, but an empty vector is still returned and the caller carries on.
Bytes file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The pixels, or an empty buffer and a failure that names the reader's message.
PixelBuffer pixels_of(const ImageResult& r, const std::string& what) {
    // A failure is recorded with the reader's message, and the test continues with an empty
    // buffer, so the comparisons that follow fail instead of crashing.
    if (!r.ok()) {
        ADD_FAILURE() << what << ": " << catalogue::image_error_text(r.error());
        return {};
    }
    const PixelBuffer& p = r.value();
    // Every buffer must hold exactly four bytes a pixel; for example, 32 x 32 gives 4096.
    EXPECT_EQ(p.data.size(), std::size_t{4} * p.width * p.height) << what;
    return p;
}

// A successful decode maps to a text that no error message equals, so a comparison with an
// expected message fails visibly.
std::string error_of(const ImageResult& r) {
    return r.ok() ? "(decoded)" : catalogue::image_error_text(r.error());
}

PixelBuffer read_ok(const fs::path& path, const DecodeOptions& options = {}) {
    return pixels_of(read_image_file(path, options), path.filename().string());
}

// One RGBA array per pixel lets whole images be compared with EXPECT_EQ and printed pixel by
// pixel.
std::vector<Rgba> pixels_as_list(const PixelBuffer& p) {
    std::vector<Rgba> out(p.data.size() / 4);
    std::memcpy(out.data(), p.data.data(), out.size() * 4);
    return out;
}

// Looks only at every fourth byte, starting at index 3: the alpha of each pixel.
bool fully_opaque(const PixelBuffer& p) {
    for (std::size_t i = 3; i < p.data.size(); i += 4) {
        if (p.data[i] != 255) {
            return false;
        }
    }
    return true;
}

// PNG lengths and CRCs are big-endian. BMP fields are little-endian, and a 32-bit one is written
// as two 16-bit halves.
void put_be32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}
void put_le16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_le32(Bytes& out, std::uint32_t v) {
    put_le16(out, v & 0xFFFF);
    put_le16(out, v >> 16);
}

// ---- PNG helpers -----------------------------------------------------------------------------

struct PngImage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    // The defaults make a 1 x 1 8-bit RGBA image, so each case sets only what differs.
    std::uint8_t colour_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    std::uint8_t depth = 8;
    bool interlaced = false;
    Bytes samples{};              // rows as stored; 16-bit samples in host order
    std::vector<Rgba> palette{};  // RGB used; A goes to tRNS when any entry is below 255
    std::optional<std::uint16_t> trns_grey{};
    std::optional<double> gamma{};
};

Bytes encode_png(const PngImage& img) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    // Encodes into memory. The finished buffer is taken with spng_get_png_buffer and released with
    // free below.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // Compression and filter method are 0, the only ones PNG defines; the last field is the
    // interlace method.
    spng_ihdr ihdr{img.width,
                   img.height,
                   img.depth,
                   img.colour_type,
                   0,
                   0,
                   static_cast<std::uint8_t>(img.interlaced ? 1 : 0)};
    EXPECT_EQ(spng_set_ihdr(ctx, &ihdr), 0);
    // PLTE keeps only RGB. tRNS runs up to the last entry whose alpha is below 255, leaving
    // trailing opaque entries out: for alphas 0, 128 and 255, n_type3_entries ends at 2.
    if (!img.palette.empty()) {
        spng_plte plte{};
        spng_trns trns{};
        plte.n_entries = static_cast<std::uint32_t>(img.palette.size());
        for (std::size_t i = 0; i < img.palette.size(); ++i) {
            plte.entries[i] = {img.palette[i][0], img.palette[i][1], img.palette[i][2], 0};
            trns.type3_alpha[i] = img.palette[i][3];
            if (img.palette[i][3] != 255) {
                trns.n_type3_entries = static_cast<std::uint32_t>(i + 1);
            }
        }
        EXPECT_EQ(spng_set_plte(ctx, &plte), 0);
        if (trns.n_type3_entries > 0) {
            EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
        }
    }
    if (img.trns_grey) {
        spng_trns trns{};
        trns.gray = *img.trns_grey;
        EXPECT_EQ(spng_set_trns(ctx, &trns), 0);
    }
    if (img.gamma) {
        EXPECT_EQ(spng_set_gama(ctx, *img.gamma), 0);
    }
    // spng_encode_image takes a non-const pointer, so the samples are copied first.
    Bytes samples = img.samples;
    EXPECT_EQ(
        spng_encode_image(ctx, samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
        0);
    std::size_t len = 0;
    int error = 0;
    auto* buf = static_cast<std::uint8_t*>(spng_get_png_buffer(ctx, &len, &error));
    Bytes out(buf, buf + len);
    std::free(buf);
    spng_ctx_free(ctx);
    return out;
}

// Each value takes two bytes in the machine's own byte order, copied straight from the initializer
// list.
Bytes u16_samples(std::initializer_list<std::uint16_t> values) {
    Bytes out(values.size() * 2);
    std::memcpy(out.data(), std::data(values), out.size());
    return out;
}

// What the reader must give, worked out from the samples exactly as stored (libspng's
// untransformed SPNG_FMT_PNG output) with the palette and tRNS chunks.
PixelBuffer stored_samples_as_rgba(const Bytes& png) {
    // A decoder over the bytes in memory. SPNG_FMT_PNG gives samples at their stored depth with no
    // transformation, as whole rows of the full image.
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr{};
    spng_get_ihdr(ctx, &ihdr);
    std::size_t len = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_PNG, &len);
    Bytes raw(len);
    EXPECT_EQ(spng_decode_image(ctx, raw.data(), len, SPNG_FMT_PNG, 0), 0);
    spng_plte plte{};
    spng_get_plte(ctx, &plte);
    spng_trns trns{};
    // spng_get_trns returns 0 only when a tRNS chunk exists, so has_trns is false otherwise.
    const bool has_trns = spng_get_trns(ctx, &trns) == 0;
    spng_ctx_free(ctx);

    const unsigned depth = ihdr.bit_depth;
    // The largest sample at this depth: 1 for 1-bit, 3 for 2-bit, 255 for 8-bit, 65535 for 16-bit.
    const unsigned max = (1U << depth) - 1;
    // Samples per pixel, indexed by PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2,
    // RGBA 4. Types 1 and 5 do not exist.
    const std::size_t channels = std::array<std::size_t, 7>{1, 0, 3, 1, 2, 0, 4}[ihdr.color_type];
    // Decoded rows are equal in length, so each row's size is the total divided by the height.
    const std::size_t row_bytes = len / ihdr.height;
    // 16-bit samples are read whole. Smaller ones are packed from the high bit down: for 2-bit
    // sample 1 of byte 0x1B, bit is 2, the shift is 8 - 2 - 2 = 4, and (0x1B >> 4) & 3 = 1.
    auto sample = [&](std::size_t y, std::size_t i) -> unsigned {
        const std::uint8_t* row = raw.data() + y * row_bytes;
        if (depth == 16) {
            std::uint16_t v = 0;
            std::memcpy(&v, row + 2 * i, 2);
            return v;
        }
        const std::size_t bit = i * depth;
        return (row[bit / 8] >> (8 - depth - bit % 8)) & max;
    };
    // 16-bit values keep their high byte; smaller depths are stretched to 0..255, so 2-bit 2
    // becomes 2 * 255 / 3 = 170.
    auto to8 = [&](unsigned v) -> std::uint8_t {
        return static_cast<std::uint8_t>(depth == 16 ? v >> 8 : v * 255 / max);
    };

    PixelBuffer out{ihdr.width, ihdr.height,
                    base::PixelBytes(std::size_t{4} * ihdr.width * ihdr.height)};
    for (std::size_t y = 0; y < ihdr.height; ++y) {
        for (std::size_t x = 0; x < ihdr.width; ++x) {
            std::uint8_t* px = out.data.data() + 4 * (y * ihdr.width + x);
            std::array<unsigned, 4> s{};
            for (std::size_t c = 0; c < channels; ++c) {
                s[c] = sample(y, x * channels + c);
            }
            switch (ihdr.color_type) {
                case SPNG_COLOR_TYPE_GRAYSCALE:
                    px[0] = px[1] = px[2] = to8(s[0]);
                    // A grey pixel is transparent only when its sample equals the tRNS grey
                    // exactly, compared at stored depth.
                    px[3] = has_trns && s[0] == trns.gray ? 0 : 255;
                    break;
                case SPNG_COLOR_TYPE_TRUECOLOR:
                    px[0] = to8(s[0]);
                    px[1] = to8(s[1]);
                    px[2] = to8(s[2]);
                    px[3] = has_trns && s[0] == trns.red && s[1] == trns.green && s[2] == trns.blue
                                ? 0
                                : 255;
                    break;
                case SPNG_COLOR_TYPE_INDEXED:
                    EXPECT_LT(s[0], plte.n_entries);
                    px[0] = plte.entries[s[0]].red;
                    px[1] = plte.entries[s[0]].green;
                    px[2] = plte.entries[s[0]].blue;
                    // Palette indexes beyond the tRNS entries are opaque.
                    px[3] = has_trns && s[0] < trns.n_type3_entries ? trns.type3_alpha[s[0]] : 255;
                    break;
                case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
                    px[0] = px[1] = px[2] = to8(s[0]);
                    px[3] = to8(s[1]);
                    break;
                // Only RGBA remains: all four samples are scaled.
                default:
                    for (std::size_t c = 0; c < 4; ++c) {
                        px[c] = to8(s[c]);
                    }
            }
        }
    }
    return out;
}

// A chunk is its body length, the four-letter type, the body, and a CRC that covers type and body
// but not the length.
Bytes png_chunk(const char* type, const Bytes& body) {
    Bytes out;
    put_be32(out, static_cast<std::uint32_t>(body.size()));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    put_be32(out, stego_codec::crc32(typed));
    return out;
}

// Signature and a valid IHDR (8-bit RGBA), nothing else.
Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // Bit depth 8, colour type 6, then compression, filter and interlace all 0: the reader sees
    // valid dimensions with no pixel data behind them.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    const Bytes chunk = png_chunk("IHDR", ihdr);
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// ---- JPEG and BMP helpers --------------------------------------------------------------------

Bytes make_jpeg(const Bytes& pixels, int width, int height, int pixel_format, int subsampling,
                int flags = 0) {
    // A pitch of 0 means rows are width times the pixel size. The library allocates the output,
    // which tjFree releases.
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, pixels.data(), width, 0, height, pixel_format, &buf, &size,
                          subsampling, 100, flags),
              0)
        << tjGetErrorStr2(tj);
    Bytes out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// One pixel repeated width * height times, with any number of channels.
Bytes solid(int width, int height, std::initializer_list<std::uint8_t> pixel) {
    Bytes out;
    for (int i = 0; i < width * height; ++i) {
        out.insert(out.end(), pixel);
    }
    return out;
}

struct BmpLayout {
    std::int32_t width = 1;
    std::int32_t height = 1;  // negative: top-down
    std::uint16_t bpp = 24;
    std::uint32_t compression = 0;
    // 12 selects the old header with 16-bit fields. Sizes above 40 receive the masks inside the
    // header.
    std::uint32_t info_size = 40;
    std::uint32_t colours_used = 0;
    Bytes after_header{};                  // masks after a 40-byte header, and the palette
    Bytes pixels{};                        // rows as stored, with their padding
    std::array<std::uint32_t, 4> masks{};  // written inside headers longer than 40 bytes
};

Bytes make_bmp(const BmpLayout& s) {
    Bytes info;
    put_le32(info, s.info_size);
    // The 12-byte header holds 16-bit width, height, planes and bit count, and nothing after them.
    if (s.info_size == 12) {
        put_le16(info, static_cast<std::uint32_t>(s.width));
        put_le16(info, static_cast<std::uint32_t>(s.height));
        put_le16(info, 1);
        put_le16(info, s.bpp);
    } else {
        put_le32(info, static_cast<std::uint32_t>(s.width));
        put_le32(info, static_cast<std::uint32_t>(s.height));
        put_le16(info, 1);
        put_le16(info, s.bpp);
        put_le32(info, s.compression);
        // The image size field is the length of the given pixel bytes; the two resolution fields
        // take a fixed value.
        put_le32(info, static_cast<std::uint32_t>(s.pixels.size()));
        put_le32(info, 2835);
        put_le32(info, 2835);
        put_le32(info, s.colours_used);
        put_le32(info, 0);
        // Masks are appended only while the header has room, so 108- and 124-byte headers get all
        // four right after the first 40 bytes. resize then pads the rest with zeros.
        for (const std::uint32_t m : s.masks) {
            if (info.size() < s.info_size) {
                put_le32(info, m);
            }
        }
        info.resize(s.info_size);
    }
    // Pixel data begins after the 14-byte file header, the info header and whatever follows it;
    // for example, 14 + 40 + 12 palette bytes give offset 66.
    const std::uint32_t offset =
        14 + s.info_size + static_cast<std::uint32_t>(s.after_header.size());
    Bytes out = {'B', 'M'};
    put_le32(out, offset + static_cast<std::uint32_t>(s.pixels.size()));
    put_le32(out, 0);
    put_le32(out, offset);
    out.insert(out.end(), info.begin(), info.end());
    out.insert(out.end(), s.after_header.begin(), s.after_header.end());
    out.insert(out.end(), s.pixels.begin(), s.pixels.end());
    return out;
}

// ---- Tests -----------------------------------------------------------------------------------

TEST(ImageFormat, ChosenByExtensionWithoutRegardToCase) {
    // Only the file name's last extension counts, in any letter case. A bare name, a name starting
    // with a dot, or an extension on the folder gives none.
    const struct {
        const char* path;
        std::optional<ImageFormat> format;
    } cases[] = {
        {"kot.png", ImageFormat::Png},
        {"KOT.PNG", ImageFormat::Png},
        {"a/b.c/zdjęcie.JpG", ImageFormat::Jpeg},
        {"x.jpeg", ImageFormat::Jpeg},
        {"x.jpe", ImageFormat::Jpeg},
        {"x.JFIF", ImageFormat::Jpeg},
        {"x.Bmp", ImageFormat::Bmp},
        {"x.png.txt", std::nullopt},
        {"x.gif", std::nullopt},
        {"png", std::nullopt},
        {".png", std::nullopt},
        {"x.", std::nullopt},
        {"dir.png/x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::format_for_path(c.path), c.format) << c.path;
    }
}

class ImageFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name and process id keep every test and run in its own folder; anything left
        // over is cleared first.
        dir_ = fs::temp_directory_path() /
               ("lq_image_reader_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// The content's signature chooses the decoder; the extension only has to be an accepted one.
TEST_F(ImageFiles, EachFormatIsReadWhateverTheExtensionCaseOrFormat) {
    const struct {
        fs::path source;
        const char* name;
        std::uint32_t width, height;
    } cases[] = {
        {IMAGES / "png/pngsuite/basn6a08.png", "A.PNG", 32, 32},
        {IMAGES / "jpeg/testorig.jpg", "b.JPEG", 227, 149},
        {IMAGES / "bmp/vgl_6548_0026a.bmp", "c.Bmp", 128, 95},
        {IMAGES / "png/pngsuite/basn6a08.png", "png.jpg", 32, 32},
        {IMAGES / "jpeg/testorig.jpg", "jpeg.png", 227, 149},
        {IMAGES / "jpeg/testorig.jpg", "jpeg.bmp", 227, 149},
        {IMAGES / "bmp/vgl_6548_0026a.bmp", "bmp.jpeg", 128, 95},
        {IMAGES / "bmp/vgl_6548_0026a.bmp", "bmp.png", 128, 95},
    };
    // copy_file fails if the target exists, so each case needs its own name inside this test's
    // folder.
    for (const auto& c : cases) {
        fs::copy_file(c.source, dir_ / c.name);
        const PixelBuffer p = read_ok(dir_ / c.name);
        EXPECT_EQ(p.width, c.width) << c.name;
        EXPECT_EQ(p.height, c.height) << c.name;
    }
}

TEST_F(ImageFiles, RefusalsNameTheirCause) {
    const Bytes png = file_bytes(IMAGES / "png/pngsuite/basn0g08.png");
    // A folder, an empty file, a name without an extension and an unsupported extension are all
    // refused before the content is read.
    fs::create_directory(dir_ / "folder.png");
    write_file(dir_ / "empty.png", {});
    write_file(dir_ / "kot", png);
    write_file(dir_ / "kot.GIF", png);
    write_file(dir_ / "notatka.png", {'a', 'l', 'a', '\n'});
    write_file(dir_ / "notatka.jpg", {'a', 'l', 'a', '\n'});
    // The first 40 bytes of a PNG under a .jpg name: the signature still chooses PNG, so the
    // message is the PNG one about a file ending before IEND.
    write_file(dir_ / "uciety.jpg", Bytes(png.begin(), png.begin() + 40));
    const auto at = [this](const char* name) { return (dir_ / name).string(); };
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"brak.png", "Plik nie istnieje: " + at("brak.png")},
        {"folder.png", "Wskazana ścieżka jest folderem, a nie plikiem: " + at("folder.png")},
        {"empty.png", "Plik jest pusty: " + at("empty.png")},
        {"kot", "Plik nie ma rozszerzenia, więc nie wiadomo, jak go odczytać."},
        {"kot.GIF", "Nieobsługiwany format pliku: .GIF (obsługiwane: PNG, BMP, JPEG)."},
        {"notatka.png", "To nie jest plik PNG (brak sygnatury PNG na początku pliku)."},
        {"notatka.jpg", "To nie jest plik JPEG (brak znacznika początku obrazu JPEG)."},
        {"uciety.jpg",
         "Plik PNG jest uszkodzony lub niekompletny (plik kończy się przed blokiem IEND)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(read_image_file(dir_ / c.name)), c.message);
    }
}

// Windows has no permission bits that keep the owner from reading.
#ifndef _WIN32
TEST_F(ImageFiles, UnreadableFileGivesTheSystemReason) {
    fs::copy_file(IMAGES / "png/pngsuite/basn0g08.png", dir_ / "zamek.png");
    // With no permission bits at all, an owner who is not root cannot open the file.
    fs::permissions(dir_ / "zamek.png", fs::perms::none);
    const std::string expected =
        "Nie można odczytać pliku " + (dir_ / "zamek.png").string() + ": brak dostępu";
    if (::geteuid() != 0) {
        EXPECT_EQ(error_of(read_image_file(dir_ / "zamek.png")), expected);
        return;
    }
    // Root reads every file, so read it from a child process that has given that up.
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child reports through the pipe, because an EXPECT in the child would never reach the
    // parent's results.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        // setgid must come first: once the user id is dropped, the group can no longer be changed.
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        const std::string got = dropped ? error_of(read_image_file(dir_ / "zamek.png")) : "setuid";
        // _exit leaves without running the exit handlers and framework teardown copied from the
        // parent.
        const auto written = ::write(pipe_fds[1], got.data(), got.size());
        ::_exit(written == static_cast<ssize_t>(got.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string got;
    char buf[512];
    // Reads until end of file, which arrives when the child's write end closes at exit. Without
    // the parent closing its own copy above, read would never see end of file.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;) {
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(got, expected);
}
#endif

// Every PNG in both folders must come out as its stored samples: no gamma, no sBIT scaling,
// 16-bit reduced to the high byte, palette and tRNS expanded, alpha 255 where there is none.
TEST(Png, EveryTestFileDecodesToItsStoredSamples) {
    // Counting files stops an empty or missing folder from passing unnoticed; more than 150 are
    // expected.
    int files = 0;
    for (const char* folder : {"png/pngsuite", "png/gamma"}) {
        for (const auto& entry : fs::directory_iterator(IMAGES / folder)) {
            if (entry.path().extension() != ".png") {
                continue;
            }
            ++files;
            const Bytes bytes = file_bytes(entry.path());
            const PixelBuffer got = read_ok(entry.path());
            const PixelBuffer want = stored_samples_as_rgba(bytes);
            EXPECT_EQ(got.width, want.width) << entry.path();
            EXPECT_EQ(got.height, want.height) << entry.path();
            // The reader's output must match the reference built from the stored samples, byte for
            // byte.
            EXPECT_TRUE(got.data == want.data) << entry.path();
        }
    }
    EXPECT_GT(files, 150);
}

TEST(Png, InterlacedFilesEqualTheirPlainTwins) {
    int pairs = 0;
    for (const auto& entry : fs::directory_iterator(IMAGES / "png/pngsuite")) {
        const std::string name = entry.path().filename().string();
        // Files starting with i are the interlaced ones, and the same name without the i is the
        // plain twin. The folder must hold exactly 21 such pairs.
        if (name.front() != 'i') {
            continue;
        }
        ++pairs;
        const PixelBuffer interlaced = read_ok(entry.path());
        const PixelBuffer plain = read_ok(entry.path().parent_path() / name.substr(1));
        EXPECT_TRUE(interlaced.data == plain.data) << name;
    }
    EXPECT_EQ(pairs, 21);
}

TEST(Png, OpaqueColourTypesGetAlpha255) {
    for (const char* name :
         {"basn0g01", "basn0g16", "basn2c08", "basn2c16", "basn3p04", "basn3p08", "ftp0n3p08"}) {
        EXPECT_TRUE(fully_opaque(read_ok(IMAGES / "png/pngsuite" / (std::string(name) + ".png"))))
            << name;
    }
}

// Values worked out by hand, so the reference decoder above is checked too.
TEST(Png, SmallImagesGiveHandComputedPixels) {
    const struct {
        const char* what;
        PngImage image;
        std::vector<Rgba> want;
    } cases[] = {
        {"16-bit RGB keeps the high byte",
         {.width = 2,
          .colour_type = SPNG_COLOR_TYPE_TRUECOLOR,
          .depth = 16,
          .samples = u16_samples({0x12AB, 0x00FF, 0xFF00, 0x8001, 0x7FFF, 0x0100})},
         {{0x12, 0x00, 0xFF, 255}, {0x80, 0x7F, 0x01, 255}}},
        {"2-bit grey scales to 0, 85, 170, 255",
         {.width = 4, .colour_type = SPNG_COLOR_TYPE_GRAYSCALE, .depth = 2, .samples = {0x1B}},
         {{0, 0, 0, 255}, {85, 85, 85, 255}, {170, 170, 170, 255}, {255, 255, 255, 255}}},
        {"grey tRNS makes the matching value transparent",
         {.width = 2, .colour_type = SPNG_COLOR_TYPE_GRAYSCALE, .samples = {7, 8}, .trns_grey = 8},
         {{7, 7, 7, 255}, {8, 8, 8, 0}}},
        {"palette with tRNS",
         {.width = 3,
          .colour_type = SPNG_COLOR_TYPE_INDEXED,
          .depth = 4,
          .samples = {0x21, 0x00},
          .palette = {{10, 20, 30, 0}, {40, 50, 60, 128}, {70, 80, 90, 255}}},
         {{70, 80, 90, 255}, {40, 50, 60, 128}, {10, 20, 30, 0}}},
        {"a gAMA chunk changes nothing",
         {.width = 2, .samples = {100, 150, 200, 255, 1, 2, 3, 4}, .gamma = 1.0 / 2.2},
         {{100, 150, 200, 255}, {1, 2, 3, 4}}},
        {"interlaced 3 x 3",
         {.width = 3,
          .height = 3,
          .colour_type = SPNG_COLOR_TYPE_GRAYSCALE,
          .interlaced = true,
          .samples = {1, 2, 3, 4, 5, 6, 7, 8, 9}},
         {{1, 1, 1, 255},
          {2, 2, 2, 255},
          {3, 3, 3, 255},
          {4, 4, 4, 255},
          {5, 5, 5, 255},
          {6, 6, 6, 255},
          {7, 7, 7, 255},
          {8, 8, 8, 255},
          {9, 9, 9, 255}}},
    };
    // Each image goes from encode_png straight to decode_image, with no file. For example, 16-bit
    // 0x12AB, 0x00FF and 0xFF00 give 0x12, 0x00 and 0xFF. The palette case packs indexes 2, 1 and
    // 0 into nibbles 0x21 0x00, giving entries 2, 1, 0.
    for (const auto& c : cases) {
        const PixelBuffer p =
            pixels_of(decode_image(encode_png(c.image), ImageFormat::Png), c.what);
        EXPECT_EQ(pixels_as_list(p), c.want) << c.what;
    }
}

TEST(Jpeg, SampleFilesDecodeOpaqueAndAlike) {
    // The reference for the other encodings of the same picture.
    const PixelBuffer base = read_ok(IMAGES / "jpeg/testorig.jpg");
    ASSERT_EQ(base.width, 227U);
    ASSERT_EQ(base.height, 149U);
    EXPECT_TRUE(fully_opaque(base));
    // Arithmetic coding and restart markers encode the same picture with other settings.
    for (const char* name : {"testimgari.jpg", "testimgint.jpg"}) {
        const PixelBuffer p = read_ok(IMAGES / "jpeg" / name);
        ASSERT_EQ(p.data.size(), base.data.size()) << name;
        // The sum of absolute differences over all samples. With 227 x 149 x 4 = 135 292 samples,
        // the sum must stay below that.
        std::uint64_t difference = 0;
        for (std::size_t i = 0; i < p.data.size(); ++i) {
            difference += static_cast<std::uint64_t>(std::abs(p.data[i] - base.data[i]));
        }
        EXPECT_LT(difference, p.data.size()) << name;  // below 1 per sample on average
        EXPECT_TRUE(fully_opaque(p)) << name;
    }
}

// Stray bytes are skipped and a missing end marker after the only scan costs nothing, so
// those files give exactly the clean file's pixels; a scan that is cut short never does.
TEST(Jpeg, HarmlessWarningsAreAcceptedAndLostDataIsRefused) {
    // Random bytes compress poorly, so the scan is long enough to cut in the middle. The fixed
    // seed gives the same picture on every run.
    Bytes noise(3 * 32 * 24);
    std::mt19937 rng(7);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(rng());
    }
    const Bytes clean = make_jpeg(noise, 32, 24, TJPF_RGB, TJSAMP_420);
    const Bytes progressive = make_jpeg(noise, 32, 24, TJPF_RGB, TJSAMP_420, TJFLAG_PROGRESSIVE);
    // Every harmless case must reproduce these pixels exactly.
    const PixelBuffer want = pixels_of(decode_image(clean, ImageFormat::Jpeg), "clean");
    // Finds the first 0xFF followed by the marker at or after from. If there is none, the test
    // fails and the size is returned.
    const auto at = [](const Bytes& b, std::uint8_t marker, std::size_t from = 0) {
        for (std::size_t i = from; i + 1 < b.size(); ++i) {
            if (b[i] == 0xFF && b[i + 1] == marker) {
                return i;
            }
        }
        ADD_FAILURE() << "no marker " << int{marker};
        return b.size();
    };
    const auto insert = [](Bytes b, std::size_t where, const Bytes& extra) {
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(where), extra.begin(), extra.end());
        return b;
    };
    const auto cut = [](const Bytes& b, std::size_t end, const Bytes& tail) {
        Bytes out(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(end));
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // SOS starts the scan; mid_scan lies halfway between it and the end of the file.
    const std::size_t sos = at(clean, 0xDA);
    const std::size_t mid_scan = sos + (clean.size() - sos) / 2;
    // Searching again from two bytes past the first SOS finds the second scan, where the
    // progressive copy is cut.
    const std::size_t second_scan = at(progressive, 0xDA, at(progressive, 0xDA) + 2);
    const Bytes eoi = {0xFF, 0xD9};
    Bytes with_bad_codes = clean;  // 128 one bits, each 0xFF stuffed: no code is that long
    for (std::size_t i = mid_scan; i < mid_scan + 32; i += 2) {
        with_bad_codes[i] = 0xFF;
        with_bad_codes[i + 1] = 0x00;
    }
    Bytes without_tables = clean;  // the quantisation tables' marker renamed to an unused APP15
    without_tables[at(clean, 0xDB) + 1] = 0xEF;
    const std::string refused = "Plik JPEG jest uszkodzony lub niekompletny (";
    const struct {
        const char* what;
        Bytes jpeg;
        std::string error;  // empty: decodes to the clean file's pixels
    } cases[] = {
        {"stray bytes before a table", insert(clean, at(clean, 0xDB), {0x00, 0x12, 0x34}), ""},
        {"padding before the end marker", insert(clean, clean.size() - 2, Bytes(7, 0)), ""},
        {"end marker missing", cut(clean, clean.size() - 2, {}), ""},
        {"scan cut short", cut(clean, mid_scan, {}),
         refused + "plik kończy się przed końcem obrazu)."},
        {"scan cut short, end marker added", cut(clean, mid_scan, eoi),
         refused + "dane obrazu urywają się przed końcem skanu)."},
        {"progressive, later scans missing", cut(progressive, second_scan, {}),
         refused + "plik kończy się przed końcem obrazu)."},
        {"Huffman codes damaged", with_bad_codes, refused + "błędne dane skompresowanego obrazu)."},
        {"a table missing", without_tables, refused + "brakujące lub błędne tablice kodowania)."},
    };
    // An empty error means the pixels must equal the clean ones; otherwise the exact message is
    // checked.
    for (const auto& c : cases) {
        const ImageResult r = decode_image(c.jpeg, ImageFormat::Jpeg);
        if (c.error.empty()) {
            EXPECT_TRUE(pixels_of(r, c.what).data == want.data) << c.what;
        } else {
            EXPECT_EQ(error_of(r), c.error) << c.what;
        }
    }
}

TEST(Jpeg, TwelveBitFileIsRefusedWithItsReason) {
    EXPECT_EQ(error_of(read_image_file(IMAGES / "jpeg/testorig12.jpg")),
              "Nieobsługiwany plik JPEG: ma 12-bitowe próbki, a odczytywane są tylko pliki "
              "8-bitowe.");
}

TEST(Jpeg, ColourGreyAndCmykComeOutAsRgba) {
    const struct {
        const char* what;
        Bytes jpeg;
        Rgba want;
    } cases[] = {
        {"RGB",
         make_jpeg(solid(16, 16, {200, 40, 90}), 16, 16, TJPF_RGB, TJSAMP_444),
         {200, 40, 90, 255}},
        {"grey",
         make_jpeg(solid(16, 16, {120, 120, 120}), 16, 16, TJPF_RGB, TJSAMP_GRAY),
         {120, 120, 120, 255}},
        // Stored the Adobe way, where 255 is no ink: R = C * K / 255 and so on.
        {"CMYK",
         make_jpeg(solid(16, 16, {255, 128, 0, 200}), 16, 16, TJPF_CMYK, TJSAMP_444),
         {200, 100, 0, 255}},
    };
    // Each channel of each pixel must be within 2 of the wanted value. For CMYK: C 255 with K 200
    // gives 255 * 200 / 255 = 200, M 128 gives 128 * 200 / 255 = 100, and Y 0 gives 0.
    for (const auto& c : cases) {
        const PixelBuffer p = pixels_of(decode_image(c.jpeg, ImageFormat::Jpeg), c.what);
        ASSERT_EQ(p.width, 16U) << c.what;
        for (const Rgba& px : pixels_as_list(p)) {
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_NEAR(px[i], c.want[i], 2) << c.what << " channel " << i;
            }
        }
    }
}

// Where each stored pixel is seen, from what each Exif orientation says the stored first row
// and first column are to a viewer; the reader works the other way, from the upright pixel.
PixelBuffer upright_by_hand(const PixelBuffer& stored, int orientation) {
    const std::uint32_t w = stored.width;
    const std::uint32_t h = stored.height;
    // Orientations 5 to 8 swap width and height: the 7 x 4 picture comes out 4 x 7.
    const bool swapped = orientation >= 5;
    PixelBuffer out{swapped ? h : w, swapped ? w : h, base::PixelBytes(stored.data.size())};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::array<std::array<std::uint32_t, 2>, 8> seen_at = {{
                {x, y},                  // 1: as stored
                {w - 1 - x, y},          // 2: first column on the right
                {w - 1 - x, h - 1 - y},  // 3: first row at the bottom, first column on the right
                {x, h - 1 - y},          // 4: first row at the bottom
                {y, x},                  // 5: first row on the left, first column at the top
                {h - 1 - y, x},          // 6: first row on the right, first column at the top
                {h - 1 - y, w - 1 - x},  // 7: first row on the right, first column at the bottom
                {y, w - 1 - x},          // 8: first row on the left, first column at the bottom
            }};
            // Stored pixel (x, y) lands at (ox, oy) of the upright result; with orientation 6 and
            // h = 4, stored (0, 0) goes to (3, 0).
            const auto [ox, oy] = seen_at[static_cast<std::size_t>(orientation - 1)];
            std::memcpy(&out.data[4 * (std::size_t{oy} * out.width + ox)],
                        &stored.data[4 * (std::size_t{y} * w + x)], 4);
        }
    }
    return out;
}

TEST(ExifOrientation, CoversAreTurnedUprightAndDamagedTagsIgnored) {
    // Every pixel its own colour, so a wrong turn cannot match by chance.
    constexpr int W = 7;
    constexpr int H = 4;
    Bytes art;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // R rises with x and G with y, so no two pixels share a colour.
            art.insert(art.end(),
                       {static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(60 * y),
                        static_cast<std::uint8_t>(255 - 20 * (x + y))});
        }
    }
    // 4:4:4 subsampling keeps each pixel's colour, and stored is the decoder's own output, so
    // comparisons do not depend on JPEG loss.
    const Bytes plain = make_jpeg(art, W, H, TJPF_RGB, TJSAMP_444);
    const PixelBuffer stored = pixels_of(decode_image(plain, ImageFormat::Jpeg), "as stored");
    const auto tagged = [&](const Bytes& payload) {
        return test_support::with_app1(plain, payload);
    };
    const auto changed = [](Bytes payload, std::size_t at, std::initializer_list<std::uint8_t> to) {
        std::copy(to.begin(), to.end(), payload.begin() + static_cast<std::ptrdiff_t>(at));
        return payload;
    };
    // The little-endian payload with orientation 6; the damaged cases below change bytes of this
    // payload.
    const Bytes ii6 = test_support::exif_app1(false, 6);
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 0};
    const auto upright = files::Orientation::Upright;
    struct Case {
        std::string what;
        Bytes jpeg;
        files::Orientation orientation;
        int seen_as;  // the Exif orientation the result must show
    };
    std::vector<Case> cases;
    // Each orientation from 1 to 8, in both byte orders, read Upright, must match the hand-turned
    // picture.
    for (const bool big_endian : {false, true}) {
        for (std::uint16_t o = 1; o <= 8; ++o) {
            cases.push_back({(big_endian ? "MM " : "II ") + std::to_string(o),
                             tagged(test_support::exif_app1(big_endian, o)), upright, o});
        }
    }
    // Every damaged or out-of-range tag falls back to 1, as stored. By the case names, offset 0 is
    // the Exif name, 6 the byte order, 6 + 2 the 42, and 6 + 4 the directory's offset.
    const std::vector<Case> others = {
        {"read as stored", tagged(ii6), files::Orientation::AsStored, 1},
        {"orientation 0", tagged(test_support::exif_app1(true, 0)), upright, 1},
        {"orientation 9", tagged(test_support::exif_app1(false, 9)), upright, 1},
        {"LONG instead of SHORT", tagged(test_support::exif_app1(false, 6, 4)), upright, 1},
        {"directory cut after the tag",
         tagged(Bytes(ii6.begin(), ii6.begin() + test_support::EXIF_DIRECTORY_END - 1)), upright,
         1},
        {"directory past the end", tagged(changed(ii6, 6 + 4, {0x00, 0x01})), upright, 1},
        {"no byte order", tagged(changed(ii6, 6, {'I', 'M'})), upright, 1},
        {"not 42", tagged(changed(ii6, 6 + 2, {43})), upright, 1},
        {"no Exif name", tagged(changed(ii6, 0, {'e'})), upright, 1},
        {"XMP first, Exif after it", test_support::with_app1(tagged(ii6), xmp), upright, 6},
        {"only the first Exif block counts",
         test_support::with_app1(tagged(ii6), test_support::exif_app1(true, 3)), upright, 3},
    };
    cases.insert(cases.end(), others.begin(), others.end());
    for (const auto& c : cases) {
        const PixelBuffer got = pixels_of(
            decode_image(c.jpeg, ImageFormat::Jpeg, {.orientation = c.orientation}), c.what);
        const PixelBuffer want = upright_by_hand(stored, c.seen_as);
        EXPECT_EQ(got.width, want.width) << c.what;
        EXPECT_EQ(got.height, want.height) << c.what;
        EXPECT_TRUE(got.data == want.data) << c.what;
    }
    // The decoding side reads only as stored, also through a file and a partial decode.
    const fs::path file = fs::path(::testing::TempDir()) / "exif6.jpg";
    write_file(file, tagged(ii6));
    EXPECT_TRUE(read_ok(file).data == stored.data);
    const auto encoded = files::read_encoded_image(file);
    ASSERT_TRUE(encoded.ok());
    // Returning no value tells decode_first_rows that the rows it has are enough.
    const auto enough = [](const PixelBuffer&) { return std::optional<std::uint64_t>(); };
    EXPECT_TRUE(pixels_of(files::decode_first_rows(encoded.value(), enough), "rows").data ==
                stored.data);
    // Asked for Upright, the file tagged 6 comes out H = 4 pixels wide.
    EXPECT_EQ(read_ok(file, {.orientation = upright}).width, std::uint32_t{H});
}

// No read may pass the payload's end: each shortened copy is its own exactly sized buffer.
TEST(ExifOrientation, ShortenedBlockGivesTheTagOnlyWhenItsDirectoryIsWhole) {
    // Each prefix is its own vector, so a read past its end falls outside the allocation, where
    // memory checkers can see it.
    for (const bool big_endian : {false, true}) {
        const Bytes whole = test_support::exif_app1(big_endian, 8);
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(files::exif_orientation(part),
                      length >= test_support::EXIF_DIRECTORY_END ? 8 : 1)
                << length;
        }
    }
}

TEST(Bmp, LayoutsDecodeTopRowFirst) {
    // Palette entries are B, G, R, reserved.
    const Bytes palette3 = {30, 20, 10, 0, 60, 50, 40, 0, 90, 80, 70, 0};
    // p0, p1 and p2 are palette entries 0 to 2 as the reader must return them.
    const Rgba p0{10, 20, 30, 255};
    const Rgba p1{40, 50, 60, 255};
    const Rgba p2{70, 80, 90, 255};
    // The 12-byte header implies all 256 entries, three bytes each.
    Bytes core_palette(256 * 3, 0);
    // Only entry 0 is filled, so the second pixel's index 1 reads an all-zero entry: opaque black.
    std::copy_n(palette3.begin(), 3, core_palette.begin());
    // Bottom-up means the stored second row comes out first: 9,8,7 and 12,11,10, stored as B, G,
    // R, become 7,8,9 and 10,11,12. Each row is 6 bytes plus 2 of padding to make 8.
    const struct {
        const char* what;
        BmpLayout layout;
        std::vector<Rgba> want;
    } cases[] = {
        {"24-bit bottom-up, rows padded to 4 bytes",
         {.width = 2, .height = 2, .pixels = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}},
         {{7, 8, 9, 255}, {10, 11, 12, 255}, {1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"24-bit top-down",
         {.width = 2, .height = -2, .pixels = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}},
         {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}}},
        {"32-bit BI_RGB ignores the fourth byte",
         {.width = 2, .height = 1, .bpp = 32, .pixels = {3, 2, 1, 0, 6, 5, 4, 77}},
         {{1, 2, 3, 255}, {4, 5, 6, 255}}},
        {"32-bit bit fields with alpha, 124-byte header",
         {.width = 2,
          .height = 1,
          .bpp = 32,
          .compression = 3,
          .info_size = 124,
          .pixels = {3, 2, 1, 0x80, 6, 5, 4, 0},
          .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
         {{1, 2, 3, 0x80}, {4, 5, 6, 0}}},
        {"32-bit 10-10-10-2 bit fields, 108-byte header",
         {.width = 1,
          .height = 1,
          .bpp = 32,
          .compression = 3,
          .info_size = 108,
          .pixels = {0x01, 0x00, 0xF8, 0xBF},
          .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
         {{255, 128, 0, 170}}},
        {"16-bit 5-6-5 bit fields after a 40-byte header",
         {.width = 4,
          .height = 1,
          .bpp = 16,
          .compression = 3,
          .after_header = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
          .pixels = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x10, 0x84}},
         {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {132, 130, 132, 255}}},
        {"16-bit BI_RGB is 5-5-5",
         {.width = 2, .height = 1, .bpp = 16, .pixels = {0x00, 0x7C, 0xFF, 0x03}},
         {{255, 0, 0, 255}, {0, 255, 255, 255}}},
        {"8-bit palette of three colours",
         {.width = 3,
          .height = 1,
          .bpp = 8,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {2, 0, 1, 0}},
         {p2, p0, p1}},
        {"4-bit palette, high nibble first",
         {.width = 3,
          .height = 1,
          .bpp = 4,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {0x12, 0x00, 0, 0}},
         {p1, p2, p0}},
        {"1-bit palette across a byte boundary, bottom-up",
         {.width = 10,
          .height = 2,
          .bpp = 1,
          .colours_used = 2,
          .after_header = {30, 20, 10, 0, 60, 50, 40, 0},
          .pixels = {0x00, 0x40, 0, 0, 0xA0, 0x80, 0, 0}},
         {p1, p0, p1, p0, p0, p0, p0, p0, p1, p0,  //
          p0, p0, p0, p0, p0, p0, p0, p0, p0, p1}},
        {"RLE8: runs, a padded literal stretch, an unreached pixel",
         {.width = 4,
          .height = 2,
          .bpp = 8,
          .compression = 1,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {3, 1, 1, 2, 0, 0, 0, 3, 2, 0, 1, 0, 0, 1}},
         {p2, p0, p1, p0, p1, p1, p1, p2}},
        {"RLE8: a jump right and up",
         {.width = 3,
          .height = 3,
          .bpp = 8,
          .compression = 1,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {1, 1, 0, 2, 1, 1, 1, 2, 0, 1}},
         {p0, p0, p0, p0, p0, p2, p1, p0, p0}},
        {"RLE8: a run past the row's end is cut",
         {.width = 2,
          .height = 1,
          .bpp = 8,
          .compression = 1,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {5, 1, 0, 1}},
         {p1, p1}},
        {"RLE4: alternating run and a literal stretch of nibbles",
         {.width = 5,
          .height = 1,
          .bpp = 4,
          .compression = 2,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {2, 0x12, 0, 3, 0x02, 0x10, 0, 1}},
         {p1, p2, p0, p2, p1}},
        {"RLE8 top-down",
         {.width = 1,
          .height = -2,
          .bpp = 8,
          .compression = 1,
          .colours_used = 3,
          .after_header = palette3,
          .pixels = {1, 1, 0, 0, 1, 2, 0, 1}},
         {p1, p2}},
        {"12-byte header with three-byte palette entries",
         {.width = 2,
          .height = 1,
          .bpp = 8,
          .info_size = 12,
          .after_header = core_palette,
          .pixels = {0, 1, 0, 0}},
         {p0, {0, 0, 0, 255}}},
    };
    // For 10-10-10-2, the pixel reads as 0xBFF80001: red 1023 gives 255, green 512 gives 128, blue
    // 1 gives 0, and alpha 2 of 3 gives 170. For 5-6-5 0x8410, red 16 of 31 rounds to 132 and
    // green 32 of 63 to 130. In RLE8, a pixel no code reaches takes index 0.
    for (const auto& c : cases) {
        const PixelBuffer p = pixels_of(decode_image(make_bmp(c.layout), ImageFormat::Bmp), c.what);
        EXPECT_EQ(pixels_as_list(p), c.want) << c.what;
    }
}

// Every file in the folder must decode to a non-empty, fully opaque picture.
TEST(Bmp, RealFilesDecodeOpaque) {
    for (const auto& entry : fs::directory_iterator(IMAGES / "bmp")) {
        const PixelBuffer p = read_ok(entry.path());
        EXPECT_GT(p.width * p.height, 0U) << entry.path();
        EXPECT_TRUE(fully_opaque(p)) << entry.path();
    }
}

TEST(Bmp, UnsupportedKindsAreNamed) {
    // Compression 4 marks embedded JPEG data.
    const BmpLayout jpeg{.width = 2, .height = 1, .compression = 4, .pixels = {0xFF, 0xD8}};
    // Two rows are declared, but a single run of two pixels and an end-of-line leave the second
    // row without data.
    const BmpLayout rle_cut{.width = 2,
                            .height = 2,
                            .bpp = 8,
                            .compression = 1,
                            .colours_used = 1,
                            .after_header = {0, 0, 0, 0},
                            .pixels = {2, 0, 0, 0}};
    // Escape 0 with count 5 opens a literal stretch of five indexes, but only two bytes follow.
    const BmpLayout rle_literal_cut{.width = 8,
                                    .height = 1,
                                    .bpp = 8,
                                    .compression = 1,
                                    .colours_used = 1,
                                    .after_header = {0, 0, 0, 0},
                                    .pixels = {0, 5, 1, 2}};
    // Compression 2 is RLE4, which is accepted only at 4 bits a pixel.
    const BmpLayout rle4_at_8_bits{
        .width = 2, .height = 1, .bpp = 8, .compression = 2, .pixels = {2, 0, 0, 1}};
    // Bit fields declared at the default 24 bits a pixel.
    BmpLayout bitfields24{.width = 1, .height = 1, .compression = 3, .pixels = {0, 0, 0, 0}};
    bitfields24.after_header = Bytes(12, 0xFF);
    BmpLayout gappy{.width = 1, .height = 1, .bpp = 32, .compression = 3, .pixels = {0, 0, 0, 0}};
    // The first mask, read little-endian, is 0x00000F0F: zero bits between set ones.
    gappy.after_header = {0x0F, 0x0F, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF};
    const struct {
        const char* what;
        BmpLayout layout;
        std::string message;
    } cases[] = {
        {"JPEG inside", jpeg,
         "Nieobsługiwany rodzaj pliku BMP: kompresja JPEG; odczytywane są tylko pliki BMP "
         "nieskompresowane lub z kompresją RLE."},
        {"RLE ends before the last row", rle_cut,
         "Plik BMP jest uszkodzony lub niekompletny (brakuje danych pikseli)."},
        {"RLE literal stretch past the end", rle_literal_cut,
         "Plik BMP jest uszkodzony lub niekompletny (brakuje danych pikseli)."},
        {"RLE4 at 8 bits per pixel", rle4_at_8_bits,
         "Nieobsługiwany rodzaj pliku BMP: liczba bitów na piksel to 8."},
        {"24-bit bit fields", bitfields24,
         "Nieobsługiwany rodzaj pliku BMP: liczba bitów na piksel to 24."},
        {"mask with a gap", gappy,
         "Plik BMP jest uszkodzony lub niekompletny (niepoprawna maska kanału)."},
        {"no width",
         {.width = 0, .height = 1, .pixels = {0, 0, 0, 0}},
         "Plik BMP jest uszkodzony lub niekompletny (niepoprawne wymiary obrazu)."},
        {"palette past the end",
         {.width = 1, .height = 1, .bpp = 8, .colours_used = 200, .pixels = {0, 0, 0, 0}},
         "Plik BMP jest uszkodzony lub niekompletny (paleta wykracza poza plik)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(decode_image(make_bmp(c.layout), ImageFormat::Bmp)), c.message)
            << c.what;
    }
}

TEST(DamagedFiles, GiveTheMessageOfTheirFormat) {
    const Bytes png = file_bytes(IMAGES / "png/pngsuite/basn6a08.png");
    const Bytes jpeg = file_bytes(IMAGES / "jpeg/testorig.jpg");
    const Bytes bmp = file_bytes(IMAGES / "bmp/vgl_5674_0098.bmp");
    // None of the three decoders accepts these leading bytes.
    const Bytes text = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    auto half = [](const Bytes& b) { return Bytes(b.begin(), b.begin() + b.size() / 2); };
    Bytes bad_end_crc = png;
    // The last four bytes of the file are IEND's CRC.
    bad_end_crc.back() ^= 1;
    Bytes no_end = png;
    // Removing 12 bytes drops the whole IEND chunk: length, type and CRC, 4 bytes each, with an
    // empty body.
    no_end.resize(png.size() - 12);
    Bytes late_damage = png;  // a byte of the last rows' compressed data
    // Going back 12 bytes for IEND, 4 for the previous chunk's CRC and 6 more lands inside that
    // chunk's data, where damage shows only through its CRC.
    late_damage[png.size() - 12 - 4 - 6] ^= 0x10;
    const struct {
        Bytes bytes;
        ImageFormat format;
        std::string starts_with;
    } cases[] = {
        {half(png), ImageFormat::Png, "Plik PNG jest uszkodzony lub niekompletny ("},
        {bad_end_crc, ImageFormat::Png,
         "Plik PNG jest uszkodzony lub niekompletny (zła suma kontrolna bloku IEND)."},
        {no_end, ImageFormat::Png,
         "Plik PNG jest uszkodzony lub niekompletny (plik kończy się przed blokiem IEND)."},
        {late_damage, ImageFormat::Png,
         "Plik PNG jest uszkodzony lub niekompletny (zła suma kontrolna bloku IDAT)."},
        {half(jpeg), ImageFormat::Jpeg, "Plik JPEG jest uszkodzony lub niekompletny ("},
        {Bytes(jpeg.begin(), jpeg.begin() + 20), ImageFormat::Jpeg,
         "Plik JPEG jest uszkodzony lub niekompletny ("},
        {half(bmp), ImageFormat::Bmp,
         "Plik BMP jest uszkodzony lub niekompletny (brakuje danych pikseli)."},
        {Bytes(bmp.begin(), bmp.begin() + 30), ImageFormat::Bmp,
         "Plik BMP jest uszkodzony lub niekompletny (plik kończy się w nagłówku)."},
        {text, ImageFormat::Png, "To nie jest plik PNG"},
        {text, ImageFormat::Jpeg, "To nie jest plik JPEG"},
        {text, ImageFormat::Bmp, "To nie jest plik BMP"},
        {{}, ImageFormat::Png, "Plik jest pusty."},
    };
    for (const auto& c : cases) {
        const std::string message = error_of(decode_image(c.bytes, c.format));
        // rfind from position 0 is a prefix test: it returns 0 only when the message starts with
        // the text.
        EXPECT_EQ(message.rfind(c.starts_with, 0), 0U) << message;
        EXPECT_NE(message.back(), ')') << message;  // a whole sentence
        // Decoding only the first row checks the rest of the file all the same.
        EXPECT_EQ(error_of(decode_image(c.bytes, c.format, {.rows_needed = 1})), message);
    }
}

// A zlib stream of one stored block: the bytes exactly as given.
Bytes zlib_stored(const Bytes& data) {
    // 0x78 0x01 is a valid zlib header (30721 is a multiple of 31), and 0x01 opens a final stored
    // block. Then come LEN and its one's complement, little-endian, the raw bytes, and their
    // Adler-32, big-endian.
    Bytes out = {0x78, 0x01, 0x01};
    put_le16(out, static_cast<std::uint32_t>(data.size()));
    put_le16(out, static_cast<std::uint32_t>(~data.size() & 0xFFFF));
    out.insert(out.end(), data.begin(), data.end());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put_be32(out, b << 16 | a);
    return out;
}

// Each kind of damage the decoders find is told in our words, never in the library's.
TEST(DamagedFiles, DecoderFailuresAreToldInPolish) {
    // 1 x 4 RGBA: a filter byte and four samples a row.
    const auto png = [](std::uint32_t width, std::uint32_t height, const Bytes& stream) {
        Bytes out = png_header_only(width, height);
        for (const Bytes& chunk : {png_chunk("IDAT", stream), png_chunk("IEND", {})}) {
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        return out;
    };
    const auto rows = [](std::initializer_list<std::uint8_t> filters) {
        Bytes out;
        for (const std::uint8_t f : filters) {
            out.insert(out.end(), {f, 10, 20, 30, 255});
        }
        return out;
    };
    Bytes bad_block = zlib_stored(rows({0, 0, 0, 0}));
    bad_block[5] ^= 0xFF;  // the stored length's complement no longer matches
    const std::string damaged = "Plik PNG jest uszkodzony lub niekompletny (";
    // Filter types stop at 4, so 5 is refused as a bad row filter.
    const struct {
        Bytes png;
        std::string error;
    } cases[] = {
        {png(1, 4, zlib_stored(rows({0, 0, 0, 0}))), ""},
        {png(1, 4, bad_block), damaged + "błędne skompresowane dane obrazu)."},
        {png(1, 4, zlib_stored(rows({0, 0}))),
         damaged + "skompresowane dane obrazu kończą się przed ostatnim wierszem)."},
        {png(1, 4, zlib_stored(rows({0, 1, 5, 0}))),
         damaged + "nieprawidłowy filtr wiersza obrazu)."},
        // Far too short for the rows its header declares.
        {png(100000, 100, zlib_stored(rows({0}))), damaged + "plik kończy się przedwcześnie)."},
    };
    for (const auto& c : cases) {
        const ImageResult r = decode_image(c.png, ImageFormat::Png);
        EXPECT_EQ(r.ok() ? "" : catalogue::image_error_text(r.error()), c.error);
    }
}

TEST(SizeLimit, HugeHeadersAreRefusedBeforeAllocating) {
    Bytes jpeg = make_jpeg(solid(16, 16, {1, 2, 3}), 16, 16, TJPF_RGB, TJSAMP_444);
    const std::array<std::uint8_t, 2> sof_marker = {0xFF, 0xC0};
    // After the marker come the length (2 bytes) and precision (1), then height and width,
    // big-endian, at offsets 5-6 and 7-8.
    const auto sof = std::search(jpeg.begin(), jpeg.end(), sof_marker.begin(), sof_marker.end());
    ASSERT_NE(sof, jpeg.end());
    sof[5] = sof[7] = 0xFD;  // 65000 = 0xFDE8
    sof[6] = sof[8] = 0xE8;
    // 100000 x 100000 x 4 = 4e10 bytes is 38 146.97 MiB, shown rounded up as 38 147. 2147483647
    // squared times 4 needs 64-bit arithmetic.
    const struct {
        Bytes bytes;
        ImageFormat format;
        std::string message;
    } cases[] = {
        {png_header_only(100000, 100000), ImageFormat::Png,
         "Obraz jest za duży: 100000 × 100000 px wymaga 38 147 MiB pamięci, a limit to 512 MiB."},
        {make_bmp({.width = 100000, .height = -100000}), ImageFormat::Bmp,
         "Obraz jest za duży: 100000 × 100000 px wymaga 38 147 MiB pamięci, a limit to 512 MiB."},
        {make_bmp({.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}), ImageFormat::Bmp,
         "Obraz jest za duży: 2147483647 × 2147483647 px wymaga 17 592 186 028 033 MiB pamięci, "
         "a limit to 512 MiB."},
        {jpeg, ImageFormat::Jpeg,
         "Obraz jest za duży: 65000 × 65000 px wymaga 16 118 MiB pamięci, a limit to 512 MiB."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(decode_image(c.bytes, c.format)), c.message);
    }
}

// A file stored in several scans keeps every coefficient while it is decoded, 128 bytes an
// 8 x 8 block of each component: those and the pixels together stay within the pixels' limit
// plus 64 MiB, and a file that needs more is refused before either is allocated, by the banded
// cover as by the whole decode.
TEST(SizeLimit, CoefficientsOfFilesInSeveralScansCountToo) {
    // The file of a real attack, 1.5 MB: its header in a small file, whose pixels are never
    // reached; 4 * 11585^2 is just under 512 MiB, its coefficients take 769 MiB more.
    Bytes attack =
        make_jpeg(solid(16, 16, {90, 90, 90}), 16, 16, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE);
    const std::array<std::uint8_t, 2> sof2 = {0xFF, 0xC2};
    const auto sof = std::search(attack.begin(), attack.end(), sof2.begin(), sof2.end());
    ASSERT_NE(sof, attack.end());
    sof[5] = sof[7] = 0x2D;  // 11585 = 0x2D41
    sof[6] = sof[8] = 0x41;
    // 576 is the 512 MiB limit plus the 64 MiB allowance for coefficients; 1 281 is 512 for the
    // pixels plus 769 for the coefficients.
    const std::string refused_attack =
        "Obraz jest za duży: 11585 × 11585 px w pliku JPEG zapisanym progresywnie wymaga "
        "1 281 MiB pamięci, a limit to 576 MiB.";
    EXPECT_EQ(error_of(decode_image(attack, ImageFormat::Jpeg)), refused_attack);
    const fs::path cover = fs::path(::testing::TempDir()) / "progresywny.jpg";
    write_file(cover, attack);
    // Opening the banded cover gives the same refusal before any band is read.
    const auto bands = files::CoverBands::open(cover);
    EXPECT_EQ(bands.ok() ? "(opened)" : catalogue::image_error_text(bands.error()), refused_attack);

    // A whole flat picture: 4 * 3360^2 bytes of pixels, 3 * 420^2 * 128 of coefficients.
    constexpr int side = 3360;
    // Pixels take 45 158 400 bytes, about 43.07 MiB. Coefficients take 3 * 420^2 * 128 = 67 737
    // 600 bytes, about 64.6 MiB, where 420 is 3360 / 8 blocks a side. The limit of 43 plus 64
    // gives 107, against 108 needed.
    constexpr std::uint64_t pixels = std::uint64_t{4} * side * side;
    const Bytes flat = solid(side, side, {30, 60, 90});
    const Bytes progressive = make_jpeg(flat, side, side, TJPF_RGB, TJSAMP_444, TJFLAG_PROGRESSIVE);
    const Bytes baseline = make_jpeg(flat, side, side, TJPF_RGB, TJSAMP_444);
    EXPECT_EQ(error_of(decode_image(progressive, ImageFormat::Jpeg, {.limit_bytes = pixels})),
              "Obraz jest za duży: 3360 × 3360 px w pliku JPEG zapisanym progresywnie wymaga "
              "108 MiB pamięci, a limit to 107 MiB.");
    // Room for the coefficients alone: libjpeg's rows are counted too, by libjpeg itself.
    constexpr std::uint64_t coefficients = std::uint64_t{3} * 420 * 420 * 128;
    // With the 64 MiB allowance added, this limit is exactly pixels plus coefficients. That is
    // enough for those two alone, but libjpeg's own rows push the total past it, so the message
    // says more than.
    EXPECT_EQ(error_of(decode_image(progressive, ImageFormat::Jpeg,
                                    {.limit_bytes = pixels + coefficients - (64 << 20)})),
              "Obraz jest za duży: 3360 × 3360 px w pliku JPEG zapisanym progresywnie wymaga "
              "ponad 107 MiB pamięci, a limit to 107 MiB.");
    // 2 MiB more leave room for the coefficients and libjpeg's rows.
    EXPECT_TRUE(
        decode_image(progressive, ImageFormat::Jpeg, {.limit_bytes = pixels + (2 << 20)}).ok());
    // A baseline file keeps no coefficients, so the pixels' size alone is enough.
    EXPECT_TRUE(decode_image(baseline, ImageFormat::Jpeg, {.limit_bytes = pixels}).ok());
}

TEST(SizeLimit, ExactlyTheLimitIsAccepted) {
    const struct {
        fs::path path;
        std::uint64_t bytes;  // 4 * width * height
    } cases[] = {
        {IMAGES / "png/pngsuite/basn6a08.png", 4 * 32 * 32},
        {IMAGES / "png/pngsuite/ibasn0g16.png", 4 * 32 * 32},
        {IMAGES / "jpeg/testorig.jpg", 4 * 227 * 149},
        {IMAGES / "bmp/vgl_6548_0026a.bmp", 4 * 128 * 95},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(read_image_file(c.path, {.limit_bytes = c.bytes}).ok()) << c.path;
        // One byte under 4 * width * height must be refused: 4 * 32 * 32 = 4096 passes and 4095
        // does not. The 16-bit file is measured by its 8-bit RGBA output.
        const std::string message = error_of(read_image_file(c.path, {.limit_bytes = c.bytes - 1}));
        EXPECT_EQ(message.rfind("Obraz jest za duży: ", 0), 0U) << c.path << ": " << message;
    }
}

TEST(RowsNeeded, GivesTheFirstRowsOfTheFullImage) {
    const struct {
        fs::path path;
        std::uint32_t rows;
        std::uint32_t height;  // what comes back
    } cases[] = {
        {IMAGES / "png/pngsuite/basn6a08.png", 5, 5},
        {IMAGES / "png/pngsuite/basn3p02.png", 1, 1},
        {IMAGES / "png/pngsuite/basn0g16.png", 40, 32},
        {IMAGES / "png/pngsuite/ibasn6a08.png", 5, 32},  // interlaced: decoded whole
        {IMAGES / "bmp/vgl_6548_0026a.bmp", 7, 7},
        {IMAGES / "jpeg/testorig.jpg", 7, 149},
    };
    for (const auto& c : cases) {
        const PixelBuffer full = read_ok(c.path);
        const PixelBuffer part = read_ok(c.path, {.rows_needed = c.rows});
        EXPECT_EQ(part.width, full.width) << c.path;
        ASSERT_EQ(part.height, c.height) << c.path;
        // Comparing over the part's length checks that it is a prefix of the full decode.
        EXPECT_TRUE(std::equal(part.data.begin(), part.data.end(), full.data.begin())) << c.path;
    }
}

}  // namespace

// Decoders that cannot stop early are asked once; the others until the rows are enough or the
// image is whole, which is then what a plain read gives.
TEST(RowsNeeded, FormatsThatDecodeWholeAreDecodedOnce) {
    // The data is only the end-of-bitmap escape, so every pixel takes palette entry 0.
    const fs::path rle = fs::path(::testing::TempDir()) / "rle8.bmp";
    write_file(rle, make_bmp({.width = 3,
                              .height = 40,
                              .bpp = 8,
                              .compression = 1,
                              .colours_used = 1,
                              .after_header = {1, 2, 3, 0},
                              .pixels = {0, 1}}));
    // PNG bytes under a .jpg name.
    const fs::path png_named_jpg = fs::path(::testing::TempDir()) / "png.jpg";
    write_file(png_named_jpg, file_bytes(IMAGES / "png/pngsuite/basn6a08.png"));
    const struct {
        fs::path path;
        int judged;  // times the rows were judged
    } cases[] = {
        {IMAGES / "png/pngsuite/basn6a08.png", 4},   // 4, 8, 16, 32 of 32 rows
        {IMAGES / "bmp/vgl_6548_0026a.bmp", 5},      // 4 to 64 of 95
        {IMAGES / "png/pngsuite/ibasn6a08.png", 0},  // interlaced
        {IMAGES / "jpeg/testorig.jpg", 0},
        {rle, 0},
        {png_named_jpg, 4},  // chosen by its signature, so decoded row by row
    };
    for (const auto& c : cases) {
        const auto file = files::read_encoded_image(c.path);
        ASSERT_TRUE(file.ok()) << c.path;
        int judged = 0;
        // The judge always asks for one more row than it was given, so a decoder that can stop
        // early keeps going until the image is whole. judged counts how often it was asked.
        const auto always_more = [&](const PixelBuffer& rows) {
            ++judged;
            return std::optional<std::uint64_t>(rows.height + 1);
        };
        const PixelBuffer got =
            pixels_of(files::decode_first_rows(file.value(), always_more, 4), c.path.string());
        EXPECT_EQ(judged, c.judged) << c.path;
        // After being asked for more every time, the result equals a plain read.
        EXPECT_EQ(got.data, read_ok(c.path).data) << c.path;
    }
}
