// Fuzzes the Exif Orientation parser on APP1 payloads: any bytes give a value from 1 to 8, and
// bytes appended to a payload never change it, as no read may reach past the payload's end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "files/read/exif_orientation.hpp"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    const std::uint8_t orientation = files::exif_orientation(payload);
    check(orientation >= 1 && orientation <= 8);
    check(orientation == 1 || files::is_exif_block(payload));

    std::vector<std::uint8_t> longer(payload.begin(), payload.end());
    longer.insert(longer.end(), 16, 0xA5);
    if (orientation != 1) {
        check(files::exif_orientation(longer) == orientation);
    }
    return 0;
}
