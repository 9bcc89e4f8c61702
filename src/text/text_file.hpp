// Decides how the bytes of an imported text file are read as text.
#pragma once

#include <string>

#include "text/text_decode.hpp"

namespace text {

struct DecodedTextFile {
    std::string text;  // UTF-8
    std::string
        format;  // "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1250 (ANSI)", "UTF-8 (zastąpione)"
};

// Pure and total: every byte sequence yields a text and its format label.
[[nodiscard]] DecodedTextFile decode_text_file(ByteSpan bytes);

}  // namespace text
