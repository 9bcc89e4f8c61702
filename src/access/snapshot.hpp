// The tree the adapters answer from. They are called from other threads and from inside nested
// loops (the file dialogs), when the program's own state may not be read, so a published
// snapshot owns all it says: the frame's tree copied, with the text of the fields that may be
// given copied too, and only when it changed.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "access/events.hpp"
#include "access/tree.hpp"

namespace a11y {

// Immutable once published. In its tree, a text field's `text.utf8` views this snapshot's own
// copy when `text_given`, and is empty otherwise; `counts` hold the field's length, caret and
// selection in characters either way.
class Snapshot {
  public:
    [[nodiscard]] const Tree& tree() const { return tree_; }

  private:
    friend class Publisher;
    struct OwnedText {
        Id id;
        std::shared_ptr<const std::string> utf8;  // shared with the next snapshot while unchanged
    };
    [[nodiscard]] const OwnedText* owned_text(Id id) const;

    Tree tree_;
    std::vector<OwnedText> texts_;
};

// Turns each frame's tree into the current snapshot and the events since the last one.
class Publisher {
  public:
    Publisher();

    // From the frame's thread, with the text views of `frame` still valid. The contents of a
    // field are given only while a screen reader runs, and never a password field's (one with
    // State::Protected): the rest of the field (length, caret, selection) is given all the
    // same. A text whose revision is unchanged is neither copied nor counted again, so a large
    // text costs nothing per frame. `events` is emptied, then filled.
    void publish(const Tree& frame, bool screen_reader_running, std::vector<Event>& events);

    // The last snapshot published (an empty one before the first), from any thread; it stays
    // valid as long as the caller holds it.
    [[nodiscard]] std::shared_ptr<const Snapshot> current() const;

  private:
    void copy_texts(Snapshot& next, const Snapshot& last, bool screen_reader_running);
    void compare(const Tree& before, const Tree& after, std::vector<Event>& events);

    // A text's change, in characters, found while copying and told while comparing.
    struct TextChange {
        std::size_t offset = 0;
        std::size_t deleted = 0;
        std::size_t inserted_at = 0;
        std::size_t inserted = 0;
    };

    static TextChange counted_change(const TextCounts& before, const TextCounts& after);

    mutable std::mutex mutex_;  // guards current_ against readers on other threads
    std::shared_ptr<Snapshot> current_;
    std::shared_ptr<Snapshot> spare_;  // reused once no reader holds it
    std::vector<std::uint8_t> kept_before_;
    std::vector<std::uint32_t> old_of_new_;  // a kept node's index in the last tree
    std::vector<std::pair<Id, TextChange>> changes_;
};

}  // namespace a11y
