// Strict UTF-8, lossy UTF-8, UTF-16 and windows-1250 decoders, all producing UTF-8.
// The UTF-8 scanner runs over whole imported files, so ASCII is checked a word at a time.
#include "text/text_decode.hpp"

#include <algorithm>
#include <initializer_list>

#include <array>
#include <cstddef>
#include <cstring>

namespace text {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// One step of the UTF-8 scanner: a well-formed sequence of `length` bytes, or an
// ill-formed maximal subpart of `length` bytes that the lossy decoder replaces.
struct Sequence {
    std::size_t length;
    bool valid;
};

bool in_range(std::uint8_t b, std::uint8_t lo, std::uint8_t hi) {
    return b >= lo && b <= hi;
}

// Reads the sequence led by a non-ASCII byte at `pos`. The second byte's range rules
// out overlong forms, encoded surrogates and code points above U+10FFFF.
Sequence next_sequence(ByteSpan bytes, std::size_t pos) {
    const std::uint8_t lead = bytes[pos];
    std::size_t needed = 0;
    std::uint8_t lo = 0x80;
    std::uint8_t hi = 0xBF;
    if (in_range(lead, 0xC2, 0xDF)) {
        needed = 1;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        needed = 2;
        if (lead == 0xE0) {
            lo = 0xA0;
        } else if (lead == 0xED) {
            hi = 0x9F;
        }
    } else if (in_range(lead, 0xF0, 0xF4)) {
        needed = 3;
        if (lead == 0xF0) {
            lo = 0x90;
        } else if (lead == 0xF4) {
            hi = 0x8F;
        }
    } else {
        return {1, false};  // stray continuation, C0, C1 or F5..FF
    }
    std::size_t length = 1;
    for (; length <= needed; ++length) {
        const std::size_t at = pos + length;
        if (at >= bytes.size() || !in_range(bytes[at], lo, hi)) {
            return {length, false};
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return {length, true};
}

struct ScanResult {
    std::size_t valid_end;   // offset of the first ill-formed subpart, or size when none
    std::size_t bad_length;  // length of that subpart
};

// Offset of the first byte at or after `pos` that is not ASCII, or size when none.
std::size_t ascii_run_end(ByteSpan bytes, std::size_t pos) {
    const std::size_t n = bytes.size();
    const std::uint8_t* data = bytes.data();
    while (n - pos >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + pos, sizeof word);
        if ((word & kHighBits) != 0) {
            break;
        }
        pos += 8;
    }
    while (pos < n && data[pos] < 0x80) {
        ++pos;
    }
    return pos;
}

ScanResult scan_valid_prefix(ByteSpan bytes, std::size_t pos) {
    while ((pos = ascii_run_end(bytes, pos)) < bytes.size()) {
        const Sequence seq = next_sequence(bytes, pos);
        if (!seq.valid) {
            return {pos, seq.length};
        }
        pos += seq.length;
    }
    return {bytes.size(), 0};
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view as_chars(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// WHATWG windows-1250 index for bytes 0x80..0xFF. The five bytes the code page
// leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 128> kWindows1250High = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

}  // namespace

bool is_valid_utf8(ByteSpan bytes) {
    return scan_valid_prefix(bytes, 0).valid_end == bytes.size();
}

std::optional<std::string> decode_utf8(ByteSpan bytes) {
    if (!is_valid_utf8(bytes)) {
        return std::nullopt;
    }
    return std::string(as_chars(bytes));
}

std::string decode_utf8_lossy(ByteSpan bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const ScanResult scan = scan_valid_prefix(bytes, pos);
        out.append(as_chars(bytes.subspan(pos, scan.valid_end - pos)));
        if (scan.bad_length == 0) {
            break;
        }
        out.append(kReplacement);
        pos = scan.valid_end + scan.bad_length;
    }
    return out;
}

std::optional<std::string> decode_utf16(ByteSpan bytes, Utf16Order order) {
    if (bytes.size() % 2 != 0) {
        return std::nullopt;
    }
    const bool little = order == Utf16Order::LittleEndian;
    const auto unit_at = [&](std::size_t i) -> char32_t {
        const std::uint8_t first = bytes[i];
        const std::uint8_t second = bytes[i + 1];
        return little ? (char32_t{second} << 8 | first) : (char32_t{first} << 8 | second);
    };
    std::string out;
    // Exact for ASCII content; anything wider grows a few times at most.
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = unit_at(i);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;  // low surrogate without a high one before it
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= bytes.size()) {
                return std::nullopt;
            }
            const char32_t low = unit_at(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                return std::nullopt;
            }
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::string decode_windows1250(ByteSpan bytes) {
    // Size the output exactly: high bytes become two UTF-8 bytes, or three above U+07FF.
    std::size_t extra = 0;
    for (const std::uint8_t b : bytes) {
        if (b >= 0x80) {
            extra += kWindows1250High[b - 0x80] < 0x800 ? 1 : 2;
        }
    }
    std::string out;
    out.reserve(bytes.size() + extra);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t run_end = ascii_run_end(bytes, pos);
        out.append(as_chars(bytes.subspan(pos, run_end - pos)));
        if (run_end == bytes.size()) {
            break;
        }
        append_utf8(out, kWindows1250High[bytes[run_end] - 0x80]);
        pos = run_end + 1;
    }
    return out;
}

std::uint64_t count_scalar_values(std::string_view utf8) {
    // Eight bytes at a time: a continuation byte has bit 7 set and bit 6 clear, and shifting the
    // word left by one puts each byte's bit 6 on its own bit 7. Each byte lane counts its own
    // hits for at most 255 words before the lanes are summed, so no lane overflows.
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t LOW_BYTES = 0x00FF00FF00FF00FFULL;
    constexpr std::size_t MAX_WORDS = 255;
    const std::size_t words = utf8.size() / 8;
    std::uint64_t continuation = 0;
    for (std::size_t w0 = 0; w0 < words; w0 += MAX_WORDS) {
        const std::size_t w1 = std::min(words, w0 + MAX_WORDS);
        std::uint64_t lanes = 0;
        for (std::size_t k = w0; k < w1; ++k) {
            std::uint64_t w;
            std::memcpy(&w, utf8.data() + k * 8, 8);
            lanes += ((w & ~(w << 1)) >> 7) & ONES;
        }
        const std::uint64_t pairs = (lanes & LOW_BYTES) + ((lanes >> 8) & LOW_BYTES);
        continuation += (pairs * 0x0001000100010001ULL) >> 48;
    }
    for (std::size_t i = words * 8; i < utf8.size(); ++i) {
        continuation += (static_cast<std::uint8_t>(utf8[i]) & 0xC0) == 0x80 ? 1 : 0;
    }
    return utf8.size() - continuation;
}

namespace {

// More than n / 4 zeros among the bytes at offsets first, first + 2, ... (n even, at least 4).
bool zero_half_units(ByteSpan bytes, std::size_t first) {
    const std::size_t n = bytes.size();
    if (n < 4 || n % 2 != 0) {
        return false;
    }
    std::size_t zeros = 0;
    for (std::size_t i = first; i < n; i += 2) {
        zeros += bytes[i] == 0 ? 1 : 0;
    }
    return zeros > n / 4;
}

}  // namespace

bool looks_like_utf16le(ByteSpan bytes) {
    return zero_half_units(bytes, 1);
}

bool looks_like_utf16be(ByteSpan bytes) {
    return zero_half_units(bytes, 0);
}

LeadingMark leading_mark(ByteSpan bytes) {
    const auto starts_with = [&](std::initializer_list<std::uint8_t> prefix) {
        return bytes.size() >= prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), bytes.begin());
    };
    if (starts_with({0xEF, 0xBB, 0xBF})) {
        return {Mark::Utf8, 3};
    }
    if (starts_with({0xFF, 0xFE})) {
        return {Mark::Utf16Le, 2};
    }
    if (starts_with({0xFE, 0xFF})) {
        return {Mark::Utf16Be, 2};
    }
    return {};
}

std::optional<std::string> decode_in(Mark mark, ByteSpan bytes) {
    switch (mark) {
        case Mark::Utf8:
            return decode_utf8(bytes);
        case Mark::Utf16Le:
            return decode_utf16(bytes, Utf16Order::LittleEndian);
        case Mark::Utf16Be:
            return decode_utf16(bytes, Utf16Order::BigEndian);
        case Mark::None:
            break;
    }
    return std::nullopt;
}

}  // namespace text
