// What the per-format decoders share: the size check against the decoding limit and the
// choice of rows for a partial decode. Internal to the image reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "files/image_reader.hpp"

namespace files::decoders {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

inline constexpr const char* OUT_OF_MEMORY = "Za mało pamięci, aby wczytać obraz.";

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

}  // namespace files::decoders
