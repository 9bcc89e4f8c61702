// The reveal both programs run.
#include "ops/reveal.hpp"

#include <algorithm>
#include <new>
#include <utility>

#include "files/read/partial_reader.hpp"
#include "stego_codec/stego_codec.hpp"

namespace ops {

using stego_codec::PixelBuffer;
using stego_codec::StegError;

// The callback sees the rows decoded so far. It answers no count once they carry the whole packet,
// and otherwise a larger row count to decode.
files::ImageResult read_for_reveal(const std::filesystem::path& path) {
    const auto rows_wanted = [](const PixelBuffer& image) -> std::optional<std::uint64_t> {
        const std::uint64_t rows = image.height;
        const std::uint64_t cap = stego_codec::capacity_bytes(image);
        // Until the prefix holds the header, the header alone is the target.
        std::uint64_t need = stego_codec::STEG_HEADER_LEN;
        if (cap >= stego_codec::STEG_HEADER_LEN) {
            const auto head = stego_codec::read_lsb_bytes(image, stego_codec::STEG_HEADER_LEN);
            const auto header = stego_codec::StegHeader::parse(
                std::span<const std::uint8_t, stego_codec::STEG_HEADER_LEN>(
                    head.data(), stego_codec::STEG_HEADER_LEN));
            const auto needed = stego_codec::bytes_needed(header);
            if (!needed) {
                return std::nullopt;  // the answer does not depend on the rest
            }
            need = *needed;
        }
        // Rows grow by need/cap, and the +1 keeps the answer above rows when the ratio rounds
        // down. For example, 100 rows, need 5000 and cap 1200 give 417. With no capacity at all,
        // the row count is quadrupled.
        if (cap >= need) {
            return std::nullopt;
        }
        // In proportion to what is missing.
        return cap == 0 ? rows * 4 : rows * need / cap + 1;
    };
    return files::read_first_rows(path, rows_wanted);
}

bool starts_with_message(const std::filesystem::path& path) {
    // Only the signature is needed, not the header or the packet.
    constexpr std::uint64_t SIGNATURE = stego_codec::STEG_MAGIC.size();
    const auto image =
        files::read_first_rows(path, [](const PixelBuffer& rows) -> std::optional<std::uint64_t> {
            const std::uint64_t cap = stego_codec::capacity_bytes(rows);
            if (cap >= SIGNATURE) {
                return std::nullopt;
            }
            // The same scaling with the signature's length: 10 rows that hold 2 bytes ask for 10 *
            // SIGNATURE / 2 + 1.
            return cap == 0 ? std::uint64_t{rows.height} * 4 : rows.height * SIGNATURE / cap + 1;
        });
    // The image may end before enough rows hold the signature, so capacity is checked again.
    if (!image || stego_codec::capacity_bytes(image.value()) < SIGNATURE) {
        return false;
    }
    const auto head = stego_codec::read_lsb_bytes(image.value(), SIGNATURE);
    return std::equal(head.begin(), head.end(), stego_codec::STEG_MAGIC.begin());
}

stego_codec::Result<stego_codec::DecodedMessage, RevealError> reveal(
    const PixelBuffer& image, std::optional<std::string_view> password) {
    // This only chooses which out-of-memory step is reported.
    const bool opening = password && !password->empty();
    try {
        auto found = stego_codec::extract_message(image, password);
        if (found) {
            return std::move(found).value();
        }
        const StegError& error = found.error();
        if (error.is<StegError::PasswordRequired>()) {
            return RevealError{PasswordRequired{}};
        }
        // Checked before Failure, so that a fault inside the crypto library is never reported as
        // no message.
        if (error.crypto_library()) {
            return RevealError{CryptoLibraryFailed{error.text()}};
        }
        if (error.is<StegError::Failure>()) {
            return RevealError{NoMessage{error}};
        }
        return RevealError{RevealFailed{RevealFailed::Step::Codec, error}};
    } catch (const std::bad_alloc&) {
        return RevealError{RevealFailed{opening ? RevealFailed::Step::OutOfMemoryOpening
                                                : RevealFailed::Step::OutOfMemoryProbing,
                                        std::nullopt}};
    }
}

}  // namespace ops
