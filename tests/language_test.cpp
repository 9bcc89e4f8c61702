// Which language the programs choose from their command line and environment, and numbers and
// texts in the chosen one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/language.hpp"
#include "base/number_format.hpp"

namespace {

using base::LanguageSources;
using Var = std::optional<std::string>;
// An empty optional means the variable is absent. A set but empty value is passed as "", and the
// table expects an empty LC_ALL to be treated like an absent one.
const Var unset;

// Back to Polish after each test: the language is process-wide.
class Language : public ::testing::Test {
  protected:
    void TearDown() override { base::use_language("pl"); }
};

// The table fixes the order of sources: --lang, then LUMENQUILL_LANG, then LANGUAGE (only under a
// real locale), LC_ALL, LC_MESSAGES, LANG, or else the Windows list. A name with no catalogue
// gives English when it comes from a real locale or --lang (de_DE gives "en"). C, POSIX, nothing
// set and an empty list all give Polish.
TEST(ChooseLanguage, FromTheCommandLineTheEnvironmentAndWindowsLanguageList) {
    struct Case {
        const char* what;
        LanguageSources sources;
        const char* chosen;
    };
    // The arguments follow the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    const auto posix = [](Var language, Var lc_all, Var lc_messages, Var lang) {
        return LanguageSources{.language = std::move(language),
                               .lc_all = std::move(lc_all),
                               .lc_messages = std::move(lc_messages),
                               .lang = std::move(lang)};
    };
    // Only the Windows list is set here, so every POSIX variable and the option stay unset.
    const auto windows = [](std::vector<std::string> list) {
        return LanguageSources{.ui_languages = std::move(list)};
    };
    const Case cases[] = {
        {"nothing set", {}, "pl"},
        {"LANG=C", posix(unset, unset, unset, "C"), "pl"},
        {"LANG=C.UTF-8", posix(unset, unset, unset, "C.UTF-8"), "pl"},
        {"LANG=POSIX", posix(unset, unset, unset, "POSIX"), "pl"},
        {"LANG=pl_PL.UTF-8", posix(unset, unset, unset, "pl_PL.UTF-8"), "pl"},
        {"LANG=en_US.UTF-8", posix(unset, unset, unset, "en_US.UTF-8"), "en"},
        {"LANG=en_GB", posix(unset, unset, unset, "en_GB"), "en"},
        {"a real locale without a catalogue", posix(unset, unset, unset, "de_DE.UTF-8"), "en"},
        {"LANG with a modifier", posix(unset, unset, unset, "pl_PL@euro"), "pl"},
        {"LC_ALL before LANG", posix(unset, "pl_PL.UTF-8", unset, "en_US.UTF-8"), "pl"},
        {"LC_MESSAGES before LANG", posix(unset, unset, "en_US.UTF-8", "pl_PL.UTF-8"), "en"},
        {"empty LC_ALL is unset", posix(unset, "", unset, "en_US.UTF-8"), "en"},
        {"LC_ALL=C over LANG", posix(unset, "C", unset, "en_US.UTF-8"), "pl"},
        {"LANGUAGE first", posix("en", unset, unset, "pl_PL.UTF-8"), "en"},
        {"LANGUAGE: first with a catalogue", posix("de:fr:pl", unset, unset, "en_US.UTF-8"), "pl"},
        {"LANGUAGE: none with a catalogue", posix("de:fr", unset, unset, "pl_PL.UTF-8"), "pl"},
        {"LANGUAGE ignored under C", posix("en", unset, unset, "C.UTF-8"), "pl"},
        {"LANGUAGE ignored with no locale", posix("en", unset, unset, unset), "pl"},
        {"LANGUAGE with empty items", posix("::en_US", unset, unset, "de_DE"), "en"},
        {"LUMENQUILL_LANG over the locale",
         LanguageSources{.lumenquill_lang = "en", .lang = "pl_PL.UTF-8"}, "en"},
        {"LUMENQUILL_LANG without a catalogue falls through",
         LanguageSources{.lumenquill_lang = "xx", .lang = "pl_PL.UTF-8"}, "pl"},
        {"--lang over LUMENQUILL_LANG", LanguageSources{.option = "pl", .lumenquill_lang = "en"},
         "pl"},
        {"--lang with a region", LanguageSources{.option = "en-US"}, "en"},
        {"--lang in capitals", LanguageSources{.option = "EN_us"}, "en"},
        {"--lang=C", LanguageSources{.option = "C", .lang = "en_US.UTF-8"}, "pl"},
        {"LANGUAGE=C", posix("C:en", unset, unset, "en_US.UTF-8"), "pl"},
        {"--lang without a catalogue", LanguageSources{.option = "de"}, "en"},
        {"Windows: Polish", windows({"pl-PL"}), "pl"},
        {"Windows: English", windows({"en-US", "pl-PL"}), "en"},
        {"Windows: first with a catalogue", windows({"de-DE", "pl-PL", "en-US"}), "pl"},
        {"Windows: none with a catalogue", windows({"de-DE", "fr-FR"}), "en"},
        {"Windows: no list", windows({}), "pl"},
    };
    for (const Case& c : cases) {
        // The case's description is streamed so that a failing row can be found in the table.
        EXPECT_EQ(base::choose_language(c.sources), c.chosen) << c.what;
    }
}

// Only the exact "--lang=" prefix is taken. An empty value comes back as "", which is not the same
// as nullopt, the result for any other argument.
TEST(ChooseLanguage, LangOption) {
    EXPECT_EQ(base::lang_option("--lang=en"), "en");
    EXPECT_EQ(base::lang_option("--lang="), "");
    EXPECT_EQ(base::lang_option("--language=en"), std::nullopt);
    EXPECT_EQ(base::lang_option("en"), std::nullopt);
}

// Polish groups with a space, uses a decimal comma and puts a space before "%". English uses
// commas and a point. format_kib divides by 1024 and keeps two places without grouping: 1234567 /
// 1024 = 1205.6318 gives "1205,63". format_percent takes hundredths, so 123456 gives 1234.56, and
// that value is grouped.
TEST_F(Language, NumbersFollowTheLanguage) {
    struct Case {
        const char* language;
        std::uint64_t n;
        const char* grouped;
        const char* kib;
        std::uint64_t hundredths;
        const char* percent;
    };
    const Case cases[] = {
        {"pl", 1052, "1 052", "1,03", 2, "0,02 %"},
        {"pl", 999, "999", "0,98", 10000, "100,00 %"},
        {"pl", 1234567, "1 234 567", "1205,63", 123456, "1 234,56 %"},
        {"en", 1052, "1,052", "1.03", 2, "0.02%"},
        {"en", 999, "999", "0.98", 10000, "100.00%"},
        {"en", 1234567, "1,234,567", "1205.63", 123456, "1,234.56%"},
    };
    for (const Case& c : cases) {
        // The language is switched inside the loop, and the fixture's TearDown puts Polish back
        // afterwards.
        base::use_language(c.language);
        EXPECT_EQ(base::group_digits(c.n), c.grouped) << c.language << " " << c.n;
        EXPECT_EQ(base::format_kib(c.n), c.kib) << c.language << " " << c.n;
        EXPECT_EQ(base::format_percent(c.hundredths), c.percent)
            << c.language << " " << c.hundredths;
    }
}

TEST_F(Language, TextsAreLookedUpInTheChosenLanguageOnly) {
    // This relies on Polish being current at the start, which each earlier test's TearDown
    // ensures.
    EXPECT_EQ(base::current_language(), "pl");
    EXPECT_STREQ(base::tr("{percent} %"), "{percent} %");
    base::use_language("en");
    EXPECT_EQ(base::current_language(), "en");
    EXPECT_STREQ(base::tr("{percent} %"), "{percent}%");
    // Not in the catalogue: the Polish key itself.
    const char* missing = "Tego tekstu nie ma w katalogu.";
    EXPECT_EQ(base::tr(missing), missing);
    // "xx" has no catalogue, so it gives Polish rather than keeping the English chosen before.
    base::use_language("xx");
    EXPECT_EQ(base::current_language(), "pl");
}

TEST_F(Language, EnglishPluralHasTwoForms) {
    const char* key = "{n} znaków";
    // Under Polish the same key is passed as all three forms, so any form that is picked returns
    // the key.
    EXPECT_STREQ(base::trn(1, key, key, key), key);
    base::use_language("en");
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "{n} characters"}, {1, "{n} character"}, {2, "{n} characters"}, {21, "{n} characters"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(base::trn(c.n, key, key, key), c.text) << c.n;
    }
    // A text with a count the catalogue lacks: Polish's forms.
    EXPECT_STREQ(base::trn(3, "1", "2", "5"), "2");
}

// From the table: 1 gives the first form. A last digit of 2 to 4 gives the second form, except 12
// to 14. Every other count, 0 included, gives the third form. Traced: 22 → "2", 112 → "5", 102 →
// "2".
TEST(PolishPlural, ThreeForms) {
    const struct {
        std::uint64_t n;
        const char* form;
    } cases[] = {{0, "5"},   {1, "1"},   {2, "2"},   {4, "2"},      {5, "5"},  {11, "5"},
                 {12, "5"},  {14, "5"},  {21, "5"},  {22, "2"},     {24, "2"}, {25, "5"},
                 {101, "5"}, {102, "2"}, {112, "5"}, {1000000, "5"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(base::trn(c.n, "1", "2", "5"), c.form) << c.n;
    }
}

TEST(Fill, ReplacesNamedPlaceholders) {
    // A placeholder that appears twice is replaced at each place.
    EXPECT_EQ(base::fill("{a} z {b} ({a})", {{"a", "1"}, {"b", "2"}}), "1 z 2 (1)");
    // Names with no value are kept as written, and so is a lone "{" with no closing brace.
    EXPECT_EQ(base::fill("{unknown} {a}", {{"a", "x"}}), "{unknown} x");
    EXPECT_EQ(base::fill("no braces", {}), "no braces");
    EXPECT_EQ(base::fill("open { only", {{"a", "x"}}), "open { only");
    // Inserted values are not scanned again, so a value that itself looks like a placeholder stays
    // literal.
    EXPECT_EQ(base::fill("{a}", {{"a", "{a}"}}), "{a}");
}

}  // namespace
