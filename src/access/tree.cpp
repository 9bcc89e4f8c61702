// Lookup in a built tree, and the builder that fills it.
#include <algorithm>
#include <cassert>
#include <utility>

#include "access/builder.hpp"
#include "access/tree.hpp"

namespace a11y {

// The index is sorted with the id in the high half and the node's index in the low half, so `id <<
// 32` is the smallest possible entry for that id and lower_bound lands on its first node in tree
// order. For example, with id 7 at nodes 3 and 9, the search finds the entry for node 3.
const Node* Tree::find(Id id) const {
    const auto it = std::lower_bound(index_.begin(), index_.end(), std::uint64_t{id} << 32);
    return it != index_.end() && id_in(*it) == id ? &nodes_[node_in(*it)] : nullptr;
}

const Node* Tree::child(const Node& node, std::uint32_t k) const {
    if (k >= node.child_count) {
        return nullptr;
    }
    // Pre-order places the first child right after its parent. Each step jumps over one sibling's
    // whole subtree through its `end`, so k = 2 skips two subtrees.
    std::uint32_t at = index_of(node) + 1;
    for (; k > 0; --k) {
        at = nodes_[at].end;
    }
    return &nodes_[at];
}

const Node* Tree::focused() const {
    // This is a linear scan in tree order, so the first node marked Focused is the one returned.
    for (const Node& n : nodes_) {
        if (n.states.has(State::Focused)) {
            return &n;
        }
    }
    return nullptr;
}

void Tree::clear() {
    nodes_.clear();
    pool_.clear();
    index_.clear();
}

PooledText Tree::keep(std::string_view s) {
    // It stores an offset rather than a view because a later append may reallocate `pool_`;
    // readers go through pooled().
    PooledText t{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(s.size())};
    pool_.append(s);
    return t;
}

void Tree::rebuild_index() {
    index_.clear();
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        // Equal ids keep their tree order, so the first one added is the one found.
        index_.push_back(std::uint64_t{nodes_[i].id} << 32 | i);
    }
    std::sort(index_.begin(), index_.end());
}

void TreeBuilder::begin(Tree& tree) {
    tree_ = &tree;
    // This empties the tree and last build's faults; push() needs begin() to have set `tree_`
    // first.
    tree.clear();
    open_.clear();
    faults_.duplicate_ids.clear();
    faults_.unbalanced = false;
}

void TreeBuilder::push(const NodeDraft& draft) {
    assert(tree_ != nullptr);
    auto& nodes = tree_->nodes_;
    Node n;
    n.id = draft.id_;
    n.role = draft.role_;
    n.states = draft.states_;
    // Implied by the role, so that no widget can forget them.
    if (draft.role_ == Role::PasswordField) {
        n.states.set(State::Protected);
    }
    if (draft.role_ == Role::TextArea) {
        n.states.set(State::MultiLine);
    }
    n.actions = draft.actions_;
    n.rect = draft.rect_;
    n.name = tree_->keep(draft.name_);
    n.description = tree_->keep(draft.description_);
    n.value = tree_->keep(draft.value_);
    n.has_range = draft.has_range_;
    n.range = draft.range_;
    n.has_text = draft.has_text_;
    // The builder marks every text as given; the publisher later decides which ones really are.
    n.text_given = draft.has_text_;
    n.text = draft.text_;
    if (n.text.selection_start > n.text.selection_end) {  // selected backwards
        std::swap(n.text.selection_start, n.text.selection_end);
    }
    const auto index = static_cast<std::uint32_t>(nodes.size());
    // This is a leaf's end. When the node was opened, close() widens it to cover everything pushed
    // until then.
    n.end = index + 1;
    if (!open_.empty()) {
        Node& parent = nodes[open_.back()];
        n.parent = open_.back();
        // The node becomes the next child of the innermost open node.
        n.index_in_parent = parent.child_count++;
    }
    nodes.push_back(n);
}

void TreeBuilder::open(const NodeDraft& draft) {
    push(draft);
    open_.push_back(static_cast<std::uint32_t>(tree_->nodes_.size() - 1));
}

void TreeBuilder::add(const NodeDraft& draft) {
    push(draft);
}

void TreeBuilder::close() {
    if (open_.empty()) {
        // A close() with nothing open is recorded and otherwise ignored.
        faults_.unbalanced = true;
        return;
    }
    tree_->nodes_[open_.back()].end = static_cast<std::uint32_t>(tree_->nodes_.size());
    open_.pop_back();
}

const BuildFaults& TreeBuilder::finish() {
    assert(tree_ != nullptr);
    if (!open_.empty()) {
        faults_.unbalanced = true;
        while (!open_.empty()) {
            close();
        }
    }
    // The index must be sorted before drop_duplicates(), which finds repeated ids as neighbouring
    // entries.
    tree_->rebuild_index();
    drop_duplicates();
    // Unless faults are reported, any fault fails this assertion in debug builds.
    assert(on_fault_ == OnFault::Report || !faults_.any());
    return faults_;
}

// Rare (a programming error), so plain rather than quick.
void TreeBuilder::drop_duplicates() {
    auto& index = tree_->index_;
    auto& nodes = tree_->nodes_;
    std::vector<bool> dropped;
    for (std::size_t i = 1; i < index.size(); ++i) {
        const Id id = Tree::id_in(index[i]);
        if (id != Tree::id_in(index[i - 1])) {
            continue;
        }
        // Equal ids sit next to each other, so each repeated id is recorded once.
        if (faults_.duplicate_ids.empty() || faults_.duplicate_ids.back() != id) {
            faults_.duplicate_ids.push_back(id);
        }
        dropped.resize(nodes.size(), false);
        const std::uint32_t later = Tree::node_in(index[i]);
        // Every entry after the first with the same id is dropped with its whole subtree [later,
        // end). The first node in tree order stays.
        std::fill(dropped.begin() + later, dropped.begin() + nodes[later].end, true);
    }
    if (dropped.empty()) {
        return;
    }
    // Compact, mapping old indices to new ones; parents come before children, so a parent's
    // new index is known when its children are moved.
    std::vector<std::uint32_t> moved_to(nodes.size(), NO_NODE);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
        if (dropped[i]) {
            continue;
        }
        Node n = nodes[i];
        // A kept node's parent was kept too, because dropping a node drops its subtree, so
        // `moved_to` is already set for it.
        n.parent = n.parent == NO_NODE ? NO_NODE : moved_to[n.parent];
        n.child_count = 0;
        n.end = 0;
        if (n.parent != NO_NODE) {
            n.index_in_parent = nodes[n.parent].child_count++;
        }
        moved_to[i] = kept;
        nodes[kept++] = n;
    }
    nodes.resize(kept);
    // Children come after their parent, so walking back finishes each subtree before its parent.
    for (std::uint32_t i = kept; i-- > 0;) {
        // Take nodes 0, 1, 2 with 2 a child of 1. At i = 2, end becomes 3 and node 1's end becomes
        // 3. At i = 1 the end stays 3 and the root's end becomes 3.
        nodes[i].end = std::max(nodes[i].end, i + 1);
        if (nodes[i].parent != NO_NODE) {
            Node& parent = nodes[nodes[i].parent];
            parent.end = std::max(parent.end, nodes[i].end);
        }
    }
    // The node indices have changed, so the index is built again.
    tree_->rebuild_index();
}

}  // namespace a11y
