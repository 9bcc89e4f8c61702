// The two decoding pages. Their bodies arrive with the decoding workflow; until then each shows
// its card heading so every page can be visited.
#include "app/pages.hpp"
#include "app/widgets.hpp"

namespace app {

void draw_decode_page(std::string_view section_title, AppState&, const Ui& ui) {
    section_heading(ui, section_title);
}

void draw_decoded_text_page(std::string_view section_title, AppState&, const Ui& ui) {
    section_heading(ui, section_title);
}

}  // namespace app
