// The EXIF Orientation tag of a JPEG's APP1 segment: how the stored pixels must be turned to
// be seen upright.
#pragma once

#include <cstdint>
#include <span>

namespace files {

// Whether an APP1 payload (after its length field) is an Exif block: other APP1 segments,
// such as XMP, are passed over when looking for the first one.
[[nodiscard]] bool is_exif_block(std::span<const std::uint8_t> app1) noexcept;

// The payload of an APP1 segment (after its length field), "Exif\0\0" and a TIFF structure.
// Gives the Orientation of the first directory, 1 to 8; 1 (as stored) when the payload is no
// Exif block, holds no such tag, or anything it points at lies outside the payload.
[[nodiscard]] std::uint8_t exif_orientation(std::span<const std::uint8_t> app1) noexcept;

}  // namespace files
