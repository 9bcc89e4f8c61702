// Builds the frame's tree as the widgets draw: containers opened and closed around the nodes
// they hold. One builder lives as long as the window, so its scratch space is reused.
#pragma once

#include <vector>

#include "access/tree.hpp"

namespace a11y {

// Programming errors in one frame's calls. A second node with an id already used in the frame
// is left out of the tree, with everything under it.
struct BuildFaults {
    std::vector<Id> duplicate_ids;  // each once, in the order of the ids
    bool unbalanced = false;        // a close() without open(), or an open() never closed
    [[nodiscard]] bool any() const { return unbalanced || !duplicate_ids.empty(); }
};

class TreeBuilder {
  public:
    // Faults are caught by an assertion in debug builds unless the caller only wants them
    // reported (tests do).
    enum class OnFault { Assert, Report };
    explicit TreeBuilder(OnFault on_fault = OnFault::Assert) : on_fault_(on_fault) {}

    // Starts a new frame in `tree`, emptying it but keeping its storage.
    void begin(Tree& tree);
    // A node that holds the nodes added until the matching close().
    void open(const NodeDraft& draft);
    void close();
    // A node with no children.
    void add(const NodeDraft& draft);
    // Closes what is still open and indexes the tree; what went wrong is in the result, valid
    // until the next begin().
    const BuildFaults& finish();

  private:
    void push(const NodeDraft& draft);
    void drop_duplicates();

    OnFault on_fault_;
    Tree* tree_ = nullptr;
    std::vector<std::uint32_t> open_;  // indices of the open containers
    BuildFaults faults_;
};

}  // namespace a11y
