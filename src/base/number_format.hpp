// Numbers as the chosen language writes them: Polish "1 052" and "0,02 %", English "1,052"
// and "0.02%".
#pragma once

#include <cstdint>
#include <string>

namespace base {

// How a language writes a number, from its catalogue's sample of one.
struct NumberMarks {
    std::string group;    // between groups of three digits
    std::string decimal;  // before the fraction
};

[[nodiscard]] NumberMarks number_marks();

// "18 446 744 073 709 551 615": groups of three.
[[nodiscard]] std::string group_digits(std::uint64_t n);

// n / 1024 with exactly two decimals (correctly rounded, ties to even), not grouped.
[[nodiscard]] std::string format_kib(std::uint64_t n);

// hundredths / 100 with two decimals and the percent sign: "0,02 %".
[[nodiscard]] std::string format_percent(std::uint64_t hundredths);

}  // namespace base
