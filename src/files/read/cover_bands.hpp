// A cover read band by band for the streamed hide: the rows the whole decode would give, in
// reading order, without ever holding the whole image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "files/read/image_reader.hpp"

namespace files {

namespace decoders {
class ImageFile;
class RowDecoder;
}  // namespace decoders

class CoverBands {
  public:
    // The cover at path read as read_image_file reads it with the Upright orientation, or
    // nullptr when it must be decoded whole (a JPEG turned by its Exif tag, interlaced PNG, RLE
    // BMP). Errors found on opening are read_image_file's own. A cover whose pixels may be
    // translucent is decoded once more here, rows discarded, to count its opaque pixels.
    [[nodiscard]] static base::Result<std::unique_ptr<CoverBands>, ImageError> open(
        const std::filesystem::path& path, std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT);

    CoverBands(const CoverBands&) = delete;
    CoverBands& operator=(const CoverBands&) = delete;
    ~CoverBands();

    [[nodiscard]] std::uint32_t width() const { return width_; }
    [[nodiscard]] std::uint32_t height() const { return height_; }
    // Pixels with alpha exactly 255: the ones that carry the message.
    [[nodiscard]] std::uint64_t opaque_pixels() const { return opaque_; }

    // The next count rows (fewer past the last), RGBA8, writable until the next call. Empty
    // once reading fails; error() then says why, in read_image_file's words.
    [[nodiscard]] std::span<std::uint8_t> next(std::uint32_t count);
    [[nodiscard]] const std::optional<ImageError>& error() const { return error_; }

  private:
    CoverBands() = default;

    std::unique_ptr<std::uint8_t[]> encoded_;    // PNG and JPEG: the file, read whole
    std::unique_ptr<decoders::ImageFile> file_;  // BMP: read a band at a time
    std::unique_ptr<decoders::RowDecoder> rows_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::uint32_t next_row_ = 0;
    std::uint64_t opaque_ = 0;
    std::vector<std::uint8_t> band_;
    std::optional<ImageError> error_;
};

}  // namespace files
