// Text between the programs' UTF-8 and the UTF-16 of Windows' own calls (command line, console,
// dialogs, message boxes). Windows only.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace base {

// An unpaired surrogate or a byte that is not UTF-8 becomes U+FFFD.
[[nodiscard]] std::wstring utf16_of(std::string_view utf8);
[[nodiscard]] std::string utf8_of(std::wstring_view utf16);

}  // namespace base
#endif
