// The program's one light look, applied to the toolkit's style at the start of every frame.
#pragma once

#include <imgui.h>

namespace app {

// Resets the style to the program's theme at the given scale (pixels per point), so any
// change made to the style lasts at most one frame.
void apply_theme(ImGuiStyle& style, float scale);

// Outline colours and widths per widget state, which the toolkit's style has no slot for;
// drawn by our widget helpers.
struct WidgetOutline {
    ImU32 colour;
    float width;      // points
    float expansion;  // points the background grows beyond the widget's rectangle
};
[[nodiscard]] WidgetOutline widget_outline(bool hovered, bool active);

// The text cursor: a bar of this width and colour, on for the first half of every second
// counted from the field's last key or click, off for the second half.
inline constexpr float TEXT_CURSOR_WIDTH = 2.0F;  // points
inline constexpr ImU32 TEXT_CURSOR_COLOUR = IM_COL32(0, 83, 125, 255);
inline constexpr double TEXT_CURSOR_HALF_PERIOD = 0.5;  // seconds
[[nodiscard]] bool text_cursor_on(double seconds_since_input);
// The cursor bar at pixel x from top, height pixels high, at scale pixels per point.
void draw_text_cursor(ImDrawList* dl, float x, float top, float height, float scale);

}  // namespace app
