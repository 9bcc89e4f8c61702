// Long paths on Windows: the "\\?\" form of a full path, and the file queries and removal that
// take it.
#include "files/disk/long_path.hpp"

#ifdef _WIN32
#include <windows.h>

#include <string>

namespace files {

namespace fs = std::filesystem;

namespace {

// Directories stop at 248 characters, files at 260 with the terminating zero.
constexpr std::size_t PLAIN_LIMIT = MAX_PATH - 12;

// Asks GetFullPathNameW twice, first with no buffer to learn the length including the terminating
// zero, then to fill it. A success returns the length without the zero, so the resize trims that
// zero. A failure returns 0, and a second answer that no longer fits returns a length of at least
// n; both leave an empty string.
std::wstring full_form(const fs::path& path) {
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) {
        return {};
    }
    std::wstring full(n, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    full.resize(written < n ? written : 0);
    return full;
}

// A path already at the limit as given needs the long form without asking. Otherwise its full form
// decides, since a short relative path can pass the limit once the current directory is put in
// front of it. An empty full form (a failure) counts as short.
bool needs_long_form(const fs::path& path) {
    return path.native().size() >= PLAIN_LIMIT || full_form(path).size() >= PLAIN_LIMIT;
}

// What GetFileAttributesExW says of a long path; false with ec set when it could not be asked.
bool attributes(const fs::path& path, WIN32_FILE_ATTRIBUTE_DATA& data, std::error_code& ec) {
    if (GetFileAttributesExW(system_path(path).c_str(), GetFileExInfoStandard, &data) != FALSE) {
        ec.clear();
        return true;
    }
    ec = {static_cast<int>(GetLastError()), std::system_category()};
    return false;
}

// A missing file or folder becomes not_found with ec cleared, as std::filesystem::status reports
// it. Any other failure gives file_type::none and keeps ec. With follow false, a reparse point is
// reported as symlink before the directory bit is looked at.
fs::file_status long_status(const fs::path& path, std::error_code& ec, bool follow) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!attributes(path, data, ec)) {
        const auto err = static_cast<DWORD>(ec.value());
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
            ec.clear();
            return fs::file_status(fs::file_type::not_found);
        }
        return fs::file_status(fs::file_type::none);
    }
    if (!follow && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return fs::file_status(fs::file_type::symlink);
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return fs::file_status(fs::file_type::directory);
    }
    return fs::file_status(fs::file_type::regular);
}

}  // namespace

// Paths already in a "\\?\" or "\\.\" form pass through, so the prefix is never added twice. A UNC
// full form such as \\server\share\a loses its two leading backslashes and becomes
// \\?\UNC\server\share\a. A drive path such as C:\a becomes \\?\C:\a. When the full form cannot be
// got, the path goes back unchanged.
fs::path system_path(const fs::path& path) {
    const std::wstring& text = path.native();
    if (text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)") || !needs_long_form(path)) {
        return path;
    }
    const std::wstring full = full_form(path);
    if (full.empty()) {
        return path;
    }
    if (full.starts_with(LR"(\\)")) {
        return fs::path(LR"(\\?\UNC\)" + full.substr(2));
    }
    return fs::path(LR"(\\?\)" + full);
}

fs::file_status path_status(const fs::path& path, std::error_code& ec) {
    return needs_long_form(path) ? long_status(path, ec, true) : fs::status(path, ec);
}

fs::file_status path_symlink_status(const fs::path& path, std::error_code& ec) {
    return needs_long_form(path) ? long_status(path, ec, false) : fs::symlink_status(path, ec);
}

std::uintmax_t path_file_size(const fs::path& path, std::error_code& ec) {
    if (!needs_long_form(path)) {
        return fs::file_size(path, ec);
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!attributes(path, data, ec)) {
        // All ones is the value std::filesystem::file_size returns on error.
        return static_cast<std::uintmax_t>(-1);
    }
    // The size comes as two 32-bit halves: high 1 and low 5 give 4 294 967 301 bytes.
    return (static_cast<std::uintmax_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool path_remove(const fs::path& path, std::error_code& ec) {
    if (!needs_long_form(path)) {
        return fs::remove(path, ec);
    }
    if (DeleteFileW(system_path(path).c_str()) != FALSE) {
        ec.clear();
        return true;
    }
    const DWORD err = GetLastError();
    // A file that is already gone is reported as not removed but without an error, matching
    // std::filesystem::remove.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
        ec.clear();
    } else {
        ec = {static_cast<int>(err), std::system_category()};
    }
    return false;
}

}  // namespace files
#endif
