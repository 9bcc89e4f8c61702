// The file dialogs on Windows: the shell's IFileOpenDialog and IFileSaveDialog, modal for the
// program's window.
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
    [[nodiscard]] DialogAnswer save(const std::string& title,
                                    const std::filesystem::path& start_folder,
                                    const std::string& default_name,
                                    std::span<const FileFilter> filters) override;
    // The shell's Pictures folder, else the profile folder.
    [[nodiscard]] std::filesystem::path pictures_folder() override;

  private:
    GLFWwindow* parent_;
};

// "*.png;*.bmp" for the patterns {"png", "bmp"}; "*.*" for "*". The file type list of the
// dialog is built from these.
[[nodiscard]] std::wstring filter_patterns(const FileFilter& filter);

}  // namespace platform
