// The file dialogs on Linux: GTK 3's native file chooser, kept above the program's window.
// GTK is started only when the first dialog is needed, so the window opens without paying for it.
#pragma once

#include "platform/file_dialog.hpp"

struct GLFWwindow;

namespace platform {

class GtkFileDialog final : public FileDialog {
  public:
    // The dialog is modal for `parent` and stays above it; the window must outlive this object.
    explicit GtkFileDialog(GLFWwindow* parent) : parent_(parent) {}

    [[nodiscard]] DialogAnswer open(const std::string& title,
                                    std::span<const FileFilter> filters) override;
    [[nodiscard]] DialogAnswer save(const std::string& title,
                                    const std::filesystem::path& start_folder,
                                    const std::string& default_name,
                                    std::span<const FileFilter> filters) override;
    [[nodiscard]] std::filesystem::path pictures_folder() override;

  private:
    [[nodiscard]] bool start_gtk();

    enum class GtkState : unsigned char { NotStarted, Started, Failed };

    GLFWwindow* parent_;
    GtkState gtk_state_ = GtkState::NotStarted;
};

}  // namespace platform
