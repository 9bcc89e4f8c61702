// Writes seeds: valid plain and sealed packets, laid into small pixel buffers in the fuzz input
// form, RLE-compressed BMP files for the BMP reader and Exif APP1 payloads for the orientation
// parser.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "crypto/crypto.hpp"
#include "fuzz_input.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace {

using namespace stego_codec;

// Writes what fuzz_input::parse reads back: byte 0 is 15, which parse turns into width 16. Byte 1
// is the password length, which parse takes mod 9, so a password must stay under 9 bytes to come
// back whole.
bool write_seed(const std::filesystem::path& dir, const std::string& name, const Bytes& packet,
                std::string_view password, bool translucent) {
    const std::uint32_t width = 16;
    // Room for a third of the packet's bits plus 40 pixels, plus two rows: a 30-byte packet gives
    // (80 + 40) / 16 + 2 = 9 rows.
    const auto height = static_cast<std::uint32_t>((8 * packet.size() / 3 + 40) / width + 2);
    PixelBuffer img{width, height, PixelBytes(std::size_t{4} * width * height, 0x80)};
    for (std::size_t i = 0; i < img.data.size(); i += 4) {
        // Every fifth pixel (index mod 5 == 2) gets alpha 0x40 in translucent seeds. All others
        // are opaque.
        img.data[i + 3] = (translucent && (i / 4) % 5 == 2) ? 0x40 : 0xFF;
    }
    auto carrier = embed_packet(img, packet);
    // If embedding fails, the seed is not written and main ends with status 1.
    if (!carrier) {
        return false;
    }
    std::ofstream out(dir / name, std::ios::binary);
    out.put(static_cast<char>(width - 1));
    out.put(static_cast<char>(password.size()));
    out.write(password.data(), static_cast<std::streamsize>(password.size()));
    out.write(reinterpret_cast<const char*>(carrier.value().data.data()),
              static_cast<std::streamsize>(carrier.value().data.size()));
    return static_cast<bool>(out);
}

// Hands crypto::random_bytes to build_sealed_packet as its source of random bytes.
crypto::RandomResult os_random(std::span<std::uint8_t> out) {
    return crypto::random_bytes(out);
}

// ---- RLE BMP files ----

using Indices = std::vector<std::uint8_t>;

// Least significant byte first: 0x1234 with 2 bytes gives 34 12.
void put_le(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

// Literal indices: packed two to a byte for RLE4, padded to 16 bits.
void put_literal(Bytes& out, const Indices& row, std::size_t from, std::size_t count, bool rle4) {
    // Escape 0 then a count opens a literal stretch. The count is in pixels, so RLE4 with 5 pixels
    // packs into 3 bytes and pads to 4.
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(count));
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = row[from + i];
        if (!rle4) {
            out.push_back(index);
        } else if (i % 2 == 0) {
            out.push_back(static_cast<std::uint8_t>(index << 4));
        } else {
            out.back() = static_cast<std::uint8_t>(out.back() | index);
        }
    }
    // Pads to an even length so the next code starts on a 16-bit boundary.
    if ((out.size() - start) % 2 != 0) {
        out.push_back(0);
    }
}

// Rows in stored order (bottom first); every escape the format has: runs, literal stretches,
// end of line, a jump over the first pixels of the row named by jump_row, end of image.
Bytes rle_stream(const std::vector<Indices>& rows, bool rle4, std::size_t jump_row) {
    Bytes out;
    for (std::size_t y = 0; y < rows.size(); ++y) {
        const Indices& row = rows[y];
        std::size_t x = 0;
        // A delta escape (0, 2, dx 2, dy 0) skips the row's first two pixels, so they are not
        // encoded.
        if (y == jump_row) {
            out.insert(out.end(), {0, 2, 2, 0});  // two pixels right, same row
            x = 2;
        }
        while (x < row.size()) {
            std::size_t run = 1;
            // A count byte caps a run at 255 pixels.
            while (x + run < row.size() && row[x + run] == row[x] && run < 255) {
                ++run;
            }
            // A run of two or more, or a tail too short for a literal, is written as a run. In
            // RLE4 the index fills both nibbles, so the two alternating colours are the same one.
            if (run >= 2 || row.size() - x < 3) {
                out.push_back(static_cast<std::uint8_t>(run));
                out.push_back(static_cast<std::uint8_t>(rle4 ? row[x] << 4 | row[x] : row[x]));
                x += run;
                continue;
            }
            std::size_t literal = 1;
            // The stretch grows while the next pixel differs from the one after it, leaving a
            // repeated pair to start a run.
            while (x + literal < row.size() && literal < 255 &&
                   (x + literal + 1 >= row.size() || row[x + literal] != row[x + literal + 1])) {
                ++literal;
            }
            // Counts below 3 after escape 0 are the line, image and delta escapes. Since the run
            // test above failed, at least 3 pixels remain, so this always gives 3.
            if (literal < 3) {
                literal = std::min<std::size_t>(3, row.size() - x);
            }
            put_literal(out, row, x, literal, rle4);
            x += literal;
        }
        out.insert(out.end(), {0, 0});
    }
    out.insert(out.end(), {0, 1});
    return out;
}

bool write_rle_bmp(const std::filesystem::path& dir, const std::string& name, bool rle4,
                   std::uint32_t width, std::uint32_t height, bool top_down, std::size_t jump_row) {
    // RLE4 indices are 4 bits wide, so it gets 16 colours. RLE8 gets 40.
    const std::uint32_t colours = rle4 ? 16 : 40;
    std::vector<Indices> rows(height, Indices(width));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Stretches of one colour broken by single pixels, so both codes appear.
            rows[y][x] =
                static_cast<std::uint8_t>((x / 3 + y * 5 + (x % 4 == 1 ? x : 0)) % colours);
        }
    }
    const Bytes pixels = rle_stream(rows, rle4, jump_row);
    // 14-byte file header, 40-byte info header, 4 bytes per palette entry: 118 for RLE4, 214 for
    // RLE8.
    const std::uint32_t offset = 14 + 40 + 4 * colours;
    Bytes file = {'B', 'M'};
    put_le(file, offset + static_cast<std::uint32_t>(pixels.size()), 4);
    put_le(file, 0, 4);
    put_le(file, offset, 4);
    put_le(file, 40, 4);
    put_le(file, width, 4);
    // A top-down bitmap stores its height negated, in two's complement.
    put_le(file, top_down ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)) : height,
           4);
    put_le(file, 1, 2);
    put_le(file, rle4 ? 4 : 8, 2);
    // Compression field: 2 for BI_RLE4, 1 for BI_RLE8. The size field after it is the compressed
    // stream's length.
    put_le(file, rle4 ? 2 : 1, 4);  // BI_RLE4, BI_RLE8
    put_le(file, static_cast<std::uint32_t>(pixels.size()), 4);
    // Horizontal and vertical resolution, in pixels per metre.
    put_le(file, 2835, 4);
    put_le(file, 2835, 4);
    put_le(file, colours, 4);
    put_le(file, 0, 4);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Each entry's three colour bytes are i times 37, 91 and 13, mod 256, with a zero fourth
        // byte; index 0 is black.
        put_le(file, (i * 37 % 256) | (i * 91 % 256) << 8 | (i * 13 % 256) << 16, 4);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

// ---- Exif APP1 payloads ----

void put_tiff(Bytes& out, std::uint32_t v, int bytes, bool big_endian) {
    for (int i = 0; i < bytes; ++i) {
        // With two bytes, 42 becomes 00 2A in big-endian order and 2A 00 in little-endian order.
        const int shift = 8 * (big_endian ? bytes - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// "Exif\0\0", a TIFF header and a first directory with Make (ASCII, stored after the
// directory), Orientation (SHORT, inline) and XResolution (RATIONAL, after the directory).
bool write_exif_app1(const std::filesystem::path& dir, const std::string& name, bool big_endian,
                     std::uint16_t orientation) {
    const auto put = [&](Bytes& out, std::uint32_t v, int bytes) {
        put_tiff(out, v, bytes, big_endian);
    };
    const std::string make = "Lumenquill";  // with its terminating zero: 11 bytes
    constexpr std::uint32_t DIRECTORY = 8;
    constexpr std::uint32_t ENTRIES = 3;
    // 8 + 2 + 12 * 3 + 4 = 50: the first offset after the count, the three entries and the
    // next-directory field. Make's 11 bytes go there and one pad byte follows, so the rational
    // sits at 62.
    constexpr std::uint32_t DATA = DIRECTORY + 2 + 12 * ENTRIES + 4;
    Bytes tiff;
    tiff.insert(tiff.end(), 2, big_endian ? 'M' : 'I');
    put(tiff, 42, 2);
    put(tiff, DIRECTORY, 4);
    put(tiff, ENTRIES, 2);
    put(tiff, 0x010F, 2);  // Make
    put(tiff, 2, 2);
    put(tiff, static_cast<std::uint32_t>(make.size() + 1), 4);
    put(tiff, DATA, 4);
    put(tiff, 0x0112, 2);  // Orientation
    put(tiff, 3, 2);
    // SHORT with count 1: the value fills the first two bytes of the four-byte value field, which
    // holds in either byte order.
    put(tiff, 1, 4);
    put(tiff, orientation, 2);
    put(tiff, 0, 2);
    put(tiff, 0x011A, 2);  // XResolution
    // RATIONAL is 8 bytes, too long to fit inline, so the entry holds an offset.
    put(tiff, 5, 2);
    put(tiff, 1, 4);
    put(tiff, DATA + 12, 4);
    put(tiff, 0, 4);  // no next directory
    tiff.insert(tiff.end(), make.begin(), make.end());
    tiff.push_back(0);
    tiff.push_back(0);  // the rational starts on an even offset
    put(tiff, 72, 4);
    put(tiff, 1, 4);
    // The TIFF offsets count from the TIFF header, not from the six-byte prefix put before it.
    Bytes payload = {'E', 'x', 'i', 'f', 0, 0};
    payload.insert(payload.end(), tiff.begin(), tiff.end());
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(payload.data()),
              static_cast<std::streamsize>(payload.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: %s EXTRACTION_SEEDS_FOLDER BMP_SEEDS_FOLDER EXIF_SEEDS_FOLDER\n",
                     argv[0]);
        // Exit status 64 reports a usage error.
        return 64;
    }
    const std::filesystem::path dir(argv[1]);
    const std::filesystem::path bmp_dir(argv[2]);
    const std::filesystem::path exif_dir(argv[3]);
    std::filesystem::create_directories(dir);
    std::filesystem::create_directories(bmp_dir);
    std::filesystem::create_directories(exif_dir);
    const std::string text = "Zażółć gęślą jaźń";
    // Raw bytes, packed as they are and not as UTF-8 text.
    const Bytes cp1250 = {0x5A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6};
    const Bytes utf16 = {0xFF, 0xFE, 0x61, 0x00, 0x3D, 0xD8, 0x00, 0xDE};
    // One sealed packet under password "pw", at FUZZ_MAX_ITERATIONS, the upper bound
    // fuzz_extract_message passes. It is written twice: without a password and with the right one.
    const auto sealed = detail::build_sealed_packet(text::as_bytes(text), "pw",
                                                    fuzz_input::FUZZ_MAX_ITERATIONS, os_random);
    // Each step runs only if all before it succeeded, so the first failure stops the writing and
    // main returns 1.
    bool ok = sealed.ok();
    ok = ok && write_seed(dir, "plain_utf8", build_plain_packet(text::as_bytes(text)), "", false);
    ok = ok &&
         write_seed(dir, "plain_translucent", build_plain_packet(text::as_bytes("abc")), "x", true);
    ok = ok && write_seed(dir, "plain_empty", build_plain_packet({}), "", false);
    ok = ok && write_seed(dir, "plain_cp1250", build_plain_packet(cp1250), "", false);
    ok = ok && write_seed(dir, "plain_utf16", build_plain_packet(utf16), "", true);
    ok = ok && write_seed(dir, "sealed_probe", sealed.value(), "", false);
    ok = ok && write_seed(dir, "sealed_open", sealed.value(), "pw", true);
    // SIZE_MAX matches no row index, so no delta escape is written.
    constexpr std::size_t NO_JUMP = SIZE_MAX;
    ok = ok && write_rle_bmp(bmp_dir, "rle8_11x4", false, 11, 4, false, NO_JUMP);
    ok = ok && write_rle_bmp(bmp_dir, "rle8_jump_9x3", false, 9, 3, false, 1);
    ok = ok && write_rle_bmp(bmp_dir, "rle4_13x3", true, 13, 3, false, NO_JUMP);
    // Top-down with a jump in the third stored row, and an even width, so RLE4 literals fill whole
    // bytes.
    ok = ok && write_rle_bmp(bmp_dir, "rle4_jump_top_down_8x4", true, 8, 4, true, 2);
    ok = ok && write_exif_app1(exif_dir, "ii_orientation_6", false, 6);
    ok = ok && write_exif_app1(exif_dir, "mm_orientation_8", true, 8);
    ok = ok && write_exif_app1(exif_dir, "mm_orientation_3", true, 3);
    return ok ? 0 : 1;
}
