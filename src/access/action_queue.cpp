// The queue between the adapters' threads and the frame.
#include "access/action_queue.hpp"

#include <algorithm>
#include <utility>

namespace a11y {
namespace {

// Over the whole buffer, so that the bytes a move left behind (a short string's own storage)
// go too.
void wipe(std::string& s) {
    s.resize(s.capacity());
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) {
        p[i] = 0;
    }
    s.clear();
}

bool allowed(const Tree& tree, const ActionRequest& r) {
    const Node* n = tree.find(r.id);
    return n != nullptr && n->actions.has(r.action) && !n->states.has(State::Disabled);
}

}  // namespace

void ActionQueue::push(ActionRequest request) {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(request));
}

void ActionQueue::take(const Tree& tree, std::vector<ActionRequest>& out) {
    out.clear();
    {
        std::lock_guard lock(mutex_);
        std::swap(pending_, taken_);
    }
    for (ActionRequest& r : taken_) {
        if (allowed(tree, r)) {
            out.push_back(std::move(r));
        }
        wipe(r.text);
    }
    taken_.clear();
}

}  // namespace a11y
