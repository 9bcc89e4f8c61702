// The native open-file and save-file dialogs, behind an interface so tests can script the
// person's answer.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/language.hpp"
#include "base/result.hpp"

namespace platform {

// A named filter: extensions without the dot ("png"), or "*" for every file.
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

// No file although the person did not cancel: the dialog could not be shown, or the choice is
// no file on a local disk. reason is for the person, in the chosen language.
struct DialogError {
    std::string reason;
};

// The reason given when the choice has no local path, such as a phone or a network place.
inline constexpr const char* NOT_LOCAL_FILE =
    base::tr_mark("Wybrany plik nie znajduje się na dysku lokalnym.");

// The chosen file, nothing when the dialog was cancelled, or why it failed.
using DialogAnswer = base::Result<std::optional<std::filesystem::path>, DialogError>;

// Neither dialog puts the file on the desktop's list of recently used files: where the
// person's files have been is theirs to keep.
class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Blocks until one file is chosen or the dialog is cancelled. The path is the file
    // system's own, never passed through a lossy text conversion.
    [[nodiscard]] virtual DialogAnswer open(const std::string& title,
                                            std::span<const FileFilter> filters) = 0;
    // Blocks until a name for a new file is given or the dialog is cancelled. It starts in
    // start_folder with default_name (UTF-8) filled in, and asks nothing when the name is taken:
    // the caller refuses an existing file in its own words.
    [[nodiscard]] virtual DialogAnswer save(const std::string& title,
                                            const std::filesystem::path& start_folder,
                                            const std::string& default_name,
                                            std::span<const FileFilter> filters) = 0;
    // Where a save dialog starts: the person's pictures folder, or the home folder when there
    // is none.
    [[nodiscard]] virtual std::filesystem::path pictures_folder() = 0;
};

}  // namespace platform
