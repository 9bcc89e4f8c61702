// The command line's system part on Linux: termios for the password prompt.
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "cli/terminal.hpp"
#include "files/output/output_file.hpp"

namespace cli {

namespace {

// What the signal handlers need while a prompt waits; a handler reaches only what is global.
struct QuietTerminal {
    int fd = -1;      // the terminal read
    int err_fd = -1;  // where the prompt is shown
    const char* prompt = nullptr;
    std::size_t prompt_len = 0;
    termios found{};   // as the prompt found it
    termios silent{};  // the same without echo
};
QuietTerminal quiet;

// The handlers the prompt replaced, by signal number.
std::array<struct sigaction, NSIG> replaced{};
std::array<bool, NSIG> installed{};

// Signals whose default action ends the process.
constexpr std::array ENDING = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS, SIGFPE,    SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGSYS, SIGVTALRM, SIGPROF,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Signals whose default action stops it: Ctrl-Z, and reading or setting the terminal from the
// background.
constexpr std::array STOPPING = {SIGTSTP, SIGTTIN, SIGTTOU};

// The terminal as found, then the signal again under the handler that was there before (the
// default, as a rule): it is blocked while this runs and arrives on the return, so the caller
// still learns which signal ended the process. A fault arrives again from the same instruction.
void restore_and_end(int signal) {
    const int saved_errno = errno;
    ::tcsetattr(quiet.fd, TCSANOW, &quiet.found);
    ::sigaction(signal, &replaced[static_cast<std::size_t>(signal)], nullptr);
    ::raise(signal);
    errno = saved_errno;
}

// The terminal as found while stopped; when continued in the foreground, echo off again and the
// prompt once more, since the shell wrote its own lines meanwhile.
void restore_and_stop(int signal) {
    const int saved_errno = errno;
    ::tcsetattr(quiet.fd, TCSANOW, &quiet.found);
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    struct sigaction ours {};
    ::sigaction(signal, &stop, &ours);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigset_t before;
    ::raise(signal);
    // The signal, pending until now, stops the process here; SIGCONT returns from the call.
    ::sigprocmask(SIG_UNBLOCK, &just_this, &before);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(signal, &ours, nullptr);
    if (::tcgetpgrp(quiet.fd) == ::getpgrp()) {
        ::tcsetattr(quiet.fd, TCSANOW, &quiet.silent);
        // Nothing to be done in a handler if the prompt cannot be shown.
        [[maybe_unused]] const ssize_t shown =
            ::write(quiet.err_fd, quiet.prompt, quiet.prompt_len);
    }
    errno = saved_errno;
}

void install(int signal, void (*handler)(int)) {
    const auto i = static_cast<std::size_t>(signal);
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // Setting the terminal from the background raises SIGTTOU; blocked, it lets the handlers
    // set it instead of stopping inside them.
    for (const int s : STOPPING) {
        sigaddset(&action.sa_mask, s);
    }
    struct sigaction old {};
    // A signal the caller chose to ignore (nohup) stays ignored.
    installed[i] = ::sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN &&
                   ::sigaction(signal, &action, &replaced[i]) == 0;
}

// Echo off for as long as it lives, with handlers that give the terminal back however the
// process ends or stops meanwhile.
class EchoOff {
  public:
    EchoOff(int fd, std::FILE* err, const char* prompt) {
        if (::tcgetattr(fd, &quiet.found) != 0) {
            return;
        }
        active_ = true;
        quiet.fd = fd;
        quiet.err_fd = ::fileno(err);
        quiet.prompt = prompt;
        quiet.prompt_len = std::strlen(prompt);
        quiet.silent = quiet.found;
        quiet.silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        for (const int s : ENDING) {
            install(s, restore_and_end);
        }
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
            install(s, restore_and_end);
        }
        for (const int s : STOPPING) {
            install(s, restore_and_stop);
        }
        // TCSANOW: whatever was typed ahead stays to be read.
        ::tcsetattr(fd, TCSANOW, &quiet.silent);
    }
    ~EchoOff() {
        if (!active_) {
            return;
        }
        ::tcsetattr(quiet.fd, TCSANOW, &quiet.found);
        for (std::size_t i = 0; i < installed.size(); ++i) {
            if (installed[i]) {
                ::sigaction(static_cast<int>(i), &replaced[i], nullptr);
                installed[i] = false;
            }
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    bool active_ = false;
};

// One byte, retried when a signal interrupts; 0 at the end of input, -1 on an error.
ssize_t read_byte(int fd, char& c) {
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

}  // namespace

bool is_terminal(std::FILE* f) {
    return ::isatty(::fileno(f)) != 0;
}

bool is_screen(std::FILE* f) {
    return is_terminal(f);
}

bool may_carry_code_page_text(std::FILE*) {
    return false;
}

bool prompt_line(std::FILE* in, std::FILE* err, const char* prompt, SecretText& into) {
    const int fd = ::fileno(in);
    bool ok = true;
    {
        const EchoOff echo_off(fd, err, prompt);
        // Only now, so that nothing typed after the prompt can be echoed.
        std::fputs(prompt, err);
        std::fflush(err);
        // A byte at a time: nothing after the line's end is taken from the terminal, where the
        // message's text may follow.
        char c = 0;
        ssize_t got = 0;
        while ((got = read_byte(fd, c)) > 0 && c != '\n') {
            if (!into.full()) {
                into.room()[0] = c;
                into.added(1);
            }
        }
        crypto::wipe({reinterpret_cast<std::uint8_t*>(&c), 1});
        ok = got >= 0;
    }
    std::fputc('\n', err);
    if (ok && into.text().ends_with('\r')) {
        into.drop_back(1);
    }
    return ok;
}

bool read_all(std::FILE* in, SecretText& into) {
    const int fd = ::fileno(in);
    while (!into.full()) {
        const std::span<char> room = into.room();
        const ssize_t got = ::read(fd, room.data(), room.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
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
