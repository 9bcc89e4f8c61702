// What changed between two published trees, in the terms the adapters announce it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "access/tree.hpp"

namespace a11y {

// Listed in the order a comparison reports them: first what went away, then what changed on
// the nodes both trees hold (in tree order, each node's changes in this order, its states in
// bit order), then what appeared, and focus last, so that a screen reader announces the focused
// node in the tree it now belongs to.
enum class EventKind : std::uint8_t {
    NodeRemoved,  // id, parent, offset = its place among the parent's children before
    DialogClosed,
    NameChanged,
    DescriptionChanged,
    StateChanged,  // state, on
    ValueChanged,
    TextDeleted,       // offset, length: in characters, of the text before
    TextInserted,      // offset, length: in characters, of the text after
    CaretMoved,        // offset
    SelectionChanged,  // offset = start, length
    NodeAdded,         // id, parent, offset = its place among the parent's children now
    DialogShown,
    FocusChanged,  // to the node now focused, when it is another, or came anew; none when
                   // no node has the focus
};

struct Event {
    EventKind kind = EventKind::NameChanged;
    Id id = 0;
    Id parent = 0;  // 0 for a node at the top
    State state = State::Focused;
    bool on = false;
    std::size_t offset = 0;
    std::size_t length = 0;
    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace a11y
