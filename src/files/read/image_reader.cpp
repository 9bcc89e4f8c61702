// Reads an image file after checking what it is, and hands its bytes to the decoder of its
// format (one unit per format); allocation failures become the reader's error value.
#include "files/read/image_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <system_error>

#include "base/number_format.hpp"
#include "base/system_error_text.hpp"
#include "files/disk/long_path.hpp"
#include "files/disk/path_text.hpp"
#include "files/disk/plain_file.hpp"
#include "files/read/image_decoders.hpp"
#include "files/read/image_signature.hpp"

namespace files {

namespace decoders {

// Four bytes per pixel exceed the limit exactly when the pixel count exceeds limit / 4, so
// nothing here can overflow.
base::Result<std::size_t, ImageError> rgba_size(std::uint64_t width, std::uint64_t height,
                                                std::uint64_t limit) {
    const std::uint64_t pixels = width * height;  // both below 2^32: fits
    // The SIZE_MAX / 4 test matters where size_t is narrower than 64 bits: it keeps the cast below
    // from truncating.
    if (pixels > limit / 4 || pixels > SIZE_MAX / 4) {
        // need_mib rounds the RGBA size up to whole MiB, at MIB / 4 pixels each: 300 000 pixels
        // give (300 000 + 262 143) / 262 144 = 2.
        return ImageError{.kind = ImageError::Kind::TooLarge,
                          .width = width,
                          .height = height,
                          .need_mib = (pixels + (MIB / 4 - 1)) / (MIB / 4),
                          .limit_mib = limit / MIB};
    }
    return static_cast<std::size_t>(pixels * 4);
}

}  // namespace decoders

namespace {

using decoders::Bytes;
using decoders::MIB;

// Empty input is refused here, which upholds the decoders' rule that bytes is never empty; a
// format value outside the enumeration falls out of the switch as UnknownFormat.
ImageResult decode_any(Bytes bytes, ImageFormat format, const DecodeOptions& options) {
    if (bytes.empty()) {
        return ImageError::of(ImageError::Kind::Empty);
    }
    switch (format) {
        case ImageFormat::Png:
            return decoders::decode_png(bytes, options);
        case ImageFormat::Jpeg:
            return decoders::decode_jpeg(bytes, options);
        case ImageFormat::Bmp:
            return decoders::decode_bmp(bytes, options);
    }
    return ImageError::of(ImageError::Kind::UnknownFormat);
}

// Changes only ASCII capitals, so the result does not depend on the locale and all other bytes
// pass through untouched.
std::string ascii_lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return s;
}

// Drops the one leading dot; a path with no extension gives an empty string, which open reports as
// NoExtension.
std::string extension_text(const std::filesystem::path& path) {
    std::string ext = path_text(path.extension());
    if (!ext.empty() && ext.front() == '.') {
        ext.erase(0, 1);
    }
    return ext;
}

// PNG with 16-bit samples may take twice the decoded RGBA8 size, plus room for metadata.
std::uint64_t file_size_limit(std::uint64_t decode_limit) {
    constexpr std::uint64_t slack = 64 * MIB;
    // Saturates instead of overflowing; with the default 512 MiB limit a file may be up to 512 × 2
    // + 64 = 1088 MiB.
    return decode_limit > (UINT64_MAX - slack) / 2 ? UINT64_MAX : decode_limit * 2 + slack;
}

// Reads the whole file into one buffer of exactly its size; a failed allocation throws bad_alloc,
// which read_encoded_image turns into OutOfMemory.
EncodedResult read_encoded(const std::filesystem::path& path, std::uint64_t limit_bytes) {
    auto file = decoders::ImageFile::open(path, limit_bytes);
    if (!file) {
        return file.error();
    }
    // The cast cannot truncate, because open refuses files larger than SIZE_MAX.
    const auto length = static_cast<std::size_t>(file.value().size());
    EncodedImage encoded{std::make_unique_for_overwrite<std::uint8_t[]>(length), length,
                         file.value().format()};
    if (auto error = file.value().read_at(0, encoded.data.get(), length)) {
        return *error;
    }
    // A file saved under another format's name is still that format.
    encoded.format = format_for_signature(encoded.bytes()).value_or(encoded.format);
    return encoded;
}

}  // namespace

namespace decoders {

// The checks run in a fixed order: what the path is, then its extension, then its size, and only
// then is the file opened, so a folder or an unsupported name is never opened.
base::Result<ImageFile, ImageError> ImageFile::open(const std::filesystem::path& path,
                                                    std::uint64_t limit_bytes) {
    namespace fs = std::filesystem;
    using Kind = ImageError::Kind;
    std::error_code ec;
    const fs::file_status status = path_status(path, ec);
    // Missing is judged by the status type before ec is looked at, so an absent path reports
    // Missing rather than Unreadable.
    if (status.type() == fs::file_type::not_found) {
        return ImageError::at(Kind::Missing, path);
    }
    if (ec) {
        return ImageError::at(Kind::Unreadable, path, ec);
    }
    if (status.type() == fs::file_type::directory) {
        return ImageError::at(Kind::Folder, path);
    }
    if (status.type() != fs::file_type::regular) {
        return ImageError::at(Kind::NotRegular, path);
    }

    const auto format = format_for_path(path);
    if (!format) {
        const std::string ext = extension_text(path);
        if (ext.empty()) {
            return ImageError::of(Kind::NoExtension);
        }
        return ImageError{.kind = Kind::UnsupportedExtension, .detail = ext};
    }

    const std::uintmax_t size = path_file_size(path, ec);
    if (ec) {
        return ImageError::at(Kind::Unreadable, path, ec);
    }
    if (size == 0) {
        return ImageError::at(Kind::Empty, path);
    }
    // The SIZE_MAX test refuses, where size_t is 32 bits, a file that could not be held in one
    // buffer.
    if (size > file_size_limit(limit_bytes) || size > SIZE_MAX) {
        return ImageError{.kind = Kind::FileTooLarge, .size = size};
    }

    ImageFile file;
    // Cleared so that the code reported for a failed open comes from this call.
    errno = 0;
#ifdef _WIN32
    // On Windows the path goes through system_path and the wide-character open.
    file.file_.reset(_wfopen(system_path(path).c_str(), L"rb"));
#else
    file.file_.reset(std::fopen(path.c_str(), "rb"));
#endif
    if (!file.file_) {
        return ImageError::at(Kind::Unreadable, path, base::errno_code(errno));
    }
    file.size_ = size;
    file.format_ = *format;
    file.path_ = path;
    return file;
}

// position_ is kept equal to the stream's offset, so consecutive reads skip the seek.
std::optional<ImageError> ImageFile::read_at(std::uint64_t offset, std::uint8_t* to,
                                             std::size_t n) {
    std::FILE* const f = file_.get();
    errno = 0;
    if (offset != position_) {
#ifdef _WIN32
        const int sought = _fseeki64(f, static_cast<long long>(offset), SEEK_SET);
#else
        const int sought = fseeko(f, static_cast<off_t>(offset), SEEK_SET);
#endif
        if (sought != 0) {
            // After a failed seek the stream's offset is unknown; this value makes any later read
            // at a real offset seek again.
            position_ = UINT64_MAX;
            return ImageError::at(ImageError::Kind::Unreadable, path_, base::errno_code(errno));
        }
        position_ = offset;
    }
    const std::size_t got = std::fread(to, 1, n, f);
    // Advanced by what was read even on a short read, so position_ still matches the stream.
    position_ += got;
    if (got != n) {
        if (std::ferror(f) != 0) {
            return ImageError::at(ImageError::Kind::Unreadable, path_, base::errno_code(errno));
        }
        // Fewer bytes without a stream error means the end of the file came early: the file is now
        // shorter than the size open found.
        return ImageError::at(ImageError::Kind::ChangedWhileRead, path_);
    }
    return std::nullopt;
}

}  // namespace decoders

std::optional<ImageFormat> format_for_path(const std::filesystem::path& path) {
    const std::string ext = ascii_lower(extension_text(path));
    if (ext == "png") {
        return ImageFormat::Png;
    }
    if (ext == "bmp") {
        return ImageFormat::Bmp;
    }
    if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") {
        return ImageFormat::Jpeg;
    }
    return std::nullopt;
}

// GIF and WebP are recognised by image_signature but have no decoder here, so they give nullopt
// and read_encoded keeps the format from the extension.
std::optional<ImageFormat> format_for_signature(std::span<const std::uint8_t> bytes) {
    const auto name = image_signature(bytes);
    if (name == "PNG") {
        return ImageFormat::Png;
    }
    if (name == "JPEG") {
        return ImageFormat::Jpeg;
    }
    if (name == "BMP") {
        return ImageFormat::Bmp;
    }
    return std::nullopt;
}

ImageResult decode_image(std::span<const std::uint8_t> bytes, ImageFormat format,
                         const DecodeOptions& options) {
    // Only bad_alloc is caught; any other exception from a decoder passes through.
    try {
        return decode_any(bytes, format, options);
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
}

EncodedResult read_encoded_image(const std::filesystem::path& path, std::uint64_t limit_bytes) {
    try {
        return read_encoded(path, limit_bytes);
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
}

ImageResult decode_first_rows(const EncodedImage& file, const RowsWanted& wanted,
                              std::uint32_t first_rows, std::uint64_t limit_bytes) {
    // At least one row, even when first_rows is 0.
    std::uint64_t rows = std::max<std::uint32_t>(first_rows, 1);
    for (;;) {
        // rows is 64-bit and can outgrow the option's 32-bit field, so the request is capped at
        // UINT32_MAX, and a capped request ends the loop so that it cannot repeat forever.
        const auto asked = static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, UINT32_MAX));
        auto image = decode_image(file.bytes(), file.format,
                                  {.limit_bytes = limit_bytes, .rows_needed = asked});
        // Any other number of rows than asked for is the whole image.
        if (!image || image.value().height != asked || asked == UINT32_MAX) {
            return image;
        }
        const auto more = wanted(image.value());
        if (!more) {
            return image;
        }
        // Doubling makes each pass ask for more even when wanted names fewer rows than were
        // decoded: from 16 rows, wanted saying 40 gives max(32, 40) = 40, and wanted saying 20
        // gives 32.
        rows = std::max(rows * 2, *more);
    }
}

ImageResult read_image_file(const std::filesystem::path& path, const DecodeOptions& options) {
    auto encoded = read_encoded_image(path, options.limit_bytes);
    if (!encoded) {
        return encoded.error();
    }
    // The format comes from encoded, so a file's signature wins over a misleading extension.
    return decode_image(encoded.value().bytes(), encoded.value().format, options);
}

}  // namespace files
