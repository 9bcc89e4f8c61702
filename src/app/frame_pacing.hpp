// When the window needs another frame. Idle means no frames at all: the loop waits for the
// next event, or for the text cursor's next blink while a text field is active.
#pragma once

#include <imgui.h>

namespace app {

struct FramePlan {
    int frames = 0;              // frames to draw before waiting again
    double wait_timeout = -1.0;  // seconds to wait for an event when frames is 0; < 0: no limit
};

// After a frame: more frames while Dear ImGui still holds queued input (it hands out one
// press or release per frame), after a frame that took input (an operation may have run in
// it, after the header was drawn), and while the dialog appears and its backdrop fades in.
[[nodiscard]] FramePlan plan_frames(const ImGuiContext& context);

// An operation that ran longer than this inside a frame kept the window from answering (a file
// dialog, a key derivation, a large image); a slow frame alone does not count.
inline constexpr double BUSY_SECONDS = 0.1;

// Identifies the input queued from now on.
[[nodiscard]] unsigned next_input_event(const ImGuiContext& context);

// Drops the mouse presses and the presses of the keys that press buttons (Space, Enter) queued
// since `first`: given while the window could not answer, they would act on whatever the
// operation left on screen, such as a second "Odszyfruj" from an impatient double click or a
// repeated Space on "Zaszyfruj". Releases and moves stay, so nothing is left held; other keys
// and typed text stay, as the keyboard may still be finishing with a file dialog that closed.
void drop_presses_since(ImGuiContext& context, unsigned first);

// Frames drawn after any event, so layout that depends on the previous frame settles.
inline constexpr int FRAMES_AFTER_EVENT = 2;
inline constexpr double CURSOR_BLINK_SECONDS = 0.5;

}  // namespace app
