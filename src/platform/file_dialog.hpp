// The native open-file dialog, behind an interface so tests can script the person's answer.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A named filter: extensions without the dot ("png"), or "*" for every file.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Blocks until one file is chosen or the dialog is cancelled (no path). The path is the
    // file system's own, never passed through a lossy text conversion.
    [[nodiscard]] virtual std::optional<std::filesystem::path> open(
        const std::string& title, std::span<const FileFilter> filters) = 0;
};

}  // namespace platform
