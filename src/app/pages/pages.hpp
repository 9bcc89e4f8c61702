// Page bodies, one unit per page. Each draws its section title first, then its content,
// inside the page card; it reads and writes the state and never runs codec logic inline.
#pragma once

#include <string_view>

#include "app/state/app_state.hpp"
#include "app/ui/ui.hpp"

namespace app {

void draw_encode_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_message_text_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_decode_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_decoded_text_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_how_it_works_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_instructions_page(std::string_view section_title, AppState& state, const Ui& ui);
void draw_log_page(std::string_view section_title, AppState& state, const Ui& ui);

}  // namespace app
