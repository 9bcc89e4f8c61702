// Fuzzes the partial reader against the whole one: for any bytes, read as read_encoded_image
// would (format by signature, else PNG), asking for a number of rows the last byte chooses,
// it must give the same pixels or the same message as decoding the first rows of the whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "files/image_reader.hpp"
#include "files/partial_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::uint64_t FUZZ_LIMIT = std::uint64_t{64} << 20;
    const std::span<const std::uint8_t> bytes(data, size);
    const auto format = files::format_for_signature(bytes).value_or(files::ImageFormat::Png);
    const std::uint64_t goal = size == 0 ? 1 : data[size - 1] % 48;
    const files::RowsWanted wanted = [goal](const base::PixelBuffer& rows) {
        return rows.height < goal ? std::optional<std::uint64_t>(goal) : std::nullopt;
    };
    const std::uint32_t first_rows = size < 2 ? 1 : 1 + data[size - 2] % 16;

    files::EncodedImage whole{nullptr, size, format};
    if (size > 0) {
        whole.data = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        std::memcpy(whole.data.get(), data, size);
    }
    const auto want = files::decode_first_rows(whole, wanted, first_rows, FUZZ_LIMIT);
    const auto got = files::read_first_rows(bytes, format, wanted, first_rows, FUZZ_LIMIT);
    if (got.ok() != want.ok() || (!got.ok() && got.error() != want.error()) ||
        (got.ok() &&
         (got.value().width != want.value().width || got.value().height != want.value().height ||
          got.value().data != want.value().data))) {
        __builtin_trap();
    }
    return 0;
}
