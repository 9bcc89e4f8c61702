// lumenquill-cli: the codec and the image files from the command line, no GUI.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: shellapi.h and io.h need its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

namespace {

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
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
        arg.pop_back();  // the terminating zero
        out.push_back(std::move(arg));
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
    SetConsoleOutputCP(CP_UTF8);
    const std::vector<std::string> utf8 = utf8_arguments();
    const std::vector<std::string_view> args(utf8.begin(), utf8.end());
    return cli::run(args, stdin, stdout, stderr);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return cli::run(args, stdin, stdout, stderr);
}
#endif
