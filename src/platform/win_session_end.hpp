// Windows ends a session by asking every top-level window of every program. The program's own
// window cannot answer while an operation holds its thread, so a hidden window on a thread of
// its own does, and runs the caller's last words before the process is ended.
#pragma once

#include <thread>

namespace platform {

class SessionEndWatcher {
  public:
    // on_end runs on the watcher's thread when the session ends (logoff, shutdown, restart).
    explicit SessionEndWatcher(void (*on_end)() noexcept);
    ~SessionEndWatcher();
    SessionEndWatcher(const SessionEndWatcher&) = delete;
    SessionEndWatcher& operator=(const SessionEndWatcher&) = delete;

  private:
    void run();

    void (*on_end_)() noexcept;
    unsigned long thread_id_ = 0;
    std::thread thread_;
};

}  // namespace platform
