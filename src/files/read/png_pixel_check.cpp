// A PNG's compressed pixel data checked as libspng's whole decode checks it, without decoding a
// pixel: zlib inflates the stream into one small buffer, and of the rows only their filter bytes
// are read. libspng, reading from a buffer, feeds zlib one whole IDAT chunk at a time and stops
// once the last row is out; zlib (the same library libspng uses) then has taken in what it can of
// that chunk without writing more, so a checksum or a damaged code in it counts and what lies
// beyond it does not. Feeding zlib the same input the same way gives the same answer.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>

#include "files/read/image_decoders.hpp"

namespace files::decoders {

namespace {

// The scanlines of one pass: how many, and their length with the filter byte.
struct Pass {
    std::uint64_t rows = 0;
    std::uint64_t line = 0;
};

std::uint64_t channels_of(std::uint8_t color_type) {
    switch (color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR:
            return 3;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            return 2;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            return 4;
        default:
            return 1;
    }
}

// The passes in stream order, empty ones left out: one for a plain image, Adam7's seven for an
// interlaced one.
std::array<Pass, 7> passes_of(const spng_ihdr& ihdr, int& count) {
    const std::uint64_t w = ihdr.width;
    const std::uint64_t h = ihdr.height;
    std::array<std::array<std::uint64_t, 2>, 7> sizes{};
    if (ihdr.interlace_method == SPNG_INTERLACE_NONE) {
        sizes[0] = {w, h};
        count = 1;
    } else {
        sizes = {{{(w + 7) / 8, (h + 7) / 8},
                  {(w + 3) / 8, (h + 7) / 8},
                  {(w + 3) / 4, (h + 3) / 8},
                  {(w + 1) / 4, (h + 3) / 4},
                  {(w + 1) / 2, (h + 1) / 4},
                  {w / 2, (h + 1) / 2},
                  {w, h / 2}}};
        count = 7;
    }
    std::array<Pass, 7> out{};
    int kept = 0;
    const std::uint64_t bits = channels_of(ihdr.color_type) * ihdr.bit_depth;
    for (int i = 0; i < count; ++i) {
        if (sizes[i][0] != 0 && sizes[i][1] != 0) {
            out[kept++] = {sizes[i][1], (bits * sizes[i][0] + 7) / 8 + 1};
        }
    }
    count = kept;
    return out;
}

// zlib checks the Adler-32 at the stream's end with a checksum of its own making, at a tenth of
// the whole check's time; libdeflate's is many times faster, and is compared at the very call in
// which zlib would have compared its own.
struct Inflater {
    z_stream z{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&z, 15) == Z_OK && inflateValidate(&z, 0) == Z_OK; }
    ~Inflater() {
        if (ready) {
            inflateEnd(&z);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// The chunks from the first IDAT on, one piece of their data at a time.
class IdatPieces {
  public:
    IdatPieces(std::uint64_t size, const ByteView& view) : size_(size), view_(view) {}

    // Finds the first IDAT; false when the file has none or a read fails.
    bool start() {
        for (std::uint64_t at = 8; size_ - at >= 12;) {
            if (!header(at)) {
                return false;
            }
            if (is_idat_) {
                return true;
            }
            at += 12 + length_;
        }
        return false;
    }

    // The next piece of data of the current IDAT chunk, going on to the next chunk when this one
    // is used up, as long as that is an IDAT too; empty at the end of the run.
    std::span<const std::uint8_t> next() {
        while (left_ == 0) {
            const std::uint64_t at = chunk_ + 12 + length_;
            if (!is_idat_ || size_ - at < 12 || !header(at) || !is_idat_) {
                is_idat_ = false;
                return {};
            }
        }
        const auto piece =
            view_(chunk_ + 8 + (length_ - left_),
                  static_cast<std::size_t>(std::min<std::uint64_t>(left_, UINT_MAX)));
        left_ -= piece.size();
        failed_ = piece.empty();
        return piece;
    }

    // What is left of the current chunk, the rest being in zlib's hands already.
    [[nodiscard]] bool chunk_has_more() const { return left_ != 0; }
    [[nodiscard]] bool failed() const { return failed_; }

  private:
    bool header(std::uint64_t at) {
        std::array<std::uint8_t, 8> head{};
        for (std::size_t got = 0; got < head.size();) {
            const auto piece = view_(at + got, head.size() - got);
            if (piece.empty()) {
                failed_ = true;
                return false;
            }
            std::memcpy(head.data() + got, piece.data(), piece.size());
            got += piece.size();
        }
        chunk_ = at;
        length_ = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 |
                  std::uint32_t{head[2]} << 8 | head[3];
        left_ = length_;
        is_idat_ = std::memcmp(head.data() + 4, "IDAT", 4) == 0;
        return true;
    }

    std::uint64_t size_;
    const ByteView& view_;
    std::uint64_t chunk_ = 0;
    std::uint64_t length_ = 0;
    std::uint64_t left_ = 0;
    bool is_idat_ = false;
    bool failed_ = false;
};

}  // namespace

int check_png_pixel_data(const spng_ihdr& ihdr, std::uint64_t size, const ByteView& view) {
    int pass_count = 0;
    const std::array<Pass, 7> passes = passes_of(ihdr, pass_count);
    std::uint64_t total = 0;
    for (int i = 0; i < pass_count; ++i) {
        total += passes[i].rows * passes[i].line;
    }
    IdatPieces pieces(size, view);
    if (!pieces.start()) {
        return pieces.failed() ? SPNG_IO_ERROR : SPNG_EIDAT_TOO_SHORT;
    }
    Inflater inflater;
    if (!inflater.ready) {
        return SPNG_EMEM;
    }
    z_stream& z = inflater.z;
    constexpr std::size_t OUT = std::size_t{128} << 10;
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(OUT);

    // The last bytes zlib has taken in from earlier pieces, for the checksum that ends the stream.
    const Bytef* piece_start = nullptr;
    std::array<std::uint8_t, 4> taken{};
    const auto last_taken = [&]() {
        std::array<std::uint8_t, 4> last = taken;
        const std::ptrdiff_t n =
            piece_start == nullptr ? 0 : std::min<std::ptrdiff_t>(4, z.next_in - piece_start);
        for (const Bytef* p = z.next_in - n; p != z.next_in; ++p) {
            last = {last[1], last[2], last[3], *p};
        }
        return last;
    };
    // Input is fetched only once zlib can do nothing more with what it has, as libspng does: what
    // zlib holds may finish the image without the next chunk.
    const auto fetch = [&](bool stay_in_chunk) {
        if (stay_in_chunk && !pieces.chunk_has_more()) {
            return false;
        }
        taken = last_taken();
        const auto piece = pieces.next();
        z.next_in = const_cast<Bytef*>(piece.data());
        z.avail_in = static_cast<uInt>(piece.size());
        piece_start = z.next_in;
        return !piece.empty();
    };
    std::uint32_t adler = 1;
    const auto checksum_matches = [&]() {
        const auto t = last_taken();
        return (std::uint32_t{t[0]} << 24 | std::uint32_t{t[1]} << 16 | std::uint32_t{t[2]} << 8 |
                t[3]) == adler;
    };
    // libspng asks zlib for the rows in reads that each end with the next row's filter byte (the
    // first read is that byte alone, the last read ends with the image), and judges the byte
    // once the read is done. A read is one call of zlib's inflate, which goes on through the
    // rest of its chunk for as long as it needs no room to write: a damaged code or checksum
    // there fails the read before its filter byte is looked at.
    int pass = 0;
    std::uint64_t row = 0;
    std::uint64_t filter_at = 0;  // where the next filter byte is due
    std::uint64_t produced = 0;
    std::uint8_t last = 0;
    std::uint8_t none = 0;
    while (produced < total) {
        const std::uint64_t target = filter_at < total ? filter_at + 1 : total;
        while (produced < target) {
            z.next_out = out.get();
            z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(OUT, target - produced));
            const uInt room = z.avail_out;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (room != z.avail_out) {
                produced += room - z.avail_out;
                last = out[room - z.avail_out - 1];
                adler = libdeflate_adler32(adler, out.get(), room - z.avail_out);
            }
            if (rc == Z_STREAM_END) {
                if (!checksum_matches()) {
                    return SPNG_EIDAT_STREAM;
                }
                if (produced < target) {
                    return SPNG_EIDAT_TOO_SHORT;
                }
            } else if (rc == Z_BUF_ERROR) {
                if (z.avail_in != 0) {
                    return SPNG_EIDAT_STREAM;  // zlib refuses to go on with input and room
                }
                if (!fetch(false)) {
                    return pieces.failed() ? SPNG_IO_ERROR : SPNG_EIDAT_TOO_SHORT;
                }
            } else if (rc == Z_MEM_ERROR) {
                return SPNG_EMEM;
            } else if (rc != Z_OK) {
                return SPNG_EIDAT_STREAM;
            }
        }
        // The rest of the read's call: zlib has the whole chunk, and stops with input left only
        // once it needs room to write. Only a piece used up to its end leaves it more to do.
        while (z.avail_in == 0) {
            if (!fetch(true)) {
                if (pieces.failed()) {
                    return SPNG_IO_ERROR;
                }
                break;
            }
            z.next_out = &none;
            z.avail_out = 0;
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                if (!checksum_matches()) {
                    return SPNG_EIDAT_STREAM;
                }
                break;
            }
            if (rc == Z_MEM_ERROR) {
                return SPNG_EMEM;
            }
            if (rc != Z_OK && rc != Z_BUF_ERROR) {
                return SPNG_EIDAT_STREAM;
            }
        }
        if (target == filter_at + 1) {
            if (last > 4) {
                return SPNG_EFILTER;
            }
            filter_at += passes[pass].line;
            if (++row == passes[pass].rows && pass + 1 < pass_count) {
                ++pass;
                row = 0;
            }
            if (filter_at >= total) {
                filter_at = total;  // the last read ends with the image
            }
        }
    }
    return 0;
}

}  // namespace files::decoders
