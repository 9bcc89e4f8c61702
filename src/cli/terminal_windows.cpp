// The command line's system part on Windows: the console read as UTF-16 for the password
// prompt, and paths from UTF-8 arguments.
#include <windows.h>
// windows.h first: io.h's handle conversion needs its types.
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <span>

#include "cli/terminal.hpp"
#include "files/disk/long_path.hpp"
#include "files/output/output_file.hpp"

namespace cli {

namespace {

// The console whose echo a prompt turned off, and its mode before: a Ctrl-C, Ctrl-Break or
// closed window ends the process on another thread, which puts the mode back first.
HANDLE quiet_console = nullptr;
DWORD found_mode = 0;

// FALSE passes the event on: the default handler still ends the process.
BOOL WINAPI restore_mode_on_console_event(DWORD) {
    SetConsoleMode(quiet_console, found_mode);
    return FALSE;
}

// The UTF-8 of one code point, as much of it as still fits: a password cut short is refused
// by its length anyway.
void put_utf8(SecretText& into, char32_t cp) {
    char bytes[4] = {};
    std::size_t n = 0;
    if (cp < 0x80) {
        bytes[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (cp >> 6));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (cp >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (cp >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    for (std::size_t i = 0; i < n && !into.full(); ++i) {
        into.room()[0] = bytes[i];
        into.added(1);
    }
    SecureZeroMemory(bytes, sizeof bytes);
}

}  // namespace

bool is_terminal(std::FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

bool is_screen(std::FILE* f) {
    // _isatty also holds for the NUL device; only a console has a console mode.
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), &mode) != FALSE;
}

bool may_carry_code_page_text(std::FILE* f) {
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) == FILE_TYPE_PIPE;
}

bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt, SecretText& into) {
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    DWORD saved = 0;
    const bool quiet = GetConsoleMode(console, &saved) != FALSE;
    if (quiet) {
        quiet_console = console;
        found_mode = saved;
        SetConsoleCtrlHandler(restore_mode_on_console_event, TRUE);
        SetConsoleMode(console, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                                    ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    }
    std::fputs(prompt, err);
    std::fflush(err);
    // The console's keys come as UTF-16 whatever its code page; the password is UTF-8 on every
    // system. Each key goes straight into the password, so no other buffer holds it.
    bool ok = true;
    wchar_t c = 0;
    wchar_t high = 0;  // the first half of a surrogate pair
    for (;;) {
        DWORD got = 0;
        if (ReadConsoleW(console, &c, 1, &got, nullptr) == FALSE) {
            ok = false;
            break;
        }
        if (got == 0 || c == L'\n') {
            break;
        }
        if (high != 0 && c >= 0xDC00 && c <= 0xDFFF) {
            put_utf8(into, 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{c} - 0xDC00));
            high = 0;
            continue;
        }
        if (high != 0) {
            put_utf8(into, 0xFFFD);
            high = 0;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            high = c;
        } else {
            put_utf8(into, (c >= 0xDC00 && c <= 0xDFFF) ? char32_t{0xFFFD} : char32_t{c});
        }
    }
    if (high != 0) {
        put_utf8(into, 0xFFFD);
    }
    SecureZeroMemory(&c, sizeof c);
    SecureZeroMemory(&high, sizeof high);
    if (quiet) {
        SetConsoleMode(console, saved);
        SetConsoleCtrlHandler(restore_mode_on_console_event, FALSE);
    }
    // The Enter typed without echo moved nothing: end the prompt's line before anything else
    // is written (a console's streams are fully buffered here, and stdout may come first).
    std::fputc('\n', err);
    std::fflush(err);
    if (into.text().ends_with('\r')) {
        into.drop_back(1);
    }
    return ok;
}

bool read_all(std::FILE* in, SecretText& into) {
    // _read on a binary stream goes straight to ReadFile, with no buffer of the C library's.
    const int fd = _fileno(in);
    while (!into.full()) {
        const std::span<char> room = into.room();
        const int got = _read(fd, room.data(),
                              static_cast<unsigned>(std::min<std::size_t>(room.size(), 1U << 30)));
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        into.added(static_cast<std::size_t>(got));
    }
    return true;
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
