// GTK file filters for our named extension lists.
#include "platform/gtk_file_filter.hpp"

#include <cstring>
#include <string>

namespace platform {

namespace {

gboolean matches_extension(const GtkFileFilterInfo* info, gpointer extension) {
    std::string_view name;
    if (info->filename != nullptr) {
        const gchar* slash = std::strrchr(info->filename, '/');
        name = slash != nullptr ? slash + 1 : info->filename;
    } else if (info->display_name != nullptr) {
        name = info->display_name;
    }
    return has_extension(name, static_cast<const char*>(extension)) ? TRUE : FALSE;
}

}  // namespace

bool has_extension(std::string_view file_name, std::string_view extension) {
    if (file_name.size() <= extension.size()) {
        return false;
    }
    const std::size_t dot = file_name.size() - extension.size() - 1;
    return file_name[dot] == '.' &&
           g_ascii_strncasecmp(file_name.data() + dot + 1, extension.data(), extension.size()) == 0;
}

GtkFileFilter* make_gtk_filter(const FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& pattern : filter.patterns) {
        if (pattern == "*") {
            gtk_file_filter_add_pattern(gtk_filter, "*");
        } else {
            gtk_file_filter_add_custom(gtk_filter,
                                       static_cast<GtkFileFilterFlags>(
                                           GTK_FILE_FILTER_FILENAME | GTK_FILE_FILTER_DISPLAY_NAME),
                                       matches_extension, g_strdup(pattern.c_str()), g_free);
        }
    }
    return gtk_filter;
}

}  // namespace platform
