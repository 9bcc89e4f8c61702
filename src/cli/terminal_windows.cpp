// The command line's system part on Windows: the console read as UTF-16 for the password
// prompt, and paths from UTF-8 arguments.
#include <windows.h>
// windows.h first: io.h's handle conversion needs its types.
#include <io.h>
#include <sys/stat.h>

#include "base/utf16.hpp"
#include "cli/terminal.hpp"
#include "files/long_path.hpp"
#include "files/output_file.hpp"

namespace cli {

bool is_terminal(std::FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt, std::string& into) {
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    DWORD saved = 0;
    const bool quiet = GetConsoleMode(console, &saved) != FALSE;
    if (quiet) {
        SetConsoleMode(console, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                                    ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    }
    std::fputs(prompt, err);
    std::fflush(err);
    std::wstring typed;
    bool ok = true;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (ReadConsoleW(console, &c, 1, &got, nullptr) == FALSE) {
            ok = false;
            break;
        }
        if (got == 0 || c == L'\n') {
            break;
        }
        typed.push_back(c);
    }
    if (quiet) {
        SetConsoleMode(console, saved);
    }
    std::fputc('\n', err);
    if (!typed.empty() && typed.back() == L'\r') {
        typed.pop_back();
    }
    // The console's keys come as UTF-16 whatever its code page; the password is UTF-8 on every
    // system.
    into = base::utf8_of(typed);
    SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    return ok;
}

std::filesystem::path path_arg(const std::string& arg) {
    return std::filesystem::path(std::u8string(arg.begin(), arg.end()));
}

std::string printed_path(std::FILE*, const std::filesystem::path& path) {
    return files::path_display_text(path);
}

std::optional<std::uint64_t> regular_file_size(std::FILE* f) {
    struct _stat64 st {};
    if (_fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) {
        return static_cast<std::uint64_t>(st.st_size);
    }
    return std::nullopt;
}

std::FILE* open_for_reading(const std::filesystem::path& path) {
    return _wfopen(files::system_path(path).c_str(), L"rb");
}

}  // namespace cli
