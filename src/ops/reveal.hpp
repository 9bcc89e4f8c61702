// Reading a hidden message back, for the window and the command line alike: the image decoded
// only as far as the message reaches, and extraction's answer sorted the way both programs act
// on it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "files/read/image_reader.hpp"
#include "ops/crypto_failure.hpp"
#include "stego_codec/extract.hpp"

namespace ops {

// The image decoded up to the rows its message needs, judged by the header it starts with.
// Extraction answers from such a prefix as from the whole image, because every check depends
// only on the first bytes and on capacity >= packet length; the reader still checks the rest
// of the file, so a damaged one is refused as a whole decode would refuse it. A PNG file is not
// held meanwhile: its chunks are checked through one small buffer and only its first
// compressed rows are read again to decode them.
[[nodiscard]] files::ImageResult read_for_reveal(const std::filesystem::path& path);

// Whether the image in the file starts with a hidden message's signature, decoded only as far as
// the signature reaches; false also for a file that is no image this program reads.
[[nodiscard]] bool starts_with_message(const std::filesystem::path& path);

// A sealed message and no password to open it.
struct PasswordRequired {};
// No valid message, or one the password does not open: the codec's failure.
struct NoMessage {
    stego_codec::StegError reason;
};
// Extraction could not run at all: for want of memory, or the codec could not read the image.
struct RevealFailed {
    enum class Step : std::uint8_t { OutOfMemoryProbing, OutOfMemoryOpening, Codec };
    Step step = Step::Codec;
    std::optional<stego_codec::StegError> codec;  // with Codec
};
using RevealError = std::variant<PasswordRequired, NoMessage, RevealFailed, CryptoLibraryFailed>;

// The probe without a password, or the opening with one; an empty password counts as none.
[[nodiscard]] stego_codec::Result<stego_codec::DecodedMessage, RevealError> reveal(
    const stego_codec::PixelBuffer& image, std::optional<std::string_view> password);

}  // namespace ops
