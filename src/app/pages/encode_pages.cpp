// The two encoding pages: "Kodowanie" (cover, password, hiding) and "Tekst do zakodowania"
// (the message). They draw from the state and call the operations; nothing else.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/pages/encode_pages.hpp"
#include "app/pages/pages.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/fields.hpp"
#include "app/ui/widgets.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "base/language.hpp"
#include "base/number_format.hpp"

namespace app {

std::string cover_note(const AppState& state) {
    std::string note = base::fill(base::tr("Plik obrazu: {file}"), {{"file", state.cover_info}});
    note += "\n";
    if (state.cover_image) {
        note += base::fill(base::tr("Dostępna pojemność (LSB RGB): {bytes} B ({kib} KiB)"),
                           {{"bytes", base::group_digits(state.cover_capacity)},
                            {"kib", base::format_kib(state.cover_capacity)}});
    } else {
        note += base::tr(
            "Wybierz obraz w formacie PNG, BMP lub JPG. Bezstratny zapis LSB gwarantuje "
            "nienaruszone dane.");
    }
    return note;
}

namespace {

constexpr float GAUGE_WIDTH = 120.0F;
constexpr float GAUGE_HEIGHT = 8.0F;

ImU32 gauge_colour(FitLevel level) {
    switch (level) {
        case FitLevel::NearlyFull:
            return palette::WARNING;
        case FitLevel::TooBig:
            return palette::DANGER;
        case FitLevel::Fits:
            break;
    }
    return palette::ACCENT;
}

// The bar, filled as far as the packet fills the cover, and the figures beside it.
void fit_gauge_row(const Ui& ui, const FitGauge& gauge) {
    const ImU32 colour = gauge_colour(gauge.level);
    Row row(ui.px(18.0F));
    row.next(ui.px(GAUGE_HEIGHT));
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 size = ui.px(GAUGE_WIDTH, GAUGE_HEIGHT);
    ImGui::Dummy(size);
    describe_last_item(ui,
                       a11y::NodeDraft(ImGui::GetID("###fit_gauge"), a11y::Role::Gauge, gauge.text)
                           .range({gauge.fraction * 100.0, 0.0, 100.0})
                           .rect(access_rect(at, {at.x + size.x, at.y + size.y})));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float rounding = ui.px(GAUGE_HEIGHT * 0.5F);
    dl->AddRectFilled(at, {at.x + size.x, at.y + size.y}, palette::GAUGE_TRACK, rounding);
    // At least a round dot, so a short message still shows its colour.
    const float filled = std::max(size.y, std::round(size.x * gauge.fraction));
    dl->AddRectFilled(at, {at.x + filled, at.y + size.y}, colour, rounding);
    row_label(ui, row, text_style::GAUGE.in(colour), gauge.text);
}

}  // namespace

void draw_encode_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, cover_note(state));
    space(ui, 14.0F);

    {
        Row row(ui.px(32.0F));
        row.next(ui.px(32.0F));
        if (primary_button(ui, widget_label(base::tr("załaduj obraz"), "cover").c_str(),
                           {140.0F, 32.0F}) &&
            ui.file_dialog != nullptr && ui.textures != nullptr) {
            load_cover_image(state, *ui.file_dialog, *ui.textures);
        }
        if (state.cover_image) {
            row_label(ui, row, text_style::LOADED, base::tr("✔ Załadowano poprawnie"));
        }
    }
    space(ui, 16.0F);

    text(ui, text_style::SUBHEADING, base::tr("Zabezpieczenie hasłem (AES-256-GCM)"));
    space(ui, 6.0F);
    const bool had_password = state.use_password;
    check_box(ui, widget_label(base::tr("użyj hasła"), "use_password").c_str(),
              &state.use_password);
    if (had_password && !state.use_password) {
        empty_encode_password(state);
    }
    space(ui, 6.0F);

    {
        Row row(ui.px(30.0F));
        row_label(ui, row, text_style::LABEL, base::tr("Hasło do szyfrowania:"));
        row.next(ui.px(30.0F));
        password_field(ui, "###encode_password", base::tr("Wpisz bezpieczne hasło..."),
                       state.encode_password, {340.0F, 30.0F}, state.use_password);
    }
    space(ui, 16.0F);

    {
        Row row(ui.px(36.0F));
        row.next(ui.px(36.0F));
        if (primary_button(ui, widget_label(base::tr("Zaszyfruj"), "hide").c_str(), {140.0F, 36.0F},
                           text_style::BUTTON_LARGE)) {
            hide_message(state, ui.file_dialog);
        }
        row_label(
            ui, row, text_style::REMARK,
            base::tr("Wiadomość tekstowa zostanie pobrana z zakładki „Tekst do zakodowania”."));
    }
    space(ui, 16.0F);

    if (state.encode_preview) {
        preview_image(ui, text_style::CAPTION, base::tr("Podgląd załadowanego obrazu:"),
                      state.encode_preview, "encode_preview", state.cover_image, [&] {
                          space(ui, 6.0F);
                          fit_gauge_row(ui, fit_gauge(state.message_text.size(), state.use_password,
                                                      state.cover_capacity));
                      });
    }
}

void draw_message_text_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, state.text_source_info);
    space(ui, 14.0F);

    {
        Row row(ui.px(32.0F));
        row.next(ui.px(32.0F));
        if (primary_button(ui, widget_label(base::tr("załaduj tekst"), "load_text").c_str(),
                           {140.0F, 32.0F}) &&
            ui.file_dialog != nullptr) {
            load_text_file(state, *ui.file_dialog);
            state.message_counter_stale = true;
        }
        if (state.message_counter_stale) {
            state.message_counter = counter_line(state.message_text);
            state.message_counter_stale = false;
        }
        row_label(ui, row, text_style::LABEL, state.message_counter);
    }
    space(ui, 14.0F);

    text(ui, text_style::CAPTION, base::tr("Treść wiadomości:"));
    space(ui, 4.0F);
    const FontScope font(ui, text_style::BODY);
    const float height =
        std::max(ui.px(360.0F), multiline_line_pitch(ImGui::GetFontSize()) * 16.0F +
                                    2.0F * ImGui::GetStyle().FramePadding.y);
    const TextFieldResult field =
        multiline_field(ui, "###message", base::tr("Wpisz lub wklej treść wiadomości tutaj..."),
                        state.message_text, height, OutsideChange::Undoable);
    if (field.changed) {
        state.message_counter_stale = true;
    }
    if (field.out_of_memory) {
        report_text_out_of_memory(state);
    }
}

}  // namespace app
