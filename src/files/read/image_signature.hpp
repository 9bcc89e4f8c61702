// Which image format a file's first bytes announce, whatever its name says.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace files {

// "PNG", "JPEG", "BMP", "GIF" or "WebP" when the bytes open with that image format's signature.
[[nodiscard]] std::optional<std::string_view> image_signature(std::span<const std::uint8_t> bytes);

// The sizes of the BMP info headers there are, from the 12-byte OS/2 one to the 124-byte V5.
[[nodiscard]] bool is_bmp_info_header_size(std::uint32_t size);

}  // namespace files
