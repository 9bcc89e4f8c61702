// Fuzzes text-file decoding and cross-checks the decoders against simple references;
// any broken invariant traps so the input is kept as a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text_decode.hpp"
#include "text/text_file.hpp"

namespace {

void check(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// Decodes by code point value rather than by lead-byte ranges, so it shares no logic
// with the scanner under test. Returns nullopt for anything not strict UTF-8.
std::optional<std::vector<char32_t>> reference_utf8(text::ByteSpan bytes) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        std::size_t length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (bytes.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const std::uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return std::nullopt;
        }
        out.push_back(cp);
        i += length;
    }
    return out;
}

// Re-encodes decoded UTF-16 so a successful decode must reproduce its input exactly.
std::string to_utf16(const std::vector<char32_t>& cps, text::Utf16Order order) {
    std::string out;
    const auto put = [&](char32_t unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        if (order == text::Utf16Order::LittleEndian) {
            out += low;
            out += high;
        } else {
            out += high;
            out += low;
        }
    };
    for (const char32_t cp : cps) {
        if (cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

bool starts_with_mark(std::string_view s) {
    return s.starts_with("\xEF\xBB\xBF") || s.starts_with("\xFF\xFE") || s.starts_with("\xFE\xFF");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const text::ByteSpan bytes(data, size);
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const bool valid = text::is_valid_utf8(bytes);
    check(valid == reference_utf8(bytes).has_value());
    const auto strict = text::decode_utf8(bytes);
    check(strict.has_value() == valid);
    check(!strict || *strict == input);

    const std::string lossy = text::decode_utf8_lossy(bytes);
    check(text::is_valid_utf8(text::as_bytes(lossy)));
    check(valid ? lossy == input : lossy.find("\xEF\xBF\xBD") != std::string::npos);

    const std::string cp1250 = text::decode_windows1250(bytes);
    check(text::is_valid_utf8(text::as_bytes(cp1250)));
    check(text::count_scalar_values(cp1250) == size);

    for (const auto order : {text::Utf16Order::LittleEndian, text::Utf16Order::BigEndian}) {
        const auto utf16 = text::decode_utf16(bytes, order);
        if (size % 2 != 0) {
            check(!utf16);
        }
        if (utf16) {
            const auto cps = reference_utf8(text::as_bytes(*utf16));
            check(cps.has_value());
            check(to_utf16(*cps, order) == input);
        }
    }

    const text::DecodedTextFile file = text::decode_text_file(bytes);
    check(text::is_valid_utf8(text::as_bytes(file.text)));
    const std::string& f = file.format;
    check(f == "UTF-8" || f == "UTF-16LE" || f == "UTF-16BE" || f == "Windows-1250 (ANSI)" ||
          f == "UTF-8 (zastąpione)");
    const bool marked = starts_with_mark(input);
    if (valid && !marked && input.find('\0') == std::string_view::npos) {
        check(f == "UTF-8" && file.text == input);
    }
    if (f == "UTF-8 (zastąpione)") {
        check(marked && file.text == lossy);
    }
    if (f == "Windows-1250 (ANSI)") {
        check(!marked && file.text == cp1250);
    }
    return 0;
}
