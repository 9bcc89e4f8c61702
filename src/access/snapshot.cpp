// Publishing a frame's tree: copying what adapters may read, then comparing with the last one.
#include "access/snapshot.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "access/text_offsets.hpp"

namespace a11y {
namespace {

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Every byte that is not a continuation byte starts a character, well formed or not.
bool starts_character(std::string_view t, std::size_t byte) {
    return byte == t.size() || (byte < t.size() && !is_continuation(t[byte]));
}

// Where the bytes of two texts differ: [prefix, size - suffix) of each, both ends where a
// character starts in either text.
struct ByteChange {
    std::size_t prefix = 0;
    std::size_t suffix = 0;
};

ByteChange changed_bytes(std::string_view a, std::string_view b) {
    constexpr std::size_t BLOCK = 256;
    const std::size_t shorter = std::min(a.size(), b.size());
    std::size_t p = 0;
    while (shorter - p >= BLOCK && std::memcmp(a.data() + p, b.data() + p, BLOCK) == 0) {
        p += BLOCK;
    }
    while (p < shorter && a[p] == b[p]) {
        ++p;
    }
    while (p > 0 &&
           ((p < a.size() && is_continuation(a[p])) || (p < b.size() && is_continuation(b[p])))) {
        --p;
    }
    std::size_t s = 0;
    const std::size_t room = shorter - p;
    while (room - s >= BLOCK && std::memcmp(a.data() + a.size() - s - BLOCK,
                                            b.data() + b.size() - s - BLOCK, BLOCK) == 0) {
        s += BLOCK;
    }
    while (s < room && a[a.size() - 1 - s] == b[b.size() - 1 - s]) {
        ++s;
    }
    while (s > 0 && (is_continuation(a[a.size() - s]) || is_continuation(b[b.size() - s]))) {
        --s;
    }
    return {p, s};
}

// Places known to start a character in one text, so that each count starts from the nearest.
class Places {
  public:
    void add(TextPlace p) {
        if (n_ < CAPACITY) {
            at_[n_++] = p;
        }
    }
    // A byte offset and its character offset in an earlier snapshot of the same text, when
    // the offset starts a character.
    void add_if_start(std::string_view t, std::size_t byte, std::size_t chars) {
        if (starts_character(t, byte)) {
            add({byte, chars});
        }
    }
    // The caret and the selection of an earlier snapshot of `t`.
    void add_caret(std::string_view t, const Node& old) {
        add_if_start(t, old.text.caret, old.counts.caret);
        add_if_start(t, old.text.selection_start, old.counts.selection_start);
        add_if_start(t, old.text.selection_end, old.counts.selection_end);
    }
    // Counts from the nearest known place, and knows the result from then on. From a place
    // after `byte` it counts back, which needs `byte` to start a character (a caret does).
    TextPlace count(std::string_view t, std::size_t byte) {
        byte = std::min(byte, t.size());
        TextPlace from;
        const TextPlace* after = nullptr;
        for (int i = 0; i < n_; ++i) {
            if (at_[i].byte <= byte && at_[i].byte >= from.byte) {
                from = at_[i];
            } else if (at_[i].byte > byte && (after == nullptr || at_[i].byte < after->byte)) {
                after = &at_[i];
            }
        }
        TextPlace found;
        if (after != nullptr && after->byte - byte < byte - from.byte &&
            starts_character(t, byte)) {
            found = {byte, after->chars - char_place(t, {byte, 0}, after->byte).chars};
        } else {
            found = char_place(t, from, byte);
        }
        add(found);
        return found;
    }

  private:
    static constexpr int CAPACITY = 12;
    TextPlace at_[CAPACITY];
    int n_ = 0;
};

Id id_of_parent(const Tree& tree, const Node& n) {
    const Node* p = tree.parent(n);
    return p != nullptr ? p->id : 0;
}

Event event_on(EventKind kind, Id id, std::size_t offset = 0, std::size_t length = 0) {
    Event e;
    e.kind = kind;
    e.id = id;
    e.offset = offset;
    e.length = length;
    return e;
}

Event tree_event(EventKind kind, const Tree& tree, const Node& n) {
    Event e = event_on(kind, n.id, n.index_in_parent);
    e.parent = id_of_parent(tree, n);
    return e;
}

Event state_event(Id id, State state, bool on) {
    Event e = event_on(EventKind::StateChanged, id);
    e.state = state;
    e.on = on;
    return e;
}

}  // namespace

const Snapshot::OwnedText* Snapshot::owned_text(Id id) const {
    // A window has two or three text fields.
    for (const OwnedText& t : texts_) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

Publisher::Publisher() : current_(std::make_shared<Snapshot>()) {}

std::shared_ptr<const Snapshot> Publisher::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

void Publisher::publish(const Tree& frame, bool screen_reader_running, std::vector<Event>& events) {
    // The spare was the current snapshot two frames ago; readers can no longer reach it, so
    // when nobody holds it any more its storage is taken again.
    if (!spare_ || spare_.use_count() != 1) {
        spare_ = std::make_shared<Snapshot>();
    }
    std::shared_ptr<Snapshot> next = std::move(spare_);
    next->tree_.nodes_ = frame.nodes_;
    next->tree_.pool_ = frame.pool_;
    next->tree_.index_ = frame.index_;
    copy_texts(*next, *current_, screen_reader_running);

    events.clear();
    compare(current_->tree_, next->tree_, events);

    std::lock_guard lock(mutex_);
    spare_ = std::move(current_);
    current_ = std::move(next);
}

// From the lengths alone (a password field, or contents not given): typing and deleting happen
// at the caret.
Publisher::TextChange Publisher::counted_change(const TextCounts& before, const TextCounts& after) {
    if (after.length > before.length) {
        const std::size_t d = after.length - before.length;
        const std::size_t at = std::min(after.caret >= d ? after.caret - d : 0, before.length);
        return {at, 0, at, d};
    }
    if (after.length < before.length) {
        const std::size_t at = std::min(after.caret, after.length);
        return {at, before.length - after.length, at, 0};
    }
    return {0, before.length, 0, after.length};
}

// Counting a long text's characters is the costly part, so each position is counted from the
// nearest place known from the last snapshot: an arrow key counts one character, a keystroke
// the characters it typed.
void Publisher::copy_texts(Snapshot& next, const Snapshot& last, bool screen_reader_running) {
    next.texts_.clear();
    changes_.clear();
    for (Node& n : next.tree_.nodes_) {
        if (!n.has_text) {
            continue;
        }
        const TextView& view = n.text;  // still the owner's text
        const std::string_view t = view.utf8;
        const Node* old = last.tree_.find(n.id);
        if (old != nullptr && !old->has_text) {
            old = nullptr;
        }
        const bool same_text = old != nullptr && old->text.revision == view.revision;
        Places places;
        bool length_known = false;
        if (same_text) {
            n.counts.length = old->counts.length;
            length_known = true;
            places.add({t.size(), n.counts.length});
            places.add_caret(t, *old);
        } else if (old != nullptr && old->text_given) {
            const std::string_view was = old->text.utf8;
            const ByteChange c = changed_bytes(was, t);
            Places before;
            before.add({was.size(), old->counts.length});
            before.add_caret(was, *old);
            const TextPlace start = before.count(was, c.prefix);
            const std::size_t deleted =
                char_length(was.substr(c.prefix, was.size() - c.suffix - c.prefix));
            const std::size_t inserted =
                char_length(t.substr(c.prefix, t.size() - c.suffix - c.prefix));
            n.counts.length = old->counts.length - deleted + inserted;
            length_known = true;
            places.add(start);
            places.add({t.size() - c.suffix, start.chars + inserted});
            places.add({t.size(), n.counts.length});
            changes_.push_back({n.id, {start.chars, deleted, start.chars, inserted}});
        }
        // In order along the text, so that each count goes on from the one before.
        std::array<std::size_t*, 3> positions{&n.counts.caret, &n.counts.selection_start,
                                              &n.counts.selection_end};
        const std::array<std::size_t, 3> bytes{view.caret, view.selection_start,
                                               view.selection_end};
        std::array<int, 3> order{0, 1, 2};
        std::sort(order.begin(), order.end(), [&](int a, int b) { return bytes[a] < bytes[b]; });
        for (int k : order) {
            *positions[k] = places.count(t, bytes[k]).chars;
        }
        if (!length_known) {
            n.counts.length = places.count(t, t.size()).chars;
        }
        if (old != nullptr && !same_text && !old->text_given) {
            changes_.push_back({n.id, counted_change(old->counts, n.counts)});
        }

        n.text_given = screen_reader_running && !n.states.has(State::Protected);
        if (!n.text_given) {
            n.text.utf8 = {};
            continue;
        }
        const Snapshot::OwnedText* kept =
            same_text && old->text_given ? last.owned_text(n.id) : nullptr;
        auto utf8 = kept != nullptr ? kept->utf8 : std::make_shared<const std::string>(t);
        n.text.utf8 = *utf8;
        next.texts_.push_back({n.id, std::move(utf8)});
    }
}

void Publisher::compare(const Tree& before, const Tree& after, std::vector<Event>& events) {
    const auto old_nodes = before.nodes();
    const auto new_nodes = after.nodes();

    // A node is kept when the same id has the same role under a kept parent (or at the top) in
    // both; anything else is one node gone and another come, with all below them. A frame
    // mostly repeats the last one, so a node is first looked for where it was.
    old_of_new_.assign(new_nodes.size(), NO_NODE);
    kept_before_.assign(old_nodes.size(), 0);
    for (std::uint32_t i = 0; i < new_nodes.size(); ++i) {
        const Node& n = new_nodes[i];
        const Node* o =
            i < old_nodes.size() && old_nodes[i].id == n.id ? &old_nodes[i] : before.find(n.id);
        if (o == nullptr || o->role != n.role) {
            continue;
        }
        const bool same_place =
            n.parent == NO_NODE ? o->parent == NO_NODE : old_of_new_[n.parent] == o->parent;
        if (same_place) {
            old_of_new_[i] = before.index_of(*o);
            kept_before_[old_of_new_[i]] = 1;
        }
    }
    for (std::uint32_t i = 0; i < old_nodes.size(); ++i) {
        const Node& o = old_nodes[i];
        if (!kept_before_[i] && (o.parent == NO_NODE || kept_before_[o.parent])) {
            events.push_back(tree_event(EventKind::NodeRemoved, before, o));
        }
    }
    for (std::uint32_t i = 0; i < old_nodes.size(); ++i) {
        if (!kept_before_[i] && is_dialog(old_nodes[i].role)) {
            events.push_back(event_on(EventKind::DialogClosed, old_nodes[i].id));
        }
    }

    for (std::uint32_t i = 0; i < new_nodes.size(); ++i) {
        if (old_of_new_[i] == NO_NODE) {
            continue;
        }
        const Node& n = new_nodes[i];
        const Node& o = old_nodes[old_of_new_[i]];
        auto event = [&](EventKind kind) { events.push_back(event_on(kind, n.id)); };
        if (after.name(n) != before.name(o)) {
            event(EventKind::NameChanged);
        }
        if (after.description(n) != before.description(o)) {
            event(EventKind::DescriptionChanged);
        }
        for (int bit = 0; bit < STATE_COUNT; ++bit) {
            const auto state = static_cast<State>(1u << bit);
            if (n.states.has(state) != o.states.has(state)) {
                events.push_back(state_event(n.id, state, n.states.has(state)));
            }
        }
        if (after.value(n) != before.value(o) || n.has_range != o.has_range ||
            (n.has_range && n.range != o.range)) {
            event(EventKind::ValueChanged);
        }
        if (!n.has_text || !o.has_text) {
            continue;
        }
        for (const auto& [id, c] : changes_) {
            if (id != n.id) {
                continue;
            }
            if (c.deleted > 0) {
                events.push_back(event_on(EventKind::TextDeleted, n.id, c.offset, c.deleted));
            }
            if (c.inserted > 0) {
                events.push_back(
                    event_on(EventKind::TextInserted, n.id, c.inserted_at, c.inserted));
            }
        }
        if (n.counts.caret != o.counts.caret) {
            events.push_back(event_on(EventKind::CaretMoved, n.id, n.counts.caret));
        }
        if (n.counts.selection_start != o.counts.selection_start ||
            n.counts.selection_end != o.counts.selection_end) {
            events.push_back(event_on(EventKind::SelectionChanged, n.id, n.counts.selection_start,
                                      n.counts.selection_end - n.counts.selection_start));
        }
    }

    for (std::uint32_t i = 0; i < new_nodes.size(); ++i) {
        const Node& n = new_nodes[i];
        if (old_of_new_[i] == NO_NODE &&
            (n.parent == NO_NODE || old_of_new_[n.parent] != NO_NODE)) {
            events.push_back(tree_event(EventKind::NodeAdded, after, n));
        }
    }
    for (std::uint32_t i = 0; i < new_nodes.size(); ++i) {
        if (old_of_new_[i] == NO_NODE && is_dialog(new_nodes[i].role)) {
            events.push_back(event_on(EventKind::DialogShown, new_nodes[i].id));
        }
    }

    const Node* had_focus = before.focused();
    const Node* has_focus = after.focused();
    // A focused node that came anew is news even under the same id: adapters made a new object.
    if (has_focus != nullptr && (had_focus == nullptr || had_focus->id != has_focus->id ||
                                 old_of_new_[after.index_of(*has_focus)] == NO_NODE)) {
        events.push_back(event_on(EventKind::FocusChanged, has_focus->id));
    }
}

}  // namespace a11y
