// The companion command line: hide, reveal and info on image files, for scripts and checks.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace cli {

// Exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;         // refusal, unreadable input, write failure
inline constexpr int EXIT_NO_MESSAGE = 2;     // reveal: no valid message
inline constexpr int EXIT_NEED_PASSWORD = 3;  // reveal: the message needs a password
inline constexpr int EXIT_USAGE = 64;

// args excludes the program name. Reads the password from in when asked to.
[[nodiscard]] int run(std::span<const std::string_view> args, std::FILE* in, std::FILE* out,
                      std::FILE* err);

}  // namespace cli
