// Decodes PNG (libspng), JPEG (TurboJPEG) and BMP (our own reader) straight into RGBA8 pixel
// buffers, checking the decoded size against the limit before anything large is allocated.
#include "files/image_reader.hpp"
#include "files/path_text.hpp"

#include "files/format.hpp"

#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

#include "text/text_decode.hpp"

namespace files {

namespace {

using stego_codec::PixelBuffer;
using stego_codec::PixelBytes;
using Bytes = std::span<const std::uint8_t>;

constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// Ancillary PNG chunks (text, ICC profiles, Exif) are never needed here; these bounds keep a
// hostile file from making libspng hold hundreds of megabytes of them.
constexpr std::size_t PNG_CHUNK_LIMIT = 16 * MIB;
constexpr std::size_t PNG_CACHE_LIMIT = 64 * MIB;

// Deflate cannot expand more than 1032:1 (two 1-bit codes per 258-byte match).
constexpr std::uint64_t DEFLATE_MAX_RATIO = 1032;

const char* const OUT_OF_MEMORY = "Za mało pamięci, aby wczytać obraz.";

// The RGBA8 size of a width x height image, or an error when it is over the limit. Four bytes
// per pixel exceed the limit exactly when the pixel count exceeds limit / 4, so nothing here
// can overflow.
stego_codec::Result<std::size_t, ImageError> rgba_size(std::uint64_t width, std::uint64_t height,
                                                       std::uint64_t limit) {
    const std::uint64_t pixels = width * height;  // both below 2^32: fits
    // The second test keeps the byte count within size_t where that type is 32 bits.
    if (pixels > limit / 4 || pixels > SIZE_MAX / 4) {
        // Rounds up to whole MiB of RGBA, with MIB / 4 pixels to one MiB. For example 5000 × 5000
        // = 25 000 000 pixels gives (25 000 000 + 262 143) / 262 144 = 96 MiB.
        const std::uint64_t need_mib = (pixels + (MIB / 4 - 1)) / (MIB / 4);
        return ImageError("Obraz jest za duży: " + std::to_string(width) + " × " +
                          std::to_string(height) + " px wymaga " + files::group_digits(need_mib) +
                          " MiB pamięci, a limit to " + files::group_digits(limit / MIB) + " MiB.");
    }
    // Here pixels is at most limit / 4, so four times it stays within the limit.
    return static_cast<std::size_t>(pixels * 4);
}

// Rows to decode: all, or the first rows_needed (at least one, so a broken file still fails).
std::uint32_t rows_to_decode(std::uint32_t height, const DecodeOptions& options) {
    if (!options.rows_needed) {
        return height;
    }
    // A request for zero rows still decodes one, and a request past the end decodes all of them.
    // On a 100-row image, 0 gives 1 and 500 gives 100.
    return std::clamp<std::uint32_t>(*options.rows_needed, 1, height);
}

// ---- PNG -------------------------------------------------------------------------------------

ImageError png_error(int code) {
    // SPNG_EMEM and SPNG_ECHUNK_LIMITS share one message because the chunk limits set in
    // decode_png can trigger either. Every other code is shown as damage or truncation, with
    // libspng's own text.
    switch (code) {
        case SPNG_ESIGNATURE:
            return "To nie jest plik PNG (brak sygnatury PNG na początku pliku).";
        case SPNG_EMEM:
        case SPNG_ECHUNK_LIMITS:
            return std::string(
                       "Plik PNG zawiera za duże bloki dodatkowych danych albo zabrakło "
                       "pamięci (") +
                   spng_strerror(code) + ").";
        default:
            return std::string("Plik PNG jest uszkodzony lub niekompletny (") +
                   spng_strerror(code) + ").";
    }
}

// Steps run in this order: signature, chunk limits, buffer, header, size check against the limit,
// truncation test, then allocation and decode. So the pixel buffer is only allocated once the
// header's dimensions have passed. The unique_ptr frees the context on every return.
ImageResult decode_png(Bytes bytes, const DecodeOptions& options) {
    struct Free {
        void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
    };
    const std::unique_ptr<spng_ctx, Free> owner(spng_ctx_new(0));
    spng_ctx* const ctx = owner.get();
    if (ctx == nullptr) {
        return ImageError(OUT_OF_MEMORY);
    }
    // libspng reports a short non-PNG file as truncated; the signature tells the truth.
    constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The length test comes first, so std::equal never reads past a short buffer.
    if (bytes.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return png_error(SPNG_ESIGNATURE);
    }
    // Set before the buffer is attached, so the limits hold for every chunk libspng reads.
    spng_set_chunk_limits(ctx, PNG_CHUNK_LIMIT, PNG_CACHE_LIMIT);
    if (const int rc = spng_set_png_buffer(ctx, bytes.data(), bytes.size()); rc != 0) {
        return png_error(rc);
    }
    spng_ihdr ihdr{};
    if (const int rc = spng_get_ihdr(ctx, &ihdr); rc != 0) {
        return png_error(rc);
    }
    const auto size = rgba_size(ihdr.width, ihdr.height, options.limit_bytes);
    if (!size) {
        return size.error();
    }
    // A file far too short for its declared pixels is truncated; say so before allocating.
    std::size_t packed = 0;
    if (const int rc = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &packed); rc != 0) {
        return png_error(rc);
    }
    // packed is the unfiltered image size in the PNG's own sample format. Deflate cannot shrink
    // below 1/1032, so packed 103 200 000 needs at least 100 000 input bytes; a smaller file is
    // reported as ending early.
    if (packed / DEFLATE_MAX_RATIO > bytes.size()) {
        return png_error(SPNG_EOF);
    }

    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    // Interlaced rows only complete in the last pass, so those are always decoded whole.
    const std::uint32_t rows = interlaced ? ihdr.height : rows_to_decode(ihdr.height, options);
    // RGBA8 rows are four bytes per pixel with no padding.
    const std::size_t stride = std::size_t{4} * ihdr.width;
    // Only rows × stride bytes are allocated, so a partial decode also uses less memory.
    PixelBuffer out{ihdr.width, rows, PixelBytes(stride * rows)};

    // SPNG_DECODE_GAMMA is deliberately absent: the samples must stay exactly as stored.
    constexpr int flags = SPNG_DECODE_TRNS;
    // A full decode fills the whole buffer in one call. Otherwise the progressive path below stops
    // after the requested rows.
    if (rows == ihdr.height) {
        const int rc =
            spng_decode_image(ctx, out.data.data(), out.data.size(), SPNG_FMT_RGBA8, flags);
        if (rc != 0) {
            return png_error(rc);
        }
        return out;
    }
    // Progressive mode with no buffer only prepares decoding. Rows are then pulled one at a time
    // into the output.
    if (const int rc =
            spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, flags | SPNG_DECODE_PROGRESSIVE);
        rc != 0) {
        return png_error(rc);
    }
    for (std::uint32_t y = 0; y < rows; ++y) {
        const int rc = spng_decode_row(ctx, out.data.data() + stride * y, stride);
        // SPNG_EOI comes with the last row and is not a failure.
        if (rc != 0 && rc != SPNG_EOI) {
            return png_error(rc);
        }
    }
    return out;
}

// ---- JPEG ------------------------------------------------------------------------------------

// The sample precision from the frame header, or 0 when it cannot be found.
int jpeg_precision(Bytes b) {
    // Walks the markers after SOI. Fill bytes and markers without a length are stepped over, and
    // any other segment is skipped by its length. The first frame header yields the byte after its
    // two-byte length, which is the precision. A non-0xFF byte where a marker should be, or a scan
    // or end before any frame, gives 0.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        return 0;
    }
    std::size_t i = 2;
    // Keeping i + 4 below the size keeps b[i + 4] readable for a frame header.
    while (i + 4 < b.size()) {
        if (b[i] != 0xFF) {
            return 0;
        }
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            i += 2;
            continue;
        }
        // Frame markers run from C0 to CF, except C4 (Huffman tables), C8 (reserved) and CC
        // (arithmetic conditioning).
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            return b[i + 4];
        }
        if (marker == 0xDA || marker == 0xD9) {  // scan or end before any frame
            return 0;
        }
        // The length is big-endian and counts its own two bytes, so a length of 0x0010 moves i on
        // by 18.
        i += 2 + (std::size_t{b[i + 2]} << 8 | b[i + 3]);
    }
    return 0;
}

// Tries causes in order: no SOI mark, then a precision found and other than 8, then TurboJPEG's
// own error text for the handle. A precision of 0 (not found) falls through to that text.
ImageError jpeg_error(tjhandle handle, Bytes bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return "To nie jest plik JPEG (brak znacznika początku obrazu JPEG).";
    }
    if (const int precision = jpeg_precision(bytes); precision != 0 && precision != 8) {
        return "Nieobsługiwany plik JPEG: ma " + std::to_string(precision) +
               "-bitowe próbki, a odczytywane są tylko pliki 8-bitowe.";
    }
    return std::string("Plik JPEG jest uszkodzony lub niekompletny (") + tjGetErrorStr2(handle) +
           ").";
}

// Adobe-style CMYK, as nearly every CMYK JPEG is stored: 255 means no ink. The naive formula
// is the best that can be done without a colour profile, which is never applied here.
void cmyk_to_rgba(PixelBytes& data) {
    // With 255 meaning no ink, each of C, M and Y times K over 255 gives the RGB value, rounded. C
    // 200 with K 128 gives (25 600 + 127) / 255 = 100. The K byte is then overwritten with opaque
    // alpha.
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        const unsigned k = data[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            data[i + c] = static_cast<std::uint8_t>((data[i + c] * k + 127) / 255);
        }
        data[i + 3] = 255;
    }
}

ImageResult decode_jpeg(Bytes bytes, const DecodeOptions& options) {
    struct Free {
        void operator()(void* handle) const { tjDestroy(handle); }
    };
    // The unique_ptr destroys the handle on every return; handle is a plain alias for the calls.
    const std::unique_ptr<void, Free> owner(tjInitDecompress());
    tjhandle const handle = owner.get();
    if (handle == nullptr) {
        return ImageError(OUT_OF_MEMORY);
    }
    // TurboJPEG takes the size as unsigned long, which is 32 bits on Windows, so larger input is
    // refused before the cast.
    if (bytes.size() > ULONG_MAX) {
        return ImageError("Plik JPEG jest za duży.");
    }
    const auto size_arg = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, bytes.data(), size_arg, &width, &height, &subsampling,
                            &colorspace) != 0) {
        return jpeg_error(handle, bytes);
    }
    if (width <= 0 || height <= 0) {  // only tables, no frame: the file ends too early
        return ImageError("Plik JPEG jest uszkodzony lub niekompletny (brak nagłówka obrazu).");
    }
    const auto size = rgba_size(static_cast<std::uint64_t>(width),
                                static_cast<std::uint64_t>(height), options.limit_bytes);
    if (!size) {
        return size.error();
    }
    // The buffer is always full height: this decoder takes no notice of rows_needed.
    PixelBuffer out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    PixelBytes(size.value())};
    // TurboJPEG gives CMYK and YCCK images only as CMYK, also four bytes a pixel.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // A warning means corrupt or missing data that libjpeg would paper over with grey.
    constexpr int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    // A pitch of 0 tells TurboJPEG the rows are packed at width times the pixel size, four bytes
    // for both RGBA and CMYK.
    if (tjDecompress2(handle, bytes.data(), size_arg, out.data.data(), width, 0, height,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, flags) != 0) {
        return jpeg_error(handle, bytes);
    }
    if (cmyk) {
        cmyk_to_rgba(out.data);
    }
    return out;
}

// ---- BMP -------------------------------------------------------------------------------------

ImageError bmp_corrupt(const std::string& detail) {
    return "Plik BMP jest uszkodzony lub niekompletny (" + detail + ").";
}

// BMP fields are little-endian: bytes 0x36 0x00 read as 54.
std::uint32_t le16(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | b[at + 1] << 8;
}
std::uint32_t le32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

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

    // A zero mask means the channel is absent (bits 0). Otherwise the mask shifted down to bit 0
    // must be one run of ones, which run & (run + 1) == 0 tests. 0x03E0 gives shift 5, run 0x1F, 5
    // bits; 0x0500 gives run 0b101 and is refused.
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

    // Fields of 8 bits or more keep their top 8 bits. Narrower ones are scaled to 0–255 with
    // rounding: the 5-bit value 16 gives (16 × 255 + 15) / 31 = 132. An absent field gives
    // if_absent.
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

// Everything parse_bmp learns and convert_bmp_row needs. height is stored positive, with top_down
// taken from its sign, and stride is the padded byte length of one stored row. The palette is
// filled only for 8 bits or fewer, and fields only for 16 and 32.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool top_down = false;
    unsigned bpp = 0;
    std::array<Field, 4> fields{};  // R, G, B, A for 16 and 32 bits per pixel
    std::array<std::array<std::uint8_t, 4>, 256> palette{};
    std::uint64_t pixel_offset = 0;
    std::uint64_t stride = 0;
};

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

// Reads the 14-byte file header and then the info header, whose length picks its layout. It
// refuses compressions and depths it cannot read, checks the size against the limit and the pixel
// data against the file's end, then fills the palette or the channel fields.
stego_codec::Result<BmpLayout, ImageError> parse_bmp(Bytes b, const DecodeOptions& options) {
    constexpr std::size_t FILE_HEADER = 14;
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M') {
        return ImageError("To nie jest plik BMP (brak sygnatury BM na początku pliku).");
    }
    // Twenty-six bytes cover the pixel offset, the info length and every field of the 12-byte
    // header.
    if (b.size() < FILE_HEADER + 12) {
        return bmp_corrupt("plik kończy się w nagłówku");
    }
    BmpLayout l;
    l.pixel_offset = le32(b, 10);
    const std::uint32_t info_size = le32(b, 14);
    constexpr std::array<std::uint32_t, 7> known_sizes = {12, 40, 52, 56, 64, 108, 124};
    if (std::find(known_sizes.begin(), known_sizes.end(), info_size) == known_sizes.end()) {
        return bmp_corrupt("nieznany nagłówek o długości " + std::to_string(info_size) + " B");
    }
    // Every field read below lies inside the info header, except the masks that follow a 40-byte
    // header, which get their own check.
    if (b.size() < FILE_HEADER + info_size) {
        return bmp_corrupt("plik kończy się w nagłówku");
    }

    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t colours_used = 0;
    std::size_t palette_entry = 4;
    std::size_t after_header = FILE_HEADER + info_size;
    std::array<std::uint32_t, 4> masks{};
    if (info_size == 12) {  // the oldest header: 16-bit sizes, three-byte palette entries
        width = le16(b, 18);
        height = le16(b, 20);
        l.bpp = le16(b, 24);
        palette_entry = 3;
    } else {
        // Width and height are signed 32-bit values; a negative height means rows are stored
        // top-down.
        width = static_cast<std::int32_t>(le32(b, 18));
        height = static_cast<std::int32_t>(le32(b, 22));
        l.bpp = le16(b, 28);
        compression = le32(b, 30);
        colours_used = le32(b, 46);
        // The 64-byte header uses other numbers for its own compressions.
        if (info_size == 64 && compression != BI_RGB) {
            return ImageError(
                "Nieobsługiwany rodzaj pliku BMP: skompresowany plik OS/2; "
                "odczytywane są tylko nieskompresowane pliki BMP.");
        }
        if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
            // The masks follow the 40-byte header; longer headers hold them (alpha from 56 up).
            std::size_t count = info_size >= 56 ? 4 : 3;
            // A 40-byte header is the only case whose masks lie outside the header, so only here
            // is the file's length checked again.
            if (info_size == 40) {
                count = compression == BI_ALPHABITFIELDS ? 4 : 3;
                after_header += 4 * count;
                if (b.size() < after_header) {
                    return bmp_corrupt("plik kończy się w nagłówku");
                }
            }
            for (std::size_t i = 0; i < count; ++i) {
                masks[i] = le32(b, FILE_HEADER + 40 + 4 * i);
            }
        }
    }

    if (compression != BI_RGB && compression != BI_BITFIELDS && compression != BI_ALPHABITFIELDS) {
        return ImageError("Nieobsługiwany rodzaj pliku BMP: kompresja " +
                          compression_name(compression) +
                          "; odczytywane są tylko nieskompresowane pliki BMP.");
    }
    const bool bitfields = compression != BI_RGB;
    const bool bpp_ok = bitfields ? (l.bpp == 16 || l.bpp == 32)
                                  : (l.bpp == 1 || l.bpp == 2 || l.bpp == 4 || l.bpp == 8 ||
                                     l.bpp == 16 || l.bpp == 24 || l.bpp == 32);
    if (!bpp_ok) {
        return ImageError("Nieobsługiwany rodzaj pliku BMP: liczba bitów na piksel to " +
                          std::to_string(l.bpp) + ".");
    }
    if (width <= 0 || height == 0 || height == INT32_MIN) {
        return bmp_corrupt("niepoprawne wymiary obrazu");
    }
    l.top_down = height < 0;
    l.width = static_cast<std::uint32_t>(width);
    l.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    if (const auto size = rgba_size(l.width, l.height, options.limit_bytes); !size) {
        return size.error();
    }

    // Stored rows are padded to a multiple of four bytes: width 3 at 24 bits is 72 bits, and (72 +
    // 31) / 32 × 4 = 12 bytes.
    l.stride = (std::uint64_t{l.width} * l.bpp + 31) / 32 * 4;
    const std::uint64_t pixel_bytes = l.stride * l.height;  // < 2^34 * 2^31: fits
    // The offset is tested against the size first, so size minus offset cannot wrap.
    if (l.pixel_offset > b.size() || pixel_bytes > b.size() - l.pixel_offset) {
        return bmp_corrupt("brakuje danych pikseli");
    }

    if (l.bpp <= 8) {
        const std::size_t max_colours = std::size_t{1} << l.bpp;
        // A colours_used of zero means a full palette of 2^bpp entries, and a larger count is
        // capped there, so at most 256 entries are read.
        const std::size_t colours =
            colours_used == 0 ? max_colours : std::min<std::size_t>(colours_used, max_colours);
        // The palette starts right after the headers and must lie wholly inside the file.
        if (after_header + colours * palette_entry > b.size()) {
            return bmp_corrupt("paleta wykracza poza plik");
        }
        // Indices past the palette's end read as opaque black.
        for (auto& entry : l.palette) {
            entry = {0, 0, 0, 255};
        }
        for (std::size_t i = 0; i < colours; ++i) {
            const std::uint8_t* p = b.data() + after_header + i * palette_entry;
            // Entries are stored blue, green, red, so they are reversed here and made opaque.
            l.palette[i] = {p[2], p[1], p[0], 255};
        }
    } else if (l.bpp == 16 || l.bpp == 32) {
        if (!bitfields) {
            // Without bit fields, 16 bits is 5-5-5 and 32 bits is 8-8-8 with the top byte unused.
            // An alpha mask of 0 makes every pixel opaque.
            masks = l.bpp == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                                : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        }
        for (std::size_t i = 0; i < 4; ++i) {
            const auto field = Field::from_mask(masks[i]);
            if (!field) {
                return bmp_corrupt("niepoprawna maska kanału");
            }
            l.fields[i] = *field;
        }
    }
    return l;
}

// Converts one stored row into width RGBA8 pixels. The stride check in parse_bmp keeps every
// stored row inside the file.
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
                // Pixels are little-endian, and a 16-bit pixel uses only its first two bytes.
                std::uint32_t px = std::uint32_t{src[0]} | std::uint32_t{src[1]} << 8;
                if (step == 4) {
                    px |= std::uint32_t{src[2]} << 16 | std::uint32_t{src[3]} << 24;
                }
                dst[0] = f[0].get(px, 0);
                dst[1] = f[1].get(px, 0);
                dst[2] = f[2].get(px, 0);
                dst[3] = f[3].get(px, 255);
            }
            return;
        }
        default: {  // 1, 2, 4 or 8 bits of palette index, leftmost pixel in the high bits
            const unsigned bpp = l.bpp;
            const unsigned per_byte = 8 / bpp;
            const unsigned index_mask = (1U << bpp) - 1;
            for (std::uint32_t x = 0; x < w; ++x, dst += 4) {
                // Leftmost pixels sit in the high bits. At 4 bits, x 0 uses shift 4, x 1 uses
                // shift 0, and x 2 starts the next byte.
                const unsigned shift = 8 - bpp * (x % per_byte + 1);
                const unsigned index = (src[x / per_byte] >> shift) & index_mask;
                std::memcpy(dst, l.palette[index].data(), 4);
            }
            return;
        }
    }
}

ImageResult decode_bmp(Bytes bytes, const DecodeOptions& options) {
    auto parsed = parse_bmp(bytes, options);
    if (!parsed) {
        return parsed.error();
    }
    const BmpLayout& l = parsed.value();
    const std::uint32_t rows = rows_to_decode(l.height, options);
    const std::size_t out_stride = std::size_t{4} * l.width;
    PixelBuffer out{l.width, rows, PixelBytes(out_stride * rows)};
    const std::uint8_t* const pixels = bytes.data() + l.pixel_offset;
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Bottom-up files store the last row first. In a 10-row one, output row 0 comes from
        // stored row 9. A partial decode therefore always yields the top rows.
        const std::uint32_t stored = l.top_down ? y : l.height - 1 - y;
        convert_bmp_row(l, pixels + l.stride * stored, out.data.data() + out_stride * y);
    }
    return out;
}

ImageResult decode_any(Bytes bytes, ImageFormat format, const DecodeOptions& options) {
    // Empty input is refused before dispatch, because the per-format decoders are given non-empty
    // bytes.
    if (bytes.empty()) {
        return ImageError("Plik jest pusty.");
    }
    switch (format) {
        case ImageFormat::Png:
            return decode_png(bytes, options);
        case ImageFormat::Jpeg:
            return decode_jpeg(bytes, options);
        case ImageFormat::Bmp:
            return decode_bmp(bytes, options);
    }
    // Reached only by a format value outside the enum.
    return ImageError("Nieobsługiwany format obrazu.");
}

// ---- Files -----------------------------------------------------------------------------------

std::string ascii_lower(std::string s) {
    // Only A–Z are lowered, so the bytes of multi-byte UTF-8 characters pass through unchanged.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

std::string extension_text(const std::filesystem::path& path) {
    // The extension is turned into UTF-8 first; dropping the dot makes "photo.PNG" give "PNG".
    std::string ext = path_text(path.extension());
    if (!ext.empty() && ext.front() == '.') {
        ext.erase(0, 1);
    }
    return ext;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// On Windows, _wfopen takes the wide path, so names outside the local code page still open.
std::unique_ptr<std::FILE, FileCloser> open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
    return std::unique_ptr<std::FILE, FileCloser>(_wfopen(path.c_str(), L"rb"));
#else
    return std::unique_ptr<std::FILE, FileCloser>(std::fopen(path.c_str(), "rb"));
#endif
}

std::string system_detail(int error) {
    // An errno of 0, from a failure that set none, is reported as EIO so the message still names a
    // failure.
    return std::generic_category().message(error != 0 ? error : EIO);
}

// PNG with 16-bit samples may take twice the decoded RGBA8 size, plus room for metadata.
std::uint64_t file_size_limit(std::uint64_t decode_limit) {
    constexpr std::uint64_t slack = 64 * MIB;
    // Allows twice the decode limit plus 64 MiB, capped at UINT64_MAX: a 512 MiB decode limit
    // admits files up to 1088 MiB.
    return decode_limit > (UINT64_MAX - slack) / 2 ? UINT64_MAX : decode_limit * 2 + slack;
}

// Checks in order: existence and type, then a known extension, then size, and only then opens and
// reads. Each check has its own message. The extension alone decides the format; the bytes are not
// looked at here.
EncodedResult read_encoded(const std::filesystem::path& path, std::uint64_t limit_bytes) {
    namespace fs = std::filesystem;
    const std::string shown = path_text(path);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Tested before ec, so a missing file gets its own message whatever ec holds.
    if (status.type() == fs::file_type::not_found) {
        return ImageError("Plik nie istnieje: " + shown);
    }
    if (ec) {
        return ImageError("Nie można odczytać pliku " + shown + ": " + ec.message());
    }
    if (status.type() == fs::file_type::directory) {
        return ImageError("Wskazana ścieżka jest folderem, a nie plikiem: " + shown);
    }
    if (status.type() != fs::file_type::regular) {
        return ImageError("Wskazana ścieżka nie jest zwykłym plikiem: " + shown);
    }

    const auto format = format_for_path(path);
    if (!format) {
        const std::string ext = extension_text(path);
        if (ext.empty()) {
            return ImageError("Plik nie ma rozszerzenia, więc nie wiadomo, jak go odczytać.");
        }
        return ImageError("Nieobsługiwany format pliku: ." + ext +
                          " (obsługiwane: PNG, BMP, JPEG).");
    }

    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        return ImageError("Nie można odczytać pliku " + shown + ": " + ec.message());
    }
    if (size == 0) {
        return ImageError("Plik jest pusty: " + shown);
    }
    // The SIZE_MAX test only matters where size_t is 32 bits.
    if (size > file_size_limit(limit_bytes) || size > SIZE_MAX) {
        return ImageError("Plik jest za duży, by mógł być obsługiwanym obrazem: " +
                          files::group_digits(size / MIB) + " MiB.");
    }

    errno = 0;
    const auto file = open_for_reading(path);
    if (!file) {
        return ImageError("Nie można odczytać pliku " + shown + ": " + system_detail(errno));
    }
    const auto length = static_cast<std::size_t>(size);
    // The buffer is left uninitialised, since fread overwrites all of it or the result is
    // discarded.
    EncodedImage encoded{std::make_unique_for_overwrite<std::uint8_t[]>(length), length, *format};
    errno = 0;
    const std::size_t got = std::fread(encoded.data.get(), 1, length, file.get());
    // A short read with no stream error means the file ended early, so it changed after its size
    // was taken.
    if (got != length) {
        if (std::ferror(file.get()) != 0) {
            return ImageError("Nie można odczytać pliku " + shown + ": " + system_detail(errno));
        }
        return ImageError("Nie można odczytać pliku " + shown +
                          ": plik zmienił się w trakcie odczytu.");
    }
    return encoded;
}

}  // namespace

std::optional<ImageFormat> format_for_path(const std::filesystem::path& path) {
    // Case does not matter, so "JPG" and "Jpeg" both give Jpeg. Any other extension, or none,
    // gives nullopt.
    const std::string ext = ascii_lower(extension_text(path));
    if (ext == "png") {
        return ImageFormat::Png;
    }
    if (ext == "bmp") {
        return ImageFormat::Bmp;
    }
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") {
        return ImageFormat::Jpeg;
    }
    return std::nullopt;
}

ImageResult decode_image(std::span<const std::uint8_t> bytes, ImageFormat format,
                         const DecodeOptions& options) {
    // Allocation failures anywhere in decoding, the pixel buffer included, become the
    // out-of-memory message instead of an exception.
    try {
        return decode_any(bytes, format, options);
    } catch (const std::bad_alloc&) {
        return ImageError(OUT_OF_MEMORY);
    }
}

EncodedResult read_encoded_image(const std::filesystem::path& path, std::uint64_t limit_bytes) {
    try {
        return read_encoded(path, limit_bytes);
    } catch (const std::bad_alloc&) {
        return ImageError(OUT_OF_MEMORY);
    }
}

ImageResult read_image_file(const std::filesystem::path& path, const DecodeOptions& options) {
    // The decode limit goes to reading as well, where file_size_limit widens it for the encoded
    // file.
    auto encoded = read_encoded_image(path, options.limit_bytes);
    if (!encoded) {
        return encoded.error();
    }
    return decode_image(encoded.value().bytes(), encoded.value().format, options);
}

}  // namespace files
