// The banded cover: PNG and JPEG decoded from the file's bytes held whole (a fraction of the
// pixels), BMP rows read from the file itself.
#include "files/read/cover_bands.hpp"

#include <algorithm>
#include <new>

#include "files/read/image_decoders.hpp"

namespace files {

namespace {

using decoders::ImageFile;
using decoders::RowDecoder;
using decoders::RowDecoderResult;

// About 256 KiB of pixels a band while counting.
std::uint32_t counting_rows(std::uint32_t width) {
    // This gives 256 KiB divided by 4 * width, and never fewer than 1 row. For example, width 1000
    // gives 262144 / 4000 = 65 rows.
    return std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>((std::size_t{256} << 10) / (std::size_t{4} * width)));
}

// The decoder is read through to its end, so it cannot give rows afterwards.
base::Result<std::uint64_t, ImageError> count_opaque(RowDecoder& rows) {
    const std::uint32_t band = counting_rows(rows.width());
    std::vector<std::uint8_t> pixels(std::size_t{4} * rows.width() * band);
    std::uint64_t opaque = 0;
    for (std::uint32_t y = 0; y < rows.height(); y += band) {
        const std::uint32_t count = std::min(band, rows.height() - y);
        if (auto error = rows.read(pixels.data(), count)) {
            return *error;
        }
        const std::size_t end = std::size_t{4} * rows.width() * count;
        // Index 3 is the first pixel's alpha; each step of 4 moves to the next pixel's alpha.
        for (std::size_t i = 3; i < end; i += 4) {
            opaque += pixels[i] == 255 ? 1 : 0;
        }
    }
    return opaque;
}

}  // namespace

CoverBands::~CoverBands() = default;

base::Result<std::unique_ptr<CoverBands>, ImageError> CoverBands::open(
    const std::filesystem::path& path, std::uint64_t limit_bytes) {
    try {
        auto file = ImageFile::open(path, limit_bytes);
        if (!file) {
            return file.error();
        }
        // new is used directly because the constructor is private to the class.
        std::unique_ptr<CoverBands> cover(new CoverBands());
        cover->file_ = std::make_unique<ImageFile>(std::move(file).value());
        ImageFile& f = *cover->file_;
        // The signature decides, as for the whole decode; PNG and JPEG are read whole.
        const auto size = static_cast<std::size_t>(f.size());
        const std::size_t head = std::min<std::size_t>(size, 32);
        std::uint8_t first[32];
        if (auto error = f.read_at(0, first, head)) {
            return *error;
        }
        // The first 32 bytes, or fewer in a shorter file, decide the format; when no signature
        // matches, the file's own format is used.
        const ImageFormat format = format_for_signature({first, head}).value_or(f.format());
        const DecodeOptions options{.limit_bytes = limit_bytes,
                                    .orientation = Orientation::Upright};
        decoders::Bytes bytes;
        // PNG and JPEG are copied into encoded_ and the file is closed; bytes views the copy,
        // which the cover keeps for as long as it exists.
        if (format != ImageFormat::Bmp) {
            cover->encoded_ = std::make_unique_for_overwrite<std::uint8_t[]>(size);
            if (auto error = f.read_at(0, cover->encoded_.get(), size)) {
                return *error;
            }
            bytes = {cover->encoded_.get(), size};
            cover->file_.reset();
        }
        // The decoder is opened once, or twice when pixels must be counted first.
        const auto open_rows = [&]() -> RowDecoderResult {
            switch (format) {
                case ImageFormat::Png:
                    return decoders::open_png_rows(bytes, options);
                case ImageFormat::Jpeg:
                    return decoders::open_jpeg_rows(bytes, options);
                case ImageFormat::Bmp:
                    break;
            }
            return decoders::open_bmp_rows(*cover->file_, options);
        };
        auto rows = open_rows();
        if (!rows) {
            return rows.error();
        }
        // A null decoder means the image must be decoded whole, so the result is a null cover
        // rather than an error.
        if (!rows.value()) {
            return std::unique_ptr<CoverBands>();
        }
        cover->width_ = rows.value()->width();
        cover->height_ = rows.value()->height();
        // Without translucency every pixel counts as opaque.
        cover->opaque_ = std::uint64_t{cover->width_} * cover->height_;
        if (rows.value()->may_be_translucent()) {
            const auto opaque = count_opaque(*rows.value());
            if (!opaque) {
                return opaque.error();
            }
            cover->opaque_ = opaque.value();
            // count_opaque used up every row, so a fresh decoder starts next() again at the top.
            rows = open_rows();
            if (!rows) {
                return rows.error();
            }
        }
        cover->rows_ = std::move(rows).value();
        return cover;
    } catch (const std::bad_alloc&) {
        return ImageError::out_of_memory();
    }
}

// After the first failure this always returns an empty span. band_ is reused, so the previous
// call's span no longer holds valid rows. Once every row is read, count becomes 0 and the span is
// empty.
std::span<std::uint8_t> CoverBands::next(std::uint32_t count) {
    if (error_) {
        return {};
    }
    count = std::min(count, height_ - next_row_);
    try {
        band_.resize(std::size_t{4} * width_ * count);
        if (auto error = rows_->read(band_.data(), count)) {
            error_ = std::move(error);
            return {};
        }
    } catch (const std::bad_alloc&) {
        error_ = ImageError::out_of_memory();
        return {};
    }
    next_row_ += count;
    return band_;
}

}  // namespace files
