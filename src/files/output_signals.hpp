// Ending the process while a hide writes its output: its temporary file goes first. Shared by the
// window and the command line.
#pragma once

#include <array>
#include <csignal>

#ifndef _WIN32
#include <signal.h>
#endif

namespace files {

// While alive, an interrupt, termination or hang-up (on Windows: Ctrl-C, Ctrl-Break or a closed
// console) removes the temporary file of the write in progress, then ends the process by the
// signal's default action, so the caller still sees which signal it was. A signal the caller
// chose to ignore (nohup) stays ignored. The handlers are the whole process's: one guard at a
// time.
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
    static constexpr std::array<int, 3> SIGNALS = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> saved_{};
    std::array<bool, 3> installed_{};
#endif
};

}  // namespace files
