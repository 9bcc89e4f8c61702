// Nodes from the toolkit's items, and the adapters' requests performed as keys would be.
#include "app/ui/access_nodes.hpp"

#include <imgui_internal.h>

#include <cmath>

#include "app/ui/ui.hpp"

namespace app {

namespace {

// Where the modal dialog of `tree` spans, [first, end) in its nodes; empty without one.
std::pair<std::uint32_t, std::uint32_t> modal_span(const a11y::Tree& tree) {
    for (const a11y::Node& node : tree.nodes()) {
        if (node.states.has(a11y::State::Modal)) {
            return {tree.index_of(node), node.end};
        }
    }
    return {0, 0};
}

void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) {
        p[i] = 0;
    }
    s.clear();
}

// Space activates the item with the keyboard focus; Enter asks a field for text input. A request
// does the same to its node's item, unless the mouse is holding another item down. (An item
// activated from the keyboard stays active until it is drawn again; a field being edited is
// active too: neither is held, and a screen reader may press elsewhere meanwhile.)
void perform(const a11y::ActionRequest& request) {
    ImGuiContext& g = *GImGui;
    if (g.ActiveId != 0 && g.ActiveId != request.id && g.ActiveIdSource == ImGuiInputSource_Mouse &&
        g.IO.MouseDown[0]) {
        return;
    }
    switch (request.action) {
        case a11y::Action::Press:
        case a11y::Action::Toggle:
            g.NavActivateFlags = ImGuiActivateFlags_PreferTweak;
            break;
        case a11y::Action::Focus:
            g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
            break;
        case a11y::Action::SetText:
            return;  // not offered by any node yet
    }
    g.NavActivateId = g.NavActivateDownId = g.NavActivatePressedId = request.id;
}

}  // namespace

void AccessFrame::take_requests(bool window_was_held) {
    const std::shared_ptr<const a11y::Snapshot> seen = publisher.current();
    queue.take(seen->tree(), requests);
    const auto [first, end] = modal_span(seen->tree());
    std::size_t kept = 0;
    for (a11y::ActionRequest& r : requests) {
        const a11y::Node* node = seen->tree().find(r.id);
        const std::uint32_t at = node != nullptr ? seen->tree().index_of(*node) : 0;
        const bool outside_dialog = first != end && (at < first || at >= end);
        if (window_was_held || outside_dialog) {
            wipe(r.text);
        } else {
            requests[kept++] = std::move(r);
        }
    }
    requests.resize(kept);
}

void AccessFrame::publish(bool screen_reader_running) {
    publisher.publish(tree, screen_reader_running, events);
}

std::string_view shown_part(std::string_view label) {
    return label.substr(0, label.find("##"));
}

a11y::Rect access_rect(ImVec2 min, ImVec2 max) {
    const int x = static_cast<int>(std::lround(min.x));
    const int y = static_cast<int>(std::lround(min.y));
    return {x, y, static_cast<int>(std::lround(max.x)) - x,
            static_cast<int>(std::lround(max.y)) - y};
}

void begin_access_frame(const Ui& ui, std::string_view window_name) {
    if (ui.access == nullptr) {
        return;
    }
    AccessFrame& a = *ui.access;
    a.texts = 0;
    a.builder.begin(a.tree);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    a.builder.open(
        a11y::NodeDraft(ImHashStr("###lumenquill_window"), a11y::Role::Window, window_name)
            .rect(access_rect(vp->Pos, {vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y})));
    for (a11y::ActionRequest& request : a.requests) {
        perform(request);
        wipe(request.text);
    }
    a.requests.clear();
}

void end_access_frame(const Ui& ui) {
    if (ui.access != nullptr) {
        ui.access->builder.close();
        ui.access->faults = ui.access->builder.finish();
    }
}

a11y::NodeDraft last_item_node(a11y::Role role, std::string_view name, a11y::States states,
                               a11y::Actions actions) {
    const ImGuiContext& g = *GImGui;
    const ImGuiLastItemData& item = g.LastItemData;
    const bool disabled = (item.InFlags & ImGuiItemFlags_Disabled) != 0;
    states.set(a11y::State::Disabled, disabled);
    states.set(a11y::State::Focusable, !disabled);
    states.set(a11y::State::Focused, item.ID != 0 && g.NavId == item.ID && !disabled);
    return a11y::NodeDraft(item.ID, role, name)
        .states(states)
        .actions(disabled ? a11y::Actions() : actions)
        .rect(access_rect(item.Rect.Min, item.Rect.Max));
}

void describe_last_item(const Ui& ui, const a11y::NodeDraft& draft) {
    if (ui.access != nullptr) {
        ui.access->builder.add(draft);
    }
}

void describe_text(const Ui& ui, a11y::Role role, std::string_view text, ImVec2 min, ImVec2 max) {
    if (ui.access == nullptr) {
        return;
    }
    const std::uint32_t n = ui.access->texts++;
    const ImGuiID id = ImHashData(&n, sizeof n, ImGui::GetID("###text"));
    ui.access->builder.add(a11y::NodeDraft(id, role, text).rect(access_rect(min, max)));
}

AccessGroup::AccessGroup(const Ui& ui, const a11y::NodeDraft& draft)
    : builder_(ui.access != nullptr ? &ui.access->builder : nullptr) {
    if (builder_ != nullptr) {
        builder_->open(draft);
    }
}

AccessGroup::~AccessGroup() {
    if (builder_ != nullptr) {
        builder_->close();
    }
}

}  // namespace app
