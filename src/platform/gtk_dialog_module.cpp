// The GTK file dialog as a module the window program loads with its first file dialog: linking
// GTK and its thirty-odd libraries into the program would make every start wait for them.
#include "platform/gtk_dialog_module.hpp"
#include "platform/gtk_file_dialog.hpp"

extern "C" __attribute__((visibility("default"))) platform::FileDialog* LQ_GTK_DIALOG_FACTORY(
    GLFWwindow* parent) {
    return new platform::GtkFileDialog(parent);
}
