// Frame-to-frame pacing of the window loop, from the toolkit's own state.
#include "app/ui/frame_schedule.hpp"

#include <imgui_internal.h>

#include <algorithm>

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
    plan.cursor_shown = g.IO.WantTextInput;
    return plan;
}

FrameSchedule before_frame(FrameSchedule schedule, bool woke, bool files_dropped) {
    if (woke) {
        schedule.frames_due = FRAMES_AFTER_EVENT;
    }
    if (files_dropped) {
        schedule.frames_due = std::max(schedule.frames_due, FRAMES_AFTER_EVENT);
    }
    return schedule;
}

FrameSchedule after_frame(FrameSchedule schedule, const FramePlan& plan, bool glyphs_wanted) {
    schedule.frames_due = std::max(schedule.frames_due - 1, plan.frames);
    if (glyphs_wanted) {
        schedule.frames_due = std::max(schedule.frames_due, 1);
    }
    schedule.wait_timeout = plan.cursor_shown ? CURSOR_BLINK_SECONDS : -1.0;
    return schedule;
}

}  // namespace app
