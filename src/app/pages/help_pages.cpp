// The two help pages, "Jak to działa ?" and "Instrukcja": fixed explanatory text, no controls.
// Both share one layout: title, introductory note, then four headed paragraphs.
#include "app/pages/help_texts.hpp"
#include "app/pages/pages.hpp"
#include "app/ui/widgets.hpp"
#include "base/language.hpp"

namespace app {
namespace {

// Headings wrap too, so a narrow card never cuts a line off at its edge.
void draw_section(const Ui& ui, const help_texts::Section& section) {
    text_wrapped(ui, text_style::HELP_HEADING, base::tr(section.heading));
    text_wrapped(ui, text_style::HELP_PARAGRAPH, base::tr(section.paragraph));
}

void draw_help_body(std::string_view section_title, const help_texts::Page& page, const Ui& ui) {
    section_heading(ui, section_title);
    info_note(ui, base::tr(page.intro));
    space(ui, 16.0F);
    bool first = true;
    for (const help_texts::Section& section : page.sections) {
        if (!first) {
            space(ui, 12.0F);
        }
        first = false;
        draw_section(ui, section);
    }
}

}  // namespace

void draw_how_it_works_page(std::string_view section_title, AppState& /*state*/, const Ui& ui) {
    draw_help_body(section_title, help_texts::kHowItWorks, ui);
}

void draw_instructions_page(std::string_view section_title, AppState& /*state*/, const Ui& ui) {
    draw_help_body(section_title, help_texts::kInstructions, ui);
}

}  // namespace app
