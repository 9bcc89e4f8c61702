// Widgets shared by the pages: text in the type scale, the page-card heading, the note box,
// outlined buttons and the hyperlink-style text.
#pragma once

#include <string>
#include <string_view>

#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"

namespace app {

// A widget's label as the toolkit takes it: the text shown, then "###" and the widget's own ID.
// The ID is hashed from that part alone, so a label in another language, or a dialog's title,
// leaves the widget's identity (its focus, scroll and the accessibility tree's node) as it was.
// Fixed labels write the same form as a literal: "Zaszyfruj###hide".
[[nodiscard]] std::string widget_label(std::string_view shown, std::string_view id);

// Every widget is followed by the vertical item spacing; N points of space between two widgets
// make their gap item spacing + N. The one way pages add vertical space.
void space(const Ui& ui, float points);

// A horizontal separator: an item `points` high with a 1-point line across its middle.
void separator(const Ui& ui, float points);

// An outline on the pixel grid, wholly inside [min, max]: one point is exactly one pixel at
// 100 % and two at 200 %, in the stroke's own colour. rounding is the outer edge's radius.
void stroke_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 colour, float rounding, float width);

// The keyboard focus ring around the last item, for widgets the toolkit does not ring itself.
void focus_ring(ImVec2 min, ImVec2 max);

// The section heading style, then 12 points of space. First line of every page card.
void section_heading(const Ui& ui, std::string_view title);

// Width left on the current line: up to the enclosing frame's inner edge, else the region's.
[[nodiscard]] float available_width();

// Light-blue note box: wrapping note text, as wide as the text needs up to the available width.
void info_note(const Ui& ui, std::string_view text);

// A themed button: the toolkit's fill per state plus the outline the style cannot express.
// Returns true when clicked (or activated from the keyboard). A width given is a least one.
bool outlined_button(const Ui& ui, const char* label, ImVec2 size = {0, 0});

// A button's width in pixels in the current font: least_width, or wider when its label (up to
// any "##") and the inner margins need more. A translation longer than the Polish grows its
// button instead of being cut; the Polish labels fit their widths, so their buttons keep them.
[[nodiscard]] float button_width(const char* label, float least_width);

// text as it fits width pixels in the current font: whole, or cut at a character and ending in
// "…". For texts that cannot grow their place; whoever draws it cut shows the whole in a tooltip.
[[nodiscard]] std::string fitted_text(std::string_view text, float width);

// Shows text in a tooltip while the mouse is over [min, max] of the current window.
void tooltip_over(ImVec2 min, ImVec2 max, std::string_view text);

// Widgets laid out left to right on a row of a fixed height (pixels), each centred on it; the
// cursor ends below the row as below one item of that height.
class Row {
  public:
    explicit Row(float height);
    ~Row();
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    // Call before each item with the item's height.
    void next(float item_height);

  private:
    ImVec2 start_;
    float top_;
    float height_;
    bool first_ = true;
};

// Light button: the light button's text style and fill, 1-point outline; size in points, the
// width a least one.
bool light_button(const Ui& ui, const char* label, float width, float height);

// A filled button with its label centred in style, corner radius 6, size points (the width a least
// one, see button_width); in the accent unless other fills are given. True when clicked or
// activated from the keyboard.
struct ButtonFills {
    ImU32 idle = palette::ACCENT;
    ImU32 hovered = palette::ACCENT_HOVERED;
    ImU32 pressed = palette::ACCENT_PRESSED;
};
bool primary_button(const Ui& ui, const char* label, ImVec2 size,
                    const TextStyle& style = text_style::BUTTON, const ButtonFills& fills = {});

// A check box with the theme's outline per state, placed on row when one is given.
bool check_box(const Ui& ui, const char* label, bool* value, Row* row = nullptr);

// Hyperlink-style text: pointing hand and underline while hovered; true when clicked. id is the
// widget's own ID, apart from label.
bool link_text(const Ui& ui, std::string_view label, std::string_view id, const TextStyle& style);

// A filled frame with inner margins around content drawn by body; the frame grows with the
// content and spans the available width when full_width is set.
struct FrameStyle {
    ImU32 fill = 0;
    ImU32 stroke = 0;           // 0 for none
    float stroke_width = 1.0F;  // points
    float rounding = 0.0F;      // points
    ImVec2 margin{0, 0};        // points, left/right and top/bottom
    bool full_width = true;
};
// Draws content first into a second layer, then the fill and stroke behind it once the
// content's size is known. Frames nest.
class FrameScope {
  public:
    FrameScope(const Ui& ui, const FrameStyle& style);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

  private:
    const Ui& ui_;
    FrameStyle style_;
    ImVec2 start_;
    float width_;
    ImDrawListSplitter splitter_;
};

template <class Body>
void framed(const Ui& ui, const FrameStyle& style, Body&& body) {
    const FrameScope frame(ui, style);
    body();
}

}  // namespace app
