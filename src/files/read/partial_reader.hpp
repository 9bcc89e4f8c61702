// Reading only the first rows of an image that a caller needs, without holding the file: a
// PNG's chunks are all checked through one reused buffer, and its whole compressed stream as a
// whole decode checks it, then only the rows asked for are decoded; a BMP gives its header and
// those rows only. What comes back, pixels or message, is what decode_first_rows gives for the
// whole file, and a file is refused exactly when, and as, the whole decode refuses it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "files/read/image_reader.hpp"

namespace files {

// read_encoded_image followed by decode_first_rows, in one pass over a PNG file's chunks, one
// over its compressed stream, and a short third one over its first compressed rows. JPEG, RLE BMP
// and PNG files damaged before their pixel data are still read whole, as those decoders need.
[[nodiscard]] ImageResult read_first_rows(const std::filesystem::path& path,
                                          const RowsWanted& wanted, std::uint32_t first_rows = 16,
                                          std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT);

// The same over bytes in memory, as read_encoded_image would give them with their format; a
// BMP is decoded from them as a whole file is.
[[nodiscard]] ImageResult read_first_rows(std::span<const std::uint8_t> bytes, ImageFormat format,
                                          const RowsWanted& wanted, std::uint32_t first_rows = 16,
                                          std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT);

}  // namespace files
