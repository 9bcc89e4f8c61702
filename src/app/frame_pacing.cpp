// Frame pacing from the toolkit's own state.
#include "app/frame_pacing.hpp"

#include <imgui_internal.h>

namespace app {

FramePlan plan_frames(const ImGuiContext& g) {
    FramePlan plan;
    if (g.InputEventsQueue.Size > 0 || g.InputEventsTrail.Size > 0) {
        // Input still queued, or input taken in this frame: what it changed (a page, an
        // operation's result, a dialog to open) shows in full only in the next frame.
        plan.frames = 1;
    } else if (g.OpenPopupStack.Size > 0 && g.DimBgRatio < 1.0F) {
        plan.frames = 2;  // the dialog appears and its backdrop fades in
    } else if (g.NavMoveSubmitted) {
        plan.frames = 1;  // a focus move asked for in this frame is made in the next
    }
    if (g.IO.WantTextInput) {
        plan.wait_timeout = CURSOR_BLINK_SECONDS;
    }
    return plan;
}

unsigned next_input_event(const ImGuiContext& g) {
    return g.InputEventsNextEventId;
}

void drop_presses_since(ImGuiContext& g, unsigned first) {
    ImVector<ImGuiInputEvent>& queue = g.InputEventsQueue;
    int kept = 0;
    for (int i = 0; i < queue.Size; ++i) {
        const ImGuiInputEvent& e = queue[i];
        const bool activating_key = e.Type == ImGuiInputEventType_Key && e.Key.Down &&
                                    (e.Key.Key == ImGuiKey_Space || e.Key.Key == ImGuiKey_Enter ||
                                     e.Key.Key == ImGuiKey_KeypadEnter);
        const bool press =
            (e.Type == ImGuiInputEventType_MouseButton && e.MouseButton.Down) || activating_key;
        if (e.EventId < first || !press) {
            queue[kept++] = e;
        }
    }
    queue.resize(kept);
}

}  // namespace app
