// Non-blocking open, a check of what was opened, then one read of the size it reported.
#include "files/disk/plain_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>

#include "base/system_error_text.hpp"
#include "files/disk/long_path.hpp"

namespace files {

namespace {

FileRefusal refusal(FileRefusal::Kind kind, std::uint64_t size = 0, std::error_code system = {}) {
    return FileRefusal{kind, size, system};
}

#ifdef _WIN32
// _O_NOINHERIT keeps the descriptor out of child processes. system_path lets a path past the plain
// length limit open.
int open_file(const std::filesystem::path& path) {
    return _wopen(system_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
using Stat = struct _stat64;
int stat_file(int fd, Stat& st) {
    return _fstat64(fd, &st);
}
bool is_folder(const Stat& st) {
    return (st.st_mode & _S_IFMT) == _S_IFDIR;
}
bool is_regular(const Stat& st) {
    return (st.st_mode & _S_IFMT) == _S_IFREG;
}
// _read takes an unsigned count, so each call asks for at most 1 GiB. The loop in read_plain_file
// asks again for the rest.
long long read_some(int fd, std::uint8_t* to, std::size_t n) {
    return _read(fd, to, static_cast<unsigned>(std::min<std::size_t>(n, 1U << 30)));
}
void close_file(int fd) {
    _close(fd);
}
#else
int open_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
using Stat = struct stat;
int stat_file(int fd, Stat& st) {
    return ::fstat(fd, &st);
}
bool is_folder(const Stat& st) {
    return S_ISDIR(st.st_mode);
}
bool is_regular(const Stat& st) {
    return S_ISREG(st.st_mode);
}
// A read interrupted by a signal is retried and not reported.
long long read_some(int fd, std::uint8_t* to, std::size_t n) {
    ssize_t got = 0;
    do {
        got = ::read(fd, to, n);
    } while (got < 0 && errno == EINTR);
    return got;
}
void close_file(int fd) {
    ::close(fd);
}
#endif

// Owns one descriptor and closes it when it leaves scope, so every early return in read_plain_file
// closes the file. A negative value from a failed open is never closed. Copying is deleted so the
// descriptor cannot be closed twice.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            close_file(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

base::Result<std::vector<std::uint8_t>, FileRefusal> read_plain_file(
    const std::filesystem::path& path, std::uint64_t max_bytes) {
    errno = 0;
    const Fd fd(open_file(path));
    if (fd.get() < 0) {
        return refusal(FileRefusal::Kind::System, 0, base::errno_code(errno));
    }
    // Type and size come from the open descriptor, not the path, so they describe the very file
    // that is then read.
    Stat st{};
    if (stat_file(fd.get(), st) != 0) {
        return refusal(FileRefusal::Kind::System, 0, base::errno_code(errno));
    }
    // A folder is reported as a System refusal carrying EISDIR, not as NotRegular.
    if (is_folder(st)) {
        return refusal(FileRefusal::Kind::System, 0, base::errno_code(EISDIR));
    }
    if (!is_regular(st)) {
        return refusal(FileRefusal::Kind::NotRegular);
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The SIZE_MAX test only bites where size_t is narrower than 64 bits.
    if (size > max_bytes || size > SIZE_MAX) {
        return refusal(FileRefusal::Kind::TooLarge, size);
    }
    std::vector<std::uint8_t> bytes;
    // A failed allocation becomes OutOfMemory with the size, instead of escaping as an exception.
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return refusal(FileRefusal::Kind::OutOfMemory, size);
    }
    std::size_t got = 0;
    // Reads until the size from fstat is filled. A file that grows meanwhile is cut at that size.
    while (got < bytes.size()) {
        const long long n = read_some(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            return refusal(FileRefusal::Kind::System, size, base::errno_code(errno));
        }
        if (n == 0) {
            break;  // shorter than it was a moment ago: what is there is the file
        }
        got += static_cast<std::size_t>(n);
    }
    // Shrinks the buffer to what was read when the file ended early.
    bytes.resize(got);
    return bytes;
}

}  // namespace files
