// The arguments that ask a program for its help, the same for both programs.
#pragma once

#include <string_view>

namespace base {

// "/?" too on Windows, where the system's own commands take it so.
[[nodiscard]] constexpr bool asks_for_help(std::string_view arg) {
#ifdef _WIN32
    if (arg == "/?") {
        return true;
    }
#endif
    return arg == "--help" || arg == "-h";
}

}  // namespace base
