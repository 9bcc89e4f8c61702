// UTF-8 and UTF-16 for Windows' calls: Polish text both ways, and what is not text.
#include <gtest/gtest.h>

#include <string>

#include "base/utf16.hpp"

// Each pair must convert exactly both ways: the empty string, text beyond the Basic Multilingual
// Plane (a four-byte UTF-8 sequence, a surrogate pair in 16-bit wchar_t) and an embedded NUL,
// which the explicit lengths keep so conversion goes by length rather than a terminator.
TEST(Utf16, PolishTextBothWaysAndBrokenTextAsReplacementCharacters) {
    const struct {
        std::string utf8;
        std::wstring utf16;
    } both_ways[] = {
        {"", L""},
        {"Zażółć gęślą jaźń", L"Zażółć gęślą jaźń"},
        {"„cudzysłów” — ×→ \xF0\x9F\x94\x91", L"„cudzysłów” — ×→ \U0001F511"},
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : both_ways) {
        EXPECT_EQ(base::utf16_of(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(base::utf8_of(c.utf16), c.utf8) << c.utf8;
    }
    // A lone continuation byte, or a lone high surrogate, becomes U+FFFD instead of failing, with
    // the text around it kept.
    EXPECT_EQ(base::utf16_of("has\xB3o"), L"has\uFFFDo");
    EXPECT_EQ(base::utf8_of(std::wstring(L"x") + static_cast<wchar_t>(0xD800) + L"y"),
              "x\xEF\xBF\xBDy");
}
