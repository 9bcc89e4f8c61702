// What the command line needs of the system it runs on: terminals, argument paths and reading
// files. One source file per system implements it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cli/secret_text.hpp"

namespace cli {

[[nodiscard]] bool is_terminal(std::FILE* f);

// A person reads f: a terminal, or on Windows a console (not a file, pipe or NUL device).
[[nodiscard]] bool is_screen(std::FILE* f);

// A pipe whose bytes may be in a console's code page rather than UTF-8: on Windows `echo`
// sends the console's, and a pipe does not say which. Elsewhere pipes carry the locale's UTF-8.
[[nodiscard]] bool may_carry_code_page_text(std::FILE* f);

// One line typed at the terminal `in` with echo off, the prompt on `err`; false when reading
// failed. A line's end is not part of it. Read straight from the terminal, past any stdio
// buffer; the terminal is left as it was found also when a signal ends the process there,
// and a stop (Ctrl-Z) gives the echo back until the prompt is continued. A line longer than
// `into` holds fills it and the rest of the line is read and dropped, so that no shell takes
// it for a command.
[[nodiscard]] bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt, SecretText& into);

// Reads what `in` gives into `into`'s room, past any stdio buffer, until the end of input or
// until it is full; false when reading failed.
[[nodiscard]] bool read_all(std::FILE* in, SecretText& into);

// Arguments are UTF-8 on Windows (main converts the UTF-16 command line) and the file
// system's own bytes on Linux.
[[nodiscard]] std::filesystem::path path_arg(const std::string& arg);

// The path as a script can open it: the name's own bytes, even where they are not UTF-8 (on
// Windows UTF-8 of the UTF-16 name). A terminal shows a person readable text instead.
[[nodiscard]] std::string printed_path(std::FILE* out, const std::filesystem::path& path);

// The size of a regular file; nothing for pipes, terminals and devices, whose size says nothing.
[[nodiscard]] std::optional<std::uint64_t> regular_file_size(std::FILE* f);

// fopen(path, "rb") with the path's own characters.
[[nodiscard]] std::FILE* open_for_reading(const std::filesystem::path& path);

}  // namespace cli
