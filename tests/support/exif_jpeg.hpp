// Exif APP1 payloads with an Orientation tag, and JPEG files with such a segment spliced in
// right after the start-of-image marker.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace test_support {

using ExifBytes = std::vector<std::uint8_t>;

// Where the first directory of exif_app1's payload ends, counted from the payload's start.
inline constexpr std::size_t EXIF_DIRECTORY_END = 6 + 8 + 2 + 3 * 12;

// "Exif\0\0", a TIFF header in either byte order, and a first directory of three entries:
// Make (ASCII, stored after the directory), Orientation (of the given type, inline) and
// XResolution (RATIONAL, after the directory).
inline ExifBytes exif_app1(bool big_endian, std::uint32_t orientation, std::uint16_t type = 3) {
    ExifBytes out = {'E', 'x', 'i', 'f', 0, 0};
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = 8 * (big_endian ? bytes - 1 - i : i);
            out.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    constexpr std::uint32_t DATA = 8 + 2 + 3 * 12 + 4;
    const std::uint8_t order = big_endian ? 'M' : 'I';
    out.push_back(order);
    out.push_back(order);
    put(42, 2);
    put(8, 4);
    put(3, 2);
    put(0x010F, 2);  // Make: "Test" and its zero
    put(2, 2);
    put(5, 4);
    put(DATA, 4);
    put(0x0112, 2);  // Orientation: a SHORT sits in the first two bytes of the value field
    put(type, 2);
    put(1, 4);
    if (type == 3) {
        put(orientation, 2);
        put(0, 2);
    } else {
        put(orientation, 4);
    }
    put(0x011A, 2);  // XResolution: 72/1
    put(5, 2);
    put(1, 4);
    put(DATA + 6, 4);
    put(0, 4);  // no next directory
    for (const std::uint8_t c : {'T', 'e', 's', 't', '\0', '\0'}) {
        out.push_back(c);
    }
    put(72, 4);
    put(1, 4);
    return out;
}

// The JPEG with an APP1 segment holding `payload` right after its start-of-image marker.
inline ExifBytes with_app1(std::span<const std::uint8_t> jpeg,
                           std::span<const std::uint8_t> payload) {
    ExifBytes out(jpeg.begin(), jpeg.begin() + 2);
    const std::size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length)});
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

}  // namespace test_support
