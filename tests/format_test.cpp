// Grouped digits and kibibyte figures.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/number_format.hpp"

TEST(Format, GroupDigits) {
    // Digits are grouped in threes from the right and joined by single spaces. The uint64 maximum
    // checks that all 20 digits survive.
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {12345, "12 345"},
        {600000, "600 000"},
        {1500000, "1 500 000"},
        {std::numeric_limits<std::uint64_t>::max(), "18 446 744 073 709 551 615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::group_digits(c.n), c.text) << c.n;
    }
}

// Bytes are divided by 1024 and written with two decimals and a comma. 128 is exactly 0.125 KiB, a
// tie, and goes to 0,12 because 2 is even. 1023 is 0.999 and rounds up to 1,00.
TEST(Format, KibRoundsCorrectlyWithTiesToEven) {
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0,00"},
        {1000, "0,98"},
        {1024, "1,00"},
        {1536, "1,50"},
        {128, "0,12"},  // 0.125: a tie, rounds to the even digit
        {384, "0,38"},  // 0.375: a tie, rounds to the even digit
        {5242880, "5120,00"},
        {1023, "1,00"},  // 0.9990234375
        {std::uint64_t{1} << 53, "8796093022208,00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::format_kib(c.n), c.text) << c.n;
    }
}
