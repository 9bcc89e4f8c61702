// The partial reader answers as reading the whole file and decoding its first rows does: the
// same rows for every test image, and the same refusal for a PNG damaged anywhere (also when
// the file is larger than the reader's buffer and its chunks straddle the buffer's ends) and
// for a cut BMP.
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "catalogue/outcomes.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/partial_reader.hpp"
#include "files/write/png_stream.hpp"
#include "support/damaged_png.hpp"

namespace {

namespace fs = std::filesystem;
using base::PixelBuffer;
using files::ImageFormat;
using files::ImageResult;
using Bytes = std::vector<std::uint8_t>;

const fs::path IMAGES = fs::path(LQ_TESTDATA_DIR) / "images";

Bytes file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::string shown(const ImageResult& r) {
    if (!r.ok()) {
        return catalogue::image_error_text(r.error());
    }
    return std::to_string(r.value().width) + " x " + std::to_string(r.value().height);
}

// Same pixels, or the same message.
void expect_same(const ImageResult& got, const ImageResult& want, const std::string& what) {
    ASSERT_EQ(shown(got), shown(want)) << what;
    if (got.ok()) {
        EXPECT_TRUE(got.value().data == want.value().data) << what;
    }
}

// The reader the partial one stands in for.
ImageResult whole_then_rows(const fs::path& path, const files::RowsWanted& wanted,
                            std::uint32_t first_rows) {
    const auto file = files::read_encoded_image(path);
    if (!file) {
        return file.error();
    }
    return files::decode_first_rows(file.value(), wanted, first_rows);
}

const files::RowsWanted enough = [](const PixelBuffer&) { return std::optional<std::uint64_t>(); };
const files::RowsWanted all_rows = [](const PixelBuffer& rows) {
    return std::optional<std::uint64_t>(rows.height + 1);
};
const files::RowsWanted twenty = [](const PixelBuffer& rows) {
    return rows.height < 20 ? std::optional<std::uint64_t>(20) : std::nullopt;
};

TEST(PartialRead, EveryTestImageGivesTheRowsOfTheWholeReader) {
    const fs::path copy = fs::path(::testing::TempDir()) / "partial_copy";
    int files_seen = 0;
    for (const auto& entry : fs::recursive_directory_iterator(IMAGES)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || !files::format_for_path(path)) {
            continue;
        }
        ++files_seen;
        const Bytes bytes = file_bytes(path);
        const auto format = files::read_encoded_image(path).value().format;
        for (const auto& wanted : {enough, all_rows, twenty}) {
            for (const std::uint32_t first : {1U, 16U}) {
                const std::string what = path.string() + " from " + std::to_string(first);
                const ImageResult want = whole_then_rows(path, wanted, first);
                expect_same(files::read_first_rows(bytes, format, wanted, first), want, what);
                expect_same(files::read_first_rows(path, wanted, first), want, what);
            }
        }
        // The name's extension counts only where the content has no signature.
        const fs::path renamed =
            fs::path(copy).replace_extension(format == ImageFormat::Png ? ".jpg" : ".png");
        write_file(renamed, bytes);
        expect_same(files::read_first_rows(renamed, twenty), whole_then_rows(renamed, twenty, 16),
                    renamed.string());
    }
    EXPECT_GT(files_seen, 150);
}

// ---- PNG files damaged on purpose --------------------------------------------------------------

struct Chunk {
    std::size_t at;  // of its length field
    std::uint32_t length;
    std::string type;
};

std::vector<Chunk> chunks_of(const Bytes& png) {
    std::vector<Chunk> out;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length =
            std::uint32_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        out.push_back({at, length,
                       std::string(png.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                                   png.begin() + static_cast<std::ptrdiff_t>(at) + 8)});
        at += 12 + std::size_t{length};
    }
    return out;
}

Bytes text_chunk() {
    const std::string body = std::string("Comment") + '\0' + "a chunk before the pixels";
    // Built byte by byte: GCC 12 misreads an insert into a short vector as out of bounds.
    Bytes out;
    out.reserve(12 + body.size());
    for (const char c :
         std::string{0, 0, 0, static_cast<char>(body.size()), 't', 'E', 'X', 't'} + body) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    const std::uint32_t crc = libdeflate_crc32(0, out.data() + 4, body.size() + 4);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(crc >> shift));
    }
    return out;
}

// Noise that deflate cannot shrink, in IDAT chunks of 4 KiB: some 350 KiB, more than the
// reader's buffer, with a tEXt chunk between IHDR and the first IDAT.
Bytes noisy_png() {
    constexpr std::uint32_t W = 300;
    constexpr std::uint32_t H = 300;
    Bytes pixels(std::size_t{4} * W * H);
    std::mt19937 rng(7);
    for (auto& b : pixels) {
        b = static_cast<std::uint8_t>(rng());
    }
    Bytes png;
    auto writer = files::PngStreamWriter::start(W, H,
                                                [&](std::span<const std::uint8_t> part) {
                                                    png.insert(png.end(), part.begin(), part.end());
                                                    return true;
                                                },
                                                {.idat_size = 4096});
    EXPECT_TRUE(writer && writer->write_rows(pixels) && writer->finish());
    const Bytes text = text_chunk();
    png.insert(png.begin() + 8 + 25, text.begin(), text.end());  // after the signature and IHDR
    return png;
}

TEST(PartialRead, DamageAnywhereIsRefusedAsTheWholeReaderRefusesIt) {
    const Bytes png = noisy_png();
    const std::vector<Chunk> chunks = chunks_of(png);
    ASSERT_GT(chunks.size(), 80U);
    ASSERT_EQ(chunks[1].type, "tEXt");
    const Chunk& first_idat = chunks[2];
    const Chunk& last_idat = chunks[chunks.size() - 2];
    ASSERT_EQ(last_idat.type, "IDAT");
    const auto flipped = [&](std::size_t at, std::uint8_t bits = 0x10) {
        Bytes out = png;
        out[at] ^= bits;
        return out;
    };
    const auto cut = [&](std::size_t length) {
        return Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
    };
    const std::string damaged = "Plik PNG jest uszkodzony lub niekompletny (";
    Bytes trailing = png;
    trailing.insert(trailing.end(), {'t', 'a', 'i', 'l'});
    const struct {
        std::string what;
        Bytes bytes;
        std::string message;  // empty: read as the whole reader reads it, whatever it says
    } cases[] = {
        {"as written", png, "300 x 16"},
        {"bytes after IEND", trailing, "300 x 16"},
        {"tEXt checksum", flipped(chunks[1].at + 10), damaged + "zła suma kontrolna bloku tEXt)."},
        {"IHDR checksum", flipped(8 + 24), ""},
        {"IHDR width", flipped(8 + 8), ""},
        {"first IDAT checksum", flipped(first_idat.at + 8 + first_idat.length),
         damaged + "zła suma kontrolna bloku IDAT)."},
        {"last IDAT data", flipped(last_idat.at + 8 + last_idat.length / 2),
         damaged + "zła suma kontrolna bloku IDAT)."},
        {"last IDAT type", flipped(last_idat.at + 4 + 1, 0x60),
         damaged + "nieprawidłowy typ bloku)."},
        {"last IDAT length", flipped(last_idat.at + 1),
         damaged + "plik kończy się w środku bloku IDAT)."},
        {"IEND checksum", flipped(png.size() - 1), damaged + "zła suma kontrolna bloku IEND)."},
        {"cut in the last IDAT", cut(last_idat.at + 100),
         damaged + "plik kończy się w środku bloku IDAT)."},
        {"cut before IEND", cut(png.size() - 12), damaged + "plik kończy się przed blokiem IEND)."},
        {"cut in the first IDAT", cut(first_idat.at + 100), ""},  // too short for its pixels
        {"cut in the signature", cut(5), ""},
    };
    const fs::path path = fs::path(::testing::TempDir()) / "damaged.png";
    for (const auto& c : cases) {
        write_file(path, c.bytes);
        const ImageResult want = whole_then_rows(path, enough, 16);
        if (!c.message.empty()) {
            EXPECT_EQ(shown(want), c.message) << c.what;
        }
        expect_same(files::read_first_rows(path, enough), want, c.what);
        expect_same(files::read_first_rows(c.bytes, ImageFormat::Png, enough), want, c.what);
        // Rows from every IDAT, the damaged one too.
        expect_same(files::read_first_rows(path, all_rows), whole_then_rows(path, all_rows, 16),
                    c.what + ", all rows");
    }
}

// Damage to the compressed pixels past the rows decoded: what the whole reader refuses, the
// partial reader refuses with the same words, however few rows it is asked for.
TEST(PartialRead, PixelDataDamagedPastTheRowsReadIsRefusedAsAWholeReadRefusesIt) {
    using test_support::PixelDamage;
    PixelBuffer image{40, 100, base::PixelBytes(std::size_t{4} * 40 * 100)};
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        image.data[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7 / 5);
    }
    const struct {
        PixelDamage damage;
        bool refused;
    } cases[] = {
        {PixelDamage::None, false},
        {PixelDamage::GarbageAfterRow20, true},
        {PixelDamage::StreamCutShort, true},
        {PixelDamage::BadFilterOnRow60, true},
        {PixelDamage::BadAdler32, true},
        {PixelDamage::EndsAtRow50, true},
        {PixelDamage::TextBetweenIdats, true},
        // zlib meets the checksum in the same call that gives the filter byte.
        {PixelDamage::FilterThenBadAdler32, true},
        // A stream that ends early is too short only when its checksum is right.
        {PixelDamage::ShortWithSplitBadAdler32, true},
        // Past the image's last row a whole read looks no further than the chunk it is in.
        {PixelDamage::ExtraRows, false},
        {PixelDamage::ChecksumInItsOwnIdat, false},
    };
    const fs::path path = fs::path(::testing::TempDir()) / "pixels_damaged.png";
    for (const auto& c : cases) {
        const std::string what = test_support::damage_name(c.damage);
        const Bytes png = test_support::damaged_png(image, c.damage);
        write_file(path, png);
        const ImageResult whole = files::read_image_file(path);
        ASSERT_EQ(!whole.ok(), c.refused) << what << ": " << shown(whole);
        if (c.refused) {
            EXPECT_EQ(shown(whole).rfind("Plik PNG jest uszkodzony lub niekompletny (", 0), 0U)
                << what << ": " << shown(whole);
        }
        for (const std::uint32_t first : {1U, 16U}) {
            const ImageResult want = c.refused ? whole : whole_then_rows(path, enough, first);
            expect_same(files::read_first_rows(path, enough, first), want, what);
            expect_same(files::read_first_rows(png, ImageFormat::Png, enough, first), want, what);
        }
    }
}

// An interlaced image is decoded whole, from the file through small reads; its checksum still
// counts where a whole read from memory meets it. 104 x 98 makes the stream's checksum start just
// past the fifth 8 KiB of the IDAT, after the last read that libspng needs for the pixels.
TEST(PartialRead, InterlacedImageWithABadChecksumIsRefusedAsAWholeReadRefusesIt) {
    PixelBuffer image{104, 98, base::PixelBytes(std::size_t{4} * 104 * 98)};
    for (std::size_t i = 0; i < image.data.size(); ++i) {
        image.data[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 5 / 3);
    }
    const Bytes rows = test_support::adam7_scanlines_of(image);
    Bytes zlib = test_support::zlib_stored(rows);
    ASSERT_EQ((zlib.size() - 4) % 8192, 0U);
    const fs::path path = fs::path(::testing::TempDir()) / "interlaced.png";
    for (const bool damaged : {false, true}) {
        if (damaged) {
            zlib.back() ^= 0x01;
        }
        const Bytes png = test_support::png_of_chunks(
            {{"IHDR", test_support::ihdr_rgba8(104, 98, true)}, {"IDAT", zlib}, {"IEND", {}}});
        write_file(path, png);
        const ImageResult whole = files::read_image_file(path);
        ASSERT_EQ(whole.ok(), !damaged) << shown(whole);
        const ImageResult want = damaged ? whole : whole_then_rows(path, enough, 16);
        expect_same(files::read_first_rows(path, enough), want, "interlaced");
        expect_same(files::read_first_rows(png, ImageFormat::Png, enough), want, "interlaced");
    }
}

// A BMP's header and rows come from the file in parts; a cut one still says what is missing.
TEST(PartialRead, CutBmpIsRefusedAsTheWholeReaderRefusesIt) {
    const Bytes bmp = file_bytes(IMAGES / "bmp/vgl_5674_0098.bmp");
    const fs::path path = fs::path(::testing::TempDir()) / "cut.bmp";
    for (const std::size_t length :
         {bmp.size() - 1, bmp.size() / 2, std::size_t{60}, std::size_t{30}, std::size_t{3}}) {
        write_file(path, Bytes(bmp.begin(), bmp.begin() + static_cast<std::ptrdiff_t>(length)));
        const ImageResult want = whole_then_rows(path, enough, 16);
        EXPECT_EQ(shown(want).rfind("Plik BMP jest uszkodzony lub niekompletny (", 0), 0U)
            << length << ": " << shown(want);
        expect_same(files::read_first_rows(path, enough), want, std::to_string(length));
    }
}

}  // namespace
