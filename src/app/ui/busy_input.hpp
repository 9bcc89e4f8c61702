// Input given while an operation held the window: a file dialog, a key derivation or a large
// image keeps the frame from answering, and presses queue up meanwhile.
#pragma once

#include <imgui.h>

namespace app {

// An operation that ran longer than this inside a frame kept the window from answering; a slow
// frame alone does not count.
inline constexpr double BUSY_SECONDS = 0.1;

// An operation ran in the frame (AppState::operation_ran) and held the window longer than
// BUSY_SECONDS, deaf meanwhile.
[[nodiscard]] bool held_the_window(bool operation_ran, double seconds);

// Identifies the input queued from now on.
[[nodiscard]] unsigned next_input_event(const ImGuiContext& context);

// Drops the mouse presses and the presses of the keys that press buttons (Space, Enter) queued
// since `first`: given while the window could not answer, they would act on whatever the
// operation left on screen, such as a second "Odszyfruj" from an impatient double click or a
// repeated Space on "Zaszyfruj". Releases and moves stay, so nothing is left held; other keys
// and typed text stay, as the keyboard may still be finishing with a file dialog that closed.
void drop_presses_since(ImGuiContext& context, unsigned first);

}  // namespace app
