// Fuzzes the partial reader against the whole one: for any bytes, read as read_encoded_image
// would (format by signature, else PNG), asking for a number of rows the last byte chooses,
// it must refuse exactly what decoding the whole image refuses, with the same message, and
// otherwise give the pixels of decoding the first rows of the whole. When the third byte from
// the end is odd, every PNG chunk's CRC is put right first, so that changes to the compressed
// pixels reach the inflater instead of failing the chunk check.
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "files/read/image_reader.hpp"
#include "files/read/partial_reader.hpp"

namespace {

void repair_chunk_crcs(std::vector<std::uint8_t>& png) {
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t{png[at]} << 24 |
                                     std::uint32_t{png[at + 1]} << 16 |
                                     std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (length > png.size() - at - 12) {
            return;
        }
        const auto crc = libdeflate_crc32(0, png.data() + at + 4, std::size_t{length} + 4);
        for (int i = 0; i < 4; ++i) {
            png[at + 8 + length + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
        at += std::size_t{12} + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t FUZZ_LIMIT = std::uint64_t{64} << 20;
    std::vector<std::uint8_t> input(data, data + size);
    const std::uint64_t goal = size == 0 ? 1 : data[size - 1] % 48;
    const std::uint32_t first_rows = size < 2 ? 1 : 1 + data[size - 2] % 16;
    if (size >= 3 && (data[size - 3] & 1) != 0) {
        repair_chunk_crcs(input);
    }
    const std::span<const std::uint8_t> bytes(input);
    const auto format = files::format_for_signature(bytes).value_or(files::ImageFormat::Png);
    const files::RowsWanted wanted = [goal](const base::PixelBuffer& rows) {
        return rows.height < goal ? std::optional<std::uint64_t>(goal) : std::nullopt;
    };

    files::EncodedImage whole{nullptr, size, format};
    if (size > 0) {
        whole.data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::memcpy(whole.data.get(), input.data(), size);
    }
    const auto entire = files::decode_image(bytes, format, {.limit_bytes = FUZZ_LIMIT});
    const auto want = files::decode_first_rows(whole, wanted, first_rows, FUZZ_LIMIT);
    const auto got = files::read_first_rows(bytes, format, wanted, first_rows, FUZZ_LIMIT);
    // Reading fewer rows never changes whether, or why, the image is refused.
    if (got.ok() != entire.ok() || (!got.ok() && got.error() != entire.error())) {
        __builtin_trap();
    }
    if (got.ok() != want.ok() || (!got.ok() && got.error() != want.error()) ||
        (got.ok() &&
         (got.value().width != want.value().width || got.value().height != want.value().height ||
          got.value().data != want.value().data))) {
        __builtin_trap();
    }
    return 0;
}
