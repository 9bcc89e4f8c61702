// The message to hide, read from a text file, for the window's import and the command line
// alike: which bytes are taken as a text, how they are decoded, and why a file is refused.
// Where the bytes come from, and how many are worth reading, stays with the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.hpp"
#include "files/disk/plain_file.hpp"

namespace ops {

struct MessageFile {
    std::string text;    // UTF-8
    std::string format;  // "UTF-8", "UTF-16LE", … as text::decode_text_file names it
};

// Why a file's bytes are not taken as the message.
struct MessageRefusal {
    enum class Kind : std::uint8_t {
        Image,        // an image format's signature; image_format names it
        Binary,       // NUL bytes near the start of what is not UTF-16
        OutOfMemory,  // decoding needs more memory than there is; size is the file's
    };
    Kind kind = Kind::Binary;
    std::string_view image_format;
    std::uint64_t size = 0;
};

// An image or a binary file given by mistake would replace the message with noise.
[[nodiscard]] base::Result<MessageFile, MessageRefusal> message_from_bytes(
    std::span<const std::uint8_t> bytes);

// A regular file of at most max_bytes (nothing else is opened or waited for), then
// message_from_bytes.
using MessageFileError = std::variant<files::FileRefusal, MessageRefusal>;
[[nodiscard]] base::Result<MessageFile, MessageFileError> read_message_file(
    const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace ops
