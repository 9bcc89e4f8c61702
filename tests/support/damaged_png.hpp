// PNG files assembled by hand, so that a test can damage the compressed pixel data itself and
// still give every chunk a correct CRC: the zlib stream is written as stored blocks.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/pixel_buffer.hpp"

namespace test_support {

using PngBytes = std::vector<std::uint8_t>;

struct PngChunk {
    std::string type;
    PngBytes data;
};

inline void put_be32(PngBytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

inline std::uint32_t crc32_of(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

inline std::uint32_t adler32_of(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t x : bytes) {
        a = (a + x) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// The scanlines of an RGBA8 image as a PNG holds them before compression: filter byte 0 (none),
// then the row.
inline PngBytes scanlines_of(const base::PixelBuffer& image) {
    PngBytes out;
    const std::size_t stride = std::size_t{4} * image.width;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        out.push_back(0);
        const auto* row = image.data.data() + stride * y;
        out.insert(out.end(), row, row + stride);
    }
    return out;
}

// Deflate stored blocks holding data; the last one is final when `last` is set.
inline PngBytes stored_blocks(std::span<const std::uint8_t> data, bool last) {
    PngBytes out;
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        const bool final = last && at + n == data.size();
        out.push_back(final ? 1 : 0);
        const auto len = static_cast<std::uint16_t>(n);
        const auto nlen = static_cast<std::uint16_t>(~len);
        out.insert(out.end(),
                   {static_cast<std::uint8_t>(len), static_cast<std::uint8_t>(len >> 8),
                    static_cast<std::uint8_t>(nlen), static_cast<std::uint8_t>(nlen >> 8)});
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    } while (at < data.size());
    return out;
}

// A whole zlib stream of data: header, stored blocks, Adler-32.
inline PngBytes zlib_stored(std::span<const std::uint8_t> data) {
    PngBytes out{0x78, 0x01};
    const PngBytes blocks = stored_blocks(data, true);
    out.insert(out.end(), blocks.begin(), blocks.end());
    put_be32(out, adler32_of(data));
    return out;
}

inline PngBytes ihdr_rgba8(std::uint32_t width, std::uint32_t height, bool interlaced = false) {
    PngBytes out;
    put_be32(out, width);
    put_be32(out, height);
    // 8-bit RGBA, deflate, adaptive filters
    out.insert(out.end(), {8, 6, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    return out;
}

// The scanlines of an RGBA8 image interlaced: Adam7's seven passes in order, empty ones left out,
// each row with filter byte 0.
inline PngBytes adam7_scanlines_of(const base::PixelBuffer& image) {
    constexpr std::uint32_t start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    constexpr std::uint32_t step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    PngBytes out;
    for (int p = 0; p < 7; ++p) {
        if (start[p][0] >= image.width) {
            continue;
        }
        for (std::uint32_t y = start[p][1]; y < image.height; y += step[p][1]) {
            out.push_back(0);
            for (std::uint32_t x = start[p][0]; x < image.width; x += step[p][0]) {
                const auto* px = image.data.data() + 4 * (std::size_t{y} * image.width + x);
                out.insert(out.end(), px, px + 4);
            }
        }
    }
    return out;
}

// The signature, then each chunk with its length and a correct CRC.
inline PngBytes png_of_chunks(const std::vector<PngChunk>& chunks) {
    PngBytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const PngChunk& c : chunks) {
        put_be32(out, static_cast<std::uint32_t>(c.data.size()));
        const std::size_t typed = out.size();
        out.insert(out.end(), c.type.begin(), c.type.end());
        out.insert(out.end(), c.data.begin(), c.data.end());
        put_be32(out, crc32_of({out.data() + typed, out.size() - typed}));
    }
    return out;
}

// IHDR, the given zlib stream cut into IDAT chunks of idat_size bytes, IEND.
inline PngBytes png_with_stream(std::uint32_t width, std::uint32_t height, const PngBytes& zlib,
                                std::size_t idat_size = 1 << 20) {
    std::vector<PngChunk> chunks{{"IHDR", ihdr_rgba8(width, height)}};
    for (std::size_t at = 0; at < zlib.size(); at += idat_size) {
        const std::size_t n = std::min(idat_size, zlib.size() - at);
        chunks.push_back({"IDAT", PngBytes(zlib.begin() + static_cast<std::ptrdiff_t>(at),
                                           zlib.begin() + static_cast<std::ptrdiff_t>(at + n))});
    }
    chunks.push_back({"IEND", {}});
    return png_of_chunks(chunks);
}

// The ways a PNG's compressed pixel data can be damaged while every chunk stays whole.
enum class PixelDamage {
    None,
    GarbageAfterRow20,         // the stream turns to noise where row 20 begins
    StreamCutShort,            // the IDAT holds only the first two thirds of the stream
    BadFilterOnRow60,          // row 60 names filter 7
    BadAdler32,                // the stream's checksum is off by one bit
    EndsAtRow50,               // a whole, valid stream of only the first 50 rows
    TextBetweenIdats,          // a tEXt chunk parts the two halves of the stream
    ExtraRows,                 // a valid stream with 3 rows more than the image has
    ChecksumInItsOwnIdat,      // the Adler-32, off by one bit, alone in the last IDAT
    FilterThenBadAdler32,      // the stream ends on row 60's filter byte, 7, with a wrong checksum
    ShortWithSplitBadAdler32,  // rows 0 to 49 only, the wrong checksum split between two IDATs
};

inline const char* damage_name(PixelDamage d) {
    switch (d) {
        case PixelDamage::None:
            return "undamaged";
        case PixelDamage::GarbageAfterRow20:
            return "garbage after row 20";
        case PixelDamage::StreamCutShort:
            return "stream cut short";
        case PixelDamage::BadFilterOnRow60:
            return "bad filter byte on row 60";
        case PixelDamage::BadAdler32:
            return "bad Adler-32";
        case PixelDamage::EndsAtRow50:
            return "data ends at row 50";
        case PixelDamage::TextBetweenIdats:
            return "tEXt between IDATs";
        case PixelDamage::ExtraRows:
            return "rows past the image";
        case PixelDamage::ChecksumInItsOwnIdat:
            return "bad Adler-32 in a later IDAT";
        case PixelDamage::FilterThenBadAdler32:
            return "bad filter byte, then a bad Adler-32";
        case PixelDamage::ShortWithSplitBadAdler32:
            return "short stream, bad Adler-32 across two IDATs";
    }
    return "";
}

// An RGBA8 PNG of the image (at least 61 rows) with its pixel data damaged as asked.
inline PngBytes damaged_png(const base::PixelBuffer& image, PixelDamage damage) {
    PngBytes rows = scanlines_of(image);
    const std::size_t line = std::size_t{4} * image.width + 1;
    const auto within = [&](std::size_t n) {
        return std::span<const std::uint8_t>(rows.data(), n);
    };
    PngBytes zlib;
    switch (damage) {
        case PixelDamage::None:
        case PixelDamage::StreamCutShort:
        case PixelDamage::TextBetweenIdats:
            zlib = zlib_stored(rows);
            break;
        case PixelDamage::GarbageAfterRow20: {
            zlib = {0x78, 0x01};
            const PngBytes blocks = stored_blocks(within(20 * line), false);
            zlib.insert(zlib.end(), blocks.begin(), blocks.end());
            // A final block of the reserved type 3, then noise.
            zlib.insert(zlib.end(), {0x07, 0x5A, 0xA5, 0x3C, 0xC3, 0x99, 0x66, 0x12, 0x34});
            break;
        }
        case PixelDamage::BadFilterOnRow60:
            rows[60 * line] = 7;
            zlib = zlib_stored(rows);
            break;
        case PixelDamage::BadAdler32:
        case PixelDamage::ChecksumInItsOwnIdat:
            zlib = zlib_stored(rows);
            zlib.back() ^= 0x01;
            break;
        case PixelDamage::EndsAtRow50:
            zlib = zlib_stored(within(50 * line));
            break;
        case PixelDamage::ShortWithSplitBadAdler32:
            zlib = zlib_stored(within(50 * line));
            zlib.back() ^= 0x01;
            break;
        case PixelDamage::FilterThenBadAdler32:
            rows[60 * line] = 7;
            zlib = zlib_stored(within(60 * line + 1));
            zlib.back() ^= 0x01;
            break;
        case PixelDamage::ExtraRows: {
            PngBytes more = rows;
            more.insert(more.end(), rows.begin(),
                        rows.begin() + static_cast<std::ptrdiff_t>(3 * line));
            zlib = zlib_stored(more);
            break;
        }
    }
    const std::uint32_t w = image.width;
    const std::uint32_t h = image.height;
    switch (damage) {
        case PixelDamage::StreamCutShort:
            zlib.resize(zlib.size() * 2 / 3);
            return png_with_stream(w, h, zlib);
        case PixelDamage::TextBetweenIdats: {
            const auto half = static_cast<std::ptrdiff_t>(zlib.size() / 2);
            const std::string text = std::string("Comment") + '\0' + "between the pixels";
            return png_of_chunks({{"IHDR", ihdr_rgba8(w, h)},
                                  {"IDAT", PngBytes(zlib.begin(), zlib.begin() + half)},
                                  {"tEXt", PngBytes(text.begin(), text.end())},
                                  {"IDAT", PngBytes(zlib.begin() + half, zlib.end())},
                                  {"IEND", {}}});
        }
        case PixelDamage::ChecksumInItsOwnIdat:
            return png_with_stream(w, h, zlib, zlib.size() - 4);
        case PixelDamage::ShortWithSplitBadAdler32:
            return png_with_stream(w, h, zlib, zlib.size() - 2);
        default:
            return png_with_stream(w, h, zlib);
    }
}

}  // namespace test_support
