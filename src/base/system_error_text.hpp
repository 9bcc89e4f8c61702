// The system's error codes in the program's own words (in the chosen language), the same in both
// programs and on both systems; the system's own text only for errors a person rarely meets.
#pragma once

#include <string>
#include <system_error>

namespace base {

// Follows a colon, so it starts lower-case and has no final full stop. errno values (the
// generic category, and the system category on POSIX) and on Windows the system category's
// GetLastError codes; any other category keeps its own text.
[[nodiscard]] std::string system_error_text(std::error_code ec);

// An errno value; 0, which a failed call that set none leaves, reads as an input/output error.
[[nodiscard]] std::string errno_text(int error);
// The same errno value as a code, 0 taken as an input/output error.
[[nodiscard]] std::error_code errno_code(int error);

}  // namespace base
