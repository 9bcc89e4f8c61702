// Frame pacing from the toolkit's own state.
#include "app/frame_pacing.hpp"

#include <imgui_internal.h>

namespace app {

FramePlan plan_frames(const ImGuiContext& g) {
    FramePlan plan;
    if (g.InputEventsQueue.Size > 0) {
        plan.frames = 1;
    } else if (g.DimBgRatio > 0.0F && g.DimBgRatio < 1.0F) {
        plan.frames = 2;
    }
    if (g.IO.WantTextInput) {
        plan.wait_timeout = CURSOR_BLINK_SECONDS;
    }
    return plan;
}

}  // namespace app
