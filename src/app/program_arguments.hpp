// The window program's command line: none opens the window, --help and --version print and end
// the program, anything else is refused.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace app {

// Exit status of a program ended by its arguments.
inline constexpr int EXIT_USAGE = 64;

// The exit status when the arguments end the program before its window opens, after printing
// what they ask for or why they are refused; nothing when the window is to open.
[[nodiscard]] std::optional<int> answer_arguments(std::span<const std::string> args);

}  // namespace app
