// The hide's write: its output goes through a temporary file, so that no existing file is ever
// replaced and no partial file stays behind.
#include "files/output/output_file.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <system_error>

#include "base/system_error_text.hpp"
#include "files/output/temp_file.hpp"
#include "files/write/png_stream.hpp"

namespace files {

namespace fs = std::filesystem;

namespace {

// Creating a file failed for the folder's sake: no permission to write in it, or a read-only
// file system. On Windows create_exclusive reports both as EACCES.
bool folder_refuses(std::error_code ec) {
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

}  // namespace

namespace detail {

namespace {

// The temporary file beside path, filled by fill, synced, then given path's name only if that is
// still free. fill sets ec on a failed write, or returns a refusal of its own.
template <typename Fill>
WriteResult write_beside(const fs::path& path, const WriteFaults& faults, Fill fill) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const auto cannot_create = [&](std::error_code ec) {
        return WriteError{WriteError::Kind::CannotCreate, folder, ec, folder_refuses(ec)};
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
        return WriteError{.kind = WriteError::Kind::WriteFailed, .system = ec};
    }
    if (faults.before_commit != nullptr) {
        faults.before_commit();
    }
    if (const auto commit_ec = tmp.commit(path, faults.without_renameat2)) {
        if (commit_ec == std::errc::file_exists) {
            return WriteError{.kind = WriteError::Kind::OutputExists, .path = path};
        }
        return WriteError{.kind = WriteError::Kind::CannotName, .path = path, .system = commit_ec};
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
                return WriteError{.kind = WriteError::Kind::PngOutOfMemory};
            }
            if (!ec && !encoded) {
                return WriteError{.kind = WriteError::Kind::PngEncodeFailed};
            }
            return std::nullopt;
        });
}

}  // namespace detail

WriteResult write_output_png_rows(std::uint32_t width, std::uint32_t height, const RowSource& rows,
                                  const fs::path& path, bool deflate_thread) {
    return detail::write_output_png_rows(width, height, rows, path, detail::program_faults(),
                                         deflate_thread);
}

}  // namespace files
