// Writes 8-bit RGBA pixels as a PNG row band by row band into a sink, holding only a few rows,
// one band of filtered rows (three with the deflate thread) and one IDAT chunk at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "files/write/deflate_stream.hpp"

namespace files {

enum class PngFilterChoice {
    paeth,     // Paeth on every row
    adaptive,  // per row the filter whose output looks cheapest
};

struct PngStreamOptions {
    PngFilterChoice filter = PngFilterChoice::paeth;
    DeflateEngine engine = DeflateEngine::isal;      // the fastest
    std::size_t idat_size = std::size_t{256} << 10;  // IDAT payload at most; at least 1
    // Deflate and the sink run on a second thread while the caller's thread filters the next
    // bands; the sink is then called from that thread, and never after finish() or the
    // writer's end.
    bool deflate_thread = false;
};

// Takes the file's bytes in order; false stops the encoder (the sink keeps its own reason).
using PngSink = std::function<bool(std::span<const std::uint8_t>)>;

class PngStreamWriter {
  public:
    // Writes the signature and IHDR (8-bit RGBA, not interlaced). Empty when the size cannot be
    // encoded (0 or above 2^31 - 1, or rows too long for memory), or the sink refuses. Throws
    // std::bad_alloc when memory runs out.
    [[nodiscard]] static std::optional<PngStreamWriter> start(std::uint32_t width,
                                                              std::uint32_t height, PngSink sink,
                                                              const PngStreamOptions& options = {});

    PngStreamWriter(PngStreamWriter&&) noexcept;
    PngStreamWriter& operator=(PngStreamWriter&&) noexcept;
    ~PngStreamWriter();

    // The next rows, top first: a whole number of rows of width * 4 bytes. False when they are
    // not whole rows, go past the height, or the deflate engine or the sink fails; the writer
    // is then spent.
    [[nodiscard]] bool write_rows(std::span<const std::uint8_t> rows);

    // After the last row: the end of the stream and IEND. False when rows are missing or
    // writing fails.
    [[nodiscard]] bool finish();

  private:
    struct State;
    explicit PngStreamWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace files
