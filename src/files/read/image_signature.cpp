/*
 * Identifies an image format from the first bytes of a buffer, and checks BMP info header sizes.
 * image_signature tries each signature in turn through starts_with, which bounds every comparison
 * by the buffer's length. For BMP it also reads little-endian fields with le32, to tell a bitmap
 * from text that merely opens with the same two letters.
 */
#include "files/read/image_signature.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace files {

namespace {

// False when the buffer is shorter than at plus the signature, so memcmp never reads past its end.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view sig, std::size_t at = 0) {
    return bytes.size() >= at + sig.size() &&
           std::memcmp(bytes.data() + at, sig.data(), sig.size()) == 0;
}

// The caller must ensure that at + 4 bytes exist; image_signature calls this only after checking
// for at least 18 bytes.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8U |
           static_cast<std::uint32_t>(b[at + 2]) << 16U |
           static_cast<std::uint32_t>(b[at + 3]) << 24U;
}

}  // namespace

bool is_bmp_info_header_size(std::uint32_t size) {
    constexpr std::array<std::uint32_t, 7> SIZES = {12, 40, 52, 56, 64, 108, 124};
    return std::find(SIZES.begin(), SIZES.end(), size) != SIZES.end();
}

std::optional<std::string_view> image_signature(std::span<const std::uint8_t> bytes) {
    if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) {
        return "PNG";
    }
    if (starts_with(bytes, "\xff\xd8\xff")) {
        return "JPEG";
    }
    if (starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a")) {
        return "GIF";
    }
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) {
        return "WebP";
    }
    // "BM" alone may start a text: the reserved zero bytes and a known header size decide.
    if (starts_with(bytes, "BM") && bytes.size() >= 18 && le32(bytes, 6) == 0) {
        const std::uint32_t header = le32(bytes, 14);
        if (is_bmp_info_header_size(header)) {
            return "BMP";
        }
    }
    return std::nullopt;
}

}  // namespace files
