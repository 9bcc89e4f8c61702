// The main window, drawn afresh every frame: theme, header, navigation, status bar, the page of
// the current tab and, last, the pending message dialog.
#pragma once

#include <string_view>

#include "app/state/app_state.hpp"
#include "app/ui/ui.hpp"

namespace app {

struct PageInfo {
    std::string_view title;  // also the navigation label
    std::string_view subtitle;
    std::string_view section;  // handed to the page body
    std::string_view nav_id;   // the navigation item's own ID, whatever its label says
};

[[nodiscard]] const PageInfo& page_info(Tab tab);

// Draws the main window for this frame, the pending dialog last.
void update(AppState& state, const Ui& ui);

}  // namespace app
