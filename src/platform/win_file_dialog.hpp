// The open-file dialog on Windows: the shell's IFileOpenDialog, modal for the program's window.
#pragma once

#include "platform/file_dialog.hpp"

struct GLFWwindow;

namespace platform {

class WinFileDialog final : public FileDialog {
  public:
    // The window must outlive this object.
    explicit WinFileDialog(GLFWwindow* parent) : parent_(parent) {}

    [[nodiscard]] DialogAnswer open(const std::string& title,
                                    std::span<const FileFilter> filters) override;

  private:
    GLFWwindow* parent_;
};

// "*.png;*.bmp" for the patterns {"png", "bmp"}; "*.*" for "*". The file type list of the
// dialog is built from these.
[[nodiscard]] std::wstring filter_patterns(const FileFilter& filter);

}  // namespace platform
