// PNG encoder for the output image: per-row adaptive filters, one libdeflate zlib stream,
// IDAT chunks of at most 1 MiB.
#include "files/write/png_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "base/pixel_memory.hpp"
#include "files/write/png_filter.hpp"

namespace files {

namespace {

using png_filter::BPP;
constexpr std::uint32_t MAX_DIMENSION = 0x7FFFFFFF;  // PNG limit for width and height
// Chunk overhead stays negligible, and no decoder limit on chunk sizes comes near.
constexpr std::size_t IDAT_SIZE = std::size_t{1} << 20;
// Level 1 of libdeflate is already smaller than zlib's level 1 on filtered photos and the
// fastest of its levels by a wide margin.
constexpr int DEFLATE_LEVEL = 1;

// Scratch memory for whole-image buffers; unlike a std::vector it is not zeroed first.
class Scratch {
  public:
    explicit Scratch(std::size_t size)
        : data_(static_cast<std::uint8_t*>(base::pixel_memory::allocate(size))), size_(size) {}
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { base::pixel_memory::deallocate(data_, size_); }

    [[nodiscard]] std::uint8_t* data() const { return data_; }

  private:
    std::uint8_t* data_;
    std::size_t size_;
};

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t be[4] = {static_cast<std::uint8_t>(v >> 24),
                                static_cast<std::uint8_t>(v >> 16),
                                static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), be, be + 4);
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
               std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    const auto* t = reinterpret_cast<const std::uint8_t*>(type);
    out.insert(out.end(), t, t + 4);
    std::uint32_t crc = libdeflate_crc32(0, t, 4);
    // Skipped when empty: given a null buffer, libdeflate_crc32 returns the initial value.
    if (size > 0) {
        out.insert(out.end(), data, data + size);
        crc = libdeflate_crc32(crc, data, size);
    }
    put_u32(out, crc);
}

std::vector<std::uint8_t> encode(const base::PixelBuffer& pixels) {
    const std::size_t width = pixels.width;
    const std::size_t height = pixels.height;
    if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION) {
        return {};
    }
    constexpr std::size_t SIZE_LIMIT = std::numeric_limits<std::size_t>::max();
    if (width > (SIZE_LIMIT - 1) / BPP) {
        return {};
    }
    const std::size_t row = width * BPP;
    if (height > SIZE_LIMIT / (row + 1) || pixels.data.size() / row < height) {
        return {};
    }
    const std::size_t filtered_size = height * (row + 1);

    Scratch filtered(filtered_size);
    std::vector<std::uint8_t> rows(row * 5, 0);
    const std::uint8_t* const zero_row = rows.data();
    std::uint8_t* const cand[5] = {nullptr, rows.data() + row, rows.data() + 2 * row,
                                   rows.data() + 3 * row, rows.data() + 4 * row};
    const std::uint8_t* prev = zero_row;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* cur = pixels.data.data() + y * row;
        std::uint8_t* out = filtered.data() + y * (row + 1);
        png_filter::adaptive_row(cur, prev, row, cand, out);
        prev = cur;
    }

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(DEFLATE_LEVEL));
    if (!compressor) {
        throw std::bad_alloc();  // the compressor's tables are all it allocates
    }
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filtered_size);
    Scratch zlib(bound);
    const std::size_t zlib_size = libdeflate_zlib_compress(compressor.get(), filtered.data(),
                                                           filtered_size, zlib.data(), bound);
    if (zlib_size == 0) {
        return {};
    }

    constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    constexpr std::size_t CHUNK_OVERHEAD = 12;
    const std::size_t idat_count = (zlib_size + IDAT_SIZE - 1) / IDAT_SIZE;
    std::vector<std::uint8_t> png;
    png.reserve(sizeof SIGNATURE + (CHUNK_OVERHEAD + 13) + idat_count * CHUNK_OVERHEAD + zlib_size +
                CHUNK_OVERHEAD);
    png.insert(png.end(), SIGNATURE, SIGNATURE + sizeof SIGNATURE);

    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(width));
    put_u32(ihdr, static_cast<std::uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_chunk(png, "IHDR", ihdr.data(), ihdr.size());

    for (std::size_t offset = 0; offset < zlib_size; offset += IDAT_SIZE) {
        put_chunk(png, "IDAT", zlib.data() + offset, std::min(IDAT_SIZE, zlib_size - offset));
    }
    put_chunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace

std::vector<std::uint8_t> encode_png(const base::PixelBuffer& pixels) {
    return encode(pixels);
}

}  // namespace files
