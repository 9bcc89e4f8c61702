// The temporary file on Windows: a hidden named file beside the target that deletes itself when
// its handle closes, unless commit() clears that mark and moves it to its name.
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "files/disk/long_path.hpp"
#include "files/output/temp_file.hpp"

namespace files::detail {

namespace fs = std::filesystem;

namespace {

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

// Marks the open file to be deleted when its last handle closes, or not.
bool delete_on_close(int fd, bool yes) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = yes ? TRUE : FALSE;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE &&
           SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != FALSE;
}

int sync_file(int fd) {
    return _commit(fd);
}

int close_file(int fd) {
    return _close(fd);
}

// Moving without MOVEFILE_REPLACE_EXISTING fails when the target exists.
std::error_code give_name(const fs::path& from, const fs::path& to) {
    if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(err), std::system_category()};
}

}  // namespace

// The file deletes itself when its handle closes, also when the process is ended without a
// chance to clean up (a forced logoff or shutdown, the task manager); commit keeps it. Shared
// for deletion, so a session's end can remove it from another thread. Errors as errno, with
// EACCES for a folder that may not be written.
int create_exclusive(const fs::path& path) {
    const HANDLE h =
        CreateFileW(system_path(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_FILE_EXISTS:
            case ERROR_ALREADY_EXISTS:
                errno = EEXIST;
                break;
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
                errno = EACCES;
                break;
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
                errno = ENOENT;
                break;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                errno = ENOSPC;
                break;
            default:
                errno = EIO;
        }
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return -1;
    }
    if (!delete_on_close(fd, true)) {
        _close(fd);
        _wunlink(system_path(path).c_str());
        errno = EACCES;
        return -1;
    }
    return fd;
}

void with_signals_held(const std::function<void()>& work) {
    work();
}

long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    constexpr std::size_t MAX_WRITE = 1U << 30;
    return _write(fd, bytes, static_cast<unsigned>(std::min(n, MAX_WRITE)));
}

void remove_now(const fs::path::value_type* name) noexcept {
    _wunlink(name);
}

TempFile::~TempFile() {
    // Marked for deletion: closing the handle removes the file.
    if (fd_ >= 0) {
        close_file(fd_);
    }
    if (!path_.empty() && !committed_) {
        _wunlink(system_path(path_).c_str());
    }
    forget();
}

// Always named: Windows has no unnamed files.
std::error_code TempFile::create(const fs::path& target, bool) {
    return create_named(target);
}

// Kept open until commit: closing it now would delete it.
std::error_code TempFile::sync_and_close() {
    if (sync_file(fd_) != 0) {
        return last_errno();
    }
    return {};
}

std::error_code TempFile::commit(const fs::path& target, bool) {
    if (fd_ >= 0) {
        if (!delete_on_close(fd_, false)) {
            return {static_cast<int>(GetLastError()), std::system_category()};
        }
        if (close_file(std::exchange(fd_, -1)) != 0) {
            return last_errno();
        }
    }
    const std::error_code ec = give_name(path_, target);
    committed_ = !ec;
    if (committed_) {
        forget();
    }
    return ec;
}

}  // namespace files::detail
