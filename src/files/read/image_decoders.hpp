// What the per-format decoders share: the size check against the decoding limit and the
// choice of rows for a partial decode. Internal to the image reader.
#pragma once

#include <spng.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "files/read/image_reader.hpp"

namespace files::decoders {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// What a decoder may hold besides the pixels, over their limit: a JPEG stored in several scans
// keeps the coefficients of the whole image, and a whole decode then stays within both.
inline constexpr std::uint64_t DECODER_WORK_LIMIT = 64 * MIB;

// The RGBA8 size of a width x height image, or an error when it is over the limit.
[[nodiscard]] base::Result<std::size_t, ImageError> rgba_size(std::uint64_t width,
                                                              std::uint64_t height,
                                                              std::uint64_t limit);

// Rows to decode: all, or the first rows_needed (at least one, so a broken file still fails).
[[nodiscard]] inline std::uint32_t rows_to_decode(std::uint32_t height,
                                                  const DecodeOptions& options) {
    if (!options.rows_needed) {
        return height;
    }
    return std::clamp<std::uint32_t>(*options.rows_needed, 1, height);
}

// One per format, each in its own unit; bytes is never empty.
[[nodiscard]] ImageResult decode_png(Bytes bytes, const DecodeOptions& options);
[[nodiscard]] ImageResult decode_jpeg(Bytes bytes, const DecodeOptions& options);
[[nodiscard]] ImageResult decode_bmp(Bytes bytes, const DecodeOptions& options);

// The PNG reader's outcomes for a libspng error code and for a damaged chunk, and the bounds it
// sets, shared with the partial reader.
[[nodiscard]] ImageError png_error(int code);
// A libspng context whose allocations are watched: when one fails, png_error says that memory
// ran out whatever code libspng gives (a failed inflate window shows as a stream error).
[[nodiscard]] spng_ctx* new_png_context();
[[nodiscard]] ImageError png_corrupt(ImageError::Damage damage, std::string chunk = {});
// Ancillary PNG chunks (text, ICC profiles, Exif) are never needed here; these bounds keep a
// hostile file from making libspng hold hundreds of megabytes of them.
// Decoding keeps the samples exactly as stored (no gamma), with tRNS turned into alpha.
inline constexpr int PNG_DECODE_FLAGS = SPNG_DECODE_TRNS;
inline constexpr std::size_t PNG_CHUNK_LIMIT = 16 * MIB;
inline constexpr std::size_t PNG_CACHE_LIMIT = 64 * MIB;
// Deflate cannot expand more than 1032:1 (two 1-bit codes per 258-byte match).
inline constexpr std::uint64_t DEFLATE_MAX_RATIO = 1032;

// At least one and at most `most` bytes of the file from `at`, which is in it; empty when the
// read fails.
using ByteView = std::function<std::span<const std::uint8_t>(std::uint64_t at, std::size_t most)>;

// What libspng's whole decode from a buffer, with the decoding flags above, says of the pixel
// data of a PNG of `size` bytes whose chunks through IEND are whole and whose decode has got past
// its first IDAT header: 0, or the libspng code it fails with (SPNG_IO_ERROR when a read of
// `view` fails). Inflates the whole stream through a small buffer, reading only the filter
// bytes of the rows, so that a partial decode answers as the whole one does.
[[nodiscard]] int check_png_pixel_data(const spng_ihdr& ihdr, std::uint64_t size,
                                       const ByteView& view);

// An image file opened after every check on the file itself, read piece by piece; its errors
// are worded as read_encoded_image words them.
class ImageFile {
  public:
    [[nodiscard]] static base::Result<ImageFile, ImageError> open(const std::filesystem::path& path,
                                                                  std::uint64_t limit_bytes);
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // By the extension; the caller looks at the signature.
    [[nodiscard]] ImageFormat format() const { return format_; }
    // Exactly n bytes from offset, or why not.
    [[nodiscard]] std::optional<ImageError> read_at(std::uint64_t offset, std::uint8_t* to,
                                                    std::size_t n);

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::uint64_t size_ = 0;
    ImageFormat format_ = ImageFormat::Png;
    std::filesystem::path path_;
    std::uint64_t position_ = 0;
};

// The rows of one image in reading order, a band at a time, for a cover that is never whole.
class RowDecoder {
  public:
    RowDecoder(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}
    RowDecoder(const RowDecoder&) = delete;
    RowDecoder& operator=(const RowDecoder&) = delete;
    virtual ~RowDecoder() = default;

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    // Whether a pixel may come out with alpha below 255.
    [[nodiscard]] virtual bool may_be_translucent() const = 0;
    // The next count rows, RGBA8 exactly as the whole decode gives them, into out.
    [[nodiscard]] virtual std::optional<ImageError> read(std::uint8_t* out,
                                                         std::uint32_t count) = 0;

  private:
    std::uint32_t width_;
    std::uint32_t height_;
};

// A decoder, or nullptr when this image is decoded whole only (an Exif turn, interlacing, RLE).
using RowDecoderResult = base::Result<std::unique_ptr<RowDecoder>, ImageError>;

// bytes and file must stay valid while the decoder lives; options.orientation is honoured
// by refusing to stream any turn.
[[nodiscard]] RowDecoderResult open_png_rows(Bytes bytes, const DecodeOptions& options);
[[nodiscard]] RowDecoderResult open_jpeg_rows(Bytes bytes, const DecodeOptions& options);
[[nodiscard]] RowDecoderResult open_bmp_rows(ImageFile& file, const DecodeOptions& options);

}  // namespace files::decoders
