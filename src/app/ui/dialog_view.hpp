// The modal message dialog, drawn over the main window while one is pending.
#pragma once

#include "app/state/app_state.hpp"
#include "app/ui/ui.hpp"

namespace app {

// Drawn by update after every panel; nothing when no dialog is pending.
void draw_dialog(AppState& state, const Ui& ui);

}  // namespace app
