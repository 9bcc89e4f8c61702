// The theme mapped onto Dear ImGui's style slots: one line per choice. Where a value has no
// slot (outlines that change with the widget's state, expansion), widget_outline gives it to
// our own widget helpers.
#include "app/ui/theme.hpp"

#include <cmath>

namespace app {

void apply_theme(ImGuiStyle& style, float scale) {
    ImGuiStyle s;  // the toolkit's defaults for everything the theme leaves alone
    ImGui::StyleColorsLight(&s);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = vec4(palette::INK);  // foreground of inactive/hovered/active widgets
    c[ImGuiCol_TextDisabled] = vec4(palette::STATIC_TEXT);  // non-interactive foreground
    c[ImGuiCol_WindowBg] = vec4(palette::WHITE);            // window fill
    c[ImGuiCol_ChildBg] = vec4(palette::NO_FILL);           // panels paint their own fills
    c[ImGuiCol_PopupBg] = vec4(palette::WHITE);             // pop-ups share the window fill
    c[ImGuiCol_Border] = vec4(palette::STATIC_STROKE);  // window stroke and non-interactive stroke
    c[ImGuiCol_BorderShadow] = vec4(palette::NO_FILL);
    c[ImGuiCol_FrameBg] = vec4(palette::WIDGET_FILL);  // inactive fill, fields' interiors
    c[ImGuiCol_FrameBgHovered] = vec4(palette::WIDGET_FILL_HOVERED);  // hovered fill
    c[ImGuiCol_FrameBgActive] = vec4(palette::WIDGET_FILL_ACTIVE);    // active fill
    c[ImGuiCol_TitleBg] = vec4(palette::STATIC_FILL);                 // non-interactive fill
    c[ImGuiCol_TitleBgActive] = vec4(palette::WIDGET_FILL);           // inactive fill
    c[ImGuiCol_TitleBgCollapsed] = vec4(palette::STATIC_FILL);
    c[ImGuiCol_MenuBarBg] = vec4(palette::PAGE_FILL);      // panel fill
    c[ImGuiCol_ScrollbarBg] = vec4(palette::WIDGET_FILL);  // extreme background: scroll-bar trough
    c[ImGuiCol_ScrollbarGrab] = vec4(palette::OUTLINE);    // idle widget outline colour
    c[ImGuiCol_ScrollbarGrabHovered] = vec4(palette::OUTLINE_HOVERED);  // hovered outline colour
    c[ImGuiCol_ScrollbarGrabActive] = vec4(palette::ACCENT);            // active outline colour
    c[ImGuiCol_CheckMark] = vec4(palette::INK);                         // foreground stroke
    c[ImGuiCol_SliderGrab] = vec4(palette::OUTLINE_HOVERED);
    c[ImGuiCol_SliderGrabActive] = vec4(palette::ACCENT);
    c[ImGuiCol_Button] = vec4(palette::WIDGET_FILL);                 // inactive fill
    c[ImGuiCol_ButtonHovered] = vec4(palette::WIDGET_FILL_HOVERED);  // hovered fill
    c[ImGuiCol_ButtonActive] = vec4(palette::WIDGET_FILL_ACTIVE);    // active fill
    c[ImGuiCol_Header] = vec4(palette::SELECTION);  // selection fill (selected items)
    c[ImGuiCol_HeaderHovered] = vec4(palette::WIDGET_FILL_HOVERED);  // hovered fill
    c[ImGuiCol_HeaderActive] = vec4(palette::WIDGET_FILL_ACTIVE);    // active fill
    c[ImGuiCol_Separator] = vec4(palette::STATIC_STROKE);            // non-interactive stroke
    c[ImGuiCol_SeparatorHovered] = vec4(palette::OUTLINE_HOVERED);
    c[ImGuiCol_SeparatorActive] = vec4(palette::ACCENT);
    c[ImGuiCol_ResizeGrip] = vec4(palette::NO_FILL);
    c[ImGuiCol_ResizeGripHovered] = vec4(palette::OUTLINE_HOVERED);
    c[ImGuiCol_ResizeGripActive] = vec4(palette::ACCENT);
    c[ImGuiCol_TableRowBgAlt] = vec4(palette::FAINT);        // faint background: grey 5, alpha 0
    c[ImGuiCol_TextSelectedBg] = vec4(palette::SELECTION);   // selection fill (selected text)
    c[ImGuiCol_NavHighlight] = vec4(palette::ACCENT);        // focus: accent
    c[ImGuiCol_ModalWindowDimBg] = vec4(palette::BACKDROP);  // dialog backdrop
    c[ImGuiCol_PlotLines] = vec4(palette::ACCENT);           // hyperlinks and accents
    c[ImGuiCol_DragDropTarget] = vec4(palette::ACCENT);

    s.WindowRounding = 6.0F;  // window rounding
    s.PopupRounding = 6.0F;   // menu rounding
    s.ChildRounding = 0.0F;   // panels: no rounding
    s.FrameRounding = 6.0F;   // inactive/hovered/active rounding
    s.GrabRounding = 6.0F;
    s.ScrollbarRounding = 6.0F;
    s.TabRounding = 2.0F;       // open/non-interactive rounding
    s.WindowBorderSize = 1.0F;  // window stroke width
    s.PopupBorderSize = 1.0F;
    s.ChildBorderSize = 0.0F;              // panels draw their own separators
    s.FrameBorderSize = 0.0F;              // widget outlines come from widget_outline
    s.ItemSpacing = ImVec2(8.0F, 6.0F);    // item spacing
    s.FramePadding = ImVec2(12.0F, 6.0F);  // button padding
    s.WindowMinSize = ImVec2(1.0F, 1.0F);
    s.ScaleAllSizes(scale);
    style = s;
}

WidgetOutline widget_outline(bool hovered, bool active) {
    if (active) {
        return {palette::ACCENT, 1.5F, 1.0F};
    }
    if (hovered) {
        return {palette::OUTLINE_HOVERED, 1.0F, 1.0F};
    }
    return {palette::OUTLINE, 1.0F, 0.0F};
}

bool text_cursor_on(double seconds_since_input) {
    return seconds_since_input < 0.0 ||
           std::fmod(seconds_since_input, 2.0 * TEXT_CURSOR_HALF_PERIOD) < TEXT_CURSOR_HALF_PERIOD;
}

void draw_text_cursor(ImDrawList* dl, float x, float top, float height, float scale) {
    // Centred on the boundary between two characters, on whole pixels so it stays sharp.
    const float half = TEXT_CURSOR_WIDTH * scale * 0.5F;
    const float left = std::round(x - half);
    dl->AddRectFilled({left, top}, {left + 2.0F * half, top + height}, palette::TEXT_CURSOR);
}

}  // namespace app
