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
    }
    if (g.IO.WantTextInput) {
        plan.wait_timeout = CURSOR_BLINK_SECONDS;
    }
    return plan;
}

}  // namespace app
