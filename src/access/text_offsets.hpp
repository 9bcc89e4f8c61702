// Positions in a field's UTF-8 in the units each system speaks: bytes (our own), characters
// (code points: ATK) and UTF-16 code units (UI Automation), and the character, word and line
// around a position, which ATK asks for.
//
// Text that is not valid UTF-8 (a field holds what was pasted or imported) is counted, never
// refused: each byte that does not belong to a well-formed sequence is one character of one
// UTF-16 unit, as if it were U+FFFD. A byte offset inside a character, or a UTF-16 offset
// between the two halves of a pair, means the start of that character; offsets past the end
// mean the end.
#pragma once

#include <cstddef>
#include <string_view>

namespace a11y {

[[nodiscard]] std::size_t char_offset(std::string_view utf8, std::size_t byte_offset);
[[nodiscard]] std::size_t utf16_offset(std::string_view utf8, std::size_t byte_offset);
[[nodiscard]] std::size_t byte_offset_of_char(std::string_view utf8, std::size_t char_offset);
[[nodiscard]] std::size_t byte_offset_of_utf16(std::string_view utf8, std::size_t utf16_offset);

// A place where a character starts, in bytes and in characters.
struct TextPlace {
    std::size_t byte = 0;
    std::size_t chars = 0;
    friend bool operator==(const TextPlace&, const TextPlace&) = default;
};

// Where the character holding `byte_offset` starts, counted from `from`: a place known to start a
// character, at or before `byte_offset`. Lets a caller that knows a place near the one it wants
// (the caret before a keystroke) count only the bytes between them.
[[nodiscard]] TextPlace char_place(std::string_view utf8, TextPlace from, std::size_t byte_offset);

// Whole lengths.
[[nodiscard]] inline std::size_t char_length(std::string_view utf8) {
    return char_offset(utf8, utf8.size());
}
[[nodiscard]] inline std::size_t utf16_length(std::string_view utf8) {
    return utf16_offset(utf8, utf8.size());
}

// A stretch of text in characters, [start, end).
struct CharSpan {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const CharSpan&, const CharSpan&) = default;
};

// Around a character offset: the character there (empty at the end of the text); the word
// from the start of the word at or before the offset to the start of the next one, so the
// spaces after a word go with it; the line from its start to the start of the next, with its
// line feed. A word is a run of characters other than spaces, tabs and line breaks; a line
// ends at a line feed (the lines the field wraps for display are the layout's to give).
[[nodiscard]] CharSpan character_at(std::string_view utf8, std::size_t char_offset);
[[nodiscard]] CharSpan word_at(std::string_view utf8, std::size_t char_offset);
[[nodiscard]] CharSpan line_at(std::string_view utf8, std::size_t char_offset);

}  // namespace a11y
