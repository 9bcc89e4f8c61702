// BMP, our own reader: every header size from the 12-byte OS/2 one to the 124-byte V5,
// 1 to 32 bits per pixel, palettes, bit fields and Windows' RLE4 and RLE8 compression.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "files/read/image_decoders.hpp"
#include "files/read/image_signature.hpp"

namespace files::decoders {

namespace {

using base::PixelBuffer;
using base::PixelBytes;

// Every BMP damage error carries the Bmp format; size is a figure to report, such as the header
// size read, and 0 where none applies.
ImageError bmp_corrupt(ImageError::Damage damage, std::uint64_t size = 0) {
    return ImageError::damaged(ImageFormat::Bmp, damage, size);
}

// The caller must have checked that bytes at and at + 1 lie inside b; the high byte is promoted to
// int before the shift, so the result never exceeds 0xFFFF.
std::uint32_t le16(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | b[at + 1] << 8;
}
// Each byte is widened to 32 bits before it is shifted, so the top byte's shift by 24 never
// reaches int's sign bit. For example, the bytes 36 00 00 00 (hex) give 54.
std::uint32_t le32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// These are the compression numbers of every header except the 64-byte one. parse_bmp accepts only
// 0, 1, 2, 3 and 6; JPEG and PNG are named only so that the error can say which was found.
enum BmpCompression : std::uint32_t {
    BI_RGB = 0,
    BI_RLE8 = 1,
    BI_RLE4 = 2,
    BI_BITFIELDS = 3,
    BI_JPEG = 4,
    BI_PNG = 5,
    BI_ALPHABITFIELDS = 6,
};

// One channel of a bit-field pixel, scaled to 8 bits.
struct Field {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    unsigned bits = 0;

    // shift counts the mask's trailing zeros, and run is the mask moved down by that count. run &
    // (run + 1) is zero only when run has the form 2^n - 1. For example, 0x03E0 gives shift 5, run
    // 0x1F and bits 5, while 0x05 gives run 5, and 5 & 6 = 4, so it is rejected. A zero mask
    // yields bits 0, which marks the channel as absent.
    static std::optional<Field> from_mask(std::uint32_t mask) {
        Field f{mask, 0, 0};
        if (mask == 0) {
            return f;
        }
        f.shift = static_cast<unsigned>(std::countr_zero(mask));
        const std::uint32_t run = mask >> f.shift;
        if ((run & (run + 1)) != 0) {  // not one contiguous run of ones
            return std::nullopt;
        }
        f.bits = static_cast<unsigned>(std::popcount(run));
        return f;
    }

    // A channel of 8 or more bits keeps its top 8 bits. A narrower channel is scaled by 255 / max
    // with rounding: a 5-bit value of 31 gives (31*255 + 15) / 31 = 255, and 16 gives 4095 / 31 =
    // 132.
    [[nodiscard]] std::uint8_t get(std::uint32_t pixel, std::uint8_t if_absent) const {
        if (bits == 0) {
            return if_absent;
        }
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) {
            return static_cast<std::uint8_t>(v >> (bits - 8));
        }
        const std::uint32_t max = (std::uint32_t{1} << bits) - 1;
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// parse_bmp fills this in. width and height are always positive, because the sign of the stored
// height becomes top_down. stride is one stored row in bytes, padded to a multiple of 4. palette
// is RGBA and is used up to 8 bits per pixel; fields is used at 16 and 32.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    unsigned bpp = 0;
    std::array<Field, 4> fields{};  // R, G, B, A for 16 and 32 bits per pixel
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    std::uint64_t pixel_offset = 0;
    std::uint64_t stride = 0;
    std::uint32_t compression = 0;
};

// This gives the detail text of the unsupported-compression error; any other number is written as
// a fixed word followed by its decimal value.
std::string compression_name(std::uint32_t compression) {
    switch (compression) {
        case BI_RLE8:
            return "RLE8";
        case BI_RLE4:
            return "RLE4";
        case BI_JPEG:
            return "JPEG";
        case BI_PNG:
            return "PNG";
        default:
            return "rodzaj " + std::to_string(compression);
    }
}

// head holds the file's first bytes, at least HEAD_BYTES of them or the whole file: every header
// and palette ends within them.
constexpr std::size_t HEAD_BYTES = 2048;

// b is the file's first bytes and file_size is the whole file's length. The steps are: signature,
// header size, fields by header kind, the compression and depth pair, dimensions, the memory
// limit, the extent of the pixels, and then the palette or the channel masks. A missing "BM"
// signature is reported as NotFormat rather than as damage.
base::Result<BmpLayout, ImageError> parse_bmp(Bytes b, std::uint64_t file_size,
                                              const DecodeOptions& options) {
    constexpr std::size_t FILE_HEADER = 14;
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
        return ImageError{.kind = ImageError::Kind::NotFormat, .format = ImageFormat::Bmp};
    }
    // 14 + 12 bytes are enough to read the header size and the smallest header's fields.
    if (b.size() < FILE_HEADER + 12) {
        return bmp_corrupt(ImageError::Damage::EndsInHeader);
    }
    BmpLayout l;
    // The pixel offset is counted from the start of the file, not from the header.
    l.pixel_offset = le32(b, 10);
    const std::uint32_t info_size = le32(b, 14);
    if (!is_bmp_info_header_size(info_size)) {
        return bmp_corrupt(ImageError::Damage::UnknownHeaderSize, info_size);
    }
    // With the whole info header inside b, every fixed-offset read below stays in range.
    if (b.size() < FILE_HEADER + info_size) {
        return bmp_corrupt(ImageError::Damage::EndsInHeader);
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colours_used = 0;
    // Palette entries are blue, green, red and a spare byte; the 12-byte header drops the spare
    // byte.
    std::size_t palette_entry = 4;
    // The palette starts here; this moves on when masks follow a 40-byte header.
    std::size_t after_header = FILE_HEADER + info_size;
    std::array<std::uint32_t, 4> masks{};
    if (info_size == 12) {  // the oldest header: 16-bit sizes, three-byte palette entries
        width = le16(b, 18);
        height = le16(b, 20);
        l.bpp = le16(b, 24);
        palette_entry = 3;
    } else {
        // Reading through int32_t keeps a negative height, which marks a top-down file.
        width = static_cast<std::int32_t>(le32(b, 18));
        height = static_cast<std::int32_t>(le32(b, 22));
        l.bpp = le16(b, 28);
        compression = le32(b, 30);
        // A value of 0 here means the full palette for the depth.
        colours_used = le32(b, 46);
        // The 64-byte header uses other numbers for its own compressions.
        if (info_size == 64 && compression != BI_RGB) {
            return ImageError::of(ImageError::Kind::BmpOs2Compressed);
        }
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            // The masks follow the 40-byte header; longer headers hold them (alpha from 56 up).
            std::size_t count = info_size >= 56 ? 4 : 3;
            if (info_size == 40) {
                count = compression == BI_ALPHABITFIELDS ? 4 : 3;
                // After a 40-byte header the masks take 12 or 16 bytes before the palette. Longer
                // headers already hold them within info_size.
                after_header += 4 * count;
                if (b.size() < after_header) {
                    return bmp_corrupt(ImageError::Damage::EndsInHeader);
                }
            }
            for (std::size_t i = 0; i < count; ++i) {
                // Offset 54 (14 + 40) is where the masks start in either layout.
                masks[i] = le32(b, FILE_HEADER + 40 + 4 * i);
            }
        }
    }

    if (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS &&
        compression != BI_RLE8 && compression != BI_RLE4) {
        return ImageError{.kind = ImageError::Kind::BmpCompression,
                          .detail = compression_name(compression)};
    }
    l.compression = compression;
    const bool bitfields = compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
    // Without compression any of the seven depths is accepted. Bit fields narrow this to 16 or 32,
    // RLE8 to 8 and RLE4 to 4.
    bool bpp_ok = l.bpp == 1 || l.bpp == 2 || l.bpp == 4 || l.bpp == 8 || l.bpp == 16 ||
                  l.bpp == 24 || l.bpp == 32;
    if (bitfields) {
        bpp_ok = l.bpp == 16 || l.bpp == 32;
    } else if (compression == BI_RLE8) {
        bpp_ok = l.bpp == 8;
    } else if (compression == BI_RLE4) {
        bpp_ok = l.bpp == 4;
    }
    if (!bpp_ok) {
        return ImageError{.kind = ImageError::Kind::BmpBitsPerPixel, .size = l.bpp};
    }
    if (width <= 0 || height == 0 || height == INT32_MIN) {
        return bmp_corrupt(ImageError::Damage::BadDimensions);
    }
    l.top_down = height < 0;
    l.width = static_cast<std::uint32_t>(width);
    l.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    if (const auto size = rgba_size(l.width, l.height, options.limit_bytes); !size) {
        return size.error();
    }

    // The bits of a row are rounded up to whole 32-bit words. For example, 3 pixels at 24 bits are
    // 72 bits, which becomes 3 words or 12 bytes; 5 pixels at 1 bit becomes 1 word or 4 bytes.
    l.stride = (std::uint64_t{l.width} * l.bpp + 31) / 32 * 4;
    const std::uint64_t pixel_bytes = l.stride * l.height;  // < 2^34 * 2^31: fits
    const bool rle = compression == BI_RLE8 || compression == BI_RLE4;
    // The offset is tested first, so that file_size - pixel_offset cannot wrap. RLE data has no
    // length known in advance, so decode_rle checks each read instead.
    if (l.pixel_offset > file_size || (!rle && pixel_bytes > file_size - l.pixel_offset)) {
        return bmp_corrupt(ImageError::Damage::MissingPixels);
    }

    // The colour count is capped at 2^bpp, and the palette must lie inside b. For example, 8 bits
    // with colours_used 0 means 256 entries of 4 bytes, or 1024 bytes after the header.
    if (l.bpp <= 8) {
        const std::size_t max_colours = std::size_t{1} << l.bpp;
        const std::size_t colours =
            colours_used == 0 ? max_colours : std::min<std::size_t>(colours_used, max_colours);
        if (after_header + colours * palette_entry > b.size()) {
            return bmp_corrupt(ImageError::Damage::PaletteOutsideFile);
        }
        // Indices past the palette's end read as opaque black.
        for (auto& entry : l.palette) {
            entry = {0, 0, 0, 255};
        }
        for (std::size_t i = 0; i < colours; ++i) {
            const std::uint8_t* p = b.data() + after_header + i * palette_entry;
            // The stored blue, green and red are reordered to RGBA, and the spare byte is ignored.
            l.palette[i] = {p[2], p[1], p[0], 255};
        }
    } else if (l.bpp == 16 || l.bpp == 32) {
        if (!bitfields) {
            // Without masks, 16 bits is read as 5-5-5 with the top bit unused, and 32 bits as
            // 8-8-8 with the top byte unused. The alpha mask is 0, so pixels come out opaque and
            // may_be_translucent is false.
            masks = l.bpp == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        }
        // All four masks must be contiguous; a zero mask passes as an absent channel. At 24 bits
        // the fields keep their default of 0 bits.
        for (std::size_t i = 0; i < 4; ++i) {
            const auto field = Field::from_mask(masks[i]);
            if (!field) {
                return bmp_corrupt(ImageError::Damage::BadChannelMask);
            }
            l.fields[i] = *field;
        }
    }
    return l;
}

// src must hold one stored row (stride bytes) and dst must have room for width * 4 bytes.
void convert_bmp_row(const BmpLayout& l, const std::uint8_t* src, std::uint8_t* dst) {
    const std::uint32_t w = l.width;
    switch (l.bpp) {
        case 24:
            for (std::uint32_t x = 0; x < w; ++x, src += 3, dst += 4) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
                dst[3] = 255;
            }
            return;
        case 32:
        case 16: {
            const auto& f = l.fields;
            const std::size_t step = l.bpp / 8;
            for (std::uint32_t x = 0; x < w; ++x, src += step, dst += 4) {
                // Pixels are little-endian: two bytes at 16 bits and four at 32.
                std::uint32_t px = std::uint32_t{src[0]} | std::uint32_t{src[1]} << 8;
                if (step == 4) {
                    px |= std::uint32_t{src[2]} << 16 | std::uint32_t{src[3]} << 24;
                }
                dst[0] = f[0].get(px, 0);
                dst[1] = f[1].get(px, 0);
                dst[2] = f[2].get(px, 0);
                // An absent colour channel gives 0 and an absent alpha gives 255.
                dst[3] = f[3].get(px, 255);
            }
            return;
        }
        default: {  // 1, 2, 4 or 8 bits of palette index, leftmost pixel in the high bits
            const unsigned bpp = l.bpp;
            const unsigned per_byte = 8 / bpp;
            const unsigned index_mask = (1U << bpp) - 1;
            for (std::uint32_t x = 0; x < w; ++x, dst += 4) {
                // For example, at 4 bits with x = 1: per_byte is 2, so shift = 8 - 4*2 = 0, the
                // low nibble of byte 0. At 1 bit, x = 0 has shift 7.
                const unsigned shift = 8 - bpp * (x % per_byte + 1);
                // The index is at most 2^bpp - 1 ≤ 255, and the palette always has 256 entries, so
                // the lookup stays in range.
                const unsigned index = (src[x / per_byte] >> shift) & index_mask;
                std::memcpy(dst, l.palette[index].data(), 4);
            }
            return;
        }
    }
}

// RLE8 and RLE4, palette indices in stored row order: runs of one index (of two alternating
// ones for RLE4), literal stretches padded to 16 bits, and escapes for the end of a line, the
// end of the image and a jump ahead. Pixels no code reaches take palette entry 0, and those
// past a row's end are dropped.
std::optional<ImageError> decode_rle(const BmpLayout& l, Bytes data, PixelBuffer& out) {
    const bool rle4 = l.compression == BI_RLE4;
    // The image is filled with entry 0 first, so pixels skipped by jumps, early line ends or an
    // early image end keep that entry.
    for (std::size_t i = 0; i < out.data.size(); i += 4) {
        std::memcpy(out.data.data() + i, l.palette[0].data(), 4);
    }
    std::uint64_t x = 0;
    std::uint64_t y = 0;  // in stored order
    std::uint8_t* row = nullptr;
    // This maps stored row y to its output row, flipped when the file is bottom-up.
    const auto to_row = [&] {
        const std::uint64_t shown = l.top_down ? y : l.height - 1 - y;
        row = out.data.data() + std::size_t{4} * l.width * shown;
    };
    // x advances even past the width, so the rest of an overlong run is dropped.
    const auto put = [&](unsigned index) {
        if (x < l.width) {
            std::memcpy(row + 4 * x, l.palette[index].data(), 4);
        }
        ++x;
    };
    std::size_t at = 0;
    to_row();
    while (y < l.height) {
        // at never passes data.size(), so this subtraction cannot wrap.
        if (data.size() - at < 2) {
            return bmp_corrupt(ImageError::Damage::MissingPixels);
        }
        const unsigned count = data[at];
        const unsigned code = data[at + 1];
        at += 2;
        // A run repeats the code byte. In RLE4 it alternates the high and low nibble: count 5 with
        // code 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            const unsigned high = rle4 ? code >> 4 : code;
            const unsigned low = rle4 ? code & 0x0F : code;
            for (unsigned i = 0; i < count; ++i) {
                put(i % 2 == 0 ? high : low);
            }
            continue;
        }
        switch (code) {
            // Reaching y == height also ends the loop; a file with no end-of-image code still
            // decodes without error.
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of image
                return std::nullopt;
            case 2:  // jump right and onwards in stored order
                if (data.size() - at < 2) {
                    return bmp_corrupt(ImageError::Damage::MissingPixels);
                }
                // Both steps are unsigned bytes, and the column is kept across the row step. A y
                // that passes the height ends the loop.
                x += data[at];
                y += data[at + 1];
                at += 2;
                break;
            default: {  // `code` indices stored as they are
                // RLE4 packs two indices per byte, rounded up. Literals are padded to an even byte
                // count: in RLE4, 5 indices take 3 bytes plus 1 byte of padding, and in RLE8, 3
                // indices take 3 bytes plus 1.
                const std::size_t bytes = rle4 ? (code + 1) / 2 : code;
                if (data.size() - at < bytes) {
                    return bmp_corrupt(ImageError::Damage::MissingPixels);
                }
                for (unsigned i = 0; i < code; ++i) {
                    const std::uint8_t b = data[at + (rle4 ? i / 2 : i)];
                    put(!rle4 ? b : (i % 2 == 0 ? b >> 4 : b & 0x0F));
                }
                // The minimum keeps at within data when the last padding byte lies past the end.
                at = std::min(data.size(), at + bytes + bytes % 2);
                break;
            }
        }
        // to_row is skipped once y passes the last row, because for a bottom-up image l.height - 1
        // - y would wrap.
        if (y < l.height) {
            to_row();
        }
    }
    return std::nullopt;
}

// Rows of an uncompressed file read straight from it a band at a time; a bottom-up file's
// band is read in one piece from further back and turned over.
class BmpRows final : public RowDecoder {
  public:
    // The layout is copied, but the file is held by reference and must outlive this decoder.
    // Reading starts at the top row.
    BmpRows(ImageFile& file, const BmpLayout& layout)
        : RowDecoder(layout.width, layout.height), file_(file), l_(layout) {}

    // Only a nonzero alpha mask can give a pixel an alpha other than 255.
    [[nodiscard]] bool may_be_translucent() const override { return l_.fields[3].bits != 0; }

    // The band's output rows map to consecutive stored rows, so one read_at covers them. For
    // example, bottom-up with height 10, next_ 0 and count 4: stored rows 6 to 9 are read from
    // stride * 6, and output row 0 is stored row 9, at index count - 1. parse_bmp has checked that
    // all stored rows lie in the file.
    std::optional<ImageError> read(std::uint8_t* out, std::uint32_t count) override {
        count = std::min(count, height() - next_);
        const auto stride = static_cast<std::size_t>(l_.stride);
        stored_.resize(stride * count);
        const std::uint64_t first_stored = l_.top_down ? next_ : height() - next_ - count;
        if (auto error = file_.read_at(l_.pixel_offset + l_.stride * first_stored, stored_.data(),
                                       stored_.size())) {
            return error;
        }
        const std::size_t out_stride = std::size_t{4} * width();
        for (std::uint32_t y = 0; y < count; ++y) {
            const std::uint32_t from = l_.top_down ? y : count - 1 - y;
            convert_bmp_row(l_, stored_.data() + stride * from, out + out_stride * y);
        }
        next_ += count;
        return std::nullopt;
    }

  private:
    ImageFile& file_;
    BmpLayout l_;
    std::vector<std::uint8_t> stored_;
    std::uint32_t next_ = 0;
};

}  // namespace

// Only the first HEAD_BYTES of the file are read for the headers. A null decoder with no error
// tells the caller to decode the whole file instead.
RowDecoderResult open_bmp_rows(ImageFile& file, const DecodeOptions& options) {
    std::vector<std::uint8_t> head(
        static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), HEAD_BYTES)));
    if (auto error = file.read_at(0, head.data(), head.size())) {
        return *error;
    }
    auto parsed = parse_bmp(head, file.size(), options);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& l = parsed.value();
    // Stored bottom row first, so the top rows come last: always decoded whole.
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        return std::unique_ptr<RowDecoder>();
    }
    return std::unique_ptr<RowDecoder>(std::make_unique<BmpRows>(file, l));
}

// bytes is the whole file. RLE is decoded in full; otherwise only the first rows_to_decode rows of
// the upright image are converted, from the top down.
ImageResult decode_bmp(Bytes bytes, const DecodeOptions& options) {
    auto parsed = parse_bmp(bytes, bytes.size(), options);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& l = parsed.value();
    const std::size_t out_stride = std::size_t{4} * l.width;
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        // Stored bottom row first, so the top rows come last: always decoded whole.
        PixelBuffer out{l.width, l.height, PixelBytes(out_stride * l.height)};
        if (auto error = decode_rle(l, bytes.subspan(l.pixel_offset), out)) {
            return *error;
        }
        return out;
    }
    const std::uint32_t rows = rows_to_decode(l.height, options);
    PixelBuffer out{l.width, rows, PixelBytes(out_stride * rows)};
    // parse_bmp checked pixel_offset + stride * height against the file size, so every stored row
    // read here lies inside bytes.
    const std::uint8_t* const pixels = bytes.data() + l.pixel_offset;
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint32_t stored = l.top_down ? y : l.height - 1 - y;
        convert_bmp_row(l, pixels + l.stride * stored, out.data.data() + out_stride * y);
    }
    return out;
}

}  // namespace files::decoders
