// The window program's start-up messages on Windows: the command line in UTF-16, the parent's
// console for --help and --version, and a message box for why it cannot start.
#include <windows.h>
// windows.h first: shellapi.h and io.h need its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "base/utf16.hpp"
#include "platform/start_up.hpp"

namespace platform {

namespace {

bool has_standard_output() {
    const HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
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

std::filesystem::path argument_path(const std::string& arg) {
    return {std::u8string(arg.begin(), arg.end())};
}

bool write_output(std::string_view text) {
    if (!has_standard_output() && AttachConsole(ATTACH_PARENT_PROCESS) != FALSE) {
        // The console takes UTF-16 whatever its code page.
        const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
        const std::wstring wide = base::utf16_of(text);
        DWORD written = 0;
        const bool ok = console != INVALID_HANDLE_VALUE &&
                        WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()),
                                      &written, nullptr) != FALSE;
        if (console != INVALID_HANDLE_VALUE) {
            CloseHandle(console);
        }
        FreeConsole();
        return ok;
    }
    // Byte for byte, as lumenquill-cli writes it: no CRLF translation.
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

void show_fatal_message(std::string_view text) {
    _setmode(_fileno(stderr), _O_BINARY);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    MessageBoxW(nullptr, base::utf16_of(text).c_str(), L"Lumenquill", MB_OK | MB_ICONERROR);
}

}  // namespace platform
