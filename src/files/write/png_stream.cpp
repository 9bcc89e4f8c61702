// The streaming PNG encoder: rows are filtered into a band buffer, the band goes through the
// deflate stream into an IDAT buffer, and each full IDAT buffer goes to the sink as a chunk.
#include "files/write/png_stream.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "files/write/png_filter.hpp"

namespace files {

namespace {

using png_filter::BPP;
constexpr std::uint32_t MAX_DIMENSION = 0x7FFFFFFF;
// A row's buffers, a few times its bytes, never overflow the size type.
static_assert(std::uint64_t{MAX_DIMENSION} * BPP * 5 < std::numeric_limits<std::size_t>::max());
// Filtered bytes handed to the deflate engine at once: large enough that the per-call cost
// vanishes, small enough to stay in the second-level cache.
constexpr std::size_t BAND_BYTES = std::size_t{256} << 10;

void store_u32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

}  // namespace

struct PngStreamWriter::State {
    PngSink sink;
    PngStreamOptions options;
    std::unique_ptr<DeflateStream> deflate;
    std::uint32_t height = 0;
    std::size_t row = 0;  // bytes of one unfiltered row
    std::uint32_t rows_done = 0;
    bool failed = false;
    bool finished = false;
    std::vector<std::uint8_t> prev;  // the row above the next one; zeros above the first
    std::vector<std::uint8_t> cand;  // the adaptive choice's four candidate rows
    std::vector<std::uint8_t> band;  // filtered rows, each with its filter byte
    std::size_t band_fill = 0;
    std::vector<std::uint8_t> chunk;  // length, "IDAT", payload, room for the CRC
    std::size_t chunk_fill = 0;       // payload bytes

    // A small chunk in one write.
    bool put_chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
        std::vector<std::uint8_t> bytes(12 + size);
        store_u32(bytes.data(), static_cast<std::uint32_t>(size));
        std::memcpy(bytes.data() + 4, type, 4);
        if (size > 0) {
            std::memcpy(bytes.data() + 8, data, size);
        }
        store_u32(bytes.data() + 8 + size, libdeflate_crc32(0, bytes.data() + 4, 4 + size));
        return sink(bytes);
    }

    // The IDAT buffer as one chunk: header, payload and CRC are laid out together so that the
    // sink sees one write.
    bool flush_chunk() {
        if (chunk_fill == 0) {
            return true;
        }
        std::uint8_t* base = chunk.data();
        store_u32(base, static_cast<std::uint32_t>(chunk_fill));
        std::memcpy(base + 4, "IDAT", 4);
        const std::uint32_t crc = libdeflate_crc32(0, base + 4, 4 + chunk_fill);
        store_u32(base + 8 + chunk_fill, crc);
        const bool ok = sink(std::span<const std::uint8_t>(base, 12 + chunk_fill));
        chunk_fill = 0;
        return ok;
    }

    // Filtered bytes through the deflate engine; with last, the stream's end as well.
    bool deflate_bytes(std::span<const std::uint8_t> in, bool last) {
        const std::size_t capacity = options.idat_size;
        int idle = 0;
        for (;;) {
            if (in.empty() && !last) {
                break;
            }
            const auto step = deflate->step(
                in, std::span<std::uint8_t>(chunk.data() + 8 + chunk_fill, capacity - chunk_fill),
                last);
            if (!step) {
                return false;
            }
            in = in.subspan(step->consumed);
            chunk_fill += step->produced;
            if (chunk_fill == capacity && !flush_chunk()) {
                return false;
            }
            if (step->finished) {
                break;
            }
            // An engine may change state without moving bytes, but not again and again.
            idle = step->consumed == 0 && step->produced == 0 ? idle + 1 : 0;
            if (idle > 8) {
                return false;
            }
        }
        return true;
    }

    // The full band goes to the deflate engine, here or on the deflate thread; band is then
    // empty again (another buffer, with the thread).
    bool deflate_band(bool last) {
        if (worker) {
            return worker->submit(band, band_fill, last);
        }
        const bool ok = deflate_bytes(std::span<const std::uint8_t>(band.data(), band_fill), last);
        band_fill = 0;
        return ok;
    }

    // Runs deflate_bytes on bands handed over by the filtering thread, a few bands ahead at
    // most. Only this thread touches the deflate stream, the IDAT buffer and the sink until
    // it is joined.
    class Worker {
      public:
        explicit Worker(State& state, std::size_t band_size) : state_(state) {
            for (int i = 0; i < 2; ++i) {
                free_.emplace_back(band_size);
            }
            thread_ = std::thread([this] { run(); });
        }
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;
        ~Worker() {
            {
                const std::lock_guard lock(mutex_);
                stop_ = true;
            }
            changed_.notify_all();
            thread_.join();
        }

        // Queues band's first fill bytes and gives band a free buffer in exchange; with last,
        // waits until the stream is complete. False once the deflate thread has failed.
        bool submit(std::vector<std::uint8_t>& band, std::size_t& fill, bool last) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return failed_ || !free_.empty(); });
            if (failed_) {
                return false;
            }
            queue_.push_back({std::move(band), fill, last});
            band = std::move(free_.back());
            free_.pop_back();
            fill = 0;
            changed_.notify_all();
            if (last) {
                changed_.wait(lock, [&] { return failed_ || done_; });
            }
            return !failed_;
        }

      private:
        struct Band {
            std::vector<std::uint8_t> bytes;
            std::size_t fill = 0;
            bool last = false;
        };

        void run() {
            std::unique_lock lock(mutex_);
            for (;;) {
                changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_) {
                    return;
                }
                Band band = std::move(queue_.front());
                queue_.pop_front();
                const bool spent = failed_;
                lock.unlock();
                // After a failure the stream is spent: nothing more reaches the sink.
                bool ok = false;
                if (!spent) {
                    try {
                        ok = state_.deflate_bytes({band.bytes.data(), band.fill}, band.last);
                    } catch (...) {
                        ok = false;
                    }
                }
                lock.lock();
                failed_ = failed_ || !ok;
                done_ = band.last;
                free_.push_back(std::move(band.bytes));
                changed_.notify_all();
            }
        }

        State& state_;
        std::mutex mutex_;
        std::condition_variable changed_;
        std::deque<Band> queue_;
        std::vector<std::vector<std::uint8_t>> free_;
        bool stop_ = false;
        bool failed_ = false;
        bool done_ = false;
        std::thread thread_;
    };
    // Last: joined before anything else of the state goes.
    std::unique_ptr<Worker> worker;

    void filter_row(const std::uint8_t* cur, const std::uint8_t* above) {
        std::uint8_t* out = band.data() + band_fill;
        if (options.filter == PngFilterChoice::paeth) {
            png_filter::paeth_row(cur, above, row, out);
        } else {
            std::uint8_t* const c[5] = {nullptr, cand.data(), cand.data() + row,
                                        cand.data() + 2 * row, cand.data() + 3 * row};
            png_filter::adaptive_row(cur, above, row, c, out);
        }
        band_fill += row + 1;
    }
};

std::optional<PngStreamWriter> PngStreamWriter::start(std::uint32_t width, std::uint32_t height,
                                                      PngSink sink,
                                                      const PngStreamOptions& options) {
    if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION ||
        options.idat_size == 0 || options.idat_size > MAX_DIMENSION) {
        return std::nullopt;
    }
    auto state = std::make_unique<State>();
    state->sink = std::move(sink);
    state->options = options;
    state->deflate = make_deflate_stream(options.engine);
    state->height = height;
    state->row = std::size_t{width} * BPP;
    state->prev.assign(state->row, 0);
    if (options.filter == PngFilterChoice::adaptive) {
        state->cand.resize(4 * state->row);
    }
    state->band.resize(std::max(BAND_BYTES / (state->row + 1), std::size_t{1}) * (state->row + 1));
    state->chunk.resize(12 + options.idat_size);

    constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::uint8_t ihdr[13];
    store_u32(ihdr, width);
    store_u32(ihdr + 4, height);
    // Bit depth 8, colour type 6 (RGBA), deflate, adaptive filtering, no interlace.
    const std::uint8_t rest[5] = {8, 6, 0, 0, 0};
    std::memcpy(ihdr + 8, rest, 5);
    if (!state->sink(std::span<const std::uint8_t>(SIGNATURE, 8)) ||
        !state->put_chunk("IHDR", ihdr, sizeof ihdr)) {
        return std::nullopt;
    }
    if (options.deflate_thread) {
        try {
            state->worker = std::make_unique<State::Worker>(*state, state->band.size());
        } catch (const std::system_error&) {
            // No thread to be had (a process limit, or no room for its stack): the bands are
            // compressed on this thread instead.
        }
    }
    return PngStreamWriter(std::move(state));
}

PngStreamWriter::PngStreamWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngStreamWriter::PngStreamWriter(PngStreamWriter&&) noexcept = default;
PngStreamWriter& PngStreamWriter::operator=(PngStreamWriter&&) noexcept = default;
PngStreamWriter::~PngStreamWriter() = default;

bool PngStreamWriter::write_rows(std::span<const std::uint8_t> rows) {
    State& s = *state_;
    if (s.failed || s.finished || rows.size() % s.row != 0 ||
        rows.size() / s.row > s.height - s.rows_done) {
        s.failed = true;
        return false;
    }
    const std::size_t count = rows.size() / s.row;
    for (std::size_t y = 0; y < count; ++y) {
        const std::uint8_t* cur = rows.data() + y * s.row;
        if (s.band_fill == s.band.size() && !s.deflate_band(false)) {
            s.failed = true;
            return false;
        }
        s.filter_row(cur, y == 0 ? s.prev.data() : cur - s.row);
    }
    if (count > 0) {
        // The caller may reuse its rows once this returns: the row above the next is copied.
        std::memcpy(s.prev.data(), rows.data() + (count - 1) * s.row, s.row);
    }
    s.rows_done += static_cast<std::uint32_t>(count);
    return true;
}

bool PngStreamWriter::finish() {
    State& s = *state_;
    if (s.failed || s.finished || s.rows_done != s.height || !s.deflate_band(true)) {
        s.failed = true;
        return false;
    }
    // The deflate thread is done with the IDAT buffer and the sink.
    s.worker.reset();
    if (!s.flush_chunk() || !s.put_chunk("IEND", nullptr, 0)) {
        s.failed = true;
        return false;
    }
    s.finished = true;
    return true;
}

}  // namespace files
