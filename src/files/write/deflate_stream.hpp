// A zlib stream compressed piece by piece, so that neither the whole input nor the whole
// output is ever held; one interface over the engines the platforms have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace files {

enum class DeflateEngine {
    isal,  // isa-l's level 1: about twice libdeflate's speed for a few per cent more bytes
    zlib,  // zlib's level 1: smaller output, four times slower
};

struct DeflateStep {
    std::size_t consumed = 0;  // input bytes taken
    std::size_t produced = 0;  // output bytes written
    bool finished = false;     // the stream's end, trailer included, is written
};

class DeflateStream {
  public:
    virtual ~DeflateStream() = default;
    DeflateStream() = default;
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    // Compresses from in into out until one of them is used up; with last set, in is the rest
    // of the input, and the call is repeated with more room until finished. Input may be held
    // back inside the stream until later calls. Empty on an engine failure.
    [[nodiscard]] virtual std::optional<DeflateStep> step(std::span<const std::uint8_t> in,
                                                          std::span<std::uint8_t> out,
                                                          bool last) = 0;
};

// A new zlib-wrapped stream at the engine's fastest level; every build has both engines.
// Throws std::bad_alloc when memory runs out.
[[nodiscard]] std::unique_ptr<DeflateStream> make_deflate_stream(DeflateEngine engine);

}  // namespace files
