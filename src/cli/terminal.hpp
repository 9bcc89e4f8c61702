// What the command line needs of the system it runs on: terminals, argument paths and reading
// files. One source file per system implements it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace cli {

[[nodiscard]] bool is_terminal(std::FILE* f);

// One line typed at the terminal `in` with echo off, the prompt on `err`; false when reading
// failed. A line's end is not part of it.
[[nodiscard]] bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt,
                               std::string& into);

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
