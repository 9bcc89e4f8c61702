// The GTK file dialog, loaded from its own module when first needed.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/file_dialog.hpp"

struct GLFWwindow;

// What the module exports: makes a dialog owned by the caller, deleted through FileDialog.
#define LQ_GTK_DIALOG_FACTORY lumenquill_gtk_file_dialog
// The module's file name, beside the program or in its private library folder.
#define LQ_GTK_DIALOG_MODULE "lumenquill-gtk.so"

namespace platform {

// Loads the module on the first call and hands every call on to the dialog it makes; when the
// module cannot be loaded every dialog fails with the reason.
class LazyGtkFileDialog final : public FileDialog {
  public:
    explicit LazyGtkFileDialog(GLFWwindow* parent) : parent_(parent) {}
    ~LazyGtkFileDialog() override;
    LazyGtkFileDialog(const LazyGtkFileDialog&) = delete;
    LazyGtkFileDialog& operator=(const LazyGtkFileDialog&) = delete;

    [[nodiscard]] DialogAnswer open(const std::string& title,
                                    std::span<const FileFilter> filters) override;
    [[nodiscard]] DialogAnswer save(const std::string& title,
                                    const std::filesystem::path& start_folder,
                                    const std::string& default_name,
                                    std::span<const FileFilter> filters) override;
    // Without the module, HOME; the dialog that follows fails anyway.
    [[nodiscard]] std::filesystem::path pictures_folder() override;

  private:
    // The module's dialog, loaded on the first call; null when it cannot be loaded.
    FileDialog* loaded();

    GLFWwindow* parent_;
    bool tried_ = false;
    std::unique_ptr<FileDialog> dialog_;
    std::string why_not_;  // why the module could not be loaded
};

}  // namespace platform
