// Number formats shown to the user: grouped digits and kibibytes with a decimal comma.
#pragma once

#include <cstdint>
#include <string>

namespace files {

// "18 446 744 073 709 551 615": groups of three separated by one space.
[[nodiscard]] std::string group_digits(std::uint64_t n);

// n / 1024 with exactly two decimals (correctly rounded, ties to even) and a decimal comma.
[[nodiscard]] std::string format_kib(std::uint64_t n);

}  // namespace files
