// --help and --version in the style of lumenquill-cli, an image to open, and one usage line for
// anything else.
#include "app/window/program_arguments.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "base/help_option.hpp"
#include "base/language.hpp"
#include "base/system_error_text.hpp"
#include "platform/start_up.hpp"
// Generated at configure time from project() in the top CMakeLists.txt.
#include "lq_version.hpp"

namespace app {

namespace {

constexpr const char* HELP = base::tr_mark(
    "lumenquill — okno do ukrywania tekstu w pikselach obrazu i odczytu ukrytej\n"
    "wiadomości.\n"
    "\n"
    "  lumenquill            otwiera okno programu\n"
    "  lumenquill OBRAZ      otwiera okno z obrazem: z ukrytą wiadomością na stronie\n"
    "                        „Dekodowanie”, każdy inny jako obraz do ukrycia tekstu\n"
    "  lumenquill --help     wypisuje tę pomoc\n"
    "  lumenquill --version  wypisuje wersję programu\n"
    "\n"
    "Język: --lang=KOD (np. --lang=en) albo zmienna LUMENQUILL_LANG, bez nich język\n"
    "systemu.\n"
    "Z wiersza poleceń i w skryptach: lumenquill-cli --help\n");

int print(std::string_view text) {
    errno = 0;
    if (platform::write_output(text)) {
        return 0;
    }
    const std::string why =
        base::fill(base::tr("lumenquill: nie udało się zapisać na standardowe wyjście: {reason}."),
                   {{"reason", base::errno_text(errno)}});
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

}  // namespace

std::variant<int, WindowStart> answer_arguments(std::span<const std::string> given) {
    // The language first, so that whatever follows speaks it.
    std::optional<std::string> lang;
    std::vector<std::string> args;
    for (const std::string& a : given) {
        if (auto code = base::lang_option(a)) {
            lang = std::move(code);
        } else {
            args.push_back(a);
        }
    }
    base::use_language(base::choose_language(base::language_sources(std::move(lang))));
    if (args.empty()) {
        return WindowStart{};
    }
    const std::string& first = args.front();
    const bool help = base::asks_for_help(first);
    const bool option = first.starts_with('-');
    if (args.size() == 1 && help) {
        return print(base::tr(HELP));
    }
    if (args.size() == 1 && first == "--version") {
        return print("lumenquill " LQ_VERSION "\n");
    }
    // Whatever the file is, the window says what became of it.
    if (args.size() == 1 && !option) {
        return WindowStart{platform::argument_path(first)};
    }
    const std::string problem =
        help || first == "--version" || !option
            ? std::string(base::tr("za dużo argumentów"))
            : base::fill(base::tr("nieznany argument {argument}"), {{"argument", first}});
    // Several files dropped on the program's icon arrive here too: on Windows a message box
    // says so.
    platform::show_fatal_message(
        base::fill(base::tr("lumenquill: {problem} (użycie: lumenquill [--help | --version | "
                            "OBRAZ])"),
                   {{"problem", problem}}));
    return EXIT_USAGE;
}

}  // namespace app
