// Shared widgets. Frames draw their content first into a second draw-list channel, then the
// fill and stroke behind it once the content's size is known.
#include "app/ui/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/ui/access_nodes.hpp"
#include "app/ui/theme.hpp"

namespace app {

// Without a font set nothing is pushed and pushed_ stays false, so the destructor pops only what
// this scope pushed, and headless runs keep drawing in the default font.
FontScope::FontScope(const Ui& ui, Face face, float points) {
    if (ui.fonts != nullptr) {
        ImGui::PushFont(ui.fonts->get(face, points));
        pushed_ = true;
    }
}

FontScope::~FontScope() {
    if (pushed_) {
        ImGui::PopFont();
    }
}

// Asks about the font current at the call, so it belongs inside the FontScope of the text it
// serves, as in text and text_wrapped, or the glyphs would be requested for another face or size.
void want_glyphs(const Ui& ui, std::string_view s) {
    if (ui.fonts != nullptr) {
        ui.fonts->want(ImGui::GetFont(), s);
    }
}

void text(const Ui& ui, const TextStyle& style, std::string_view s, a11y::Role role) {
    // The style's font is pushed before want_glyphs so the glyphs are requested for the face and
    // size actually drawn; the accessibility description then takes the rectangle of the item just
    // laid out.
    const FontScope font(ui, style);
    want_glyphs(ui, s);
    ImGui::PushStyleColor(ImGuiCol_Text, style.colour);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopStyleColor();
    describe_text(ui, role, s, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// s with every space between two digits drawn as a no-break space of the same width, which the
// toolkit's wrapping does not break at: a grouped number ("7 500 B") stays on one line. Empty
// when s has none.
std::string digit_groups_joined(std::string_view s) {
    // out stays empty until the first space that joins digits, then is seeded with everything
    // before it and gets each later character. The loop skips the first and last characters, which
    // cannot have digits on both sides; the last is appended after. Trace "7 500 B": i=1 gives "7"
    // plus the no-break space, i=2..5 add "500 ", and the back adds "B". Strings shorter than
    // three characters return empty.
    std::string out;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == ' ' && is_digit(s[i - 1]) && is_digit(s[i + 1])) {
            if (out.empty()) {
                out.assign(s.substr(0, i));
            }
            out += "\u00A0";
        } else if (!out.empty()) {
            out += s[i];
        }
    }
    if (!out.empty()) {
        out += s.back();
    }
    return out;
}

}  // namespace

void text_wrapped(const Ui& ui, const TextStyle& style, std::string_view text) {
    const FontScope font(ui, style);
    const std::string joined = digit_groups_joined(text);
    // An empty result means nothing was joined, so the original text is drawn as it stands.
    const std::string_view s = joined.empty() ? text : std::string_view(joined);
    want_glyphs(ui, s);
    ImGui::PushStyleColor(ImGuiCol_Text, style.colour);
    // Inside a frame the frame's wrap position holds; elsewhere wrap at the region's edge.
    const bool own_wrap = ImGui::GetCurrentWindow()->DC.TextWrapPos < 0.0F;
    if (own_wrap) {
        ImGui::PushTextWrapPos(0.0F);
    }
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    if (own_wrap) {
        ImGui::PopTextWrapPos();
    }
    ImGui::PopStyleColor();
    // The screen reader gets the original text with plain spaces, not the copy with no-break
    // spaces.
    describe_text(ui, a11y::Role::Label, text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

// Uses the same font and the same digit joining as text_wrapped, so the measured height matches
// what it draws at that width; width is in pixels.
float wrapped_text_height(const Ui& ui, const TextStyle& style, std::string_view text,
                          float width) {
    const FontScope font(ui, style);
    const std::string joined = digit_groups_joined(text);
    const std::string_view s = joined.empty() ? text : std::string_view(joined);
    return ImGui::CalcTextSize(s.data(), s.data() + s.size(), false, width).y;
}

// Text after "###" alone forms the widget's ID, so the shown text can change without the toolkit
// taking it for a new widget; 3 reserves room for the separator.
std::string widget_label(std::string_view shown, std::string_view id) {
    std::string label;
    label.reserve(shown.size() + 3 + id.size());
    label.append(shown).append("###").append(id);
    return label;
}

void space(const Ui& ui, float points) {
    // The dummy is followed by item spacing like any widget; taking it back leaves exactly
    // one spacing plus the requested space between the neighbours.
    ImGui::Dummy({0.0F, ui.px(points)});
    // At scale 1.5 with 8 px item spacing, 12 points gives 8 px of spacing before the dummy and an
    // 18 px dummy, so the next item starts 26 px below the previous one.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y);
}

void separator(const Ui& ui, float points) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    const float height = ui.px(points);
    // The dummy takes the full requested height, and the line is centred in it; with 9 points at
    // scale 1 the 1 px line starts 4 px below the top.
    ImGui::Dummy({width, height});
    // The line is at least one pixel and a whole number of pixels thick: 1.5 pixels per point
    // rounds to 2.
    const float line = std::max(1.0F, IM_ROUND(ui.px(1.0F)));
    const float y = IM_ROUND(at.y + (height - line) * 0.5F);
    // A filled band: crisp on the pixel grid at every scale.
    ImGui::GetWindowDrawList()->AddRectFilled({IM_ROUND(at.x), y},
                                              {IM_ROUND(at.x + width), y + line},
                                              ImGui::GetColorU32(ImGuiCol_Separator));
}

// Corners are rounded to whole pixels first. The path is inset by half the width so the stroke
// lies wholly inside the rectangle, and the corner radius shrinks by that inset, never below zero,
// so the stroke's outer curve follows a fill of the same rounding.
void stroke_rect(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 colour, float rounding,
                 float width) {
    min = {IM_ROUND(min.x), IM_ROUND(min.y)};
    max = {IM_ROUND(max.x), IM_ROUND(max.y)};
    // An anti-aliased stroke of width w centred w/2 inside a pixel edge fills whole pixels.
    const float h = width * 0.5F;
    dl->PathRect({min.x + h, min.y + h}, {max.x - h, max.y - h}, std::max(rounding - h, 0.0F));
    dl->PathStroke(colour, ImDrawFlags_Closed, width);
}

// Highlights the item submitted last, so it is called right after that item, before any other item
// is submitted.
void focus_ring(ImVec2 min, ImVec2 max) {
    ImGui::RenderNavHighlight({min, max}, ImGui::GetItemID());
}

void section_heading(const Ui& ui, std::string_view title) {
    text(ui, text_style::SECTION_HEADING, title, a11y::Role::Heading);
    space(ui, 12.0F);
}

// Inside a FrameScope the pushed wrap position marks the frame's inner right edge, and the width
// is measured up to it; both values are in window-local coordinates.
float available_width() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float wrap = window->DC.TextWrapPos;
    return wrap >= 0.0F ? wrap - ImGui::GetCursorPosX() : ImGui::GetContentRegionAvail().x;
}

FrameScope::FrameScope(const Ui& ui, const FrameStyle& style)
    : ui_(ui),
      style_(style),
      start_(ImGui::GetCursorScreenPos()),
      width_(style.full_width ? available_width() : 0.0F) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The content goes to channel 1 and the background is later drawn in channel 0, so the fill
    // lands behind content that was drawn first.
    splitter_.Split(dl, 2);
    splitter_.SetCurrentChannel(dl, 1);
    // A frame that is not full width still wraps its text inside the available width. With 600 px
    // available and a 14-point margin at scale 1, the content starts 14 px in and wraps 572 px
    // further on.
    const float inner =
        (style.full_width ? width_ : available_width()) - 2.0F * ui.px(style.margin.x);
    ImGui::SetCursorScreenPos({start_.x + ui.px(style.margin.x), start_.y + ui.px(style.margin.y)});
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
}

FrameScope::~FrameScope() {
    // These pops mirror the constructor's pushes in reverse order. After EndGroup, the item
    // rectangle is the bounds of the whole group.
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 content_max = ImGui::GetItemRectMax();
    // A full-width frame keeps the width taken when it opened; otherwise it ends one margin past
    // the content's right edge.
    const float right =
        style_.full_width ? start_.x + width_ : content_max.x + ui_.px(style_.margin.x);
    const ImVec2 end{right, content_max.y + ui_.px(style_.margin.y)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The fill is drawn into channel 0, then Merge puts that channel below the content.
    splitter_.SetCurrentChannel(dl, 0);
    const float rounding = ui_.px(style_.rounding);
    const ImVec2 min{IM_ROUND(start_.x), IM_ROUND(start_.y)};
    const ImVec2 max{IM_ROUND(end.x), IM_ROUND(end.y)};
    dl->AddRectFilled(min, max, style_.fill, rounding);
    // A stroke colour of 0 is treated as no outline.
    if (style_.stroke != 0) {
        stroke_rect(dl, min, max, style_.stroke, rounding, ui_.px(style_.stroke_width));
    }
    splitter_.Merge(dl);
    // Leave the cursor below the frame, as for any item of that size.
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy({end.x - start_.x, end.y - start_.y});
}

void info_note(const Ui& ui, std::string_view note) {
    FrameStyle style;
    style.fill = palette::NOTE_FILL;
    style.stroke = palette::NOTE_OUTLINE;
    style.rounding = 6.0F;
    style.margin = {14.0F, 10.0F};
    // Not full width: the note shrinks to its text but still wraps at the available width less its
    // margins.
    style.full_width = false;
    framed(ui, style, [&] { text_wrapped(ui, text_style::NOTE, note); });
}

float button_width(const char* label, float least_width) {
    // Text after "##" is not measured, since it is not shown; least_width is in pixels.
    const float label_width = ImGui::CalcTextSize(label, nullptr, true).x;
    return std::max(least_width, label_width + 2.0F * ImGui::GetStyle().FramePadding.x);
}

std::string fitted_text(std::string_view text, float width) {
    const char* end = text.data() + text.size();
    // If the text already fits, it is returned unchanged and no ellipsis is added. The measures
    // use the current font, so the caller pushes the font the text will be drawn in.
    if (ImGui::CalcTextSize(text.data(), end).x <= width) {
        return std::string(text);
    }
    constexpr std::string_view ELLIPSIS = "…";
    const ImFont* font = ImGui::GetFont();
    // If the width is narrower than the ellipsis, room is clamped to 0 below, and the result can
    // be the ellipsis alone.
    const float room =
        width - ImGui::CalcTextSize(ELLIPSIS.data(), ELLIPSIS.data() + ELLIPSIS.size()).x;
    // The toolkit's own measure stops at the first whole character that would not fit.
    const char* cut = end;
    (void)font->CalcTextSizeA(ImGui::GetFontSize(), std::max(room, 0.0F), 0.0F, text.data(), end,
                              &cut);
    std::string_view kept(text.data(), static_cast<std::size_t>(cut - text.data()));
    // No space left before the ellipsis: a cut word reads better without one.
    while (!kept.empty() && kept.back() == ' ') {
        kept.remove_suffix(1);
    }
    return std::string(kept).append(ELLIPSIS);
}

void tooltip_over(ImVec2 min, ImVec2 max, std::string_view text) {
    // The window check keeps a rectangle covered by another window or popup from raising the
    // tooltip. "%.*s" takes the text by its length, so it needs no terminator and any "%" in it is
    // printed as it is.
    if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(min, max)) {
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
    }
}

bool outlined_button(const Ui& ui, const char* label, ImVec2 size) {
    const FontScope font(ui, text_style::BODY);
    // Only a positive width is widened to fit the label; zero or a negative width keeps the
    // toolkit's own meaning for the button's size.
    if (size.x > 0.0F) {
        size.x = button_width(label, size.x);
    }
    const bool clicked = ImGui::Button(label, size);
    describe_last_item(
        ui, last_item_node(a11y::Role::Button, shown_part(label), {}, a11y::Action::Press));
    const WidgetOutline o = widget_outline(ImGui::IsItemHovered(), ImGui::IsItemActive());
    const float grow = ui.px(o.expansion);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    // The outline is drawn after the button on the same draw list, so it lies over the fill. Its
    // radius grows by the same amount as the rectangle, so the corners stay concentric with the
    // button's.
    stroke_rect(ImGui::GetWindowDrawList(), {min.x - grow, min.y - grow},
                {max.x + grow, max.y + grow}, o.colour, ImGui::GetStyle().FrameRounding + grow,
                ui.px(o.width));
    return clicked;
}

// A row of fixed pixel height: next is called before each item to centre it vertically, and the
// destructor moves the cursor to the row's bottom edge.
Row::Row(float height) : start_(ImGui::GetCursorScreenPos()), top_(start_.y), height_(height) {}

Row::~Row() {
    ImGui::SetCursorScreenPos({start_.x, top_ + height_});
    ImGui::Dummy({0.0F, 0.0F});  // an item ending at the row's bottom, then item spacing
}

void Row::next(float item_height) {
    if (!first_) {
        ImGui::SameLine();
    }
    first_ = false;
    // For a 40 px row and a 22 px item, the item's top sits 9 px below the row's top, rounded to a
    // whole pixel.
    ImGui::SetCursorScreenPos(
        {ImGui::GetCursorScreenPos().x, IM_ROUND(top_ + (height_ - item_height) * 0.5F)});
    // A framed item before it on the line would push text down by its inner margin; here each
    // item is placed on the row by its own height instead.
    ImGui::GetCurrentWindow()->DC.CurrLineTextBaseOffset = 0.0F;
}

// Width and height are in points; the pushed text and fill colours apply to the button inside and
// are popped after it, so both pops match the two pushes.
bool light_button(const Ui& ui, const char* label, float width, float height) {
    ImGui::PushStyleColor(ImGuiCol_Text, text_style::LIGHT_BUTTON.colour);
    ImGui::PushStyleColor(ImGuiCol_Button, palette::LIGHT_BUTTON_FILL);
    const bool clicked = outlined_button(ui, label, ui.px(width, height));
    ImGui::PopStyleColor(2);
    return clicked;
}

bool primary_button(const Ui& ui, const char* label, ImVec2 size, const TextStyle& style,
                    const ButtonFills& fills) {
    // Size is in points, and the width grows to fit the label. The pop counts below must match the
    // four colours and one variable pushed here.
    const FontScope font(ui, style);
    ImGui::PushStyleColor(ImGuiCol_Text, style.colour);
    ImGui::PushStyleColor(ImGuiCol_Button, fills.idle);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fills.hovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fills.pressed);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, ui.px(6.0F));
    const bool clicked = ImGui::Button(label, {button_width(label, ui.px(size.x)), ui.px(size.y)});
    describe_last_item(
        ui, last_item_node(a11y::Role::Button, shown_part(label), {}, a11y::Action::Press));
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    return clicked;
}

bool check_box(const Ui& ui, const char* label, bool* value, Row* row) {
    const FontScope font(ui, text_style::BODY);
    if (row != nullptr) {
        // Centres the box on the row by the frame height, the height of the square.
        row->next(ImGui::GetFrameHeight());
    }
    const bool changed = ImGui::Checkbox(label, value);
    // Checkbox has already applied any click, so the reported checked state is the value after
    // this frame's toggle.
    describe_last_item(
        ui, last_item_node(a11y::Role::CheckBox, shown_part(label),
                           a11y::States().set(a11y::State::Checked, *value), a11y::Action::Toggle));
    // The square is the item's left part, as tall as it is wide.
    const ImVec2 min = ImGui::GetItemRectMin();
    const float box = ImGui::GetFrameHeight();
    const WidgetOutline o = widget_outline(ImGui::IsItemHovered(), ImGui::IsItemActive());
    stroke_rect(ImGui::GetWindowDrawList(), min, {min.x + box, min.y + box}, o.colour,
                ImGui::GetStyle().FrameRounding, ui.px(o.width));
    return changed;
}

bool link_text(const Ui& ui, std::string_view label, std::string_view id, const TextStyle& style) {
    const FontScope font(ui, style);
    const ImVec2 size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The invisible button is the hit area, exactly the text's size. Its ID comes from id alone,
    // and the text is drawn by hand on the draw list.
    const bool clicked = ImGui::InvisibleButton(widget_label(label, id).c_str(), size);
    const bool hovered = ImGui::IsItemHovered();
    describe_last_item(ui, last_item_node(a11y::Role::Button, label, {}, a11y::Action::Press));
    focus_ring(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(pos, style.colour, label.data(), label.data() + label.size());
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // Below the descenders, not through them.
        const ImFont* font = ImGui::GetFont();
        // The font's descent is stored as a negative number, so this is pos plus the full line
        // height: the line's bottom edge, below the descenders.
        const float y = IM_ROUND(pos.y + font->Ascent - font->Descent);
        const float w = std::max(1.0F, IM_ROUND(ui.px(1.0F)));
        dl->AddRectFilled({IM_ROUND(pos.x), y}, {IM_ROUND(pos.x + size.x), y + w}, style.colour);
    }
    return clicked;
}

}  // namespace app
