// File-system paths as text for messages: invalid characters become U+FFFD.
#pragma once

#include <filesystem>
#include <string>

namespace files {

// A native path string (bytes on Linux, UTF-16 on Windows) as UTF-8.
[[nodiscard]] std::string native_text(const std::filesystem::path::string_type& s);

[[nodiscard]] inline std::string path_text(const std::filesystem::path& path) {
    return native_text(path.native());
}

}  // namespace files
