// Hiding a message in a cover and writing the new PNG, for the window and the command line
// alike: the checks in their order, each refusal as a value, and the no-replace write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "files/output/output_file.hpp"
#include "files/read/cover_bands.hpp"
#include "files/read/image_reader.hpp"
#include "ops/crypto_failure.hpp"
#include "stego_codec/carrier.hpp"
#include "stego_codec/steg_error.hpp"

namespace ops {

// Why nothing was written, in the order the checks run.
struct EmptyText {};
struct NoPassword {};
struct TooSmall {
    std::uint64_t required = 0;
    std::uint64_t capacity = 0;
    bool more_than = false;  // the message was too long to read whole: required is a floor
};
struct OutputExists {
    std::filesystem::path path;
};
// A cover read band by band failed to decode midway.
struct CoverUnreadable {
    files::ImageError reason;
};
// Building the packet, embedding or writing failed.
struct HideFailed {
    enum class Step : std::uint8_t {
        Packet,       // the codec refused to build the packet; packet says why
        Write,        // the output could not be written; write says why
        OutOfMemory,  // nothing more to say
    };
    Step step = Step::Write;
    std::optional<stego_codec::StegError> packet{};
    files::WriteError write{};
    // The output could not be created because its folder may not be written to; another
    // folder might take it.
    [[nodiscard]] bool folder_not_writable() const {
        return step == Step::Write && write.folder_not_writable;
    }
};
using HideError = std::variant<EmptyText, NoPassword, TooSmall, OutputExists, CoverUnreadable,
                               HideFailed, CryptoLibraryFailed>;

// Where the cover's rows come from: pixels decoded whole, or a cover decoded band by band as
// the output is written, which is never whole in memory.
using CoverRows = std::variant<const stego_codec::PixelBuffer*, files::CoverBands*>;

// The bytes the cover carries, 3 bits per fully opaque pixel.
[[nodiscard]] std::uint64_t capacity_of(const CoverRows& cover);

struct HideRequest {
    CoverRows cover;
    std::string_view message;                  // UTF-8
    std::optional<std::string_view> password;  // set: the message is sealed
    std::filesystem::path output;
    // Compression and writing on a second thread: for the command line, which has no frame to
    // keep and a core to spare.
    bool second_thread = false;
    // Called once a whole cover is no longer read; an owner may free it to lower peak memory.
    std::function<void()> cover_spent;
};

// The stream bytes a message of message_bytes takes: header, and the envelope when sealed.
[[nodiscard]] std::uint64_t packet_bytes(std::uint64_t message_bytes, bool sealed);
// The longest message a cover of capacity bytes holds; 0 when none fits.
[[nodiscard]] std::uint64_t longest_message(std::uint64_t capacity, bool sealed);

// The sizes a hide works with, known before anything heavy starts.
struct HidePlan {
    std::uint64_t message_bytes = 0;
    std::uint64_t required = 0;  // message and everything around it in the stream
    std::uint64_t capacity = 0;
    bool sealed = false;
};

// The text and the password, then the sizes; capacity is capacity_of(request.cover), counted
// once by the caller, who needs it anyway.
[[nodiscard]] stego_codec::Result<HidePlan, HideError> plan_hide(const HideRequest& request,
                                                                 std::uint64_t capacity);

// Whether the message fits, and the output name, then the packet, the embedding and the write,
// which never replaces a file and leaves nothing behind when it fails, the cover fails to decode
// midway or the process is ended by a signal.
[[nodiscard]] stego_codec::Result<void, HideError> hide(const HideRequest& request,
                                                        const HidePlan& plan);

}  // namespace ops
