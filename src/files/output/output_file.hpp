// The output file of a hide: its name beside the cover, and writing it without ever
// replacing an existing file or leaving a partial one behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "base/result.hpp"

namespace files {

// "{stem}_lumenquill.png" in the cover's folder, the stem with the cover name's own bytes.
[[nodiscard]] std::filesystem::path output_path_for(const std::filesystem::path& cover_path);

// A name given for the output in a save dialog, ending in ".png" (in any case) as the image
// readers need to open it again: ".png" is added when it does not.
[[nodiscard]] std::filesystem::path with_png_extension(const std::filesystem::path& chosen);

// The last component of path as text, invalid characters replaced by U+FFFD; fallback when the
// path has no final name component.
[[nodiscard]] std::string file_display_name(const std::filesystem::path& path,
                                            const std::string& fallback);

// path as text for messages, invalid characters replaced by U+FFFD.
[[nodiscard]] std::string path_display_text(const std::filesystem::path& path);

// Why a write failed, with its path and the system's error code; the catalogue words it.
// folder_not_writable: the file could not even be created because the folder may not be written
// to (no permission, or a read-only file system), where another folder might do.
struct WriteError {
    enum class Kind : std::uint8_t {
        CannotCreate,     // path: the folder; system
        WriteFailed,      // system
        OutputExists,     // path: another file took the name meanwhile
        CannotName,       // path; system
        PngOutOfMemory,   // encoding the PNG ran out of memory
        PngEncodeFailed,  // the encoder gave up (rows not given whole)
    };
    Kind kind = Kind::WriteFailed;
    std::filesystem::path path{};
    std::error_code system{};
    bool folder_not_writable = false;

    friend bool operator==(const WriteError&, const WriteError&) = default;
};

// Nothing on success, or why not.
using WriteResult = base::Result<void, WriteError>;

// Rows first to first + count - 1 of an image, RGBA8, top first; they need stay valid only until
// the next call. Empty when they cannot be given.
using RowSource =
    std::function<std::span<const std::uint8_t>(std::uint32_t first, std::uint32_t count)>;

// Encodes a width × height image as PNG, band by band as rows gives them, into a temporary file
// in path's folder, and gives it path's name only if that name is still free; on any failure,
// and when a signal ends the process, nothing is left behind. Neither a second image nor the
// whole file is ever held. On Linux the temporary file has no name (O_TMPFILE), so not even
// SIGKILL or a power cut leaves it; where the file system has no such files, a hidden named one
// is removed by every signal that can be caught. The file's mode is 0666 less the umask. With
// deflate_thread, the compression and the writes run on a second thread while rows gives the
// next bands.
[[nodiscard]] WriteResult write_output_png_rows(std::uint32_t width, std::uint32_t height,
                                                const RowSource& rows,
                                                const std::filesystem::path& path,
                                                bool deflate_thread = false);

// For a signal handler that is about to end the process: removes the named temporary file of
// the write in progress, if any, with async-signal-safe calls only; one that another thread is just
// creating is waited for. Of writes running at the same time in several threads, only the
// first is covered.
void remove_unfinished_output() noexcept;

namespace detail {

// Faults the tests inject into write_new_file.
struct WriteFaults {
    // Writes fail with ENOSPC once this many bytes are in the file.
    std::uint64_t byte_limit = std::numeric_limits<std::uint64_t>::max();
    // The folder refuses unnamed files, as some file systems do: the temporary file is named.
    bool without_unnamed = false;
    // Takes the final name of a named temporary file by the hard-link fallback, as on kernels
    // without renameat2.
    bool without_renameat2 = false;
    // Runs once the bytes are synced, just before the file takes its final name.
    void (*before_commit)() = nullptr;
    // Creating the temporary file fails with this errno, as in a folder the user cannot write.
    int create_errno = 0;
};

// The faults the two programs write with: none as shipped. Their test builds, which the
// end-to-end tests interrupt in the middle of a write, link write_faults_probed.cpp instead:
// with LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT set, the finished file waits ten seconds for its
// name; with LUMENQUILL_TEST_NAMED_TEMPORARY set, the temporary file is always a named one.
[[nodiscard]] WriteFaults program_faults();

// The name remove_unfinished_output would remove now, or null.
[[nodiscard]] const std::filesystem::path::value_type* unfinished_output_name() noexcept;

// write_output_png_rows with faults injected.
[[nodiscard]] WriteResult write_output_png_rows(std::uint32_t width, std::uint32_t height,
                                                const RowSource& rows,
                                                const std::filesystem::path& path,
                                                const WriteFaults& faults,
                                                bool deflate_thread = false);

// The write without the encoding: bytes into a temporary file in path's folder, synced, then
// given path's name only if it is still free.
[[nodiscard]] WriteResult write_new_file(std::span<const std::uint8_t> bytes,
                                         const std::filesystem::path& path,
                                         const WriteFaults& faults = {});

}  // namespace detail

}  // namespace files
