// Paths as the system must be handed them to work past 260 characters on Windows: there only the
// "\\?\" form of a full path does, whatever the registry allows. Elsewhere, and for shorter
// paths, a path is handed over as it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace files {

#ifdef _WIN32
// The full "\\?\" (or "\\?\UNC\") form of path when its full form is too long for the system's
// plain calls; otherwise path unchanged.
[[nodiscard]] std::filesystem::path system_path(const std::filesystem::path& path);

// std::filesystem's status, symlink_status and file_size, which go through msvcrt's stat: it
// refuses a "\\?\" path, so a long path is asked of the system directly.
[[nodiscard]] std::filesystem::file_status path_status(const std::filesystem::path& path,
                                                       std::error_code& ec);
[[nodiscard]] std::filesystem::file_status path_symlink_status(const std::filesystem::path& path,
                                                               std::error_code& ec);
[[nodiscard]] std::uintmax_t path_file_size(const std::filesystem::path& path, std::error_code& ec);
// std::filesystem's remove for a file, which asks msvcrt's stat first.
bool path_remove(const std::filesystem::path& path, std::error_code& ec);
#else
[[nodiscard]] inline const std::filesystem::path& system_path(const std::filesystem::path& path) {
    return path;
}
[[nodiscard]] inline std::filesystem::file_status path_status(const std::filesystem::path& path,
                                                              std::error_code& ec) {
    return std::filesystem::status(path, ec);
}
[[nodiscard]] inline std::filesystem::file_status path_symlink_status(
    const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::symlink_status(path, ec);
}
[[nodiscard]] inline std::uintmax_t path_file_size(const std::filesystem::path& path,
                                                   std::error_code& ec) {
    return std::filesystem::file_size(path, ec);
}
inline bool path_remove(const std::filesystem::path& path, std::error_code& ec) {
    return std::filesystem::remove(path, ec);
}
#endif

}  // namespace files
