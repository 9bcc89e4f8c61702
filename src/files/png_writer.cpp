// PNG encoder for the output image: per-row adaptive filters, one libdeflate zlib stream,
// IDAT chunks of at most 1 MiB.
#include "files/png_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "base/pixel_memory.hpp"

namespace files {

namespace {

constexpr std::size_t BPP = 4;
constexpr std::uint32_t MAX_DIMENSION = 0x7FFFFFFF;  // PNG limit for width and height
// Chunk overhead stays negligible, and no decoder limit on chunk sizes comes near.
constexpr std::size_t IDAT_SIZE = std::size_t{1} << 20;
// Level 1 of libdeflate is already smaller than zlib's level 1 on filtered photos and the
// fastest of its levels by a wide margin.
constexpr int DEFLATE_LEVEL = 1;

enum Filter : std::uint8_t { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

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

// Distance of a filtered byte from zero read as a signed byte: the usual estimate of how
// well a row will compress.
inline std::uint8_t magnitude(std::uint8_t v) {
    return std::min(v, static_cast<std::uint8_t>(-v));
}

// Branch-free so that the loops below vectorise (16-bit lanes with SSE2).
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c));
    const std::int16_t pb = static_cast<std::int16_t>(std::abs(a - c));
    const std::int16_t pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
    const std::uint8_t bc = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : bc;
}

inline std::uint8_t average(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b) >> 1);
}

// One row through every filter: each candidate goes to its own buffer, and the returned
// costs are the sums of magnitudes. The first pixel has no left neighbour (a = c = 0).
std::array<std::uint32_t, 5> filter_row(const std::uint8_t* cur, const std::uint8_t* prev,
                                        std::size_t n, std::uint8_t* const cand[5]) {
    std::array<std::uint32_t, 5> cost{};
    std::uint8_t* sub = cand[SUB];
    std::uint8_t* up = cand[UP];
    std::uint8_t* avg = cand[AVERAGE];
    std::uint8_t* pae = cand[PAETH];
    for (std::size_t i = 0; i < BPP; ++i) {
        sub[i] = cur[i];
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
        avg[i] = static_cast<std::uint8_t>(cur[i] - (prev[i] >> 1));
        pae[i] = up[i];
    }
    for (std::size_t i = BPP; i < n; ++i) {
        sub[i] = static_cast<std::uint8_t>(cur[i] - cur[i - BPP]);
    }
    for (std::size_t i = BPP; i < n; ++i) {
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
    }
    for (std::size_t i = BPP; i < n; ++i) {
        avg[i] = static_cast<std::uint8_t>(cur[i] - average(cur[i - BPP], prev[i]));
    }
    for (std::size_t i = BPP; i < n; ++i) {
        pae[i] = static_cast<std::uint8_t>(cur[i] - paeth(cur[i - BPP], prev[i], prev[i - BPP]));
    }
    for (int f = NONE; f <= PAETH; ++f) {
        const std::uint8_t* p = f == NONE ? cur : cand[f];
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += magnitude(p[i]);
        }
        cost[static_cast<std::size_t>(f)] = sum;
    }
    return cost;
}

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
        const auto cost = filter_row(cur, prev, row, cand);
        const auto best =
            static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
        out[0] = static_cast<std::uint8_t>(best);
        std::memcpy(out + 1, best == NONE ? cur : cand[best], row);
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
