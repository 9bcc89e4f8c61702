// The streaming deflate engines: isa-l, and zlib to compare it with.
#include "files/write/deflate_stream.hpp"

#include <zlib.h>

#include <limits>
#include <new>
#include <vector>

#include <isa-l/igzip_lib.h>

namespace files {

namespace {

// zlib counts in unsigned int: larger spans go through in pieces.
constexpr std::size_t ZLIB_PIECE = std::numeric_limits<unsigned int>::max();

// Feeds zlib's deflate at level 1 with its default window and memory level, clamping each call's
// spans to what zlib can count.
class ZlibStream final : public DeflateStream {
  public:
    ZlibStream() {
        // Default window and memory level: the smallest output at level 1.
        if (deflateInit(&z_, 1) != Z_OK) {
            throw std::bad_alloc();  // its state is all it allocates
        }
    }
    ~ZlibStream() override { deflateEnd(&z_); }

    std::optional<DeflateStep> step(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                    bool last) override {
        const std::size_t in_size = std::min(in.size(), ZLIB_PIECE);
        const std::size_t out_size = std::min(out.size(), ZLIB_PIECE);
        z_.next_in = const_cast<Bytef*>(in.data());
        z_.avail_in = static_cast<uInt>(in_size);
        z_.next_out = out.data();
        z_.avail_out = static_cast<uInt>(out_size);
        const bool all_in = in_size == in.size();
        // Z_FINISH is asked for only when the whole of in fits in one piece; with more than
        // ZLIB_PIECE bytes left, the caller's repeated calls pass the rest first.
        const int rc = deflate(&z_, last && all_in ? Z_FINISH : Z_NO_FLUSH);
        // Z_BUF_ERROR means zlib could make no progress, for example when out has no room, so it
        // is returned as a step rather than as a failure.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            return std::nullopt;
        }
        // Consumed and produced are the clamped sizes less what zlib left unused, so bytes beyond
        // a piece are never counted.
        return DeflateStep{in_size - z_.avail_in, out_size - z_.avail_out, rc == Z_STREAM_END};
    }

  private:
    z_stream z_{};
};

// isa-l counts in uint32_t.
constexpr std::size_t ISAL_PIECE = std::numeric_limits<std::uint32_t>::max();

class IsalStream final : public DeflateStream {
  public:
    // Level 1 needs a level buffer of ISAL_DEF_LVL1_DEFAULT bytes; IGZIP_ZLIB gives the zlib
    // header and Adler-32 trailer, matching the zlib engine's output.
    IsalStream() : state_(std::make_unique<isal_zstream>()), level_buf_(ISAL_DEF_LVL1_DEFAULT) {
        isal_deflate_init(state_.get());
        state_->level = 1;
        // The stream keeps a pointer into level_buf_, so that vector must not be resized while the
        // stream lives.
        state_->level_buf = level_buf_.data();
        state_->level_buf_size = static_cast<std::uint32_t>(level_buf_.size());
        state_->gzip_flag = IGZIP_ZLIB;
    }

    std::optional<DeflateStep> step(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                                    bool last) override {
        const std::size_t in_size = std::min(in.size(), ISAL_PIECE);
        const std::size_t out_size = std::min(out.size(), ISAL_PIECE);
        isal_zstream& s = *state_;
        s.next_in = const_cast<std::uint8_t*>(in.data());
        s.avail_in = static_cast<std::uint32_t>(in_size);
        s.next_out = out.data();
        s.avail_out = static_cast<std::uint32_t>(out_size);
        // As with zlib, the end is signalled only when this call takes all of in.
        s.end_of_stream = last && in_size == in.size() ? 1 : 0;
        if (isal_deflate(&s) != COMP_OK) {
            return std::nullopt;
        }
        return DeflateStep{in_size - s.avail_in, out_size - s.avail_out,
                           s.internal_state.state == ZSTATE_END};
    }

  private:
    std::unique_ptr<isal_zstream> state_;  // holds its window: too large for the stack
    std::vector<std::uint8_t> level_buf_;
};

}  // namespace

std::unique_ptr<DeflateStream> make_deflate_stream(DeflateEngine engine) {
    switch (engine) {
        case DeflateEngine::zlib:
            return std::make_unique<ZlibStream>();
        case DeflateEngine::isal:
            return std::make_unique<IsalStream>();
    }
    // Reached only for a value outside the two enumerators.
    return nullptr;
}

}  // namespace files
