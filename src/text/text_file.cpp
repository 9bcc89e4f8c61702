// Chooses how an imported text file's bytes are read: byte-order mark, UTF-8,
// UTF-16LE without a mark, UTF-8 with replacements, then windows-1250.
#include "text/text_file.hpp"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <utility>

namespace text {

namespace {

enum class Mark : std::uint8_t { None, Utf8, Utf16Le, Utf16Be };

struct MarkInfo {
    Mark mark;
    std::size_t length;
};

bool starts_with(ByteSpan bytes, std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

MarkInfo find_mark(ByteSpan bytes) {
    if (starts_with(bytes, {0xEF, 0xBB, 0xBF})) {
        return {Mark::Utf8, 3};
    }
    if (starts_with(bytes, {0xFF, 0xFE})) {
        return {Mark::Utf16Le, 2};
    }
    if (starts_with(bytes, {0xFE, 0xFF})) {
        return {Mark::Utf16Be, 2};
    }
    return {Mark::None, 0};
}

std::optional<DecodedTextFile> decode_after_mark(ByteSpan bytes, MarkInfo info) {
    const ByteSpan rest = bytes.subspan(info.length);
    switch (info.mark) {
        case Mark::Utf8:
            if (auto text = decode_utf8(rest)) {
                return DecodedTextFile{std::move(*text), "UTF-8"};
            }
            break;
        case Mark::Utf16Le:
            if (auto text = decode_utf16(rest, Utf16Order::LittleEndian)) {
                return DecodedTextFile{std::move(*text), "UTF-16LE"};
            }
            break;
        case Mark::Utf16Be:
            if (auto text = decode_utf16(rest, Utf16Order::BigEndian)) {
                return DecodedTextFile{std::move(*text), "UTF-16BE"};
            }
            break;
        case Mark::None:
            break;
    }
    return std::nullopt;
}

}  // namespace

DecodedTextFile decode_text_file(ByteSpan bytes) {
    const MarkInfo mark = find_mark(bytes);
    if (auto decoded = decode_after_mark(bytes, mark)) {
        return std::move(*decoded);
    }
    // A mark whose content is malformed is not trusted: the rules below see every byte.
    if (auto text = decode_utf8(bytes)) {
        return {std::move(*text), "UTF-8"};
    }
    if (looks_like_utf16le(bytes)) {
        if (auto text = decode_utf16(bytes, Utf16Order::LittleEndian)) {
            return {std::move(*text), "UTF-16LE"};
        }
    }
    if (mark.mark != Mark::None) {
        return {decode_utf8_lossy(bytes), "UTF-8 (zastąpione)"};
    }
    return {decode_windows1250(bytes), "Windows-1250 (ANSI)"};
}

}  // namespace text
