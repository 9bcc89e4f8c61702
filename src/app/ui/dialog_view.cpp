// The modal message dialog over a dimmed window. The toolkit's modal pop-up swallows input to
// everything beneath it until "OK" closes it.
#include "app/ui/dialog_view.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/ui/access_nodes.hpp"
#include "app/ui/widgets.hpp"

namespace app {

namespace {

// Points kept free above and below a dialog that has grown with its text.
constexpr float DIALOG_WINDOW_MARGIN = 24.0F;

struct KindLook {
    const char* icon;
    ImU32 colour;
};

KindLook look(DialogKind kind) {
    switch (kind) {
        case DialogKind::Warning:
            return {"⚠", palette::WARNING};
        case DialogKind::Error:
            return {"❌", palette::DANGER};
        case DialogKind::Info:
            break;
    }
    return {"ℹ", palette::ACCENT};
}

}  // namespace

void draw_dialog(AppState& state, const Ui& ui) {
    if (!state.pending_dialog) {
        return;
    }
    ImGuiContext& g = *GImGui;
    // After an operation the frame's own start time is long past: the dialog shows now.
    const double now = ui.clock != nullptr ? ui.clock() : g.Time;
    // Drawn for the first time: a new dialog, maybe replacing one still shown.
    const bool fresh = state.pending_dialog->shown_at < 0.0;
    if (fresh) {
        state.pending_dialog->shown_at = now;
    }
    // Copies: the state may change while the dialog is drawn.
    const MessageDialog dialog = *state.pending_dialog;
    const double answerable_from = dialog.shown_at + g.IO.MouseDoubleClickTime;
    const bool ready = now >= answerable_from;
    // One ID whatever the title; a new dialog still opens afresh, sized for its own text.
    const std::string id = widget_label(dialog.title, "lumenquill_dialog");
    if (fresh || !ImGui::IsPopupOpen(id.c_str())) {
        ImGui::OpenPopup(id.c_str());
    }

    const ImVec2 margin = ui.px(20.0F, 20.0F);
    const ImVec2 content = ui.px(420.0F, 180.0F);
    const float title_bar = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2.0F;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, {0.5F, 0.5F});
    // At least the usual size, taller with a longer text, up to the window less a margin;
    // beyond that the text scrolls and OK stays in view.
    const ImVec2 least{content.x + 2.0F * margin.x, content.y + 2.0F * margin.y + title_bar};
    const float most = std::max(least.y, vp->Size.y - ui.px(2.0F * DIALOG_WINDOW_MARGIN));
    ImGui::SetNextWindowSizeConstraints(least, {least.x, most});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, ui.px(8.0F));
    // The outline is drawn below on the pixel grid; the toolkit's own border is half a pixel off.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0F);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, palette::WHITE);
    const bool open = ImGui::BeginPopupModal(
        id.c_str(), nullptr,
        ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
            ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
            ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
    if (!open) {
        return;
    }
    {
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const ImVec2 max{window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
        window->DrawList->PushClipRect(window->Pos, max, false);
        stroke_rect(window->DrawList, window->Pos, max, palette::OUTLINE, ui.px(8.0F), ui.px(1.0F));
        window->DrawList->PopClipRect();
    }
    const AccessGroup node(
        ui, a11y::NodeDraft(ImGui::GetID("###dialog_node"), a11y::Role::Dialog, dialog.title)
                .description(dialog.text)
                .states(a11y::States(a11y::State::Modal))
                .rect(access_rect(ImGui::GetWindowPos(),
                                  {ImGui::GetWindowPos().x + ImGui::GetWindowWidth(),
                                   ImGui::GetWindowPos().y + ImGui::GetWindowHeight()})));
    const KindLook kind = look(dialog.kind);
    text(ui, text_style::DIALOG_ICON.in(kind.colour), kind.icon);
    ImGui::SameLine(0.0F, ui.px(8.0F));
    text(ui, text_style::DIALOG_TITLE, dialog.title);
    space(ui, 12.0F);
    {
        // What OK and the space above it take below the text.
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        const float below = spacing + ui.px(18.0F) + ui.px(30.0F) + margin.y;
        const float room = most - ImGui::GetCursorPosY() - below;
        const float needed =
            wrapped_text_height(ui, text_style::DIALOG_TEXT, dialog.text, content.x);
        if (needed > room) {
            if (ImGui::IsWindowAppearing()) {
                ImGui::SetNextWindowScroll({0.0F, 0.0F});  // a new text is read from its start
            }
            ImGui::BeginChild("###dialog_text", {content.x, std::max(room, 0.0F)});
        }
        text_wrapped(ui, text_style::DIALOG_TEXT, dialog.text);
        if (needed > room) {
            ImGui::EndChild();
        }
    }
    space(ui, 18.0F);
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - ui.px(80.0F));
    // Enter answers the only button, as in every message box; Escape does not dismiss it.
    // Not before the dialog has stood a moment: the press that raised it, or a repeated one
    // meant for the same button, must not also close it.
    const bool enter = ready && !ImGui::IsWindowAppearing() && ImGui::IsWindowFocused() &&
                       (ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                        ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false));
    bool clicked = primary_button(ui, "OK###dialog_ok", {80.0F, 30.0F}, text_style::BUTTON_STRONG);
    if (clicked && g.NavActivateId != ImGui::GetItemID()) {
        // A click counts from its press, which must have come after the dialog stood a while.
        clicked = now - (g.Time - g.IO.MouseClickedTime[0]) >= answerable_from;
    }
    const bool ok = ready && (clicked || enter);
    if (ok) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    if (ok) {
        state.close_dialog();
    }
}

}  // namespace app
