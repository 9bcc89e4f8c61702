// --help and --version in the style of lumenquill-cli, and one usage line for anything else.
#include "app/program_arguments.hpp"

#include <cerrno>
#include <cstdio>

#include "base/system_error_text.hpp"
#include "platform/start_up.hpp"
// Generated at configure time from project() in the top CMakeLists.txt.
#include "lq_version.hpp"

namespace app {

namespace {

constexpr const char* HELP =
    "lumenquill — okno do ukrywania tekstu w pikselach obrazu i odczytu ukrytej wiadomości.\n"
    "\n"
    "  lumenquill            otwiera okno programu\n"
    "  lumenquill --help     wypisuje tę pomoc\n"
    "  lumenquill --version  wypisuje wersję programu\n"
    "\n"
    "Z wiersza poleceń i w skryptach: lumenquill-cli --help\n";

int print(std::string_view text) {
    errno = 0;
    if (platform::write_output(text)) {
        return 0;
    }
    const std::string why =
        "lumenquill: nie udało się zapisać na standardowe wyjście: " + base::errno_text(errno) +
        ".";
    std::fprintf(stderr, "%s\n", why.c_str());
    return 1;
}

}  // namespace

std::optional<int> answer_arguments(std::span<const std::string> args) {
    if (args.empty()) {
        return std::nullopt;
    }
    const std::string& first = args.front();
    const bool help = first == "--help" || first == "-h";
    if (args.size() == 1 && help) {
        return print(HELP);
    }
    if (args.size() == 1 && first == "--version") {
        return print("lumenquill " LQ_VERSION "\n");
    }
    const std::string problem =
        help || first == "--version" ? "za dużo argumentów" : "nieznany argument " + first;
    // A file dropped on the program's icon arrives here too: on Windows a message box says so.
    platform::show_fatal_message("lumenquill: " + problem +
                                 " (użycie: lumenquill [--help | --version])");
    return EXIT_USAGE;
}

}  // namespace app
