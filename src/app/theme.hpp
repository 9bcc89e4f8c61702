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

}  // namespace app
