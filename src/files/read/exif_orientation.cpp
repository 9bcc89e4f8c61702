// Reads one tag from an Exif block; every read is checked against the payload's end first.
#include "files/read/exif_orientation.hpp"

#include <algorithm>

namespace files {

namespace {

constexpr std::uint8_t EXIF[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint8_t AS_STORED = 1;
constexpr std::uint16_t ORIENTATION_TAG = 0x0112;
constexpr std::uint16_t TYPE_SHORT = 3;
constexpr std::size_t ENTRY_SIZE = 12;

// The TIFF structure after "Exif\0\0"; offsets inside it count from its first byte.
class Tiff {
  public:
    Tiff(std::span<const std::uint8_t> bytes, bool big_endian)
        : bytes_(bytes), big_endian_(big_endian) {}

    [[nodiscard]] bool holds(std::uint64_t at, std::uint64_t length) const {
        return at <= bytes_.size() && length <= bytes_.size() - at;
    }
    // Callers check holds(at, 2) or holds(at, 4) first.
    [[nodiscard]] std::uint16_t u16(std::size_t at) const {
        const unsigned a = bytes_[at];
        const unsigned b = bytes_[at + 1];
        return static_cast<std::uint16_t>(big_endian_ ? a << 8 | b : b << 8 | a);
    }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const {
        const std::uint32_t a = u16(at);
        const std::uint32_t b = u16(at + 2);
        return big_endian_ ? a << 16 | b : b << 16 | a;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    bool big_endian_;
};

}  // namespace

bool is_exif_block(std::span<const std::uint8_t> app1) noexcept {
    return app1.size() >= sizeof EXIF && std::equal(std::begin(EXIF), std::end(EXIF), app1.begin());
}

std::uint8_t exif_orientation(std::span<const std::uint8_t> app1) noexcept {
    if (!is_exif_block(app1)) {
        return AS_STORED;
    }
    const std::span<const std::uint8_t> tiff_bytes = app1.subspan(sizeof EXIF);
    if (tiff_bytes.size() < 8 || tiff_bytes[0] != tiff_bytes[1] ||
        (tiff_bytes[0] != 'I' && tiff_bytes[0] != 'M')) {
        return AS_STORED;
    }
    const Tiff tiff(tiff_bytes, tiff_bytes[0] == 'M');
    if (tiff.u16(2) != 42) {
        return AS_STORED;
    }
    const std::uint64_t directory = tiff.u32(4);
    if (!tiff.holds(directory, 2)) {
        return AS_STORED;
    }
    const std::uint16_t entries = tiff.u16(directory);
    // A directory that does not fit whole is damaged, whatever part of it is readable.
    if (!tiff.holds(directory + 2, std::uint64_t{entries} * ENTRY_SIZE)) {
        return AS_STORED;
    }
    for (std::uint16_t i = 0; i < entries; ++i) {
        const auto entry = static_cast<std::size_t>(directory + 2 + std::uint64_t{i} * ENTRY_SIZE);
        if (tiff.u16(entry) != ORIENTATION_TAG) {
            continue;
        }
        // One SHORT sits in the first two bytes of the value field, in the file's byte order.
        const std::uint16_t value = tiff.u16(entry + 8);
        const bool usable = tiff.u16(entry + 2) == TYPE_SHORT && tiff.u32(entry + 4) == 1 &&
                            value >= 1 && value <= 8;
        return usable ? static_cast<std::uint8_t>(value) : AS_STORED;
    }
    return AS_STORED;
}

}  // namespace files
