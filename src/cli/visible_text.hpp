// Text written where a person reads it: control characters in a message or a file name must not
// steer the terminal (set its title, clear it, move the cursor), so they are shown instead.
#pragma once

#include <cstdio>
#include <string_view>

namespace cli {

// Writes text to f: as it is, or, when shown is set, with each control character written as
// its code point, "<U+001B>": C0 but a tab, a line feed and a carriage return before a line
// feed; DEL; and C1 (U+0080 to U+009F, as UTF-8). Whatever else the text holds passes as it is.
void write_text(std::FILE* f, std::string_view text, bool shown);

}  // namespace cli
