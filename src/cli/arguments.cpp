// Help texts and option parsing, the same on every system.
#include "cli/arguments.hpp"

#include "base/help_option.hpp"
#include "base/language.hpp"

namespace cli {

// tr_mark leaves the Polish source in the constant. run_command passes it through base::tr only
// when printing, so the chosen language applies.
const char* const HELP_MAIN = base::tr_mark(
    "lumenquill-cli — ukrywanie tekstu w pikselach obrazu i odczyt ukrytej\n"
    "wiadomości.\n"
    "\n"
    "  lumenquill-cli hide OKŁADKA PLIK_TEKSTU [--password-stdin] [-o WYJŚCIE]\n"
    "  lumenquill-cli reveal OBRAZ [--password-stdin]\n"
    "  lumenquill-cli info OBRAZ\n"
    "  lumenquill-cli --version\n"
    "\n"
    "Szczegóły: lumenquill-cli POLECENIE --help\n"
    "Język: --lang=KOD (np. --lang=en) albo zmienna LUMENQUILL_LANG, bez nich język\n"
    "systemu.\n");

// The exit codes listed here, 0, 1 and 64, must stay equal to EXIT_OK, EXIT_FAILED and EXIT_USAGE
// in catalogue/report.hpp.
const char* const HELP_HIDE = base::tr_mark(
    "lumenquill-cli hide OKŁADKA PLIK_TEKSTU [--password-stdin] [-o WYJŚCIE]\n"
    "\n"
    "Ukrywa tekst z PLIK_TEKSTU (UTF-8, UTF-16 lub Windows-1250) w obrazie OKŁADKA\n"
    "(PNG, BMP, JPEG) i zapisuje nowy plik PNG obok okładki jako\n"
    "{nazwa}_lumenquill.png albo pod ścieżką WYJŚCIE. Istniejący plik nigdy nie jest\n"
    "nadpisywany. Na standardowe wyjście trafia ścieżka zapisanego pliku.\n"
    "PLIK_TEKSTU „-” to standardowe wejście; z --password-stdin tylko wtedy, gdy\n"
    "hasło jest wpisywane w terminalu. W Windows tekst z potoku musi być w UTF-8: w\n"
    "cmd wpisz najpierw „chcp 65001”, w PowerShell ustaw $OutputEncoding na UTF-8,\n"
    "albo podaj plik z tekstem („< plik.txt” czyta go jak plik).\n"
    "\n"
    "  --password-stdin  hasło z całego standardowego wejścia (bez jednego końcowego\n"
    "                    znaku nowej linii, tylko UTF-8), a z terminala: wpisane dwa\n"
    "                    razy, bez echa; puste hasło jest odrzucane. W cmd „echo\n"
    "                    hasło | …” przekazuje też spację sprzed „|”: pisz „echo\n"
    "                    hasło| …”\n"
    "  -o WYJŚCIE        ścieżka pliku wynikowego, z rozszerzeniem .png\n"
    "\n"
    "Kody wyjścia: 0 zapisano, 1 odmowa lub błąd, 64 błędne użycie.\n");

// Codes 0, 1, 2, 3 and 64 here match EXIT_OK, EXIT_FAILED, EXIT_NO_MESSAGE, EXIT_NEED_PASSWORD and
// EXIT_USAGE.
const char* const HELP_REVEAL = base::tr_mark(
    "lumenquill-cli reveal OBRAZ [--password-stdin]\n"
    "\n"
    "Odczytuje wiadomość ukrytą w OBRAZ i wypisuje jej tekst (UTF-8) na standardowe\n"
    "wyjście, bez niczego dodanego. Gdy wiadomość wymaga hasła, a standardowe\n"
    "wejście to terminal, pyta o nie (bez echa).\n"
    "\n"
    "  --password-stdin  hasło z całego standardowego wejścia (bez jednego końcowego\n"
    "                    znaku nowej linii, tylko UTF-8), a z terminala: wpisane bez\n"
    "                    echa. W cmd „echo hasło | …” przekazuje też spację sprzed\n"
    "                    „|”: pisz „echo hasło| …”\n"
    "\n"
    "Kody wyjścia: 0 odczytano, 1 nie można wczytać obrazu lub hasła, 2 brak\n"
    "poprawnej wiadomości, 3 wiadomość wymaga hasła, 64 błędne użycie.\n");

const char* const HELP_INFO = base::tr_mark(
    "lumenquill-cli info OBRAZ\n"
    "\n"
    "Wypisuje wymiary obrazu, jego pojemność, najdłuższą wiadomość, jaka się w nim\n"
    "zmieści (bez hasła i z hasłem), i to, co znajduje sprawdzenie bez hasła.\n"
    "\n"
    "Kody wyjścia: 0 obraz wczytano, 1 nie można wczytać obrazu, 64 błędne użycie.\n");

namespace {

// Any case, as the reader chooses its decoder by extension.
bool has_png_extension(std::string_view name) {
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // "out/a.PNG" becomes "a.PNG".
    const std::string_view base = name.substr(name.find_last_of('/') + 1);
    // A bare ".png" has four characters and is refused, since the name before the extension would
    // be empty.
    if (base.size() < 5) {  // a name before ".png"
        return false;
    }
    std::string ext(base.substr(base.size() - 4));
    for (char& c : ext) {
        // Lowercases ASCII letters only, independent of locale, so ".PnG" compares equal to
        // ".png".
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ext == ".png";
}

}  // namespace

// The "--" itself is never taken as a language option, so it stays in rest for parse to see. A
// later --lang overrides an earlier one, and the other arguments keep their order. The language is
// set before parse, so usage errors already come in it.
std::vector<std::string_view> speak_chosen_language(std::vector<std::string_view> args) {
    std::optional<std::string> option;
    std::vector<std::string_view> rest;
    rest.reserve(args.size());
    bool options_done = false;
    for (const std::string_view a : args) {
        options_done = options_done || a == "--";
        // code holds a value only for a --lang argument before any "--"; after "--" the argument
        // is never tested.
        if (auto code = options_done ? std::nullopt : base::lang_option(a)) {
            option = std::move(code);
        } else {
            rest.push_back(a);
        }
    }
    // Per HELP_MAIN, the option comes first, then LUMENQUILL_LANG, then the system's language.
    base::use_language(base::choose_language(base::language_sources(std::move(option))));
    return rest;
}

// The help flag does not stop the loop, so an unknown option after it is still reported. An option
// the command does not allow, such as --password-stdin for info, falls through to UnknownOption.
// Each repeated -o is checked, and the last one stays.
stego_codec::Result<Args, catalogue::Usage> parse(std::span<const std::string_view> args,
                                                  bool allows_password, bool allows_output) {
    Args parsed;
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!options_done && a == "--") {
            options_done = true;
        } else if (!options_done && base::asks_for_help(a)) {
            parsed.help = true;
        } else if (!options_done && a == "--password-stdin" && allows_password) {
            parsed.password_stdin = true;
        } else if (!options_done && a == "-o" && allows_output) {
            if (i + 1 >= args.size()) {
                // "-o" as the last argument has no detail to report.
                return catalogue::Usage{catalogue::UsageProblem::MissingOutputPath, {}};
            }
            // Takes the next argument as the path even if it starts with '-' or is "--".
            parsed.output = std::string(args[++i]);
            if (!has_png_extension(*parsed.output)) {
                return catalogue::Usage{catalogue::UsageProblem::OutputNotPng, *parsed.output};
            }
        } else if (!options_done && a.size() > 1 && a[0] == '-') {
            return catalogue::Usage{catalogue::UsageProblem::UnknownOption, std::string(a)};
        } else {
            parsed.positional.emplace_back(a);
        }
    }
    // The positional count is not checked here; each command checks its own.
    return parsed;
}

}  // namespace cli
