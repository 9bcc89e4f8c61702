// The "Dziennik zdarzeń" page: a toolbar and the dark console with every line coloured by the
// kind it was logged as. Only the visible lines are laid out, so a long log scrolls smoothly.
#include <imgui_internal.h>

#include "app/pages/pages.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/widgets.hpp"
#include "base/language.hpp"

namespace app {

namespace {

void console(AppState& state, const Ui& ui, std::string_view section_title) {
    FrameStyle style;
    style.fill = palette::CONSOLE_FILL;
    style.stroke = palette::CONSOLE_OUTLINE;
    style.rounding = 6.0F;
    style.margin = {12.0F, 12.0F};
    const FrameScope frame(ui, style);

    const FontScope mono(ui, text_style::LOG_LINE);
    const float line_height = ImGui::GetTextLineHeightWithSpacing();
    // No spacing after the last line: the frame's bottom margin is its own.
    const float content = line_height * static_cast<float>(state.event_log.size()) -
                          (state.event_log.empty() ? 0.0F : ImGui::GetStyle().ItemSpacing.y);
    const float height = std::min(content, ui.px(420.0F));
    const float width = available_width();
    ImGui::PushStyleColor(ImGuiCol_ScrollbarBg, palette::CONSOLE_FILL);
    ImGui::BeginChild("###console", ImVec2(width, std::max(height, 1.0F)), ImGuiChildFlags_None,
                      ImGuiWindowFlags_NoBackground);
    // Stick to the bottom only while the view already shows the end.
    const bool at_bottom = ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 1.0F;
    // The lines scrolled into view, as on screen: a node for each of 100 000 lines would cost a
    // frame hundreds of times over. A screen reader scrolls the log like the page does.
    const AccessGroup log(
        ui, a11y::NodeDraft(ImGui::GetID("###log_lines"), a11y::Role::Log, section_title));
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(state.event_log.size()), line_height);
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const LogEntry& entry = state.event_log[static_cast<std::size_t>(i)];
            const std::string& line = entry.line;
            want_glyphs(ui, line);
            ImGui::PushStyleColor(ImGuiCol_Text, rgb(log_kind_colour(entry.kind)));
            ImGui::TextUnformatted(line.data(), line.data() + line.size());
            ImGui::PopStyleColor();
            describe_last_item(
                ui, a11y::NodeDraft(ImGui::GetCurrentWindow()->GetID(i), a11y::Role::LogLine, line)
                        .rect(access_rect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax())));
        }
    }
    if (state.log_auto_scroll && at_bottom) {
        ImGui::SetScrollHereY(1.0F);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

}  // namespace

void draw_log_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    {
        Row row(ui.px(30.0F));
        row.next(ui.px(30.0F));
        if (light_button(ui, widget_label(base::tr("Wyczyść log"), "clear_log").c_str(), 120.0F,
                         30.0F)) {
            state.clear_log();
        }
        row.next(ui.px(30.0F));
        if (light_button(ui, widget_label(base::tr("Kopiuj dziennik"), "copy_log").c_str(), 130.0F,
                         30.0F) &&
            ui.clipboard != nullptr) {
            ui.clipboard->set_text(state.log_as_text());
        }
        check_box(ui, widget_label(base::tr("Automatyczne przewijanie"), "log_auto_scroll").c_str(),
                  &state.log_auto_scroll, &row);
    }
    space(ui, 12.0F);
    console(state, ui, section_title);
}

}  // namespace app
