// The output file of a hide: its name, display texts of paths, and a write that goes through a
// temporary file so that no existing file is ever replaced and no partial file stays behind.
#include "files/output_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "base/system_error_text.hpp"
#include "files/image_reader.hpp"
#include "files/long_path.hpp"
#include "files/output_signals.hpp"
#include "files/path_text.hpp"
#include "files/png_stream.hpp"
#include "files/png_writer.hpp"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view OUTPUT_SUFFIX = "_lumenquill.png";
constexpr std::string_view NAMELESS_STEM = "obraz";
// Tests of both programs interrupt a hide at its slowest point through this variable; the
// pause delays the write and changes nothing else.
constexpr const char* PAUSE_BEFORE_COMMIT = "LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT";
// And write through a named temporary file with it, as on a file system without unnamed files.
constexpr const char* NAMED_TEMPORARY = "LUMENQUILL_TEST_NAMED_TEMPORARY";

fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string describe(std::error_code ec) {
    return base::system_error_text(ec);
}

std::error_code last_errno() {
    return {errno, std::generic_category()};
}

// Creating a file failed for the folder's sake: no permission to write in it, or a read-only
// file system. On Windows create_exclusive reports both as EACCES.
bool folder_refuses(std::error_code ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

// ---- Minimal file primitives, errno-style on both systems. ----

#ifdef _WIN32
// Marks the open file to be deleted when its last handle closes, or not.
bool delete_on_close(int fd, bool yes) {
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = yes ? TRUE : FALSE;
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    return h != INVALID_HANDLE_VALUE &&
           SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != FALSE;
}
// The temporary file deletes itself when its handle closes, also when the process is ended
// without a chance to clean up (a forced logoff or shutdown, the task manager); commit keeps
// it. Shared for deletion, so a session's end can remove it from another thread.
int create_exclusive(const fs::path& p) {
    const HANDLE h = CreateFileW(system_path(p).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                 nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        _wunlink(system_path(p).c_str());
        errno = EACCES;
        return -1;
    }
    return fd;
}
long long write_some(int fd, const std::uint8_t* p, std::size_t n) {
    constexpr std::size_t MAX_WRITE = 1U << 30;
    return _write(fd, p, static_cast<unsigned>(std::min(n, MAX_WRITE)));
}
int sync_file(int fd) {
    return _commit(fd);
}
int close_file(int fd) {
    return _close(fd);
}
void remove_file(const fs::path& p) {
    _wunlink(system_path(p).c_str());
}
// Moving without MOVEFILE_REPLACE_EXISTING fails when the target exists.
std::error_code give_name(const fs::path& from, const fs::path& to, bool) {
    if (MoveFileExW(system_path(from).c_str(), system_path(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        return {};
    }
    const DWORD err = GetLastError();
    if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) {
        return std::make_error_code(std::errc::file_exists);
    }
    return {static_cast<int>(err), std::system_category()};
}
#else
// Less the umask, as every program creates its files.
constexpr mode_t NEW_FILE_MODE = 0666;

int create_exclusive(const fs::path& p) {
    int fd = -1;
    do {
        fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, NEW_FILE_MODE);
    } while (fd < 0 && errno == EINTR);
    return fd;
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
// Gives the unnamed file its name; like link, it fails on a name that is taken.
std::error_code give_name_to_unnamed(const std::string& proc_name, const fs::path& to) {
    if (::linkat(AT_FDCWD, proc_name.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        return last_errno();
    }
    return {};
}
long long write_some(int fd, const std::uint8_t* p, std::size_t n) {
    return ::write(fd, p, n);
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
void remove_file(const fs::path& p) {
    ::unlink(p.c_str());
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
    remove_file(from);
    return {};
}
#endif

// The temporary file of the write in progress, for remove_unfinished_output: its name as the
// system takes it, the "\\?\" form of a long path on Windows.
constinit std::atomic<const fs::path::value_type*> unfinished_output{nullptr};
static_assert(std::atomic<const fs::path::value_type*>::is_always_lock_free);
// Threads creating and registering such a file right now. Blocking signals holds them back
// only from the writing thread; a handler on another thread (the window has several, and
// Windows runs console handlers on a thread of their own) waits for the registration instead.
constinit std::atomic<int> registering{0};
static_assert(std::atomic<int>::is_always_lock_free);

class Registering {
  public:
    Registering() { ++registering; }
    ~Registering() { --registering; }
    Registering(const Registering&) = delete;
    Registering& operator=(const Registering&) = delete;
};

// Holds back asynchronous signals while a temporary file is created and registered, so that
// no handler finds one without the other.
class SignalsHeld {
  public:
#ifdef _WIN32
    // Nothing to hold: console events reach their handler on a thread of its own.
    SignalsHeld() = default;
#else
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &saved_);
    }
    ~SignalsHeld() {
        pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
    }

  private:
    sigset_t saved_{};
#endif
  public:
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// A freshly created file that is removed again unless commit() gave it its final name. On
// Linux it has no name at all until then, where the file system allows; elsewhere it is a
// hidden file beside the target, removed also by the signals that would end the process.
class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        // An unnamed file is gone with its descriptor.
        if (fd_ >= 0) {
            close_file(fd_);
        }
        if (!path_.empty() && !committed_) {
            remove_file(path_);
        }
        // Only now: a signal before this removes a name that is already gone, never a file
        // that stays.
        forget();
    }

    // An unnamed file in target's folder, or a named one beside target where the folder
    // refuses that (without_unnamed stands for such a folder). Whatever the unnamed file's
    // failure, the named file's is the one reported: a folder that refuses files at all
    // refuses both alike.
    std::error_code create(const fs::path& target, [[maybe_unused]] bool without_unnamed) {
#ifndef _WIN32
        if (!without_unnamed) {
            fd_ =
                create_unnamed(target.parent_path().empty() ? fs::path(".") : target.parent_path());
        }
        if (fd_ >= 0) {
            proc_name_ = linkable_name(fd_);
            if (!proc_name_.empty()) {
                return {};
            }
            close_file(std::exchange(fd_, -1));
        }
#endif
        return create_named(target);
    }

    // Whether the file has a name before commit() gives it its own.
    [[nodiscard]] bool named() const {
        return proc_name_.empty();
    }

    // Writes every byte, resuming after short writes and interruptions; fails with ENOSPC once
    // byte_limit bytes are written (the test seam for a disk that fills up).
    std::error_code write_all(std::span<const std::uint8_t> bytes, std::uint64_t byte_limit) {
        std::uint64_t written = 0;
        while (written < bytes.size()) {
            const std::uint64_t allowed = byte_limit > written ? byte_limit - written : 0;
            if (allowed == 0) {
                return std::make_error_code(std::errc::no_space_on_device);
            }
            const auto want =
                static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - written, allowed));
            const long long n = write_some(fd_, bytes.data() + written, want);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return last_errno();
            }
            if (n == 0) {
                return std::make_error_code(std::errc::io_error);
            }
            written += static_cast<std::uint64_t>(n);
        }
        return {};
    }

    // Synced, and closed unless the commit still needs the descriptor.
    std::error_code sync_and_close() {
        if (sync_file(fd_) != 0) {
            return last_errno();
        }
#ifdef _WIN32
        // Kept open until commit: closing it now would delete it.
        return {};
#endif
        if (!named()) {
            return {};
        }
        const int fd = std::exchange(fd_, -1);
        if (close_file(fd) != 0) {
            return last_errno();
        }
        return {};
    }

    std::error_code commit(const fs::path& target, bool skip_rename) {
#ifdef _WIN32
        if (fd_ >= 0) {
            if (!delete_on_close(fd_, false)) {
                return {static_cast<int>(GetLastError()), std::system_category()};
            }
            if (close_file(std::exchange(fd_, -1)) != 0) {
                return last_errno();
            }
        }
#else
        if (!named()) {
            const std::error_code ec = give_name_to_unnamed(proc_name_, target);
            // Synced already: closing cannot lose what the name now holds.
            close_file(std::exchange(fd_, -1));
            committed_ = !ec;
            return ec;
        }
#endif
        const std::error_code ec = give_name(path_, target, skip_rename);
        committed_ = !ec;
        if (committed_) {
            forget();
        }
        return ec;
    }

  private:
    // ".{name}.tmp-XXXXXX" beside target, registered for the signal handlers, which are in
    // place before it exists; retries while generated names are taken.
    std::error_code create_named(const fs::path& target) {
        static constexpr char ALPHABET[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        // Keeps the temporary name within the usual 255-byte limit for long output names.
        constexpr std::size_t MAX_NAME_PART = 200;
        const auto name = target.filename().native();
        const auto base = name.substr(0, MAX_NAME_PART);
        auto seed =
            static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            seed ^= std::random_device{}();
        } catch (...) {
            // O_EXCL keeps the name safe; randomness only avoids retries.
        }
        std::minstd_rand rng(seed);
        signal_guard_.emplace();
        constexpr int ATTEMPTS = 100;
        for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
            fs::path::string_type tmp_name(1, '.');
            tmp_name += base;
            for (const char c : std::string_view(".tmp-")) {
                tmp_name += static_cast<fs::path::value_type>(c);
            }
            for (int i = 0; i < 6; ++i) {
                tmp_name += static_cast<fs::path::value_type>(ALPHABET[rng() % 62]);
            }
            // The form the system takes, made now: the signal-time removal may not allocate.
            fs::path candidate = system_path(target.parent_path() / tmp_name);
            [[maybe_unused]] const SignalsHeld held;
            [[maybe_unused]] const Registering registration;
            fd_ = create_exclusive(candidate);
            if (fd_ >= 0) {
                path_ = std::move(candidate);
                const fs::path::value_type* none = nullptr;
                registered_ = unfinished_output.compare_exchange_strong(none, path_.c_str());
                return {};
            }
            if (errno != EEXIST) {
                return last_errno();
            }
        }
        return std::make_error_code(std::errc::file_exists);
    }

    void forget() {
        if (registered_) {
            unfinished_output.store(nullptr);
            registered_ = false;
        }
    }

    // Declared first, so that the handlers go only after the file has.
    std::optional<RemoveOutputOnSignal> signal_guard_;
    fs::path path_;
    // For linkat: "/proc/self/fd/N" of the unnamed file; empty for a named one.
    std::string proc_name_;
    int fd_ = -1;
    bool committed_ = false;
    bool registered_ = false;
};

}  // namespace

fs::path output_path_for(const fs::path& cover_path) {
    fs::path folder = cover_path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // The stem keeps its own bytes (UTF-16 units on Windows): a name that is not valid text
    // must neither be rewritten nor collide with another one rewritten the same way. Only
    // messages show it with U+FFFD. std::filesystem's stem keeps "..", ".name" and "name" whole.
    fs::path::string_type name = cover_path.has_filename() ? cover_path.stem().native()
                                                           : path_from_utf8(NAMELESS_STEM).native();
    name += path_from_utf8(OUTPUT_SUFFIX).native();
    return folder / name;
}

fs::path with_png_extension(const fs::path& chosen) {
    if (format_for_path(chosen) == ImageFormat::Png) {
        return chosen;
    }
    fs::path named = chosen;
    named += ".png";
    return named;
}

std::string file_display_name(const fs::path& path, const std::string& fallback) {
    if (!path.has_filename()) {
        return fallback;
    }
    return files::native_text(path.filename().native());
}

std::string path_display_text(const fs::path& path) {
    return files::path_text(path);
}

namespace detail {

namespace {

// The temporary file beside path, filled by fill, synced, then given path's name only if that is
// still free. fill sets ec on a failed write, or returns a refusal of its own.
template <typename Fill>
WriteResult write_beside(const fs::path& path, const WriteFaults& faults, Fill fill) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const auto cannot_create = [&](std::error_code ec) {
        return WriteError{"Nie można utworzyć pliku w folderze " + path_display_text(folder) +
                              ": " + describe(ec),
                          folder_refuses(ec)};
    };
    if (!path.has_filename()) {
        return cannot_create(std::make_error_code(std::errc::is_a_directory));
    }
    TempFile tmp;
    if (const auto ec = faults.create_errno != 0
                            ? std::error_code(faults.create_errno, std::generic_category())
                            : tmp.create(path, faults.without_unnamed)) {
        return cannot_create(ec);
    }
    std::error_code ec;
    if (std::optional<WriteError> refused = fill(tmp, ec)) {
        return *refused;
    }
    if (!ec) {
        ec = tmp.sync_and_close();
    }
    if (ec) {
        return WriteError{"Zapis pliku nie powiódł się: " + describe(ec)};
    }
    if (faults.before_commit != nullptr) {
        faults.before_commit();
    }
    if (const auto commit_ec = tmp.commit(path, faults.without_renameat2)) {
        if (commit_ec == std::errc::file_exists) {
            return WriteError{"Plik wynikowy już istnieje: " + path_display_text(path)};
        }
        return WriteError{"Nie można nadać nazwy plikowi " + path_display_text(path) + ": " +
                          describe(commit_ec)};
    }
    return {};
}

}  // namespace

WriteResult write_new_file(std::span<const std::uint8_t> bytes, const fs::path& path,
                           const WriteFaults& faults) {
    return write_beside(path, faults, [&](TempFile& tmp, std::error_code& ec) {
        ec = tmp.write_all(bytes, faults.byte_limit);
        return std::optional<WriteError>{};
    });
}

// The streamed write: the same temporary file, sync and no-replace naming as write_new_file,
// with the PNG encoded into the file band by band.
WriteResult write_output_png_rows(std::uint32_t width, std::uint32_t height, const RowSource& rows,
                                  const fs::path& path, const WriteFaults& faults,
                                  bool deflate_thread) {
    return write_beside(
        path, faults, [&](TempFile& tmp, std::error_code& ec) -> std::optional<WriteError> {
            std::uint64_t written = 0;
            const auto to_file = [&](std::span<const std::uint8_t> bytes) {
                ec = tmp.write_all(bytes,
                                   faults.byte_limit > written ? faults.byte_limit - written : 0);
                written += bytes.size();
                return !ec;
            };
            bool encoded = false;
            try {
                auto png = PngStreamWriter::start(width, height, to_file,
                                                  {.deflate_thread = deflate_thread});
                // About 256 KiB of pixels a band: the rows stay in cache from embedding to
                // filtering.
                const std::uint32_t band = std::max<std::uint32_t>(
                    1, static_cast<std::uint32_t>((std::size_t{256} << 10) /
                                                  (std::size_t{4} * std::max(width, 1U))));
                encoded = png.has_value();
                for (std::uint32_t y = 0; encoded && y < height; y += band) {
                    const std::uint32_t count = std::min(band, height - y);
                    const auto given = rows(y, count);
                    encoded =
                        given.size() == std::size_t{4} * width * count && png->write_rows(given);
                }
                encoded = encoded && png->finish();
            } catch (const std::bad_alloc&) {
                return WriteError{"Za mało pamięci, by zakodować obraz PNG."};
            }
            if (!ec && !encoded) {
                return WriteError{"Nie udało się zakodować obrazu PNG."};
            }
            return std::nullopt;
        });
}

WriteResult write_output_png(const base::PixelBuffer& pixels, const fs::path& path,
                             const WriteFaults& faults) {
    std::vector<std::uint8_t> png;
    try {
        png = files::encode_png(pixels);
    } catch (const std::bad_alloc&) {
        return WriteError{"Za mało pamięci, by zakodować obraz PNG."};
    }
    if (png.empty()) {
        return WriteError{"Nie udało się zakodować obrazu PNG."};
    }
    return write_new_file(png, path, faults);
}

const fs::path::value_type* unfinished_output_name() noexcept {
    return unfinished_output.load();
}

}  // namespace detail

namespace {

// The faults the test variables ask for: none in ordinary use.
detail::WriteFaults faults_from_environment() {
    detail::WriteFaults faults;
    if (std::getenv(PAUSE_BEFORE_COMMIT) != nullptr) {
        faults.before_commit = [] { std::this_thread::sleep_for(std::chrono::seconds(10)); };
    }
    faults.without_unnamed = std::getenv(NAMED_TEMPORARY) != nullptr;
    return faults;
}

}  // namespace

WriteResult write_output_png(const base::PixelBuffer& pixels, const fs::path& path) {
    return detail::write_output_png(pixels, path, faults_from_environment());
}

WriteResult write_output_png_rows(std::uint32_t width, std::uint32_t height, const RowSource& rows,
                                  const fs::path& path, bool deflate_thread) {
    return detail::write_output_png_rows(width, height, rows, path, faults_from_environment(),
                                         deflate_thread);
}

void remove_unfinished_output() noexcept {
    while (registering.load() > 0) {
        // Only another thread can be registering: the writing one holds signals back meanwhile.
    }
    if (const fs::path::value_type* const name = unfinished_output.load()) {
#ifdef _WIN32
        _wunlink(name);
#else
        ::unlink(name);
#endif
    }
}

}  // namespace files
