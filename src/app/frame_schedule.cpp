// Frame-to-frame pacing of the window loop.
#include "app/frame_schedule.hpp"

#include <algorithm>

namespace app {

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
    schedule.wait_timeout = plan.wait_timeout;
    return schedule;
}

bool held_the_window(std::size_t log_before, std::size_t log_after, double seconds) {
    return log_after != log_before && seconds > BUSY_SECONDS;
}

}  // namespace app
