// GTK file filters for our named extension lists.
#include "platform/gtk_file_filter.hpp"

namespace platform {

namespace {

void append_char(std::string& out, gunichar c) {
    char utf8[6];
    out.append(utf8, static_cast<std::size_t>(g_unichar_to_utf8(c, utf8)));
}

}  // namespace

std::string extension_glob(std::string_view extension) {
    std::string glob = "*.";
    if (g_utf8_validate(extension.data(), static_cast<gssize>(extension.size()), nullptr) ==
        FALSE) {
        glob.append(extension);  // matched as the bytes it is
        return glob;
    }
    const char* p = extension.data();
    const char* end = p + extension.size();
    for (; p < end; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        const gunichar lower = g_unichar_tolower(c);
        const gunichar upper = g_unichar_toupper(c);
        if (lower != upper) {
            glob += '[';
            append_char(glob, lower);
            append_char(glob, upper);
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[') {
            glob += '[';
            glob += static_cast<char>(c);
            glob += ']';
        } else {
            append_char(glob, c);
        }
    }
    return glob;
}

GtkFileFilter* make_gtk_filter(const FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns) {
        gtk_file_filter_add_pattern(gtk_filter,
                                    pattern == "*" ? "*" : extension_glob(pattern).c_str());
    }
    return gtk_filter;
}

}  // namespace platform
