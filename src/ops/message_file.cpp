// One reading of a message file for both programs, so that neither takes a picture or a program
// for a text the other refuses.
#include "ops/message_file.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>

#include "base/number_format.hpp"
#include "files/read/image_signature.hpp"
#include "text/text_file.hpp"

namespace ops {

namespace {

// NUL bytes this early mark a file as binary, unless it is UTF-16.
constexpr std::size_t BINARY_PROBE = 8192;

bool binary_start(std::string_view format, std::span<const std::uint8_t> bytes) {
    if (format == "UTF-16LE" || format == "UTF-16BE") {
        return false;
    }
    const auto probe = bytes.first(std::min(bytes.size(), BINARY_PROBE));
    return std::find(probe.begin(), probe.end(), std::uint8_t{0}) != probe.end();
}

}  // namespace

base::Result<MessageFile, MessageRefusal> message_from_bytes(std::span<const std::uint8_t> bytes) {
    if (const auto image = files::image_signature(bytes)) {
        return MessageRefusal{MessageRefusal::Kind::Image, *image, bytes.size()};
    }
    text::DecodedTextFile decoded;
    try {
        decoded = text::decode_text_file(bytes);
    } catch (const std::bad_alloc&) {
        return MessageRefusal{MessageRefusal::Kind::OutOfMemory, {}, bytes.size()};
    }
    if (binary_start(decoded.format, bytes)) {
        return MessageRefusal{MessageRefusal::Kind::Binary, {}, bytes.size()};
    }
    return MessageFile{std::move(decoded.text), std::move(decoded.format)};
}

base::Result<MessageFile, MessageFileError> read_message_file(const std::filesystem::path& path,
                                                              std::uint64_t max_bytes) {
    auto file = files::read_plain_file(path, max_bytes);
    if (!file) {
        return MessageFileError{file.error()};
    }
    auto message = message_from_bytes(file.value());
    if (!message) {
        return MessageFileError{message.error()};
    }
    return std::move(message).value();
}

}  // namespace ops
