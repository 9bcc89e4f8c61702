// Appends the console's input and output code pages to a file, for the console test under Wine;
// with a third argument it first sets both to that code page.
// Usage: console_code_page_probe FILE [CODE_PAGE]
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 64;
    }
    if (argc > 2) {
        const auto code_page = static_cast<UINT>(std::strtoul(argv[2], nullptr, 10));
        SetConsoleCP(code_page);
        SetConsoleOutputCP(code_page);
    }
    std::FILE* f = std::fopen(argv[1], "a");
    if (f == nullptr) {
        return 1;
    }
    std::fprintf(f, "%u %u\n", GetConsoleCP(), GetConsoleOutputCP());
    return std::fclose(f) == 0 ? 0 : 1;
}
