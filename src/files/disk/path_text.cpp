// Native path strings to UTF-8 for messages.
#include "files/disk/path_text.hpp"

#include "text/text_decode.hpp"

namespace files {

#ifdef _WIN32
// UTF-16 with unpaired surrogates replaced by U+FFFD.
std::string native_text(const std::filesystem::path::string_type& s) {
    // Each code point is written as one to four UTF-8 bytes, chosen by its range. For example
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    std::string out;
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t u = s[i];
        // A high surrogate followed by a low one makes one code point. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and i then skips the low half.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            put(0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(s[i + 1]) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A lone surrogate of either half, including a high one at the very end, becomes
            // U+FFFD.
            put(0xFFFD);
        } else {
            put(u);
        }
    }
    return out;
}
#else
// Linux paths are bytes in no guaranteed encoding.
std::string native_text(const std::filesystem::path::string_type& s) {
    // Byte sequences that are not valid UTF-8 come out as U+FFFD through the lossy decoder.
    return text::decode_utf8_lossy(text::as_bytes(s));
}
#endif

}  // namespace files
