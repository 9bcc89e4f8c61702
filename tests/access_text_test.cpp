// Offsets in a field's text for the screen readers: bytes, characters and UTF-16 units, with
// Polish letters, an emoji and broken UTF-8, and the character, word and line around a place.
#include <gtest/gtest.h>

#include <string_view>

#include "access/text_offsets.hpp"

namespace {

using namespace a11y;

// Ł ó d ź ␠ 😀 ␠ o k ⏎ ż ó ł w: 14 characters, 23 bytes, 15 UTF-16 units (the emoji is a pair).
constexpr std::string_view kText = "Łódź 😀 ok\nżółw";

struct Place {
    std::size_t byte;
    std::size_t chars;
    std::size_t units;
};

TEST(AccessTextOffsets, CharacterStartsConvertBothWays) {
    const Place starts[] = {{0, 0, 0},  {2, 1, 1},    {7, 4, 4},   {8, 5, 5},
                            {12, 6, 7}, {16, 10, 11}, {23, 14, 15}};
    for (const Place& p : starts) {
        SCOPED_TRACE(p.byte);
        EXPECT_EQ(char_offset(kText, p.byte), p.chars);
        EXPECT_EQ(utf16_offset(kText, p.byte), p.units);
        EXPECT_EQ(byte_offset_of_char(kText, p.chars), p.byte);
        EXPECT_EQ(byte_offset_of_utf16(kText, p.units), p.byte);
    }
    EXPECT_EQ(char_length(kText), 14u);
    EXPECT_EQ(utf16_length(kText), 15u);
}

TEST(AccessTextOffsets, PlacesInsideACharacterOrPastTheEndRoundDown) {
    EXPECT_EQ(char_offset(kText, 1), 0u);    // inside Ł
    EXPECT_EQ(utf16_offset(kText, 10), 5u);  // inside the emoji
    EXPECT_EQ(char_offset(kText, 10), 5u);
    EXPECT_EQ(char_offset(kText, 99), 14u);
    EXPECT_EQ(utf16_offset(kText, 99), 15u);
    EXPECT_EQ(byte_offset_of_utf16(kText, 6), 8u);  // between the halves of the pair
    EXPECT_EQ(byte_offset_of_char(kText, 50), 23u);
    EXPECT_EQ(byte_offset_of_utf16(kText, 99), 23u);
}

// Counting on from a known character start gives what counting from the start gives.
TEST(AccessTextOffsets, CountingOnFromAKnownPlace) {
    const TextPlace emoji{8, 5};
    EXPECT_EQ(char_place(kText, emoji, 16), (TextPlace{16, 10}));
    EXPECT_EQ(char_place(kText, emoji, 10), emoji);  // inside the emoji
    EXPECT_EQ(char_place(kText, emoji, 99), (TextPlace{23, 14}));
    const std::string_view ascii = "0123456789abcdefghij";  // whole words of eight bytes, and more
    EXPECT_EQ(char_place(ascii, {3, 3}, 19), (TextPlace{19, 19}));
}

// Each byte outside a well-formed sequence is one character of one unit.
TEST(AccessTextOffsets, BrokenUtf8CountsByteByByte) {
    struct Case {
        std::string_view text;
        std::size_t chars;
        std::size_t units;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         3, 3},
        {"\xC5", 1, 1},              // ł cut short
        {"\xE2\x82", 2, 2},          // € cut short
        {"\xE2\x82x", 3, 3},         // € cut short before more text
        {"\xC0\xAF", 2, 2},          // an overlong '/'
        {"\xED\xA0\x80", 3, 3},      // an encoded surrogate
        {"\xF4\x90\x80\x80", 4, 4},  // past U+10FFFF
        {"\x80ł", 2, 2},             // a stray continuation byte
        {"\xF0\x9F\x98\x80", 1, 2},  // the same bytes well formed: one emoji
        {"\xF0\x9F\x98", 3, 3},      // the emoji cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(char_length(c.text), c.chars);
        EXPECT_EQ(utf16_length(c.text), c.units);
        EXPECT_EQ(byte_offset_of_char(c.text, c.chars), c.text.size());
        EXPECT_EQ(byte_offset_of_utf16(c.text, c.units), c.text.size());
    }
    EXPECT_EQ(char_offset("\xE2\x82x", 1), 1u);  // the second broken byte is a character
    EXPECT_EQ(byte_offset_of_char("\xE2\x82x", 2), 2u);
}

TEST(AccessTextOffsets, CharacterWordAndLineAroundAnOffset) {
    struct Case {
        std::string_view text;
        std::size_t offset;
        CharSpan character;
        CharSpan word;
        CharSpan line;
    };
    const Case cases[] = {
        {kText, 0, {0, 1}, {0, 5}, {0, 10}},
        {kText, 3, {3, 4}, {0, 5}, {0, 10}},
        {kText, 4, {4, 5}, {0, 5}, {0, 10}},  // a space goes with the word before it
        {kText, 5, {5, 6}, {5, 7}, {0, 10}},
        {kText, 8, {8, 9}, {7, 10}, {0, 10}},
        {kText, 9, {9, 10}, {7, 10}, {0, 10}},  // the line feed ends its line
        {kText, 12, {12, 13}, {10, 14}, {10, 14}},
        {kText, 14, {14, 14}, {10, 14}, {10, 14}},  // the end
        {kText, 40, {14, 14}, {10, 14}, {10, 14}},
        {"  ab", 1, {1, 2}, {0, 2}, {0, 4}},  // before the first word
        {"  ab", 2, {2, 3}, {2, 4}, {0, 4}},
        {"ab\n", 3, {3, 3}, {0, 3}, {3, 3}},  // the empty line after a last line feed
        {"", 0, {0, 0}, {0, 0}, {0, 0}},
        {"x\xFF y", 1, {1, 2}, {0, 3}, {0, 4}},  // a broken byte is part of its word
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(c.offset));
        EXPECT_EQ(character_at(c.text, c.offset), c.character);
        EXPECT_EQ(word_at(c.text, c.offset), c.word);
        EXPECT_EQ(line_at(c.text, c.offset), c.line);
    }
}

}  // namespace
