// Our named extension filters as GTK file filters; apart from the dialog so they can be tested
// without a display.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "platform/file_dialog.hpp"

namespace platform {

// Whether a file name ends in "." and the extension, ASCII letters compared without regard to
// case. The name is bytes: it need not be valid UTF-8.
[[nodiscard]] bool has_extension(std::string_view file_name, std::string_view extension);

// A new floating filter with the name and patterns of `filter`; "*" lets every file through.
// Extensions are matched on the file name's own bytes, not on GTK's display name, which for
// a name that is not UTF-8 carries a note after the extension.
[[nodiscard]] GtkFileFilter* make_gtk_filter(const FileFilter& filter);

}  // namespace platform
