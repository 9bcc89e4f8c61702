// The window loop's pacing from frame to frame: how many frames it still owes, and how long it
// waits for events once it owes none. Idle means no frames at all: the loop waits for the next
// event, or for the text cursor's next blink while a text field is active. The loop asks GLFW
// to do what these decide.
#pragma once

#include <imgui.h>

namespace app {

// Frames drawn after any event, so layout that depends on the previous frame settles.
inline constexpr int FRAMES_AFTER_EVENT = 2;
inline constexpr double CURSOR_BLINK_SECONDS = 0.5;

struct FrameSchedule {
    int frames_due = FRAMES_AFTER_EVENT;  // the first frames need no event
    double wait_timeout = -1.0;           // seconds to wait once idle; < 0: no limit

    // No frame is owed: the loop waits for an event.
    [[nodiscard]] bool idle() const { return frames_due <= 0; }
};

// What the toolkit still needs after a frame.
struct FramePlan {
    int frames = 0;             // frames to draw before waiting again
    bool cursor_shown = false;  // a text field is active: its cursor blinks while idle
};

// After a frame: more frames while Dear ImGui still holds queued input (it hands out one
// press or release per frame), after a frame that took input (an operation may have run in
// it, after the header was drawn), and while the dialog appears and its backdrop fades in.
[[nodiscard]] FramePlan plan_frames(const ImGuiContext& context);

// Before a frame: the loop waited and an event came, or files were dropped onto the window,
// whose data can come in the last polled frame. Either gets whole frames, so layout that
// depends on the previous frame settles.
[[nodiscard]] FrameSchedule before_frame(FrameSchedule schedule, bool woke, bool files_dropped);

// After a frame: one frame fewer owed, or as many as the toolkit still needs, and one more while
// glyphs some text wanted wait to be baked. Idle, it wakes for the cursor's next blink.
[[nodiscard]] FrameSchedule after_frame(FrameSchedule schedule, const FramePlan& plan,
                                        bool glyphs_wanted);

}  // namespace app
