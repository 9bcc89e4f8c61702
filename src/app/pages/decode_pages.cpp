// The two decoding pages: "Dekodowanie" (the image, the password prompt, the preview) and
// "Tekst zdekodowany" (the revealed text, its status, clearing and copying).
#include <algorithm>
#include <string>

#include "app/pages/decode_pages.hpp"
#include "app/pages/pages.hpp"
#include "app/ui/fields.hpp"
#include "app/ui/widgets.hpp"
#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "base/language.hpp"
#include "base/number_format.hpp"
#include "text/text_decode.hpp"

namespace app {

namespace {

const ButtonFills AMBER{palette::WARNING, palette::WARNING_HOVERED, palette::WARNING_PRESSED};

// The prompt for a protected message: texts, the password field and "Odszyfruj".
void password_box(AppState& state, const Ui& ui) {
    FrameStyle box;
    box.fill = palette::PROMPT_FILL;
    box.stroke = palette::PROMPT_OUTLINE;
    box.rounding = 6.0F;
    box.margin = {14.0F, 12.0F};
    const FrameScope frame(ui, box);
    text(ui, text_style::PROMPT_TITLE,
         base::tr("⚠ Wykryto wiadomość zabezpieczoną hasłem AES-256-GCM!"));
    space(ui, 6.0F);
    text_wrapped(ui, text_style::PROMPT_TEXT,
                 base::tr("Wprowadź hasło, którym zaszyfrowano wiadomość, a następnie kliknij "
                          "„Odszyfruj”."));
    space(ui, 10.0F);
    Row row(ui.px(30.0F));
    row_label(ui, row, text_style::PROMPT_LABEL, base::tr("Hasło do odszyfrowania:"));
    row.next(ui.px(30.0F));
    bool enter = false;
    if (state.focus_decode_password && !state.pending_dialog) {
        ImGui::SetKeyboardFocusHere();
        state.focus_decode_password = false;
    }
    password_field(ui, "###decode_password", base::tr("Wpisz hasło..."), state.decode_password,
                   {260.0F, 30.0F}, true, &enter);
    row.next(ui.px(30.0F));
    // Enter in the field answers like the button, as in any password prompt.
    if (primary_button(ui, widget_label(base::tr("Odszyfruj"), "decrypt").c_str(), {110.0F, 30.0F},
                       text_style::BUTTON_STRONG, AMBER) ||
        enter) {
        decrypt_loaded_image(state);
    }
}

}  // namespace

std::string decode_note(const AppState& state) {
    std::string note = base::fill(base::tr("Plik obrazu: {file}"), {{"file", state.decode_info}});
    note += "\n";
    if (state.decode_image) {
        note += base::fill(base::tr("Dostępna pojemność obrazu: {bytes} B"),
                           {{"bytes", base::group_digits(state.decode_capacity)}});
    } else {
        note += base::tr(
            "Wybierz plik graficzny PNG, BMP lub JPG z zakodowaną wiadomością Lumenquill.");
    }
    return note;
}

std::string decoded_status(const AppState& state) {
    const std::uint64_t chars = text::count_scalar_values(state.decoded_text);
    // Polish has always read "znaków" here, whatever the count; other languages count properly.
    const std::string characters =
        base::fill(base::trn(chars, "{n} znaków", "{n} znaków", "{n} znaków"),
                   {{"n", base::group_digits(chars)}});
    if (state.decoded_message) {
        const DecodedFacts& m = *state.decoded_message;
        return base::fill(
            base::tr("Status: Zweryfikowano pomyślnie | Wersja STEG: {version} | Zaszyfrowane: "
                     "{sealed} | Długość: {bytes} B ({characters})"),
            {{"version", std::to_string(m.version)},
             {"sealed", m.encrypted ? base::tr("TAK (AES-256-GCM)") : base::tr("NIE")},
             {"bytes", base::group_digits(m.byte_len)},
             {"characters", characters}});
    }
    if (!state.decoded_text.empty()) {
        return base::fill(base::tr("Długość tekstu: {characters}"), {{"characters", characters}});
    }
    return base::tr(
        "Brak zdekodowanego tekstu. Przejdź do zakładki „Dekodowanie” i załaduj obraz.");
}

void draw_decode_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, decode_note(state));
    space(ui, 14.0F);
    if (primary_button(ui, widget_label(base::tr("załaduj obraz"), "decode").c_str(),
                       {140.0F, 32.0F}) &&
        ui.file_dialog != nullptr && ui.textures != nullptr) {
        load_image_for_decoding(state, *ui.file_dialog, *ui.textures);
    }
    if (state.password_required) {
        space(ui, 16.0F);
        password_box(state, ui);
    }
    space(ui, 16.0F);
    if (state.decode_preview) {
        preview_image(ui, text_style::CAPTION_STRONG, base::tr("Podgląd analizowanego obrazu:"),
                      state.decode_preview, "decode_preview", state.decode_image);
    }
}

void draw_decoded_text_page(std::string_view section_title, AppState& state, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, decoded_status(state));
    space(ui, 14.0F);
    {
        Row row(ui.px(30.0F));
        row.next(ui.px(30.0F));
        if (light_button(ui, widget_label(base::tr("czyść"), "clear_decoded_text").c_str(), 100.0F,
                         30.0F)) {
            clear_decoded_text(state);
        }
        row.next(ui.px(30.0F));
        if (light_button(ui, widget_label(base::tr("Kopiuj tekst"), "copy_decoded_text").c_str(),
                         120.0F, 30.0F) &&
            ui.clipboard != nullptr) {
            copy_decoded_text(state, *ui.clipboard);
        }
    }
    space(ui, 14.0F);
    text(ui, text_style::CAPTION_STRONG, base::tr("Treść odczytanej wiadomości:"));
    space(ui, 4.0F);
    const FontScope font(ui, text_style::BODY);
    const float height =
        std::max(ui.px(360.0F), multiline_line_pitch(ImGui::GetFontSize()) * 16.0F +
                                    2.0F * ImGui::GetStyle().FramePadding.y);
    if (multiline_field(ui, "###decoded_text", base::tr("Tutaj pojawi się odczytany tekst..."),
                        state.decoded_text, height)
            .out_of_memory) {
        report_text_out_of_memory(state);
    }
}

}  // namespace app
