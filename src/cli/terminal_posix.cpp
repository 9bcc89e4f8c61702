// The command line's system part on Linux: termios for the password prompt.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cli/terminal.hpp"
#include "files/output_file.hpp"

namespace cli {

bool is_terminal(std::FILE* f) {
    return ::isatty(::fileno(f)) != 0;
}

bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt, std::string& into) {
    const int fd = ::fileno(in);
    termios saved{};
    const bool quiet = ::tcgetattr(fd, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSANOW: whatever was typed ahead stays to be read.
        ::tcsetattr(fd, TCSANOW, &silent);
    }
    // Only now, so that nothing typed after the prompt can be echoed.
    std::fputs(prompt, err);
    std::fflush(err);
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        into.push_back(static_cast<char>(c));
    }
    if (quiet) {
        ::tcsetattr(fd, TCSANOW, &saved);
    }
    std::fputc('\n', err);
    if (std::ferror(in) != 0) {
        return false;
    }
    if (into.ends_with('\r')) {
        into.pop_back();
    }
    return true;
}

std::filesystem::path path_arg(const std::string& arg) {
    return std::filesystem::path(arg);
}

std::string printed_path(std::FILE* out, const std::filesystem::path& path) {
    return is_terminal(out) ? files::path_display_text(path) : path.native();
}

std::optional<std::uint64_t> regular_file_size(std::FILE* f) {
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        return static_cast<std::uint64_t>(st.st_size);
    }
    return std::nullopt;
}

std::FILE* open_for_reading(const std::filesystem::path& path) {
    return std::fopen(path.c_str(), "rb");
}

}  // namespace cli
