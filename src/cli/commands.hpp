// The companion command line: hide, reveal and info on image files, for scripts and checks.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "catalogue/report.hpp"

namespace cli {

// Exit statuses, as the catalogue gives them.
inline constexpr int EXIT_OK = catalogue::EXIT_OK;
inline constexpr int EXIT_FAILED = catalogue::EXIT_FAILED;
inline constexpr int EXIT_NO_MESSAGE = catalogue::EXIT_NO_MESSAGE;
inline constexpr int EXIT_NEED_PASSWORD = catalogue::EXIT_NEED_PASSWORD;
inline constexpr int EXIT_USAGE = catalogue::EXIT_USAGE;

// args excludes the program name. Reads the password from in when asked to.
[[nodiscard]] int run(std::span<const std::string_view> args, std::FILE* in, std::FILE* out,
                      std::FILE* err);

}  // namespace cli
