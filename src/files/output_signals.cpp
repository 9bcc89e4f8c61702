// The signal handlers that remove an unfinished output before the process ends.
#include "files/output_signals.hpp"

#include "files/output_file.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace files {

namespace {

void remove_output_and_end(int signal) {
    remove_unfinished_output();
    // The default action, so that the caller sees the signal (status 128 + signal in a shell).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#ifdef _WIN32
// Ctrl-C, Ctrl-Break or the console window closed; FALSE passes the event on to the default
// handler, which ends the process.
BOOL WINAPI remove_output_on_console_event(DWORD) {
    remove_unfinished_output();
    return FALSE;
}
#endif

}  // namespace

#ifdef _WIN32
RemoveOutputOnSignal::RemoveOutputOnSignal() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        saved_[i] = std::signal(SIGNALS[i], remove_output_and_end);
        if (saved_[i] == SIG_IGN) {
            std::signal(SIGNALS[i], SIG_IGN);
        }
    }
    console_ = SetConsoleCtrlHandler(remove_output_on_console_event, TRUE) != FALSE;
}

RemoveOutputOnSignal::~RemoveOutputOnSignal() {
    if (console_) {
        SetConsoleCtrlHandler(remove_output_on_console_event, FALSE);
    }
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        if (saved_[i] != SIG_ERR) {
            std::signal(SIGNALS[i], saved_[i]);
        }
    }
}
#else
RemoveOutputOnSignal::RemoveOutputOnSignal() {
    struct sigaction action {};
    action.sa_handler = remove_output_and_end;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        struct sigaction old {};
        installed_[i] = ::sigaction(SIGNALS[i], nullptr, &old) == 0 && old.sa_handler != SIG_IGN &&
                        ::sigaction(SIGNALS[i], &action, &saved_[i]) == 0;
    }
}

RemoveOutputOnSignal::~RemoveOutputOnSignal() {
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        if (installed_[i]) {
            ::sigaction(SIGNALS[i], &saved_[i], nullptr);
        }
    }
}
#endif

}  // namespace files
