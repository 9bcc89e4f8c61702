// The language both programs speak, chosen once at start, and the lookup of their texts in it.
// The Polish text is the key: with Polish chosen, or a text missing from the catalogue, the key
// itself is shown.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// The program's own language, which needs no catalogue.
inline constexpr std::string_view SOURCE_LANGUAGE = "pl";

// Where a language may be asked for, as the process found them at start; unset is nullopt.
struct LanguageSources {
    std::optional<std::string> option{};           // --lang=CODE
    std::optional<std::string> lumenquill_lang{};  // LUMENQUILL_LANG
    // Read on Linux only, as gettext reads them.
    std::optional<std::string> language{};  // LANGUAGE, a colon-separated list
    std::optional<std::string> lc_all{};
    std::optional<std::string> lc_messages{};
    std::optional<std::string> lang{};
    // Windows: the user's preferred UI languages, most preferred first ("de-DE").
    std::vector<std::string> ui_languages{};
};

// The code of the language to speak: the first one asked for that has a catalogue (Polish
// included). None asked for, or only C/POSIX, gives Polish; a real language without a catalogue
// gives English, which its reader is likelier to read than Polish.
[[nodiscard]] std::string_view choose_language(const LanguageSources& sources);

// The sources of this process: `option` from the command line, the rest from the system.
[[nodiscard]] LanguageSources language_sources(std::optional<std::string> option);

// The value of a "--lang=CODE" argument, when `arg` is one.
[[nodiscard]] std::optional<std::string> lang_option(std::string_view arg);

// Chooses the language for the rest of the process; call before any text is looked up and
// before any other thread starts.
void use_language(std::string_view code);
[[nodiscard]] std::string_view current_language();

// Marks a text for the catalogue where it is defined, for looking up where it is shown.
[[nodiscard]] constexpr const char* tr_mark(const char* polish) {
    return polish;
}

// The text in the chosen language.
[[nodiscard]] const char* tr(const char* polish);
[[nodiscard]] std::string_view tr(std::string_view polish);

// A text with a count: Polish's three forms (1; 2–4, 22–24 …; 5–21, 25 …), keyed by the first
// and the last.
[[nodiscard]] const char* trn(std::uint64_t n, const char* one, const char* few, const char* many);

// The text with each "{name}" replaced by its value; unknown names stay as written.
[[nodiscard]] std::string fill(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace base
