// What the window program needs of the system before it has a window: its arguments, a place
// for the text of --help and --version, and a way to say why it cannot start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The arguments after the program's name, as UTF-8 on Windows (from the UTF-16 command line)
// and as the system's bytes elsewhere.
[[nodiscard]] std::vector<std::string> program_arguments(int argc, char** argv);

// One of those arguments as the file it names.
[[nodiscard]] std::filesystem::path argument_path(const std::string& arg);

// text on standard output; false when it could not be written. On Windows, where the window
// program has no console of its own, the console of the prompt that started it when standard
// output goes nowhere else.
[[nodiscard]] bool write_output(std::string_view text);

// text (UTF-8, one or more lines) and a line end on standard error; on Windows also in a
// message box, since a program started from Explorer has no console to show it.
void show_fatal_message(std::string_view text);

}  // namespace platform
