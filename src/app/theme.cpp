// The theme mapped onto Dear ImGui's style slots: one line per choice. Where a value has no
// slot (outlines that change with the widget's state, expansion), widget_outline gives it to
// our own widget helpers.
#include "app/theme.hpp"

#include <cmath>

namespace app {

namespace {

constexpr ImVec4 col(int r, int g, int b, int a = 255) {
    return {static_cast<float>(r) / 255.0F, static_cast<float>(g) / 255.0F,
            static_cast<float>(b) / 255.0F, static_cast<float>(a) / 255.0F};
}

}  // namespace

void apply_theme(ImGuiStyle& style, float scale) {
    ImGuiStyle s;  // the toolkit's defaults for everything the theme leaves alone
    ImGui::StyleColorsLight(&s);
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = col(15, 23, 42);          // foreground of inactive/hovered/active widgets
    c[ImGuiCol_TextDisabled] = col(80, 80, 80);  // non-interactive foreground
    c[ImGuiCol_WindowBg] = col(255, 255, 255);   // window fill
    c[ImGuiCol_ChildBg] = col(0, 0, 0, 0);       // panels paint their own fills
    c[ImGuiCol_PopupBg] = col(255, 255, 255);    // pop-ups share the window fill
    c[ImGuiCol_Border] = col(190, 190, 190);     // window stroke and non-interactive stroke
    c[ImGuiCol_BorderShadow] = col(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = col(243, 246, 250);         // inactive fill = extreme background (fields)
    c[ImGuiCol_FrameBgHovered] = col(238, 242, 248);  // hovered fill
    c[ImGuiCol_FrameBgActive] = col(232, 238, 246);   // active fill
    c[ImGuiCol_TitleBg] = col(248, 248, 248);         // non-interactive fill
    c[ImGuiCol_TitleBgActive] = col(243, 246, 250);   // inactive fill
    c[ImGuiCol_TitleBgCollapsed] = col(248, 248, 248);
    c[ImGuiCol_MenuBarBg] = col(244, 247, 251);             // panel fill
    c[ImGuiCol_ScrollbarBg] = col(243, 246, 250);           // extreme background: scroll-bar trough
    c[ImGuiCol_ScrollbarGrab] = col(203, 213, 225);         // idle widget outline colour
    c[ImGuiCol_ScrollbarGrabHovered] = col(148, 163, 184);  // hovered outline colour
    c[ImGuiCol_ScrollbarGrabActive] = col(37, 99, 235);     // active outline colour
    c[ImGuiCol_CheckMark] = col(15, 23, 42);                // foreground stroke
    c[ImGuiCol_SliderGrab] = col(148, 163, 184);
    c[ImGuiCol_SliderGrabActive] = col(37, 99, 235);
    c[ImGuiCol_Button] = col(243, 246, 250);         // inactive fill
    c[ImGuiCol_ButtonHovered] = col(238, 242, 248);  // hovered fill
    c[ImGuiCol_ButtonActive] = col(232, 238, 246);   // active fill
    c[ImGuiCol_Header] = col(191, 219, 254);         // selection fill (selected items)
    c[ImGuiCol_HeaderHovered] = col(238, 242, 248);  // hovered fill
    c[ImGuiCol_HeaderActive] = col(232, 238, 246);   // active fill
    c[ImGuiCol_Separator] = col(190, 190, 190);      // non-interactive stroke
    c[ImGuiCol_SeparatorHovered] = col(148, 163, 184);
    c[ImGuiCol_SeparatorActive] = col(37, 99, 235);
    c[ImGuiCol_ResizeGrip] = col(0, 0, 0, 0);
    c[ImGuiCol_ResizeGripHovered] = col(148, 163, 184);
    c[ImGuiCol_ResizeGripActive] = col(37, 99, 235);
    c[ImGuiCol_TableRowBgAlt] = col(5, 5, 5, 0);       // faint background: grey 5, alpha 0
    c[ImGuiCol_TextSelectedBg] = col(191, 219, 254);   // selection fill (selected text)
    c[ImGuiCol_NavHighlight] = col(37, 99, 235);       // focus: accent
    c[ImGuiCol_ModalWindowDimBg] = col(0, 0, 0, 100);  // dialog backdrop
    c[ImGuiCol_PlotLines] = col(37, 99, 235);          // hyperlinks and accents
    c[ImGuiCol_DragDropTarget] = col(37, 99, 235);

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
        return {IM_COL32(37, 99, 235, 255), 1.5F, 1.0F};
    }
    if (hovered) {
        return {IM_COL32(148, 163, 184, 255), 1.0F, 1.0F};
    }
    return {IM_COL32(203, 213, 225, 255), 1.0F, 0.0F};
}

bool text_cursor_on(double seconds_since_input) {
    return seconds_since_input < 0.0 ||
           std::fmod(seconds_since_input, 2.0 * TEXT_CURSOR_HALF_PERIOD) < TEXT_CURSOR_HALF_PERIOD;
}

void draw_text_cursor(ImDrawList* dl, float x, float top, float height, float scale) {
    // Centred on the boundary between two characters, on whole pixels so it stays sharp.
    const float half = TEXT_CURSOR_WIDTH * scale * 0.5F;
    const float left = std::round(x - half);
    dl->AddRectFilled({left, top}, {left + 2.0F * half, top + height}, TEXT_CURSOR_COLOUR);
}

}  // namespace app
