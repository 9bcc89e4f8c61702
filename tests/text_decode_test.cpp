// Tests for the strict text decoders and the import-time choice of text encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text_decode.hpp"
#include "text/text_file.hpp"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using text::as_bytes;
using text::Utf16Order;

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

std::string fffd(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += kFffd;
    }
    return out;
}

// ---------------------------------------------------------------------------
// decode_text_file

std::string utf16_bytes(std::u16string_view units, Utf16Order order) {
    std::string out;
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += order == Utf16Order::LittleEndian ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

// Over half of its UTF-16 high bytes are zero, as in most Polish prose.
constexpr std::u16string_view kPangram = u"Zażółć gęślą jaźń";

struct FileCase {
    const char* name;
    std::string bytes;
    std::string expected_text;
    std::string expected_format;
};

TEST(DecodeTextFile, EachRuleDecidesInOrder) {
    const std::vector<FileCase> cases = {
        {"empty file", "", "", "UTF-8"},
        {"utf8 mark stripped", "\xEF\xBB\xBFZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87", "Zażółć", "UTF-8"},
        {"utf8 mark alone", "\xEF\xBB\xBF", "", "UTF-8"},
        {"utf16le mark", utf16_bytes(u"\uFEFFZażółć", Utf16Order::LittleEndian), "Zażółć",
         "UTF-16LE"},
        {"utf16le mark alone", "\xFF\xFE", "", "UTF-16LE"},
        {"utf16be mark", utf16_bytes(u"\uFEFFZażółć", Utf16Order::BigEndian), "Zażółć", "UTF-16BE"},
        {"utf16le mark then pair", utf16_bytes(u"\uFEFF\U0001F600", Utf16Order::LittleEndian),
         "\xF0\x9F\x98\x80", "UTF-16LE"},
        {"utf16le without mark", utf16_bytes(kPangram, Utf16Order::LittleEndian),
         "Zażółć gęślą jaźń", "UTF-16LE"},
        // ASCII in UTF-16 is valid UTF-8 as well; its NULs hand it on to the UTF-16 test.
        {"ascii utf16le without mark", utf16_bytes(u"Hello", Utf16Order::LittleEndian), "Hello",
         "UTF-16LE"},
        {"ascii utf16be without mark", utf16_bytes(u"Hello", Utf16Order::BigEndian), "Hello",
         "UTF-16BE"},
        {"utf16be without mark", utf16_bytes(kPangram, Utf16Order::BigEndian), "Zażółć gęślą jaźń",
         "UTF-16BE"},
        // NULs too few for UTF-16, or UTF-16 that does not decode: the UTF-8 reading stands.
        {"utf8 with a nul", "abc\0def"s, "abc\0def"s, "UTF-8"},
        {"utf8 nuls, lone low surrogate", "\0\xDC\x80\0A\0"s, "\0\xDC\x80\0A\0"s, "UTF-8"},
        {"utf16le two zeros of four", "\xF3\0a\0"s, "óa", "UTF-16LE"},
        // Exactly n / 4 zeros is not enough for the UTF-16 guess.
        {"utf16 threshold not met", "\xF3\0ab"s, "ó\0ab"s, "Windows-1250 (ANSI)"},
        {"cp1250", "\x5A\x61\xBF\xF3\xB3\xE6", "Zażółć", "Windows-1250 (ANSI)"},
        {"cp1250 single byte", "\xB3", "ł", "Windows-1250 (ANSI)"},
        // Looks like UTF-16LE but the high surrogate is unpaired: no mark, so windows-1250.
        {"broken utf16 without mark", "\0\xD8\x41\0B\0C\0"s, "\0ŘA\0B\0C\0"s,
         "Windows-1250 (ANSI)"},
        {"utf8 mark then invalid", "\xEF\xBB\xBF\x41\xFF\x42", "\uFEFFA" + fffd(1) + "B",
         "UTF-8 (zastąpione)"},
        // Odd count after FF FE: the mark bytes themselves become replacement characters.
        {"utf16le mark odd length", "\xFF\xFE\x41\0B"s, fffd(2) + "A\0B"s, "UTF-8 (zastąpione)"},
        {"utf16be mark lone low surrogate", "\xFE\xFF\xDC\0"s, fffd(3) + "\0"s,
         "UTF-8 (zastąpione)"},
        // A failed mark hands the complete bytes on: here FE FF is read as the LE unit U+FFFE.
        {"failed be mark then utf16le", "\xFE\xFF\xD8\0A\0B\0"s, "\uFFFEØAB", "UTF-16LE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const text::DecodedTextFile got = text::decode_text_file(as_bytes(c.bytes));
        EXPECT_EQ(got.text, c.expected_text);
        EXPECT_EQ(got.format, c.expected_format);
    }
}

TEST(DecodeTextFile, MarkedZazolcCountsSixCharactersInTenBytes) {
    const auto got =
        text::decode_text_file(as_bytes("\xEF\xBB\xBFZa\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"sv));
    EXPECT_EQ(got.text.size(), 10U);
    EXPECT_EQ(text::count_scalar_values(got.text), 6U);
}

// ---------------------------------------------------------------------------
// Strict UTF-8

struct Utf8Case {
    const char* name;
    std::string_view bytes;
    bool valid;
};

TEST(StrictUtf8, AcceptsBoundariesAndRejectsMalformed) {
    const std::vector<Utf8Case> cases = {
        {"empty", ""sv, true},
        {"ascii with nul", "a\0b"sv, true},
        {"U+0080", "\xC2\x80"sv, true},
        {"U+07FF", "\xDF\xBF"sv, true},
        {"U+0800", "\xE0\xA0\x80"sv, true},
        {"U+D7FF", "\xED\x9F\xBF"sv, true},
        {"U+E000", "\xEE\x80\x80"sv, true},
        {"U+FFFF", "\xEF\xBF\xBF"sv, true},
        {"U+10000", "\xF0\x90\x80\x80"sv, true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF"sv, true},
        {"overlong 2-byte nul", "\xC0\x80"sv, false},
        {"overlong 2-byte C1", "\xC1\xBF"sv, false},
        {"overlong 3-byte", "\xE0\x80\x80"sv, false},
        {"overlong 3-byte top", "\xE0\x9F\xBF"sv, false},
        {"overlong 4-byte", "\xF0\x80\x80\x80"sv, false},
        {"overlong 4-byte top", "\xF0\x8F\xBF\xBF"sv, false},
        {"high surrogate", "\xED\xA0\x80"sv, false},
        {"low surrogate", "\xED\xBF\xBF"sv, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80"sv, false},
        {"F5 lead", "\xF5\x80\x80\x80"sv, false},
        {"FF byte", "\xFF"sv, false},
        {"lone continuation", "a\x80"sv, false},
        {"truncated 2-byte", "\xC5"sv, false},
        {"truncated 3-byte", "\xE2\x82"sv, false},
        {"truncated 4-byte", "\xF0\x9F\x98"sv, false},
        {"continuation replaced by ascii", "\xC5\x41"sv, false},
        {"extra continuation", "\xC5\xBC\xBC"sv, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::is_valid_utf8(as_bytes(c.bytes)), c.valid);
        const std::optional<std::string> decoded = text::decode_utf8(as_bytes(c.bytes));
        ASSERT_EQ(decoded.has_value(), c.valid);
        if (decoded) {
            EXPECT_EQ(*decoded, c.bytes);
        }
    }
}

// The word-at-a-time ASCII path must not skip a bad byte or split a sequence wrongly,
// wherever it falls relative to the 8-byte words.
TEST(StrictUtf8, EveryOffsetInLongAsciiIsChecked) {
    constexpr std::size_t kLength = 40;
    for (std::size_t at = 0; at < kLength; ++at) {
        SCOPED_TRACE(at);
        std::string bad(kLength, 'a');
        bad[at] = '\x80';
        EXPECT_FALSE(text::is_valid_utf8(as_bytes(bad)));

        std::string good(kLength, 'a');
        good.insert(at, "\xF0\x9F\x98\x80");
        EXPECT_TRUE(text::is_valid_utf8(as_bytes(good)));

        // Truncated at the very end: the scanner must not read past the input.
        std::string truncated(at, 'a');
        truncated += "\xF0\x9F\x98";
        EXPECT_FALSE(text::is_valid_utf8(as_bytes(truncated)));
    }
}

// ---------------------------------------------------------------------------
// Lossy UTF-8

TEST(LossyUtf8, ReplacesEachMaximalSubpart) {
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {""sv, ""},
        {"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"sv, "Zażółć"},
        {"a\xFF\x62"sv, "a" + fffd(1) + "b"},
        {"\xE0\x80"sv, fffd(2)},
        {"\xF0\x9F\x98"sv, fffd(1)},
        {"\xF0\x9F\x98\x41"sv, fffd(1) + "A"},
        {"\xED\xA0\x80"sv, fffd(3)},
        {"\xC0\xAF"sv, fffd(2)},
        {"\xF4\x90\x80\x80"sv, fffd(4)},
        {"\xE2\x82\xE2\x82\xAC"sv, fffd(1) + "€"},
        // Mixed: E1 80 | E2 | F0 91 92 | F1 BF | 41.
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41"sv, fffd(4) + "A"},
        {"abcdefgh\x80xyz"sv, "abcdefgh" + fffd(1) + "xyz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(text::decode_utf8_lossy(as_bytes(c.bytes)), c.expected);
    }
}

// ---------------------------------------------------------------------------
// UTF-16

// Swaps each pair so one table of little-endian inputs also tests big-endian decoding.
std::string swap_pairs(std::string_view le) {
    std::string be(le);
    for (std::size_t i = 0; i + 1 < be.size(); i += 2) {
        std::swap(be[i], be[i + 1]);
    }
    return be;
}

TEST(Utf16, DecodesPairsAndRejectsUnpairedSurrogates) {
    struct Case {
        const char* name;
        std::string_view le_bytes;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"empty", ""sv, ""},
        {"ascii", "A\0b\0"sv, "Ab"},
        {"nul unit", "\0\0"sv, "\0"s},
        {"two-byte", "\x42\x01"sv, "ł"},
        {"three-byte", "\xAC\x20"sv, "€"},
        {"emoji pair", "\x3D\xD8\x00\xDE"sv, "\xF0\x9F\x98\x80"},
        {"highest pair", "\xFF\xDB\xFF\xDF"sv, "\xF4\x8F\xBF\xBF"},
        {"U+FFFF", "\xFF\xFF"sv, "\xEF\xBF\xBF"},
        {"odd length", "A\0B"sv, std::nullopt},
        {"high at end", "A\0\x3D\xD8"sv, std::nullopt},
        {"high then ascii", "\x3D\xD8\x41\0"sv, std::nullopt},
        {"high then high", "\x3D\xD8\x3D\xD8\x00\xDE"sv, std::nullopt},
        {"lone low", "\x00\xDE\x41\0"sv, std::nullopt},
        {"low then high", "\x00\xDE\x3D\xD8"sv, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text::decode_utf16(as_bytes(c.le_bytes), Utf16Order::LittleEndian), c.expected);
        const std::string be = swap_pairs(c.le_bytes);
        EXPECT_EQ(text::decode_utf16(as_bytes(be), Utf16Order::BigEndian), c.expected);
    }
}

// ---------------------------------------------------------------------------
// windows-1250

TEST(Windows1250, PolishLettersAndKnownValues) {
    // Ą Ć Ę Ł Ń Ó Ś Ź Ż ą ć ę ł ń ó ś ź ż in code page 1250.
    EXPECT_EQ(text::decode_windows1250(as_bytes(
                  "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF"sv)),
              "ĄĆĘŁŃÓŚŹŻąćęłńóśźż");
    struct Case {
        std::uint8_t byte;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0x00, "\0"s},      {0x7F, "\x7F"},     {0x80, "€"},        {0x81, "\xC2\x81"},
        {0x83, "\xC2\x83"}, {0x88, "\xC2\x88"}, {0x90, "\xC2\x90"}, {0x98, "\xC2\x98"},
        {0x8A, "Š"},        {0x99, "™"},        {0xA0, "\xC2\xA0"}, {0xA1, "ˇ"},
        {0xAD, "\xC2\xAD"}, {0xC0, "Ŕ"},        {0xDF, "ß"},        {0xFF, "˙"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::uint8_t byte = c.byte;
        EXPECT_EQ(text::decode_windows1250({&byte, 1}), c.expected);
    }
}

TEST(Windows1250, EveryByteIsOneScalarAndAsciiIsUnchanged) {
    std::vector<std::uint8_t> all(256);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<std::uint8_t>(i);
    }
    const std::string out = text::decode_windows1250(all);
    EXPECT_TRUE(text::is_valid_utf8(as_bytes(out)));
    EXPECT_EQ(text::count_scalar_values(out), 256U);
    EXPECT_EQ(out.substr(0, 128), std::string(all.begin(), all.begin() + 128));
}

// ---------------------------------------------------------------------------
// Counters and the UTF-16LE guess

TEST(CountScalarValues, CountsCharactersNotBytes) {
    EXPECT_EQ(text::count_scalar_values(""), 0U);
    EXPECT_EQ(text::count_scalar_values("abc"), 3U);
    EXPECT_EQ(text::count_scalar_values("ą"), 1U);
    EXPECT_EQ(text::count_scalar_values("\xF0\x9F\x98\x80"), 1U);
    EXPECT_EQ(text::count_scalar_values("Zażółć €\xF0\x9F\x98\x80"), 9U);
}

TEST(LooksLikeUtf16Le, NeedsMoreThanAQuarterZeroHighBytes) {
    struct Case {
        std::string_view bytes;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"A\0B"sv, false},        // too short
        {"A\0B\0C"sv, false},     // odd length
        {"A\0B\0"sv, true},       // 2 > 1
        {"A\0BC"sv, false},       // 1 is not > 1
        {"\0A\0B"sv, false},      // zeros at even offsets do not count
        {"A\0BCDEFG"sv, false},   // 1 of 4 high bytes
        {"A\0B\0CDEF"sv, false},  // 2 is not > 2
        {"A\0B\0C\0DE"sv, true},  // 3 > 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        EXPECT_EQ(text::looks_like_utf16le(as_bytes(c.bytes)), c.expected);
    }
}

}  // namespace
