// lumenquill-cli: the codec and the image files from the command line, no GUI.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.hpp"
#include "cli/commands.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h and io.h need its types.
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <csignal>
#include <cstdlib>
#include <exception>

#include "base/language.hpp"
#include "base/running_mark.hpp"
#include "base/utf16.hpp"

namespace {

// The console's code pages as the program found them. cmd keeps whatever code page the last
// program left, and older programs print garbage in UTF-8, so they are put back however the
// program ends: a return, exit(), Ctrl-C, the window closed, std::terminate.
UINT saved_input_code_page = 0;
UINT saved_output_code_page = 0;

void restore_code_pages() {
    if (saved_output_code_page != 0 && GetConsoleOutputCP() != saved_output_code_page) {
        SetConsoleOutputCP(saved_output_code_page);
    }
    if (saved_input_code_page != 0 && GetConsoleCP() != saved_input_code_page) {
        SetConsoleCP(saved_input_code_page);
    }
}

// FALSE passes the event on: the default handler still ends the process.
BOOL WINAPI restore_on_console_event(DWORD) {
    restore_code_pages();
    return FALSE;
}

void use_utf8_console() {
    saved_input_code_page = GetConsoleCP();
    saved_output_code_page = GetConsoleOutputCP();
    std::atexit(restore_code_pages);
    // The system calls the last registered console handler first. msvcrt registers its own at
    // the first signal(SIGINT), and a C handler it calls may end the process there (the output
    // clean-up does): registered now, it comes after the restore.
    std::signal(SIGINT, SIG_DFL);
    SetConsoleCtrlHandler(restore_on_console_event, TRUE);
    static const std::terminate_handler next = std::set_terminate([] {
        restore_code_pages();
        next();
    });
    SetConsoleOutputCP(CP_UTF8);
}

bool is_console(std::FILE* f) {
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), &mode) != FALSE;
}

// msvcrt writes an unbuffered stream a byte at a time, and a console given a UTF-8 character
// in pieces shows garbage: on a console both streams are buffered and flushed whole.
void buffer_console_streams() {
    for (std::FILE* f : {stdout, stderr}) {
        if (is_console(f)) {
            std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
        }
    }
}

// Started with a double click from Explorer: the console is this process's alone and closes
// when it ends, so the usage is shown until a key is pressed. Redirected streams mean a script.
bool started_from_explorer() {
    DWORD processes[2] = {};
    return GetConsoleProcessList(processes, 2) == 1 && is_console(stdin) && is_console(stdout);
}

// The command line as UTF-8, from its UTF-16 original: the ANSI code page would lose
// characters it lacks.
std::vector<std::string> utf8_arguments() {
    std::vector<std::string> out;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return out;
    }
    for (int i = 1; i < argc; ++i) {
        out.push_back(base::utf8_of(argv[i]));
    }
    LocalFree(argv);
    return out;
}

}  // namespace

int main() {
    // Messages and revealed texts pass byte for byte, as on Linux: no CRLF translation, no
    // end of input at a 0x1A byte. The console shows them as UTF-8.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    base::hold_running_mark();
    use_utf8_console();
    buffer_console_streams();
    const std::vector<std::string> utf8 = utf8_arguments();
    const std::vector<std::string_view> args =
        cli::speak_chosen_language({utf8.begin(), utf8.end()});
    if (utf8.empty() && started_from_explorer()) {
        std::fputs(base::tr(cli::HELP_MAIN), stdout);
        std::fputs(base::tr("\nTo program wiersza poleceń: uruchamia się go w oknie terminala\n"
                            "(cmd lub PowerShell), np. lumenquill-cli --help.\n"
                            "Program okienkowy to lumenquill.exe.\n"
                            "\nNaciśnij dowolny klawisz, aby zamknąć to okno.\n"),
                   stdout);
        std::fflush(stdout);
        static_cast<void>(_getch());
        return cli::EXIT_USAGE;
    }
    return cli::run(args, stdin, stdout, stderr);
}
#else
#include <csignal>

int main(int argc, char** argv) {
    // A reader that went away is a failed write to standard output, reported and undone as on a
    // full disk, never a death halfway (after the output was named, before its path was told).
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string_view> args = cli::speak_chosen_language({argv + 1, argv + argc});
    return cli::run(args, stdin, stdout, stderr);
}
#endif
