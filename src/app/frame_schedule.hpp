// The window loop's pacing from frame to frame: how many frames it still owes, and how it waits
// for events once it owes none. Pure: the loop asks GLFW to do what these decide.
#pragma once

#include <cstddef>

#include "app/frame_pacing.hpp"

namespace app {

struct FrameSchedule {
    int frames_due = FRAMES_AFTER_EVENT;  // the first frames need no event
    double wait_timeout = -1.0;           // seconds to wait once idle; < 0: no limit

    // No frame is owed: the loop waits for an event.
    [[nodiscard]] bool idle() const { return frames_due <= 0; }
};

// Before a frame: the loop waited and an event came, or files were dropped onto the window,
// whose data can come in the last polled frame. Either gets whole frames, so layout that
// depends on the previous frame settles.
[[nodiscard]] FrameSchedule before_frame(FrameSchedule schedule, bool woke, bool files_dropped);

// After a frame: one frame fewer owed, or as many as the toolkit still needs, and one more while
// glyphs some text wanted wait to be baked.
[[nodiscard]] FrameSchedule after_frame(FrameSchedule schedule, const FramePlan& plan,
                                        bool glyphs_wanted);

// An operation ran in the frame (every one logs) and held the window longer than BUSY_SECONDS,
// deaf meanwhile.
[[nodiscard]] bool held_the_window(std::size_t log_before, std::size_t log_after, double seconds);

}  // namespace app
