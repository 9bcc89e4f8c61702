// The signal handlers that remove an unfinished output before the process ends.
#include "files/output/output_signals.hpp"

#include "files/output/output_file.hpp"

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
namespace {

// Every signal whose default action ends the process, except SIGKILL and SIGSTOP, which cannot
// be caught, and SIGSEGV, SIGBUS, SIGILL and SIGFPE: those are faults of the program itself,
// whose memory, the name to remove included, can no longer be trusted.
template <typename Each>
void for_each_ending_signal(Each each) {
    static constexpr int FIXED[] = {
        SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
        SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGSTKFLT
        SIGSTKFLT,
#endif
#ifdef SIGPOLL
        SIGPOLL,
#endif
#ifdef SIGPWR
        SIGPWR,
#endif
    };
    for (const int signal : FIXED) {
        each(signal);
    }
    // The real-time signals end the process too; their range is known only at run time.
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        each(signal);
    }
}

}  // namespace

RemoveOutputOnSignal::RemoveOutputOnSignal() {
    struct sigaction action {};
    action.sa_handler = remove_output_and_end;
    sigemptyset(&action.sa_mask);
    for_each_ending_signal([&](int signal) {
        struct sigaction old {};
        // Only where the default action is in force: an ignored signal stays ignored, and a
        // handler someone else installed stays theirs.
        if (count_ < saved_.size() && ::sigaction(signal, nullptr, &old) == 0 &&
            old.sa_handler == SIG_DFL &&
            ::sigaction(signal, &action, &saved_[count_].action) == 0) {
            saved_[count_++].signal = signal;
        }
    });
}

RemoveOutputOnSignal::~RemoveOutputOnSignal() {
    for (std::size_t i = 0; i < count_; ++i) {
        ::sigaction(saved_[i].signal, &saved_[i].action, nullptr);
    }
}
#endif

}  // namespace files
