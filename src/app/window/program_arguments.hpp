// The window program's command line: none opens the window, one image opens it with that image
// ("Open with", a file dropped on the program's icon), --help and --version print and end the
// program, --lang=CODE chooses the language, anything else is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace app {

// Exit status of a program ended by its arguments.
inline constexpr int EXIT_USAGE = 64;

// What the window opens with.
struct WindowStart {
    std::optional<std::filesystem::path> image;
};

// The exit status when the arguments end the program before its window opens, after printing
// what they ask for or why they are refused; otherwise what the window is to open with.
[[nodiscard]] std::variant<int, WindowStart> answer_arguments(std::span<const std::string> args);

}  // namespace app
