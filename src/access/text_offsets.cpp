// One decoding step shared by every conversion, so that all of them count invalid bytes alike.
#include "access/text_offsets.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace a11y {
namespace {

struct Step {
    std::size_t bytes;
    std::size_t utf16_units;
};

bool is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The character starting at `at`: a well-formed sequence (no overlong form, no surrogate,
// nothing past U+10FFFF), or else that one byte alone.
Step step(std::string_view t, std::size_t at) {
    const auto c = static_cast<unsigned char>(t[at]);
    if (c < 0x80) {
        return {1, 1};
    }
    const std::size_t left = t.size() - at;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(t[at + k]); };
    if (c >= 0xC2 && c <= 0xDF) {
        return left >= 2 && is_continuation(byte(1)) ? Step{2, 1} : Step{1, 1};
    }
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !is_continuation(byte(2))) {
            return {1, 1};
        }
        const unsigned char lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = c == 0xED ? 0x9F : 0xBF;
        return byte(1) >= lo && byte(1) <= hi ? Step{3, 1} : Step{1, 1};
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !is_continuation(byte(2)) || !is_continuation(byte(3))) {
            return {1, 1};
        }
        const unsigned char lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = c == 0xF4 ? 0x8F : 0xBF;
        return byte(1) >= lo && byte(1) <= hi ? Step{4, 2} : Step{1, 1};
    }
    return {1, 1};
}

// Characters, or UTF-16 units, from `from` to the start of the character holding byte `limit`.
template <bool Utf16>
TextPlace count_before(std::string_view t, TextPlace from, std::size_t limit) {
    limit = std::min(limit, t.size());
    std::size_t at = from.byte;
    std::size_t count = from.chars;
    while (at < limit) {
        // Eight ASCII bytes at once: most of a Polish text is ASCII.
        if (limit - at >= 8) {
            std::uint64_t eight;
            std::memcpy(&eight, t.data() + at, 8);
            if ((eight & 0x8080808080808080u) == 0) {
                at += 8;
                count += 8;
                continue;
            }
        }
        const Step s = step(t, at);
        if (at + s.bytes > limit) {
            break;
        }
        at += s.bytes;
        count += Utf16 ? s.utf16_units : 1;
    }
    return {at, count};
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

TextPlace char_place(std::string_view utf8, TextPlace from, std::size_t byte_offset) {
    return count_before<false>(utf8, from, byte_offset);
}

std::size_t char_offset(std::string_view utf8, std::size_t byte_offset) {
    return count_before<false>(utf8, {}, byte_offset).chars;
}

std::size_t utf16_offset(std::string_view utf8, std::size_t byte_offset) {
    return count_before<true>(utf8, {}, byte_offset).chars;
}

std::size_t byte_offset_of_char(std::string_view utf8, std::size_t char_offset) {
    std::size_t at = 0;
    for (; char_offset > 0 && at < utf8.size(); --char_offset) {
        at += step(utf8, at).bytes;
    }
    return at;
}

std::size_t byte_offset_of_utf16(std::string_view utf8, std::size_t utf16_offset) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        const Step s = step(utf8, at);
        if (s.utf16_units > utf16_offset) {
            break;
        }
        utf16_offset -= s.utf16_units;
        at += s.bytes;
    }
    return at;
}

CharSpan character_at(std::string_view utf8, std::size_t offset) {
    if (byte_offset_of_char(utf8, offset) < utf8.size()) {
        return {offset, offset + 1};
    }
    const std::size_t end = char_length(utf8);
    return {end, end};
}

// Spaces and line feeds are single bytes that no multi-byte sequence contains, so the boundaries
// are found on bytes and only the two ends are counted in characters.
CharSpan word_at(std::string_view utf8, std::size_t offset) {
    const std::size_t n = utf8.size();
    const std::size_t at = byte_offset_of_char(utf8, offset);
    auto word_starts = [&](std::size_t i) {
        return i < n && !is_space(utf8[i]) && (i == 0 || is_space(utf8[i - 1]));
    };
    std::size_t start = at;
    while (start > 0 && !word_starts(start)) {
        --start;
    }
    std::size_t end = std::min(at + 1, n);
    while (end < n && !word_starts(end)) {
        ++end;
    }
    return {char_offset(utf8, start), char_offset(utf8, end)};
}

CharSpan line_at(std::string_view utf8, std::size_t offset) {
    const std::size_t n = utf8.size();
    const std::size_t at = byte_offset_of_char(utf8, offset);
    std::size_t start = at;
    while (start > 0 && utf8[start - 1] != '\n') {
        --start;
    }
    std::size_t end = at;
    while (end < n && utf8[end] != '\n') {
        ++end;
    }
    if (end < n) {
        ++end;
    }
    return {char_offset(utf8, start), char_offset(utf8, end)};
}

}  // namespace a11y
