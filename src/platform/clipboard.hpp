// The system clipboard, behind an interface so tests can read what the program copied.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual void set_text(std::string_view utf8) = 0;
};

// text with every line end as CRLF, as Windows programs expect it on the clipboard: a lone LF
// or a lone CR becomes CRLF, a CRLF stays one.
[[nodiscard]] inline std::string crlf_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            out += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace platform
