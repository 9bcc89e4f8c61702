// The program's one light look: the palette, the text styles of the type scale, and the
// toolkit's style set from them at the start of every frame. Every colour and text size drawn
// is named here; the drawing code says which one it uses, never the value.
#pragma once

#include <imgui.h>

#include "app/ui/ui.hpp"

namespace app {

namespace palette {

// Shared by the shell and the pages.
inline constexpr ImU32 WHITE = rgb(255, 255, 255);
inline constexpr ImU32 INK = rgb(15, 23, 42);      // titles, headings, widget text
inline constexpr ImU32 ACCENT = rgb(37, 99, 235);  // focus, selection, links, primary buttons
inline constexpr ImU32 ACCENT_HOVERED = rgb(29, 78, 216);
inline constexpr ImU32 ACCENT_PRESSED = rgb(30, 64, 175);
inline constexpr ImU32 WARNING = rgb(217, 119, 6);  // icon, gauge and button
inline constexpr ImU32 WARNING_HOVERED = rgb(194, 105, 5);
inline constexpr ImU32 WARNING_PRESSED = rgb(180, 83, 9);
inline constexpr ImU32 DANGER = rgb(220, 38, 38);       // error icon, a message too large
inline constexpr ImU32 PAGE_FILL = rgb(244, 247, 251);  // central area, panels, behind all

// Widget visuals per state, and the toolkit's other surfaces.
inline constexpr ImU32 STATIC_FILL = rgb(248, 248, 248);    // non-interactive
inline constexpr ImU32 STATIC_STROKE = rgb(190, 190, 190);  // separators, window outline
inline constexpr ImU32 STATIC_TEXT = rgb(80, 80, 80);
inline constexpr ImU32 WIDGET_FILL = rgb(243, 246, 250);  // idle; text fields, scroll troughs
inline constexpr ImU32 WIDGET_FILL_HOVERED = rgb(238, 242, 248);
inline constexpr ImU32 WIDGET_FILL_ACTIVE = rgb(232, 238, 246);
inline constexpr ImU32 OUTLINE = rgb(203, 213, 225);  // idle widgets, dialog, preview
inline constexpr ImU32 OUTLINE_HOVERED = rgb(148, 163, 184);
inline constexpr ImU32 SELECTION = rgb(191, 219, 254);  // selected text and items
inline constexpr ImU32 HINT = rgb(148, 163, 184);       // an empty field's hint
inline constexpr ImU32 TEXT_CURSOR = rgb(0, 83, 125);
inline constexpr ImU32 FAINT = rgb(5, 5, 5, 0);       // striping: additive grey, alpha 0
inline constexpr ImU32 BACKDROP = rgb(0, 0, 0, 100);  // behind the dialog
inline constexpr ImU32 NO_FILL = rgb(0, 0, 0, 0);

// Header.
inline constexpr ImU32 HEADER_FILL = rgb(19, 34, 71);
inline constexpr ImU32 HEADER_SUBTITLE = rgb(160, 178, 209);
inline constexpr ImU32 BADGE_FILL = rgb(29, 64, 175);
inline constexpr ImU32 BADGE_TEXT = rgb(240, 245, 255);

// Navigation panel.
inline constexpr ImU32 NAV_FILL = rgb(238, 243, 250);
inline constexpr ImU32 NAV_ITEM_SELECTED = rgb(219, 232, 250);
inline constexpr ImU32 NAV_ITEM_HOVERED = rgb(228, 236, 248);
inline constexpr ImU32 NAV_TEXT = rgb(70, 85, 110);
inline constexpr ImU32 NAV_TEXT_SELECTED = rgb(20, 50, 110);
inline constexpr ImU32 NAV_HEADING = rgb(110, 130, 160);
inline constexpr ImU32 NAV_FOOTER = rgb(110, 130, 155);
inline constexpr ImU32 VERSION_TEXT = rgb(90, 110, 140);
inline constexpr ImU32 RELEASE_TEXT = rgb(120, 135, 160);

// Status bar.
inline constexpr ImU32 STATUS_FILL = rgb(235, 240, 248);
inline constexpr ImU32 STATUS_STROKE = rgb(215, 225, 238);
inline constexpr ImU32 STATUS_LABEL = rgb(60, 80, 110);
inline constexpr ImU32 STATUS_LINE = rgb(70, 85, 115);

// Page card and its contents.
inline constexpr ImU32 CARD_OUTLINE = rgb(226, 232, 240);
inline constexpr ImU32 SUBTITLE = rgb(100, 116, 139);  // page subtitles, remarks beside buttons
inline constexpr ImU32 STRONG_TEXT = rgb(30, 41, 59);  // sub-headings, captions, light buttons
inline constexpr ImU32 BODY_TEXT = rgb(71, 85, 105);   // paragraphs, labels beside widgets
inline constexpr ImU32 SUCCESS_TEXT = rgb(22, 101, 52);
inline constexpr ImU32 NOTE_FILL = rgb(239, 246, 255);
inline constexpr ImU32 NOTE_OUTLINE = rgb(191, 219, 254);
inline constexpr ImU32 NOTE_TEXT = rgb(30, 64, 175);
inline constexpr ImU32 LIGHT_BUTTON_FILL = rgb(241, 245, 249);
inline constexpr ImU32 GAUGE_TRACK = rgb(226, 232, 240);
inline constexpr ImU32 DIALOG_TEXT = rgb(51, 65, 85);

// The password prompt on the decoding page.
inline constexpr ImU32 PROMPT_FILL = rgb(254, 243, 199);
inline constexpr ImU32 PROMPT_OUTLINE = rgb(245, 158, 11);
inline constexpr ImU32 PROMPT_TITLE = rgb(146, 64, 14);
inline constexpr ImU32 PROMPT_TEXT = rgb(120, 53, 15);
inline constexpr ImU32 PROMPT_LABEL = rgb(69, 26, 3);

// The event log's console; its lines take the colours of their kinds.
inline constexpr ImU32 CONSOLE_FILL = rgb(15, 23, 42);
inline constexpr ImU32 CONSOLE_OUTLINE = rgb(30, 41, 59);

}  // namespace palette

// The toolkit's floating-point form of a palette colour: each channel over 255.
[[nodiscard]] constexpr ImVec4 vec4(ImU32 c) {
    const auto channel = [c](unsigned shift) {
        return static_cast<float>((c >> shift) & 0xFFU) / 255.0F;
    };
    return {channel(IM_COL32_R_SHIFT), channel(IM_COL32_G_SHIFT), channel(IM_COL32_B_SHIFT),
            channel(IM_COL32_A_SHIFT)};
}

// The type scale in use: every text the program draws takes one of these.
namespace text_style {

inline constexpr TextStyle HEADER_TITLE{Face::Bold, 22.0F, palette::WHITE};
inline constexpr TextStyle HEADER_SUBTITLE{Face::Regular, 12.5F, palette::HEADER_SUBTITLE};
inline constexpr TextStyle BADGE{Face::Bold, 11.5F, palette::BADGE_TEXT};

inline constexpr TextStyle NAV_HEADING{Face::Bold, 11.0F, palette::NAV_HEADING};
inline constexpr TextStyle NAV_ITEM{Face::Bold, 13.0F, palette::NAV_TEXT};
inline constexpr TextStyle NAV_ITEM_SELECTED = NAV_ITEM.in(palette::NAV_TEXT_SELECTED);
inline constexpr TextStyle NAV_FOOTER{Face::Regular, 11.0F, palette::NAV_FOOTER};
inline constexpr TextStyle VERSION{Face::Bold, 12.0F, palette::VERSION_TEXT};
inline constexpr TextStyle RELEASE_DATE{Face::Regular, 11.5F, palette::RELEASE_TEXT};

inline constexpr TextStyle STATUS_LABEL{Face::Bold, 11.5F, palette::STATUS_LABEL};
inline constexpr TextStyle STATUS_LINE{Face::Regular, 11.5F, palette::STATUS_LINE};
inline constexpr TextStyle STATUS_LINK{Face::Regular, 11.5F, palette::ACCENT};

inline constexpr TextStyle PAGE_TITLE{Face::Bold, 24.0F, palette::INK};
inline constexpr TextStyle PAGE_SUBTITLE{Face::Regular, 13.5F, palette::SUBTITLE};
inline constexpr TextStyle SECTION_HEADING{Face::Bold, 17.0F, palette::INK};
// Widgets' own text, field contents.
inline constexpr TextStyle BODY{Face::Regular, 13.0F, palette::INK};
inline constexpr TextStyle NOTE{Face::Regular, 12.5F, palette::NOTE_TEXT};
inline constexpr TextStyle SUBHEADING{Face::Regular, 14.0F, palette::STRONG_TEXT};
// Above a field or preview.
inline constexpr TextStyle CAPTION{Face::Regular, 13.0F, palette::STRONG_TEXT};
inline constexpr TextStyle CAPTION_STRONG{Face::Bold, 13.0F, palette::STRONG_TEXT};
// Beside a widget on its row.
inline constexpr TextStyle LABEL{Face::Regular, 12.5F, palette::BODY_TEXT};
inline constexpr TextStyle REMARK{Face::Regular, 12.0F, palette::SUBTITLE};
inline constexpr TextStyle LOADED{Face::Regular, 12.5F, palette::SUCCESS_TEXT};
// In the colour of the fit.
inline constexpr TextStyle GAUGE{Face::Regular, 12.0F, palette::ACCENT};

inline constexpr TextStyle BUTTON{Face::Regular, 13.0F, palette::WHITE};
inline constexpr TextStyle BUTTON_LARGE{Face::Regular, 13.5F, palette::WHITE};
inline constexpr TextStyle BUTTON_STRONG{Face::Bold, 13.0F, palette::WHITE};
inline constexpr TextStyle LIGHT_BUTTON{Face::Regular, 13.0F, palette::STRONG_TEXT};

inline constexpr TextStyle PROMPT_TITLE{Face::Bold, 13.5F, palette::PROMPT_TITLE};
inline constexpr TextStyle PROMPT_TEXT{Face::Regular, 12.5F, palette::PROMPT_TEXT};
inline constexpr TextStyle PROMPT_LABEL{Face::Bold, 13.0F, palette::PROMPT_LABEL};

inline constexpr TextStyle HELP_HEADING{Face::Bold, 14.0F, palette::STRONG_TEXT};
inline constexpr TextStyle HELP_PARAGRAPH{Face::Regular, 13.0F, palette::BODY_TEXT};

// Coloured by each line's kind.
inline constexpr TextStyle LOG_LINE{Face::Mono, 12.0F, palette::NO_FILL};

// In the colour of its kind.
inline constexpr TextStyle DIALOG_ICON{Face::Regular, 24.0F, palette::ACCENT};
inline constexpr TextStyle DIALOG_TITLE{Face::Bold, 16.0F, palette::INK};
inline constexpr TextStyle DIALOG_TEXT{Face::Regular, 13.0F, palette::DIALOG_TEXT};

}  // namespace text_style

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

// The text cursor: a bar of this width in the cursor's colour, on for the first half of every
// second counted from the field's last key or click, off for the second half.
inline constexpr float TEXT_CURSOR_WIDTH = 2.0F;        // points
inline constexpr double TEXT_CURSOR_HALF_PERIOD = 0.5;  // seconds
[[nodiscard]] bool text_cursor_on(double seconds_since_input);
// The cursor bar at pixel x from top, height pixels high, at scale pixels per point.
void draw_text_cursor(ImDrawList* dl, float x, float top, float height, float scale);

}  // namespace app
