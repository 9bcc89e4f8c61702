// PNG through libspng, straight into RGBA8 with the samples exactly as stored; a partial
// decode reads only the rows asked for, yet every chunk of the file, and the whole compressed
// stream, is checked either way.
#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "files/read/image_decoders.hpp"

namespace files::decoders {

namespace {

// Set by the watched allocators whenever libspng asks for a nonzero size and gets null. It is per
// thread, so a decode on one thread never sees another's failure, and png_error reads and clears
// it.
thread_local bool png_allocation_failed = false;

void* watched_malloc(std::size_t size) {
    void* p = std::malloc(size);
    // A null result for a zero-size request does not count as a failure. The |= keeps an earlier
    // failure recorded until png_error clears it.
    png_allocation_failed |= p == nullptr && size != 0;
    return p;
}
void* watched_realloc(void* old, std::size_t size) {
    void* p = std::realloc(old, size);
    png_allocation_failed |= p == nullptr && size != 0;
    return p;
}
void* watched_calloc(std::size_t count, std::size_t size) {
    void* p = std::calloc(count, size);
    // A null result counts as a failure only when both count and size are nonzero, since a zero in
    // either asks for no memory.
    png_allocation_failed |= p == nullptr && count != 0 && size != 0;
    return p;
}
void watched_free(void* p) {
    std::free(p);
}

}  // namespace

spng_ctx* new_png_context() {
    // Cleared for each new context, so a failure left from an earlier decode on this thread is not
    // blamed on this one. Every context made here allocates through the watched functions.
    png_allocation_failed = false;
    spng_alloc alloc{watched_malloc, watched_realloc, watched_calloc, watched_free};
    // A null return means the context itself could not be allocated; open_checked reports that as
    // out of memory.
    return spng_ctx_new2(&alloc, 0);
}

namespace {

// libspng's codes as a few kinds of damage a person can act on, never the library's English.
ImageError::Damage png_damage(int code) {
    using Damage = ImageError::Damage;
    // Any code not listed here, including ones this switch does not know, becomes Damage::Data.
    switch (code) {
        case SPNG_EOF:
        case SPNG_IO_EOF:
            return Damage::EndsEarly;
        case SPNG_EIDAT_TOO_SHORT:
            return Damage::IdatTooShort;
        case SPNG_EIDAT_STREAM:
        case SPNG_EZLIB:
            return Damage::BadCompressedData;
        case SPNG_EFILTER:
            return Damage::BadRowFilter;
        case SPNG_ECHUNK_CRC:
            return Damage::BadChunkCrc;
        case SPNG_EWIDTH:
        case SPNG_EHEIGHT:
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
        case SPNG_EBIT_DEPTH:
        case SPNG_ECOLOR_TYPE:
        case SPNG_ECOMPRESSION_METHOD:
        case SPNG_EFILTER_METHOD:
        case SPNG_EINTERLACE_METHOD:
        case SPNG_EIHDR_SIZE:
        case SPNG_ENOIHDR:
            return Damage::BadImageHeader;
        case SPNG_ECHUNK_POS:
        case SPNG_ECHUNK_SIZE:
        case SPNG_ECHUNK_TYPE:
        case SPNG_ECHUNK_STDLEN:
        case SPNG_EDUP_PLTE:
        case SPNG_EDUP_CHRM:
        case SPNG_EDUP_GAMA:
        case SPNG_EDUP_ICCP:
        case SPNG_EDUP_SBIT:
        case SPNG_EDUP_SRGB:
        case SPNG_EDUP_BKGD:
        case SPNG_EDUP_HIST:
        case SPNG_EDUP_TRNS:
        case SPNG_EDUP_PHYS:
        case SPNG_EDUP_TIME:
        case SPNG_EDUP_OFFS:
        case SPNG_EDUP_EXIF:
            return Damage::BadChunkOrder;
        case SPNG_ECHUNK_UNKNOWN_CRITICAL:
            return Damage::UnknownCriticalChunk;
        case SPNG_EPLTE_IDX:
        case SPNG_ENOPLTE:
        case SPNG_ETRNS_COLOR_TYPE:
        case SPNG_ETRNS_NO_PLTE:
        case SPNG_EBKGD_NO_PLTE:
        case SPNG_EBKGD_PLTE_IDX:
        case SPNG_EHIST_NO_PLTE:
            return Damage::BadPaletteOrTransparency;
        case SPNG_ECHRM:
        case SPNG_EGAMA:
        case SPNG_EICCP_NAME:
        case SPNG_EICCP_COMPRESSION_METHOD:
        case SPNG_ESBIT:
        case SPNG_ESRGB:
        case SPNG_ETEXT:
        case SPNG_ETEXT_KEYWORD:
        case SPNG_EZTXT:
        case SPNG_EZTXT_COMPRESSION_METHOD:
        case SPNG_EITXT:
        case SPNG_EITXT_COMPRESSION_FLAG:
        case SPNG_EITXT_COMPRESSION_METHOD:
        case SPNG_EITXT_LANG_TAG:
        case SPNG_EITXT_TRANSLATED_KEY:
        case SPNG_EPHYS:
        case SPNG_ESPLT_NAME:
        case SPNG_ESPLT_DUP_NAME:
        case SPNG_ESPLT_DEPTH:
        case SPNG_ETIME:
        case SPNG_EOFFS:
        case SPNG_EEXIF:
            return Damage::BadAncillaryChunk;
        default:
            return Damage::Data;
    }
}

}  // namespace

ImageError png_error(int code) {
    // Checked before the code, so an allocation failure anywhere in libspng is reported as out of
    // memory whatever code came back with it. std::exchange also clears the flag for the next
    // decode.
    if (std::exchange(png_allocation_failed, false)) {
        return ImageError::out_of_memory();
    }
    switch (code) {
        case SPNG_ESIGNATURE:
            return ImageError{.kind = ImageError::Kind::NotFormat, .format = ImageFormat::Png};
        case SPNG_EMEM:
            return ImageError::out_of_memory();
        case SPNG_ECHUNK_LIMITS:
            return ImageError::of(ImageError::Kind::PngChunksTooLarge);
        default:
            return png_corrupt(png_damage(code));
    }
}

ImageError png_corrupt(ImageError::Damage damage, std::string chunk) {
    return ImageError::damaged(ImageFormat::Png, damage, 0, std::move(chunk));
}

namespace {

using base::PixelBuffer;
using base::PixelBytes;

// Reads four bytes big-endian starting at `at`; the caller keeps at + 4 within b. For example,
// bytes 00 00 00 0D give 13.
std::uint32_t be32(Bytes b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Every chunk through IEND must be whole and match its CRC, so that a cut or damaged file is
// refused however few rows are decoded; libspng stops reading once the pixels are complete.
// Bytes after IEND are not part of the image.
std::optional<ImageError> check_chunks(Bytes b) {
    // Chunk lengths above 2^31 - 1 are refused the same way as a chunk that runs past the end of
    // the file.
    constexpr std::uint32_t MAX_CHUNK = 0x7FFFFFFF;
    for (std::size_t at = 8;;) {
        // at never passes b.size(): it starts at 8, which the signature check guarantees, and each
        // step adds only a chunk already known to fit, so this subtraction cannot wrap. Fewer than
        // 12 bytes cannot hold a length, type and CRC.
        if (b.size() - at < 12) {
            return png_corrupt(ImageError::Damage::EndsBeforeIend);
        }
        const std::uint32_t length = be32(b, at);
        const std::string type(b.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                               b.begin() + static_cast<std::ptrdiff_t>(at) + 8);
        for (const char c : type) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                return png_corrupt(ImageError::Damage::BadChunkType);
            }
        }
        // The 12 bytes are already known to be present, so this difference is at least 0. For
        // example, with 20 bytes left and a length of 9, 8 < 9 and the chunk is refused.
        if (length > MAX_CHUNK || b.size() - at - 12 < length) {
            return png_corrupt(ImageError::Damage::EndsInChunk, type);
        }
        // The CRC covers the type and the data but not the length field, so it starts 4 bytes in
        // and runs for length + 4 bytes.
        const std::uint32_t crc = libdeflate_crc32(0, b.data() + at + 4, std::size_t{length} + 4);
        if (crc != be32(b, at + 8 + length)) {
            return png_corrupt(ImageError::Damage::BadChunkCrc, type);
        }
        at += std::size_t{12} + length;
        // IEND's own CRC has already been checked by this point; whatever follows IEND is never
        // looked at.
        if (type == "IEND") {
            return std::nullopt;
        }
    }
}

struct CtxFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

// A decoder over bytes with the header read and every chunk checked.
base::Result<Ctx, ImageError> open_checked(Bytes bytes, const DecodeOptions& options,
                                           spng_ihdr& ihdr) {
    Ctx owner(new_png_context());
    spng_ctx* const ctx = owner.get();
    if (ctx == nullptr) {
        return ImageError::out_of_memory();
    }
    // libspng reports a short non-PNG file as truncated; the signature tells the truth.
    constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() < signature.size() ||
        !std::equal(signature.begin(), signature.end(), bytes.begin())) {
        return png_error(SPNG_ESIGNATURE);
    }
    // The limits are set before the buffer is given, so they apply from the first chunk libspng
    // reads.
    spng_set_chunk_limits(ctx, PNG_CHUNK_LIMIT, PNG_CACHE_LIMIT);
    if (const int rc = spng_set_png_buffer(ctx, bytes.data(), bytes.size()); rc != 0) {
        return png_error(rc);
    }
    if (const int rc = spng_get_ihdr(ctx, &ihdr); rc != 0) {
        return png_error(rc);
    }
    // Width and height are checked against options.limit_bytes before any pixel memory is
    // allocated; the error is passed on as is.
    const auto size = rgba_size(ihdr.width, ihdr.height, options.limit_bytes);
    if (!size) {
        return size.error();
    }
    // A file far too short for its declared pixels is truncated; say so before allocating.
    std::size_t packed = 0;
    if (const int rc = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &packed); rc != 0) {
        return png_error(rc);
    }
    // Deflate output is treated as at most DEFLATE_MAX_RATIO times its input. A file smaller than
    // that share of the packed pixel size is reported as ending early (SPNG_EOF maps to
    // EndsEarly).
    if (packed / DEFLATE_MAX_RATIO > bytes.size()) {
        return png_error(SPNG_EOF);
    }
    // Runs after the header and size checks, so a file refused for those gets that error rather
    // than a chunk error.
    if (auto damaged = check_chunks(bytes)) {
        return *damaged;
    }
    return owner;
}

// Rows of a non-interlaced image, decoded as they are asked for.
class PngRows final : public RowDecoder {
  public:
    PngRows(Ctx ctx, const spng_ihdr& ihdr, bool translucent)
        : RowDecoder(ihdr.width, ihdr.height), ctx_(std::move(ctx)), translucent_(translucent) {}

    [[nodiscard]] bool may_be_translucent() const override { return translucent_; }

    // Decodes the next count rows into out, which needs room for count × 4 × width bytes. SPNG_EOI
    // comes with the image's last row and is not treated as an error.
    std::optional<ImageError> read(std::uint8_t* out, std::uint32_t count) override {
        const std::size_t stride = std::size_t{4} * width();
        for (std::uint32_t y = 0; y < count; ++y) {
            const int rc = spng_decode_row(ctx_.get(), out + stride * y, stride);
            if (rc != 0 && rc != SPNG_EOI) {
                return png_error(rc);
            }
        }
        return std::nullopt;
    }

  private:
    Ctx ctx_;
    bool translucent_;
};

}  // namespace

RowDecoderResult open_png_rows(Bytes bytes, const DecodeOptions& options) {
    spng_ihdr ihdr{};
    auto opened = open_checked(bytes, options, ihdr);
    if (!opened) {
        return opened.error();
    }
    // Interlaced rows only complete in the last pass.
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        // For an interlaced image this returns a null decoder rather than an error.
        return std::unique_ptr<RowDecoder>();
    }
    spng_ctx* const ctx = opened.value().get();
    spng_trns trns{};
    // True when the color type carries alpha, or when a tRNS chunk is present (spng_get_trns
    // returns 0).
    const bool translucent = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                             ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA ||
                             spng_get_trns(ctx, &trns) == 0;
    // With a null buffer and the progressive flag, this only prepares row-by-row decoding; no
    // pixels are decoded here.
    if (const int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                                         PNG_DECODE_FLAGS | SPNG_DECODE_PROGRESSIVE);
        rc != 0) {
        return png_error(rc);
    }
    return std::unique_ptr<RowDecoder>(
        std::make_unique<PngRows>(std::move(opened).value(), ihdr, translucent));
}

ImageResult decode_png(Bytes bytes, const DecodeOptions& options) {
    spng_ihdr ihdr{};
    auto opened = open_checked(bytes, options, ihdr);
    if (!opened) {
        return opened.error();
    }
    spng_ctx* const ctx = opened.value().get();

    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    // Interlaced rows only complete in the last pass, so those are always decoded whole.
    const std::uint32_t rows = interlaced ? ihdr.height : rows_to_decode(ihdr.height, options);
    const std::size_t stride = std::size_t{4} * ihdr.width;
    PixelBuffer out{ihdr.width, rows, PixelBytes(stride * rows)};

    constexpr int flags = PNG_DECODE_FLAGS;
    if (rows == ihdr.height) {
        const int rc =
            spng_decode_image(ctx, out.data.data(), out.data.size(), SPNG_FMT_RGBA8, flags);
        if (rc != 0) {
            return png_error(rc);
        }
        return out;
    }
    // Progressive setup comes before check_png_pixel_data. The check reads the bytes through its
    // own view and its own zlib stream, leaving ctx's position at the first row.
    if (const int rc =
            spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, flags | SPNG_DECODE_PROGRESSIVE);
        rc != 0) {
        return png_error(rc);
    }
    // The rows left undecoded still count, as they do for the whole decode.
    const ByteView view = [bytes](std::uint64_t at, std::size_t most) {
        const auto from = static_cast<std::size_t>(at);
        return bytes.subspan(from, std::min(most, bytes.size() - from));
    };
    // The whole compressed stream is checked before any row is decoded. A damaged stream is
    // therefore refused with the same code the whole decode would give, even when the damage lies
    // past the rows that are kept.
    if (const int rc = check_png_pixel_data(ihdr, bytes.size(), view); rc != 0) {
        return png_error(rc);
    }
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Decodes rows in order from the first, so out's first rows match the top of the whole
        // decode.
        const int rc = spng_decode_row(ctx, out.data.data() + stride * y, stride);
        if (rc != 0 && rc != SPNG_EOI) {
            return png_error(rc);
        }
    }
    return out;
}

}  // namespace files::decoders
