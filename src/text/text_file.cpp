// Chooses how an imported text file's bytes are read: byte-order mark, UTF-8 without NULs,
// UTF-16 without a mark, UTF-8 with NULs, UTF-8 with replacements, then windows-1250.
#include "text/text_file.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace text {

namespace {

const char* mark_label(Mark mark) {
    switch (mark) {
        case Mark::Utf16Le:
            return "UTF-16LE";
        case Mark::Utf16Be:
            return "UTF-16BE";
        case Mark::Utf8:
        case Mark::None:
            break;
    }
    return "UTF-8";
}

}  // namespace

DecodedTextFile decode_text_file(ByteSpan bytes) {
    const LeadingMark mark = leading_mark(bytes);
    if (auto text = decode_in(mark.mark, bytes.subspan(mark.length))) {
        return {std::move(*text), mark_label(mark.mark)};
    }
    // A mark whose content is malformed is not trusted: the rules below see every byte.
    auto utf8 = decode_utf8(bytes);
    // ASCII saved as UTF-16 is valid UTF-8 too, one NUL a character: NULs send it on to the
    // UTF-16 test, which a text that really is UTF-8 almost never holds.
    if (utf8 && utf8->find('\0') == std::string::npos) {
        return {std::move(*utf8), "UTF-8"};
    }
    if (looks_like_utf16le(bytes)) {
        if (auto text = decode_utf16(bytes, Utf16Order::LittleEndian)) {
            return {std::move(*text), "UTF-16LE"};
        }
    }
    if (looks_like_utf16be(bytes)) {
        if (auto text = decode_utf16(bytes, Utf16Order::BigEndian)) {
            return {std::move(*text), "UTF-16BE"};
        }
    }
    if (utf8) {
        return {std::move(*utf8), "UTF-8"};
    }
    if (mark.mark != Mark::None) {
        return {decode_utf8_lossy(bytes), "UTF-8 (zastąpione)"};
    }
    return {decode_windows1250(bytes), "Windows-1250 (ANSI)"};
}

}  // namespace text
