// For the console test under Wine. With one or two arguments: appends the console's input and
// output code pages to a file, after setting both to CODE_PAGE if given. With more: sets both to
// CODE_PAGE, runs COMMAND in this console and, once it has taken the console over (its output
// code page is UTF-8) and WAIT holds (a file pattern that matches; "prompt": the console's echo
// is off, as for a password; "-": nothing more), sends it EVENT (c: Ctrl-C; type:TEXT: TEXT
// and Enter as keys typed at the console; none: nothing);
// then writes the code pages and the command's status as "IN OUT STATUS" (hex), followed by the
// console's text as UTF-8, one line a row.
// Usage: console_code_page_probe FILE [CODE_PAGE [EVENT WAIT COMMAND [ARGUMENT...]]]
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string utf8_of(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// The rows of the console's screen buffer up to the cursor, trailing blanks dropped.
std::string screen_text() {
    const HANDLE screen = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(screen, &info) == FALSE) {
        return {};
    }
    std::string text;
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
        DWORD got = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), static_cast<DWORD>(row.size()), {0, y},
                                    &got);
        std::wstring line = row.substr(0, got);
        line.erase(line.find_last_not_of(L' ') + 1);
        text += utf8_of(line) + "\n";
    }
    return text;
}

// Keys as a person types them: each character pressed and released, then Enter.
void type_line(const std::wstring& text) {
    std::vector<INPUT_RECORD> keys;
    for (const wchar_t c : text + L"\r") {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD key{};
            key.EventType = KEY_EVENT;
            key.Event.KeyEvent.bKeyDown = down;
            key.Event.KeyEvent.wRepeatCount = 1;
            key.Event.KeyEvent.wVirtualKeyCode = c == L'\r' ? VK_RETURN : 0;
            key.Event.KeyEvent.uChar.UnicodeChar = c;
            keys.push_back(key);
        }
    }
    DWORD written = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), keys.data(), static_cast<DWORD>(keys.size()),
                       &written);
}

// The probe itself lives through the events it sends.
BOOL WINAPI survive(DWORD) {
    return TRUE;
}

bool ready(const wchar_t* wait) {
    if (GetConsoleOutputCP() != CP_UTF8) {
        return false;
    }
    if (std::wcscmp(wait, L"-") == 0) {
        return true;
    }
    if (std::wcscmp(wait, L"prompt") == 0) {
        DWORD mode = 0;
        return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE &&
               (mode & ENABLE_ECHO_INPUT) == 0;
    }
    WIN32_FIND_DATAW found{};
    const HANDLE h = FindFirstFileW(wait, &found);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    FindClose(h);
    return true;
}

int run(std::FILE* f, int argc, wchar_t** argv) {
    const std::wstring event = argv[3];
    std::wstring command;
    for (int i = 5; i < argc; ++i) {
        command += (i > 5 ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    }
    SetConsoleCtrlHandler(survive, TRUE);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start,
                       &child) == FALSE) {
        std::fprintf(f, "cannot start: %lu\n", GetLastError());
        return 1;
    }
    if (event != L"none") {
        bool seen = false;
        for (int i = 0; i < 1200 && !seen; ++i) {
            seen = ready(argv[4]);
            if (!seen && WaitForSingleObject(child.hProcess, 50) == WAIT_OBJECT_0) {
                break;
            }
        }
        if (!seen) {
            TerminateProcess(child.hProcess, 99);
        } else if (event.starts_with(L"type:")) {
            type_line(event.substr(5));
        } else {
            GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        }
    }
    DWORD status = 0;
    if (WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(child.hProcess, 98);
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    GetExitCodeProcess(child.hProcess, &status);
    std::fprintf(f, "%u %u %lx\n%s", GetConsoleCP(), GetConsoleOutputCP(), status,
                 screen_text().c_str());
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc < 2 || argc == 4 || argc == 5) {
        return 64;
    }
    if (argc > 2) {
        const auto code_page = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 10));
        SetConsoleCP(code_page);
        SetConsoleOutputCP(code_page);
    }
    std::FILE* f = _wfopen(argv[1], L"ab");
    if (f == nullptr) {
        return 1;
    }
    int status = 0;
    if (argc > 5) {
        status = run(f, argc, argv);
    } else {
        std::fprintf(f, "%u %u\n", GetConsoleCP(), GetConsoleOutputCP());
    }
    return std::fclose(f) == 0 ? status : 1;
}
