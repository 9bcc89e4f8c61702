// Ending the process while a hide writes its output: its temporary file goes first. Shared by the
// window and the command line.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>

#ifndef _WIN32
#include <signal.h>
#endif

namespace files {

// While alive, a signal that would end the process (on Windows: Ctrl-C, Ctrl-Break or a closed
// console) removes the temporary file of the write in progress, then ends the process by the
// signal's default action, so the caller still sees which signal it was. A signal the caller
// chose to ignore (nohup) stays ignored, and one that already has a handler keeps it. The
// handlers are the whole process's: one guard at a time.
class RemoveOutputOnSignal {
  public:
    RemoveOutputOnSignal();
    ~RemoveOutputOnSignal();
    RemoveOutputOnSignal(const RemoveOutputOnSignal&) = delete;
    RemoveOutputOnSignal& operator=(const RemoveOutputOnSignal&) = delete;

  private:
#ifdef _WIN32
    // Windows has no SIGHUP and no sigaction.
    using Handler = void (*)(int);
    static constexpr std::array<int, 2> SIGNALS = {SIGINT, SIGTERM};
    std::array<Handler, 2> saved_{};
    bool console_ = false;
#else
    struct Saved {
        int signal = 0;
        struct sigaction action {};
    };
    // Every signal number Linux has (1 to 64) fits.
    std::array<Saved, 64> saved_{};
    std::size_t count_ = 0;
#endif
};

}  // namespace files
