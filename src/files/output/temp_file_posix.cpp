// The temporary file on Linux: unnamed (O_TMPFILE) until linkat gives it its name, or, where
// the file system has no such files, a hidden named one that takes its name by renameat2 or an
// exclusive hard link.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/output/temp_file.hpp"

namespace files::detail {

namespace fs = std::filesystem;

namespace {

// Less the umask, as every program creates its files.
constexpr mode_t NEW_FILE_MODE = 0666;

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

// A file without a name in folder: until linkat names it, no crash, SIGKILL or power cut can
// leave it behind. -1 with errno where the file system or the kernel has no such files.
int create_unnamed(const fs::path& folder) {
#ifdef O_TMPFILE
    int fd = -1;
    do {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, NEW_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
    return fd;
#else
    static_cast<void>(folder);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// The name through which linkat reaches the unnamed file behind fd, or empty where /proc does
// not lead to it (not mounted).
std::string linkable_name(int fd) {
    std::string name = "/proc/self/fd/" + std::to_string(fd);
    struct stat through_proc {};
    struct stat own {};
    if (::stat(name.c_str(), &through_proc) != 0 || ::fstat(fd, &own) != 0 ||
        through_proc.st_dev != own.st_dev || through_proc.st_ino != own.st_ino) {
        return {};
    }
    return name;
}

int sync_file(int fd) {
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

int close_file(int fd) {
    // On Linux the descriptor is gone even after EINTR, and the data is already synced.
    return (::close(fd) == 0 || errno == EINTR) ? 0 : -1;
}

// Takes the name only while it is free. renameat2 does that atomically; where the kernel or
// the file system lacks it, an exclusive hard link does the same.
std::error_code give_name(const fs::path& from, const fs::path& to, bool skip_rename) {
    if (!skip_rename) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
            return {};
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return last_errno();
        }
    }
    if (::link(from.c_str(), to.c_str()) != 0) {
        return last_errno();
    }
    ::unlink(from.c_str());
    return {};
}

// Holds back asynchronous signals while a temporary file is created and registered, so that
// no handler finds one without the other.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

  private:
    sigset_t saved_{};
};

}  // namespace

void with_signals_held(const std::function<void()>& work) {
    [[maybe_unused]] const SignalsHeld held;
    work();
}

int create_exclusive(const fs::path& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

long long write_some(int fd, const std::uint8_t* bytes, std::size_t n) {
    return ::write(fd, bytes, n);
}

void remove_now(const fs::path::value_type* name) noexcept {
    ::unlink(name);
}

TempFile::~TempFile() {
    // An unnamed file is gone with its descriptor.
    if (fd_ >= 0) {
        close_file(fd_);
    }
    if (!path_.empty() && !committed_) {
        ::unlink(path_.c_str());
    }
    // Only now: a signal before this removes a name that is already gone, never a file that
    // stays.
    forget();
}

std::error_code TempFile::create(const fs::path& target, bool without_unnamed) {
    if (!without_unnamed) {
        fd_ = create_unnamed(target.parent_path().empty() ? fs::path(".") : target.parent_path());
    }
    if (fd_ >= 0) {
        linkable_ = linkable_name(fd_);
        if (!linkable_.empty()) {
            return {};
        }
        close_file(std::exchange(fd_, -1));
    }
    return create_named(target);
}

std::error_code TempFile::sync_and_close() {
    if (sync_file(fd_) != 0) {
        return last_errno();
    }
    if (!named()) {
        return {};
    }
    if (close_file(std::exchange(fd_, -1)) != 0) {
        return last_errno();
    }
    return {};
}

std::error_code TempFile::commit(const fs::path& target, bool skip_rename) {
    if (!named()) {
        std::error_code ec;
        if (::linkat(AT_FDCWD, linkable_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) !=
            0) {
            ec = last_errno();
        }
        // Synced already: closing cannot lose what the name now holds.
        close_file(std::exchange(fd_, -1));
        committed_ = !ec;
        return ec;
    }
    const std::error_code ec = give_name(path_, target, skip_rename);
    committed_ = !ec;
    if (committed_) {
        forget();
    }
    return ec;
}

}  // namespace files::detail
