// The partial reader: one pass checks every PNG chunk through a reused buffer, a second inflates
// the whole stream as a whole decode would, without keeping a row, and libspng then reads the
// first compressed rows again through the same buffer. libspng's row API
// rather than our own inflate, because it gives the very samples and messages of the whole
// reader (palettes, tRNS, 16-bit reduction) and stops wherever its caller stops asking.
#include "files/read/partial_reader.hpp"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "files/read/image_decoders.hpp"

namespace files {

namespace {

using base::PixelBuffer;
using base::PixelBytes;
using decoders::png_corrupt;
using decoders::png_error;

// Where the bytes come from: a file through one buffer, or memory.
class Source {
  public:
    explicit Source(std::uint64_t size) : size_(size) {}
    virtual ~Source() = default;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Why the last read failed, once one has.
    [[nodiscard]] const std::optional<ImageError>& failure() const { return failure_; }

    // The bytes from `at` on that are at hand, at least one and at most `most`; empty when
    // the read fails. Needs at < size().
    [[nodiscard]] virtual std::span<const std::uint8_t> view(std::uint64_t at,
                                                             std::size_t most) = 0;

    // Exactly into.size() bytes from `at`, which the caller has checked are in the file.
    [[nodiscard]] bool copy(std::uint64_t at, std::span<std::uint8_t> into) {
        while (!into.empty()) {
            const auto got = view(at, into.size());
            if (got.empty()) {
                return false;
            }
            std::memcpy(into.data(), got.data(), got.size());
            into = into.subspan(got.size());
            at += got.size();
        }
        return true;
    }

  protected:
    std::optional<ImageError> failure_;

  private:
    std::uint64_t size_;
};

class MemorySource final : public Source {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes)
        : Source(bytes.size()), bytes_(bytes) {}

    std::span<const std::uint8_t> view(std::uint64_t at, std::size_t most) override {
        const auto from = static_cast<std::size_t>(at);
        return bytes_.subspan(from, std::min(most, bytes_.size() - from));
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public Source {
  public:
    // Large enough that checking a 24 MB file takes a hundred reads, small enough to stay
    // out of the way of the pixels.
    static constexpr std::size_t BUFFER = std::size_t{256} << 10;

    explicit FileSource(decoders::ImageFile& file)
        : Source(file.size()),
          file_(file),
          buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(
              static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER, file.size())))) {}

    std::span<const std::uint8_t> view(std::uint64_t at, std::size_t most) override {
        if (at < start_ || at - start_ >= held_) {
            held_ = 0;
            const auto length =
                static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER, size() - at));
            if (auto failed = file_.read_at(at, buffer_.get(), length)) {
                failure_ = std::move(failed);
                return {};
            }
            start_ = at;
            held_ = length;
        }
        const auto offset = static_cast<std::size_t>(at - start_);
        return {buffer_.get() + offset, std::min(most, held_ - offset)};
    }

  private:
    decoders::ImageFile& file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::uint64_t start_ = 0;
    std::size_t held_ = 0;
};

constexpr std::array<std::uint8_t, 8> PNG_SIGNATURE = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct ChunkCheck {
    std::optional<ImageError> damage;  // the whole reader's message for the first fault
    bool idat_reached = false;         // the first IDAT's header came before any fault
};

// The whole reader's chunk check, chunk by chunk through the source: every chunk through IEND
// whole and matching its CRC, bytes after IEND ignored. A failed read leaves the source's
// failure set.
ChunkCheck check_chunks(Source& src) {
    constexpr std::uint32_t MAX_CHUNK = 0x7FFFFFFF;
    const std::uint64_t size = src.size();
    ChunkCheck result;
    for (std::uint64_t at = 8;;) {
        if (size - at < 12) {
            result.damage = png_corrupt(ImageError::Damage::EndsBeforeIend);
            return result;
        }
        std::array<std::uint8_t, 8> head{};
        if (!src.copy(at, head)) {
            return result;
        }
        const std::uint32_t length = be32(head.data());
        const std::string type(head.begin() + 4, head.end());
        for (const char c : type) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
                result.damage = png_corrupt(ImageError::Damage::BadChunkType);
                return result;
            }
        }
        result.idat_reached = result.idat_reached || type == "IDAT";
        if (length > MAX_CHUNK || size - at - 12 < length) {
            result.damage = png_corrupt(ImageError::Damage::EndsInChunk, type);
            return result;
        }
        std::uint32_t crc = libdeflate_crc32(0, head.data() + 4, 4);
        for (std::uint64_t from = at + 8, end = at + 8 + length; from < end;) {
            const auto piece = src.view(
                from, static_cast<std::size_t>(std::min<std::uint64_t>(end - from, SIZE_MAX)));
            if (piece.empty()) {
                return result;
            }
            crc = libdeflate_crc32(crc, piece.data(), piece.size());
            from += piece.size();
        }
        std::array<std::uint8_t, 4> stored{};
        if (!src.copy(at + 8 + length, stored)) {
            return result;
        }
        if (crc != be32(stored.data())) {
            result.damage = png_corrupt(ImageError::Damage::BadChunkCrc, type);
            return result;
        }
        at += std::uint64_t{12} + length;
        if (type == "IEND") {
            return result;
        }
    }
}

// libspng reading from the source, from the file's start.
struct SpngFeed {
    Source* src = nullptr;
    std::uint64_t at = 0;
};

int feed_spng(spng_ctx* /*ctx*/, void* user, void* dst, std::size_t length) {
    auto& feed = *static_cast<SpngFeed*>(user);
    if (length > feed.src->size() - feed.at) {
        return SPNG_IO_EOF;
    }
    if (!feed.src->copy(feed.at, {static_cast<std::uint8_t*>(dst), length})) {
        return SPNG_IO_ERROR;
    }
    feed.at += length;
    return 0;
}

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using SpngCtx = std::unique_ptr<spng_ctx, SpngFree>;

// A context reading the source from its start, with the whole reader's chunk bounds.
base::Result<SpngCtx, ImageError> open_png(SpngFeed& feed) {
    SpngCtx ctx(decoders::new_png_context());
    if (!ctx) {
        return ImageError::out_of_memory();
    }
    spng_set_chunk_limits(ctx.get(), decoders::PNG_CHUNK_LIMIT, decoders::PNG_CACHE_LIMIT);
    feed.at = 0;
    if (const int rc = spng_set_png_stream(ctx.get(), feed_spng, &feed); rc != 0) {
        return png_error(rc);
    }
    return ctx;
}

// A libspng failure, or the read failure behind it.
ImageError spng_failure(const Source& src, int code) {
    return src.failure() ? *src.failure() : png_error(code);
}

ImageResult decode_whole_png(Source& src, const spng_ihdr& ihdr) {
    SpngFeed feed{&src};
    auto opened = open_png(feed);
    if (!opened) {
        return opened.error();
    }
    spng_ctx* const ctx = opened.value().get();
    spng_ihdr again{};
    if (const int rc = spng_get_ihdr(ctx, &again); rc != 0) {
        return spng_failure(src, rc);
    }
    PixelBuffer out{ihdr.width, ihdr.height, PixelBytes(std::size_t{4} * ihdr.width * ihdr.height)};
    const int rc = spng_decode_image(ctx, out.data.data(), out.data.size(), SPNG_FMT_RGBA8,
                                     decoders::PNG_DECODE_FLAGS);
    if (rc != 0) {
        return spng_failure(src, rc);
    }
    return out;
}

using WholeRead = std::function<ImageResult()>;

// decode_png's checks in its order, then decode_first_rows' growing row counts, each decoded
// row kept instead of decoded again.
ImageResult png_first_rows(Source& src, const RowsWanted& wanted, std::uint32_t first_rows,
                           std::uint64_t limit_bytes, const WholeRead& read_whole) {
    std::array<std::uint8_t, PNG_SIGNATURE.size()> signature{};
    if (src.size() < signature.size()) {
        return png_error(SPNG_ESIGNATURE);
    }
    if (!src.copy(0, signature)) {
        return *src.failure();
    }
    if (signature != PNG_SIGNATURE) {
        return png_error(SPNG_ESIGNATURE);
    }
    const ChunkCheck chunks = check_chunks(src);
    if (src.failure()) {
        return *src.failure();
    }
    // Before the pixel data libspng reads damaged chunks its own way: the whole reader says
    // what it says.
    if (chunks.damage && !chunks.idat_reached) {
        return read_whole();
    }

    SpngFeed feed{&src};
    auto opened = open_png(feed);
    if (!opened) {
        return opened.error();
    }
    spng_ctx* const ctx = opened.value().get();
    spng_ihdr ihdr{};
    if (const int rc = spng_get_ihdr(ctx, &ihdr); rc != 0) {
        return spng_failure(src, rc);
    }
    if (const auto size = decoders::rgba_size(ihdr.width, ihdr.height, limit_bytes); !size) {
        return size.error();
    }
    std::size_t packed = 0;
    if (const int rc = spng_decoded_image_size(ctx, SPNG_FMT_PNG, &packed); rc != 0) {
        return png_error(rc);
    }
    if (packed / decoders::DEFLATE_MAX_RATIO > src.size()) {
        return png_error(SPNG_EOF);
    }
    if (chunks.damage) {
        return *chunks.damage;
    }
    // The chunks before the pixels first, as libspng reads them.
    if (const int rc = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8,
                                         decoders::PNG_DECODE_FLAGS | SPNG_DECODE_PROGRESSIVE);
        rc != 0) {
        return spng_failure(src, rc);
    }
    // Then the whole compressed stream, rows not decoded too, as a whole read from a buffer checks
    // it: libspng reading from a stream looks no further than its last small read.
    const decoders::ByteView view = [&src](std::uint64_t at, std::size_t most) {
        return src.view(at, most);
    };
    if (const int rc = decoders::check_png_pixel_data(ihdr, src.size(), view); rc != 0) {
        return spng_failure(src, rc);
    }
    // Interlaced rows only complete in the last pass.
    if (ihdr.interlace_method != SPNG_INTERLACE_NONE) {
        return decode_whole_png(src, ihdr);
    }
    const std::size_t stride = std::size_t{4} * ihdr.width;
    PixelBuffer out{ihdr.width, 0, {}};
    std::uint64_t rows = std::max<std::uint32_t>(first_rows, 1);
    for (;;) {
        // All rows are a whole decode, which also reads what follows the pixel data.
        if (rows >= ihdr.height) {
            return decode_whole_png(src, ihdr);
        }
        const auto target = static_cast<std::uint32_t>(rows);
        out.data.resize(stride * target);
        for (std::uint32_t y = out.height; y < target; ++y) {
            const int rc = spng_decode_row(ctx, out.data.data() + stride * y, stride);
            if (rc != 0 && rc != SPNG_EOI) {
                return spng_failure(src, rc);
            }
        }
        out.height = target;
        const auto more = wanted(out);
        if (!more) {
            return out;
        }
        rows = std::max(rows * 2, *more);
    }
}

ImageResult first_rows_of(Source& src, ImageFormat format, const RowsWanted& wanted,
                          std::uint32_t first_rows, std::uint64_t limit_bytes,
                          const WholeRead& read_whole) {
    if (format != ImageFormat::Png) {
        return read_whole();
    }
    return png_first_rows(src, wanted, first_rows, limit_bytes, read_whole);
}

// An uncompressed BMP's rows straight from the file, the first ones asked for and more as
// `wanted` asks, as decode_first_rows decodes them; nullptr for a file decoded whole.
base::Result<std::optional<PixelBuffer>, ImageError> bmp_first_rows(decoders::ImageFile& file,
                                                                    const RowsWanted& wanted,
                                                                    std::uint32_t first_rows,
                                                                    std::uint64_t limit_bytes) {
    auto opened = decoders::open_bmp_rows(file, {.limit_bytes = limit_bytes});
    if (!opened) {
        return opened.error();
    }
    if (!opened.value()) {
        return std::optional<PixelBuffer>();
    }
    decoders::RowDecoder& rows_of = *opened.value();
    const std::size_t stride = std::size_t{4} * rows_of.width();
    PixelBuffer out{rows_of.width(), 0, {}};
    std::uint64_t rows = std::max<std::uint32_t>(first_rows, 1);
    for (;;) {
        const auto target =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, rows_of.height()));
        out.data.resize(stride * target);
        if (auto failed =
                rows_of.read(out.data.data() + stride * out.height, target - out.height)) {
            return *failed;
        }
        out.height = target;
        if (target == rows_of.height()) {
            return std::optional<PixelBuffer>(std::move(out));
        }
        const auto more = wanted(out);
        if (!more) {
            return std::optional<PixelBuffer>(std::move(out));
        }
        rows = std::max(rows * 2, *more);
    }
}

ImageResult read_file_first_rows(const std::filesystem::path& path, const RowsWanted& wanted,
                                 std::uint32_t first_rows, std::uint64_t limit_bytes) {
    auto opened = decoders::ImageFile::open(path, limit_bytes);
    if (!opened) {
        return opened.error();
    }
    decoders::ImageFile& file = opened.value();
    FileSource src(file);
    // A file saved under another format's name is still that format.
    std::array<std::uint8_t, 32> head{};
    const std::span<std::uint8_t> start(
        head.data(), static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), file.size())));
    if (!src.copy(0, start)) {
        return *src.failure();
    }
    const ImageFormat format = format_for_signature(start).value_or(file.format());
    const auto read_whole = [&]() -> ImageResult {
        const auto length = static_cast<std::size_t>(file.size());
        EncodedImage encoded{std::make_unique_for_overwrite<std::uint8_t[]>(length), length,
                             format};
        if (auto failed = file.read_at(0, encoded.data.get(), length)) {
            return *failed;
        }
        return decode_first_rows(encoded, wanted, first_rows, limit_bytes);
    };
    if (format == ImageFormat::Bmp) {
        auto rows = bmp_first_rows(file, wanted, first_rows, limit_bytes);
        if (!rows) {
            return rows.error();
        }
        if (rows.value()) {
            return std::move(*rows.value());
        }
    }
    return first_rows_of(src, format, wanted, first_rows, limit_bytes, read_whole);
}

}  // namespace

ImageResult read_first_rows(const std::filesystem::path& path, const RowsWanted& wanted,
                            std::uint32_t first_rows, std::uint64_t limit_bytes) {
    try {
        return read_file_first_rows(path, wanted, first_rows, limit_bytes);
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
}

ImageResult read_first_rows(std::span<const std::uint8_t> bytes, ImageFormat format,
                            const RowsWanted& wanted, std::uint32_t first_rows,
                            std::uint64_t limit_bytes) {
    try {
        MemorySource src(bytes);
        const auto read_whole = [&]() -> ImageResult {
            EncodedImage encoded{nullptr, bytes.size(), format};
            if (!bytes.empty()) {
                encoded.data = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
                std::memcpy(encoded.data.get(), bytes.data(), bytes.size());
            }
            return decode_first_rows(encoded, wanted, first_rows, limit_bytes);
        };
        if (bytes.empty()) {
            return read_whole();
        }
        return first_rows_of(src, format, wanted, first_rows, limit_bytes, read_whole);
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
}

}  // namespace files
