// What a screen reader may know of the window, free of any toolkit: typed nodes with names,
// states, values and text, rebuilt each frame and read by the system adapters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace a11y {

// The toolkit's item id, given by the caller; it stays the same when a label changes language.
using Id = std::uint32_t;

enum class Role : std::uint8_t {
    Window,
    Page,
    Heading,
    Label,
    Button,
    CheckBox,
    TextField,      // one line
    PasswordField,  // its text is never given away
    TextArea,       // several lines
    NavigationList,
    NavigationItem,
    Gauge,  // a value between a minimum and a maximum
    Image,
    Log,
    LogLine,
    StatusBar,
    Dialog,
    Alert,
};

// Dialogs and alerts are announced when they appear and when they go.
[[nodiscard]] constexpr bool is_dialog(Role role) {
    return role == Role::Dialog || role == Role::Alert;
}

// One bit each; the order of the bits is the order of state events for one node.
enum class State : std::uint32_t {
    Focused = 1u << 0,
    Focusable = 1u << 1,
    Checked = 1u << 2,
    Disabled = 1u << 3,
    Selected = 1u << 4,
    Expanded = 1u << 5,
    Protected = 1u << 6,  // hidden text: set on every password field
    ReadOnly = 1u << 7,
    MultiLine = 1u << 8,  // set on every text area
    Modal = 1u << 9,
};
inline constexpr int STATE_COUNT = 10;

enum class Action : std::uint8_t {
    Press = 1u << 0,  // a button, a navigation item, a dialog's button
    Toggle = 1u << 1,
    Focus = 1u << 2,
    SetText = 1u << 3,
};

// A set of State or Action bits.
template <class Flag>
class Flags {
  public:
    using Bits = std::underlying_type_t<Flag>;
    constexpr Flags() = default;
    constexpr Flags(Flag flag) : bits_(static_cast<Bits>(flag)) {}
    [[nodiscard]] constexpr bool has(Flag flag) const {
        return (bits_ & static_cast<Bits>(flag)) != 0;
    }
    constexpr Flags& set(Flag flag, bool on = true) {
        bits_ = on ? static_cast<Bits>(bits_ | static_cast<Bits>(flag))
                   : static_cast<Bits>(bits_ & ~static_cast<Bits>(flag));
        return *this;
    }
    [[nodiscard]] constexpr Bits bits() const { return bits_; }
    friend constexpr Flags operator|(Flags a, Flags b) {
        Flags f;
        f.bits_ = static_cast<Bits>(a.bits_ | b.bits_);
        return f;
    }
    friend constexpr bool operator==(Flags, Flags) = default;

  private:
    Bits bits_ = 0;
};
using States = Flags<State>;
using Actions = Flags<Action>;
[[nodiscard]] constexpr States operator|(State a, State b) {
    return States(a) | States(b);
}
[[nodiscard]] constexpr Actions operator|(Action a, Action b) {
    return Actions(a) | Actions(b);
}

// In window pixels, as the toolkit lays the item out.
struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The gauge's value.
struct Range {
    double value = 0;
    double min = 0;
    double max = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// A text field's contents, seen in place: the owner's UTF-8 is never copied to build a frame.
// Offsets are in bytes. `revision` changes whenever the text does (the owner counts its edits),
// so that an unchanged text is neither copied nor compared again.
struct TextView {
    std::string_view utf8;
    std::uint64_t revision = 0;
    std::size_t caret = 0;
    std::size_t selection_start = 0;  // == selection_end when nothing is selected; the two
    std::size_t selection_end = 0;    // may come in either order
};

// The same positions in characters (code points), worked out when a tree is published.
struct TextCounts {
    std::size_t length = 0;
    std::size_t caret = 0;
    std::size_t selection_start = 0;
    std::size_t selection_end = 0;
    friend bool operator==(const TextCounts&, const TextCounts&) = default;
};

// What a widget says about itself when it adds its node:
//     NodeDraft(id, Role::Button, tr("Zaszyfruj")).states(State::Focusable).actions(Action::Press)
class NodeDraft {
  public:
    NodeDraft(Id id, Role role, std::string_view name = {}) : id_(id), role_(role), name_(name) {}
    NodeDraft& description(std::string_view d) {
        description_ = d;
        return *this;
    }
    NodeDraft& states(States s) {
        states_ = s;
        return *this;
    }
    NodeDraft& actions(Actions a) {
        actions_ = a;
        return *this;
    }
    NodeDraft& rect(Rect r) {
        rect_ = r;
        return *this;
    }
    // A value in words, where the node has one.
    NodeDraft& value(std::string_view v) {
        value_ = v;
        return *this;
    }
    NodeDraft& range(Range r) {
        range_ = r;
        has_range_ = true;
        return *this;
    }
    NodeDraft& text(TextView t) {
        text_ = t;
        has_text_ = true;
        return *this;
    }

  private:
    friend class TreeBuilder;
    Id id_;
    Role role_;
    std::string_view name_;
    std::string_view description_;
    States states_;
    Actions actions_;
    Rect rect_;
    std::string_view value_;
    Range range_;
    TextView text_;
    bool has_range_ = false;
    bool has_text_ = false;
};

inline constexpr std::uint32_t NO_NODE = 0xFFFFFFFFu;

// A string kept in the tree's own buffer.
struct PooledText {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

struct Node {
    Id id = 0;
    Role role = Role::Label;
    States states;
    Actions actions;
    bool has_range = false;
    bool has_text = false;
    // Whether `text.utf8` holds the contents. In a published snapshot it is false for password
    // fields always, and for the other fields while no screen reader runs; their byte and
    // character counts are given all the same.
    bool text_given = false;
    Rect rect;
    PooledText name;
    PooledText description;
    PooledText value;
    Range range;
    TextView text;
    TextCounts counts;  // only in a published snapshot
    // Nodes are stored parent first (pre-order): a node's subtree is [its index, end).
    std::uint32_t parent = NO_NODE;
    std::uint32_t end = 0;
    std::uint32_t index_in_parent = 0;
    std::uint32_t child_count = 0;
};

// One frame's nodes. The storage is kept from frame to frame, so a rebuilt tree of the same
// shape allocates nothing.
class Tree {
  public:
    [[nodiscard]] std::span<const Node> nodes() const { return nodes_; }
    [[nodiscard]] bool empty() const { return nodes_.empty(); }
    // nullptr when no node has that id.
    [[nodiscard]] const Node* find(Id id) const;
    [[nodiscard]] std::uint32_t index_of(const Node& node) const {
        return static_cast<std::uint32_t>(&node - nodes_.data());
    }
    [[nodiscard]] const Node* parent(const Node& node) const {
        return node.parent == NO_NODE ? nullptr : &nodes_[node.parent];
    }
    // The k-th child, or nullptr past the last.
    [[nodiscard]] const Node* child(const Node& node, std::uint32_t k) const;
    // The focused node (the first one, should a frame mark two), or nullptr.
    [[nodiscard]] const Node* focused() const;

    [[nodiscard]] std::string_view pooled(PooledText t) const {
        return std::string_view(pool_).substr(t.offset, t.size);
    }
    [[nodiscard]] std::string_view name(const Node& n) const { return pooled(n.name); }
    [[nodiscard]] std::string_view description(const Node& n) const {
        return pooled(n.description);
    }
    [[nodiscard]] std::string_view value(const Node& n) const { return pooled(n.value); }

  private:
    friend class TreeBuilder;
    friend class Publisher;

    // An id in the high half, its node's index in the low one: sorted, they order by id, then
    // by place in the tree.
    static Id id_in(std::uint64_t entry) { return static_cast<Id>(entry >> 32); }
    static std::uint32_t node_in(std::uint64_t entry) { return static_cast<std::uint32_t>(entry); }

    void clear();
    PooledText keep(std::string_view s);
    void rebuild_index();

    std::vector<Node> nodes_;
    std::string pool_;
    std::vector<std::uint64_t> index_;  // for find()
};

}  // namespace a11y
