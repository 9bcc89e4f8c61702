// The two encoding pages: "Kodowanie" (cover, password, hiding) and "Tekst do zakodowania"
// (the message). They draw from the state and call the operations; nothing else.
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/encode_pages.hpp"
#include "app/encode_workflow.hpp"
#include "app/pages.hpp"
#include "app/theme.hpp"
#include "app/widgets.hpp"
#include "files/format.hpp"

namespace app {

namespace {

constexpr float PREVIEW_MAX_HEIGHT = 280.0F;

// The password field draws every character with the glyph of '*'; for as long as this lives,
// that glyph is the bullet.
class BulletForAsterisk {
  public:
    BulletForAsterisk() : font_(ImGui::GetFont()) {
        if (font_->IndexLookup.Size > BULLET && font_->IndexLookup.Size > '*' &&
            font_->IndexLookup[BULLET] != static_cast<ImWchar>(-1)) {
            saved_ = font_->IndexLookup['*'];
            font_->IndexLookup['*'] = font_->IndexLookup[BULLET];
            swapped_ = true;
        }
    }
    ~BulletForAsterisk() {
        if (swapped_) {
            font_->IndexLookup['*'] = saved_;
        }
    }
    BulletForAsterisk(const BulletForAsterisk&) = delete;
    BulletForAsterisk& operator=(const BulletForAsterisk&) = delete;

  private:
    static constexpr int BULLET = 0x2022;
    ImFont* font_;
    ImWchar saved_ = 0;
    bool swapped_ = false;
};

int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        s->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

// A text field bound to a std::string of any length.
bool input_string(const char* id, const char* hint, std::string& value, ImGuiInputTextFlags flags,
                  float width) {
    ImGui::SetNextItemWidth(width);
    return ImGui::InputTextWithHint(id, hint, value.data(), value.capacity() + 1,
                                    flags | ImGuiInputTextFlags_CallbackResize, resize_string,
                                    &value);
}

// A label centred on its row.
void row_label(const Ui& ui, Row& row, float points, ImU32 colour, std::string_view s) {
    const FontScope font(ui, Face::Regular, points);
    row.next(ImGui::GetTextLineHeight());
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopStyleColor();
}

// The theme's outline around the last item, by its state.
void outline_last_item(const Ui& ui) {
    const WidgetOutline o = widget_outline(ImGui::IsItemHovered(), ImGui::IsItemActive());
    stroke_rect(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                o.colour, ImGui::GetStyle().FrameRounding, ui.px(o.width));
}

void draw_preview(const AppState& state, const Ui& ui) {
    text(ui, Face::Regular, 13.0F, rgb(30, 41, 59), "Podgląd załadowanego obrazu:");
    space(ui, 6.0F);
    // The cover's own size, also when the texture is a reduced copy.
    const std::uint32_t w =
        state.cover_image ? state.cover_image->width : state.encode_preview->width();
    const std::uint32_t h =
        state.cover_image ? state.cover_image->height : state.encode_preview->height();
    const PreviewSize size = preview_size(w, h);
    FrameStyle frame;
    frame.fill = rgb(243, 246, 250);
    frame.stroke = rgb(203, 213, 225);
    frame.rounding = 6.0F;
    frame.margin = {8.0F, 8.0F};
    frame.full_width = false;
    framed(ui, frame, [&] {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const ImVec2 px = ui.px(size.width, size.height);
        ImGui::Dummy(px);
        ImGui::GetWindowDrawList()->AddImageRounded(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(state.encode_preview->id())),
            at, {at.x + px.x, at.y + px.y}, {0, 0}, {1, 1}, IM_COL32_WHITE, ui.px(4.0F));
    });
}

}  // namespace

std::string cover_note(const AppState& state) {
    std::string note = "Plik obrazu: " + state.cover_info + "\n";
    if (state.cover_image) {
        note += "Dostępna pojemność (LSB RGB): " + files::group_digits(state.cover_capacity) +
                " B (" + files::format_kib(state.cover_capacity) + " KiB)";
    } else {
        note +=
            "Wybierz obraz w formacie PNG, BMP lub JPG. Bezstratny zapis LSB gwarantuje "
            "nienaruszone dane.";
    }
    return note;
}

PreviewSize preview_size(std::uint32_t width, std::uint32_t height) {
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    if (h <= PREVIEW_MAX_HEIGHT || h == 0.0F) {
        return {w, h};
    }
    return {w * PREVIEW_MAX_HEIGHT / h, PREVIEW_MAX_HEIGHT};
}

void draw_encode_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, cover_note(state));
    space(ui, 14.0F);

    {
        Row row(ui.px(32.0F));
        row.next(ui.px(32.0F));
        if (primary_button(ui, "załaduj obraz##cover", {140.0F, 32.0F}, 13.0F) &&
            ui.file_dialog != nullptr && ui.textures != nullptr) {
            load_cover_image(state, *ui.file_dialog, *ui.textures);
        }
        if (state.cover_image) {
            row_label(ui, row, 12.5F, rgb(22, 101, 52), "✔ Załadowano poprawnie");
        }
    }
    space(ui, 16.0F);

    text(ui, Face::Regular, 14.0F, rgb(30, 41, 59), "Zabezpieczenie hasłem (AES-256-GCM)");
    space(ui, 6.0F);
    const bool had_password = state.use_password;
    check_box(ui, "użyj hasła", &state.use_password);
    if (had_password && !state.use_password) {
        empty_encode_password(state);
    }
    space(ui, 6.0F);

    {
        const float field_h = ui.px(30.0F);
        Row row(field_h);
        row_label(ui, row, 12.5F, rgb(71, 85, 105), "Hasło do szyfrowania:");
        row.next(field_h);
        const FontScope font(ui, Face::Regular, 13.0F);
        // Taller inner margins make the field 30 points high; the horizontal ones stay.
        const float pad_y =
            std::max((field_h - ImGui::GetFontSize()) * 0.5F, ImGui::GetStyle().FramePadding.y);
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {ImGui::GetStyle().FramePadding.x, pad_y});
        ImGui::PushStyleColor(ImGuiCol_TextDisabled, rgb(148, 163, 184));  // the hint
        ImGui::BeginDisabled(!state.use_password);
        {
            const BulletForAsterisk bullets;
            input_string("##encode_password", "Wpisz bezpieczne hasło...", state.encode_password,
                         ImGuiInputTextFlags_Password, ui.px(340.0F));
        }
        outline_last_item(ui);
        ImGui::EndDisabled();
        ImGui::PopStyleColor();
        ImGui::PopStyleVar();
    }
    space(ui, 16.0F);

    {
        Row row(ui.px(36.0F));
        row.next(ui.px(36.0F));
        if (primary_button(ui, "Zaszyfruj", {140.0F, 36.0F}, 13.5F)) {
            hide_message(state);
        }
        row_label(ui, row, 12.0F, rgb(100, 116, 139),
                  "Wiadomość tekstowa zostanie pobrana z zakładki „Tekst do zakodowania”.");
    }

    if (state.encode_preview) {
        space(ui, 16.0F);
        draw_preview(state, ui);
    }
}

void draw_message_text_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, state.text_source_info);
    space(ui, 14.0F);

    {
        Row row(ui.px(32.0F));
        row.next(ui.px(32.0F));
        if (primary_button(ui, "załaduj tekst", {140.0F, 32.0F}, 13.0F) &&
            ui.file_dialog != nullptr) {
            load_text_file(state, *ui.file_dialog);
            state.message_counter_stale = true;
        }
        if (state.message_counter_stale) {
            state.message_counter = counter_line(state.message_text);
            state.message_counter_stale = false;
        }
        row_label(ui, row, 12.5F, rgb(71, 85, 105), state.message_counter);
    }
    space(ui, 14.0F);

    text(ui, Face::Regular, 13.0F, rgb(30, 41, 59), "Treść wiadomości:");
    space(ui, 4.0F);
    const FontScope font(ui, Face::Regular, 13.0F);
    const float height = std::max(ui.px(360.0F), ImGui::GetTextLineHeight() * 16.0F +
                                                     2.0F * ImGui::GetStyle().FramePadding.y);
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, rgb(148, 163, 184));  // the hint
    // No tab input: Tab moves on to the next widget, or keyboard users could never leave.
    const bool edited = ImGui::InputTextEx(
        "##message", "Wpisz lub wklej treść wiadomości tutaj...", state.message_text.data(),
        static_cast<int>(state.message_text.capacity() + 1), {available_width(), height},
        static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_Multiline) |
            ImGuiInputTextFlags_CallbackResize,
        resize_string, &state.message_text);
    ImGui::PopStyleColor();
    outline_last_item(ui);
    if (edited) {
        state.message_counter_stale = true;
    }
}

}  // namespace app
