// The image reader's fuzz check, shared by one target per format: under a 64 MiB limit a
// success must hold exactly width x height RGBA pixels and agree with a decode of only its
// first rows and with a decode turned upright by an Exif orientation (as many pixels, width
// and height swapped or not); a failure must say why in a sentence of valid UTF-8.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "catalogue/outcomes.hpp"
#include "files/read/image_reader.hpp"
#include "text/text_decode.hpp"

namespace fuzz_input {

inline void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

inline int fuzz_read_image(const std::uint8_t* data, std::size_t size, files::ImageFormat format) {
    constexpr std::uint64_t FUZZ_LIMIT = std::uint64_t{64} << 20;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto full = files::decode_image(bytes, format, {.limit_bytes = FUZZ_LIMIT});
    if (!full.ok()) {
        // Whatever the fault, its words are a whole sentence of valid UTF-8.
        const std::string message = catalogue::image_error_text(full.error());
        check(!message.empty() && message.back() == '.');
        check(text::is_valid_utf8(text::as_bytes(message)));
        return 0;
    }
    const auto& image = full.value();
    check(image.width > 0 && image.height > 0);
    check(image.data.size() == std::uint64_t{4} * image.width * image.height);
    check(image.data.size() <= FUZZ_LIMIT);

    const std::uint32_t rows = (image.height + 1) / 2;
    const auto part =
        files::decode_image(bytes, format, {.limit_bytes = FUZZ_LIMIT, .rows_needed = rows});
    check(part.ok());
    const auto& top = part.value();
    check(top.width == image.width && top.height >= rows && top.height <= image.height);
    check(top.data.size() == std::uint64_t{4} * top.width * top.height);
    check(std::equal(top.data.begin(), top.data.end(), image.data.begin()));

    const auto turned = files::decode_image(
        bytes, format, {.limit_bytes = FUZZ_LIMIT, .orientation = files::Orientation::Upright});
    check(turned.ok());
    const auto& upright = turned.value();
    check((upright.width == image.width && upright.height == image.height) ||
          (upright.width == image.height && upright.height == image.width));
    check(upright.data.size() == image.data.size());
    check(format == files::ImageFormat::Jpeg || upright.data == image.data);
    return 0;
}

}  // namespace fuzz_input
