// Shared widgets. Frames draw their content first into a second draw-list channel, then the
// fill and stroke behind it once the content's size is known.
#include "app/widgets.hpp"

#include <imgui_internal.h>

#include "app/theme.hpp"

namespace app {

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

void text(const Ui& ui, Face face, float points, ImU32 colour, std::string_view s) {
    const FontScope font(ui, face, points);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopStyleColor();
}

void text_wrapped(const Ui& ui, Face face, float points, ImU32 colour, std::string_view s) {
    const FontScope font(ui, face, points);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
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
}

void section_heading(const Ui& ui, std::string_view title) {
    text(ui, Face::Bold, 17.0F, rgb(15, 23, 42), title);
    ImGui::Dummy(ImVec2(0.0F, ui.px(12.0F)));
}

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
    splitter_.Split(dl, 2);
    splitter_.SetCurrentChannel(dl, 1);
    const float inner =
        (style.full_width ? width_ : available_width()) - 2.0F * ui.px(style.margin.x);
    ImGui::SetCursorScreenPos({start_.x + ui.px(style.margin.x), start_.y + ui.px(style.margin.y)});
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
}

FrameScope::~FrameScope() {
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 content_max = ImGui::GetItemRectMax();
    const float right =
        style_.full_width ? start_.x + width_ : content_max.x + ui_.px(style_.margin.x);
    const ImVec2 end{right, content_max.y + ui_.px(style_.margin.y)};
    ImDrawList* dl = ImGui::GetWindowDrawList();
    splitter_.SetCurrentChannel(dl, 0);
    const float rounding = ui_.px(style_.rounding);
    dl->AddRectFilled(start_, end, style_.fill, rounding);
    if (style_.stroke != 0) {
        const float w = ui_.px(style_.stroke_width);
        dl->AddRect({start_.x + w * 0.5F, start_.y + w * 0.5F},
                    {end.x - w * 0.5F, end.y - w * 0.5F}, style_.stroke, rounding, 0, w);
    }
    splitter_.Merge(dl);
    // Leave the cursor below the frame, as for any item of that size.
    ImGui::SetCursorScreenPos(start_);
    ImGui::Dummy({end.x - start_.x, end.y - start_.y});
}

void info_note(const Ui& ui, std::string_view note) {
    FrameStyle style;
    style.fill = rgb(239, 246, 255);
    style.stroke = rgb(191, 219, 254);
    style.rounding = 6.0F;
    style.margin = {14.0F, 10.0F};
    style.full_width = false;
    framed(ui, style, [&] { text_wrapped(ui, Face::Regular, 12.5F, rgb(30, 64, 175), note); });
}

bool outlined_button(const Ui& ui, const char* label, ImVec2 size) {
    const FontScope font(ui, Face::Regular, 13.0F);
    const bool clicked = ImGui::Button(label, size);
    const WidgetOutline o = widget_outline(ImGui::IsItemHovered(), ImGui::IsItemActive());
    const float grow = ui.px(o.expansion);
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    const float half = ui.px(o.width) * 0.5F;
    ImGui::GetWindowDrawList()->AddRect({min.x - grow + half, min.y - grow + half},
                                        {max.x + grow - half, max.y + grow - half}, o.colour,
                                        ImGui::GetStyle().FrameRounding, 0, ui.px(o.width));
    return clicked;
}

bool link_text(const Ui& ui, const char* id, std::string_view label, float points, ImU32 colour) {
    const FontScope font(ui, Face::Regular, points);
    const ImVec2 size = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddText(pos, colour, label.data(), label.data() + label.size());
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        const float y = pos.y + size.y - 1.0F;
        dl->AddLine({pos.x, y}, {pos.x + size.x, y}, colour, 1.0F);
    }
    return clicked;
}

}  // namespace app
