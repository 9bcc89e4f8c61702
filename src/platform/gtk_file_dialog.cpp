// GTK 3's native file chooser for the GLFW window. GTK runs only inside a dialog call: it has its
// own X connection and its own nested loop, and nothing of it is left on screen when the call
// returns.
#include "platform/gtk_file_dialog.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>
#include <locale.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <system_error>

#include "platform/gtk_file_filter.hpp"

namespace platform {

namespace {

// The dialog speaks the person's language, but the process keeps the C locale: number
// formatting and error texts elsewhere must not change after the first dialog. gettext and
// GLib's charset follow the thread's locale, so it is switched only while GTK works.
class UserLocale {
  public:
    UserLocale() : locale_(newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", nullptr)) {
        if (locale_ != nullptr) {
            previous_ = uselocale(locale_);
        }
    }
    ~UserLocale() {
        if (locale_ != nullptr) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

  private:
    locale_t locale_;
    locale_t previous_ = nullptr;
};

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
    void operator()(gchar* text) const { g_free(text); }
};

// The fallback dialog that GtkFileChooserNative builds when no portal is used: the one file
// chooser window among the toplevels that did not exist before.
GtkWidget* new_chooser_window(GList* before) {
    GtkWidget* found = nullptr;
    GList* now = gtk_window_list_toplevels();
    for (GList* item = now; item != nullptr; item = item->next) {
        if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && g_list_find(before, item->data) == nullptr) {
            found = GTK_WIDGET(item->data);
        }
    }
    g_list_free(now);
    return found;
}

// GtkFileChooserNative takes only a GtkWindow as parent, and ours is GLFW's. The X11 window
// manager needs only WM_TRANSIENT_FOR, which GDK sets from a foreign window for the parent.
GObjectPtr<GdkWindow> keep_above(GtkWidget* chooser, GLFWwindow* parent) {
    GdkDisplay* display = gdk_display_get_default();
    const Window parent_id = parent != nullptr ? glfwGetX11Window(parent) : None;
    if (chooser == nullptr || parent_id == None || !GDK_IS_X11_DISPLAY(display)) {
        return nullptr;
    }
    GObjectPtr<GdkWindow> foreign(
        gdk_x11_window_foreign_new_for_display(GDK_X11_DISPLAY(display), parent_id));
    if (!foreign) {
        return nullptr;
    }
    gtk_widget_realize(chooser);
    gdk_window_set_transient_for(gtk_widget_get_window(chooser), foreign.get());
    return foreign;
}

// GTK keeps one list of recently used files for the whole desktop, in
// $XDG_DATA_HOME/recently-used.xbel. Its chooser adds every accepted file to it, and GTK 3 marks
// the list changed even when the gtk-recent-files-enabled setting is off; a changed list is then
// written out empty, wiping every other program's entries, or created where there was none.
// Writing (and rereading) the file is all that the class handler of the manager's "changed"
// signal does, so without it the file is never touched; GTK calls that code directly only when
// gtk_main() or a GtkApplication ends, which this program never runs. The setting, made before
// the first chooser creates the manager, hides the chooser's Recent place and keeps accepted
// files out of the list in memory.
void leave_recent_files_alone() {
    // Kept referenced for the process: GTK cannot be unloaded once started.
    auto* recent = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
    recent->changed = nullptr;
    if (GtkSettings* settings = gtk_settings_get_default()) {
        g_object_set(settings, "gtk-recent-files-enabled", FALSE, nullptr);
    }
}

// Runs one chooser above parent: prepare sets what only one kind of dialog needs.
DialogAnswer run_chooser(GLFWwindow* parent_window, GtkFileChooserAction action,
                         const std::string& title, std::span<const FileFilter> filters,
                         const std::function<void(GtkFileChooser*)>& prepare) {
    GList* before = gtk_window_list_toplevels();
    GObjectPtr<GtkFileChooserNative> native(
        gtk_file_chooser_native_new(title.c_str(), nullptr, action, nullptr, nullptr));
    GtkWidget* chooser_window = new_chooser_window(before);
    g_list_free(before);

    auto* chooser = GTK_FILE_CHOOSER(native.get());
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (std::size_t i = 0; i < filters.size(); ++i) {
        GtkFileFilter* filter = make_gtk_filter(filters[i]);
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
        if (i == 0) {
            gtk_file_chooser_set_filter(chooser, filter);
        }
    }
    prepare(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native.get()), TRUE);
    const GObjectPtr<GdkWindow> parent = keep_above(chooser_window, parent_window);

    DialogAnswer chosen = std::optional<std::filesystem::path>();
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native.get())) == GTK_RESPONSE_ACCEPT) {
        // Filename bytes as the file system holds them; a path needs no conversion of them.
        const std::unique_ptr<gchar, GFree> name(gtk_file_chooser_get_filename(chooser));
        if (name) {
            chosen = std::optional<std::filesystem::path>(std::string(name.get()));
        } else {
            chosen = DialogError{NOT_LOCAL_FILE};
        }
    }
    native.reset();
    // Let GTK unmap and destroy the dialog now, not at the next dialog.
    while (gtk_events_pending() != FALSE) {
        gtk_main_iteration_do(FALSE);
    }
    gdk_display_flush(gdk_display_get_default());
    return chosen;
}

DialogError cannot_start_gtk() {
    // A key: the module has no language of its own, the program looks it up.
    return {base::tr_mark("Nie udało się uruchomić biblioteki GTK, która pokazuje to okno.")};
}

}  // namespace

bool GtkFileDialog::start_gtk() {
    if (gtk_state_ == GtkState::Started) {
        return true;
    }
    if (gtk_state_ == GtkState::NotStarted) {
        // The chooser keeps its size, sort order and the like in GSettings, which on a desktop
        // is dconf: a file under ~/.config written for every dialog. The program keeps no
        // settings, so GTK's live in memory, for this process only. Set before GTK reads it;
        // nothing else of ours reads the environment.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
        gtk_disable_setlocale();
        // GLFW speaks X11; GDK must too, or the dialog cannot name our window as its parent.
        gdk_set_allowed_backends("x11");
        gtk_state_ =
            gtk_init_check(nullptr, nullptr) != FALSE ? GtkState::Started : GtkState::Failed;
        if (gtk_state_ == GtkState::Started) {
            leave_recent_files_alone();
        }
    }
    return gtk_state_ == GtkState::Started;
}

DialogAnswer GtkFileDialog::open(const std::string& title, std::span<const FileFilter> filters) {
    const UserLocale locale;
    if (!start_gtk()) {
        return cannot_start_gtk();
    }
    return run_chooser(parent_, GTK_FILE_CHOOSER_ACTION_OPEN, title, filters,
                       [](GtkFileChooser*) {});
}

DialogAnswer GtkFileDialog::save(const std::string& title,
                                 const std::filesystem::path& start_folder,
                                 const std::string& default_name,
                                 std::span<const FileFilter> filters) {
    const UserLocale locale;
    if (!start_gtk()) {
        return cannot_start_gtk();
    }
    return run_chooser(parent_, GTK_FILE_CHOOSER_ACTION_SAVE, title, filters,
                       [&](GtkFileChooser* chooser) {
                           gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
                           gtk_file_chooser_set_current_folder(chooser, start_folder.c_str());
                           gtk_file_chooser_set_current_name(chooser, default_name.c_str());
                       });
}

std::filesystem::path GtkFileDialog::pictures_folder() {
    // GLib reads the XDG user folders on its own; GTK need not start for it.
    const gchar* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    std::error_code ec;
    if (pictures != nullptr && std::filesystem::is_directory(pictures, ec)) {
        return pictures;
    }
    return g_get_home_dir();
}

}  // namespace platform
