// The temporary file a hide writes its output into: removed again unless commit() gives it its
// final name, which it takes only while that name is free. The system's side is in
// temp_file_posix.cpp or temp_file_windows.cpp; temp_file.cpp holds what both share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <system_error>

#include "files/output/output_signals.hpp"

namespace files::detail {

// On Linux the file has no name at all until commit(), where the file system allows; elsewhere
// it is a hidden file beside the target, removed also by the signals that would end the process
// (on Windows it also deletes itself when its handle closes).
class TempFile {
  public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    // An unnamed file in target's folder, or a named one beside target where the folder
    // refuses that (without_unnamed stands for such a folder). Whatever the unnamed file's
    // failure, the named file's is the one reported: a folder that refuses files at all
    // refuses both alike.
    std::error_code create(const std::filesystem::path& target, bool without_unnamed);

    // Writes every byte, resuming after short writes and interruptions; fails with ENOSPC once
    // byte_limit bytes are written (the test seam for a disk that fills up).
    std::error_code write_all(std::span<const std::uint8_t> bytes, std::uint64_t byte_limit);

    // Synced, and closed unless the commit still needs the descriptor.
    std::error_code sync_and_close();

    // Gives the file target's name if it is free. skip_rename takes it by the hard-link
    // fallback, as on kernels without renameat2.
    std::error_code commit(const std::filesystem::path& target, bool skip_rename);

  private:
    // ".{name}.tmp-XXXXXX" beside target, registered for the signal handlers, which are in
    // place before it exists; retries while generated names are taken.
    std::error_code create_named(const std::filesystem::path& target);
    // Called with signals held: path_ becomes the name the handlers remove.
    void adopt(std::filesystem::path name);
    void forget();
    // Whether the file has a name before commit() gives it its own.
    [[nodiscard]] bool named() const { return linkable_.empty(); }

    // Declared first, so that the handlers go only after the file has.
    std::optional<RemoveOutputOnSignal> signal_guard_;
    std::filesystem::path path_;
    // Linux: "/proc/self/fd/N", through which an unnamed file is given its name; empty for a
    // named one.
    std::string linkable_;
    int fd_ = -1;
    bool committed_ = false;
    bool registered_ = false;
};

// Names for a temporary file beside target, ".{name}.tmp-XXXXXX", in the form the system takes.
class TemporaryNames {
  public:
    static constexpr int ATTEMPTS = 100;
    explicit TemporaryNames(const std::filesystem::path& target);
    [[nodiscard]] std::filesystem::path next();

  private:
    std::filesystem::path folder_;
    std::filesystem::path::string_type base_;
    std::minstd_rand rng_;
};

// While alive, a thread is creating and registering a temporary file: a signal handler on
// another thread waits for it to finish.
class Registering {
  public:
    Registering();
    ~Registering();
    Registering(const Registering&) = delete;
    Registering& operator=(const Registering&) = delete;
};

// ---- The system's side ----

// Runs work with this thread's signals held, so that none sees a file half-registered; on
// Windows, whose console events come on a thread of their own, Registering alone holds them.
void with_signals_held(const std::function<void()>& work);
// Creates the file only if the name is free; -1 with errno on failure.
int create_exclusive(const std::filesystem::path& path);
// Some of n bytes written, or -1 with errno.
long long write_some(int fd, const std::uint8_t* bytes, std::size_t n);
// Removes the file of that name with async-signal-safe calls only.
void remove_now(const std::filesystem::path::value_type* name) noexcept;

}  // namespace files::detail
