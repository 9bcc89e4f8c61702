// The widgets' half of the accessibility tree: each helper that draws an item also adds its node
// here, so what a screen reader hears cannot drift from what the window shows. Nothing is built
// while the window has no AccessFrame (accessibility off).
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "access/action_queue.hpp"
#include "access/builder.hpp"
#include "access/snapshot.hpp"
#include "access/tree.hpp"

namespace app {

struct Ui;

// The window's tree and what goes with it, kept from frame to frame.
class AccessFrame {
  public:
    // At the start of a frame, before the update: the requests the adapters queued since the
    // last one. When the last frame held the window (an operation ran long), they are dropped as
    // the presses queued meanwhile are: they were asked of a screen that has changed since. While
    // a modal dialog was published, only requests for its own nodes are kept.
    void take_requests(bool window_was_held);
    // After the update: the frame's tree becomes the current snapshot.
    void publish(bool screen_reader_running);

    a11y::TreeBuilder builder{a11y::TreeBuilder::OnFault::Report};
    a11y::Tree tree;
    a11y::Publisher publisher;
    a11y::ActionQueue queue;
    std::vector<a11y::ActionRequest> requests;  // to perform in this frame
    std::vector<a11y::Event> events;            // of the last publish
    a11y::BuildFaults faults;                   // of the last frame: an id used twice, say
    std::uint32_t texts = 0;                    // plain texts so far in this frame, for their ids
};

// The text a label shows: up to its first "##".
[[nodiscard]] std::string_view shown_part(std::string_view label);

// Starts the frame's tree with the window's root and performs the requests taken for this
// frame, as Space (press, toggle) and Enter (focus a field) would, before anything is drawn.
void begin_access_frame(const Ui& ui, std::string_view window_name);
void end_access_frame(const Ui& ui);

// The node of the item drawn last, by its item id; focused and disabled as the toolkit has it.
// `states` and `actions` add to what is worked out here.
a11y::NodeDraft last_item_node(a11y::Role role, std::string_view name, a11y::States states = {},
                               a11y::Actions actions = {});
void describe_last_item(const Ui& ui, const a11y::NodeDraft& draft);
// A node for something drawn without an item id (a plain text): its id counts the texts before
// it in the frame, under the current ID stack.
void describe_text(const Ui& ui, a11y::Role role, std::string_view text, ImVec2 min, ImVec2 max);

// A container around the nodes added while it lives; does nothing with accessibility off.
class AccessGroup {
  public:
    AccessGroup(const Ui& ui, const a11y::NodeDraft& draft);
    ~AccessGroup();
    AccessGroup(const AccessGroup&) = delete;
    AccessGroup& operator=(const AccessGroup&) = delete;

  private:
    a11y::TreeBuilder* builder_;
};

// The rectangle of [min, max] in whole window pixels.
[[nodiscard]] a11y::Rect access_rect(ImVec2 min, ImVec2 max);

}  // namespace app
