// What screen readers ask the window to do. Adapters queue requests from whatever thread the
// system calls them on; the frame takes them at its start and performs them through the same
// path as Space and Enter, so the guards against repeated presses hold for them too.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "access/tree.hpp"

namespace a11y {

struct ActionRequest {
    Action action = Action::Press;
    Id id = 0;
    std::string text = {};  // the new contents, for Action::SetText: possibly a password
};

class ActionQueue {
  public:
    // From any thread.
    void push(ActionRequest request);

    // From the frame's thread: the requests queued so far, oldest first, into `out` (emptied
    // first). A request is dropped when `tree` (the snapshot the screen reader saw last) no
    // longer holds its node, or the node is disabled or does not offer that action. The queue
    // overwrites its own copies of the texts; the taker overwrites the ones it gets once used.
    void take(const Tree& tree, std::vector<ActionRequest>& out);

  private:
    std::mutex mutex_;
    std::vector<ActionRequest> pending_;
    std::vector<ActionRequest> taken_;  // swapped with pending_, so pushes never wait long
};

}  // namespace a11y
