// Asking the person for a file: the answer the loading operations go on with, and a cancel or a
// dialog that cannot be shown turned into the log line and dialog that say so.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/state/app_state.hpp"
#include "catalogue/progress.hpp"
#include "platform/file_dialog.hpp"

namespace app {

// The chosen file; nothing after logging the note `cancelled` for a cancel, or the reason with an
// error dialog when the dialog failed.
[[nodiscard]] std::optional<std::filesystem::path> choose_file(
    AppState& state, platform::FileDialog& dialog, const std::string& title,
    std::span<const platform::FileFilter> filters, catalogue::Note cancelled);

}  // namespace app
