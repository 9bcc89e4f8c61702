// Our named extension filters as GTK file filters; apart from the dialog so it can be tested
// without a display.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "platform/file_dialog.hpp"

namespace platform {

// A glob matching "*.{extension}" whatever the case of its letters: "png" gives
// "*.[pP][nN][gG]". GTK 3 filters compare case-sensitively and have no suffix rule.
[[nodiscard]] std::string extension_glob(std::string_view extension);

// A new floating filter with the name and patterns of `filter`; "*" lets every file through.
[[nodiscard]] GtkFileFilter* make_gtk_filter(const FileFilter& filter);

}  // namespace platform
