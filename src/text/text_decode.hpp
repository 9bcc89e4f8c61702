// Strict text decoders shared by message extraction and text-file import.
// Every decoder produces UTF-8; a strict decoder reports malformed input as nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

using ByteSpan = std::span<const std::uint8_t>;

enum class Utf16Order : std::uint8_t { LittleEndian, BigEndian };

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
[[nodiscard]] bool is_valid_utf8(ByteSpan bytes);

// The bytes unchanged when they are valid UTF-8, otherwise nullopt.
[[nodiscard]] std::optional<std::string> decode_utf8(ByteSpan bytes);

// UTF-8 with every maximal invalid subsequence replaced by U+FFFD (WHATWG decoder).
[[nodiscard]] std::string decode_utf8_lossy(ByteSpan bytes);

// UTF-16 in the given byte order; an odd length or an unpaired surrogate is malformed.
[[nodiscard]] std::optional<std::string> decode_utf16(ByteSpan bytes, Utf16Order order);

// windows-1250 through the WHATWG index; every byte maps, so this cannot fail.
[[nodiscard]] std::string decode_windows1250(ByteSpan bytes);

// Number of Unicode scalar values in valid UTF-8 (bytes that are not 0x80..0xBF).
[[nodiscard]] std::uint64_t count_scalar_values(std::string_view utf8);

// True when more than n / 4 of the odd-offset bytes are zero (n even and at least 4):
// the heuristic both importers use to spot UTF-16LE without a byte-order mark.
[[nodiscard]] bool looks_like_utf16le(ByteSpan bytes);
// The same count over the even-offset bytes, for UTF-16BE without a mark.
[[nodiscard]] bool looks_like_utf16be(ByteSpan bytes);

// Byte-order marks both importers recognise, in the order they are tested.
enum class Mark : std::uint8_t { None, Utf8, Utf16Le, Utf16Be };

struct LeadingMark {
    Mark mark = Mark::None;
    std::size_t length = 0;  // 3 for UTF-8, 2 for UTF-16
};

// EF BB BF, then FF FE, then FE FF at the start of bytes.
[[nodiscard]] LeadingMark leading_mark(ByteSpan bytes);

// Strict decoding of bytes in the encoding a mark names; nullopt for Mark::None or malformed input.
[[nodiscard]] std::optional<std::string> decode_in(Mark mark, ByteSpan bytes);

inline ByteSpan as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace text
