// The window's log lines of work going well: what is being read, what was loaded, what a hide
// or a reveal is doing and what it made. Each says its own kind; failures are in outcomes.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/report.hpp"

namespace catalogue {

// Lines with nothing to fill in.
enum class Note : std::uint8_t {
    LogCleared,  // "Wyczyszczono historię dziennika zdarzeń."
    CoverChoiceCancelled,
    TextChoiceCancelled,
    DecodeChoiceCancelled,
    HideStarted,
    HideUnsealed,  // no password: said before the work starts
    DecryptionStarted,
    CrcVerified,   // a message without a password
    SealVerified,  // a sealed one: the tag and the CRC
    DecodingFinished,
    DecodedCleared,
    DecodedCopied,
};
[[nodiscard]] LogLine note(Note note);

// version is major.minor.
[[nodiscard]] LogLine started(std::string_view version);
// count: the files dropped after the first, which were left alone.
[[nodiscard]] LogLine drops_ignored(std::uint64_t count);

// ---- The cover and the message ----
[[nodiscard]] LogLine loading_cover(std::string_view name);
// size: "{width} × {height} px".
[[nodiscard]] LogLine cover_loaded(std::string_view size);
[[nodiscard]] LogLine cover_capacity(std::uint64_t bytes);
[[nodiscard]] LogLine loading_text(std::string_view name);
// The name of the encoding a message file was read in, as the text layer gives it.
[[nodiscard]] std::string_view encoding_name(std::string_view format);
[[nodiscard]] LogLine text_loaded(std::uint64_t characters, std::string_view format);
[[nodiscard]] LogLine text_file_size(std::uint64_t bytes);
[[nodiscard]] LogLine text_message_size(std::uint64_t bytes);

// ---- Hiding ----
[[nodiscard]] LogLine hide_sizes(std::uint64_t header_bytes, std::uint64_t message_bytes,
                                 std::uint64_t required);
[[nodiscard]] LogLine hide_sealed(std::uint32_t iterations);
[[nodiscard]] LogLine hide_capacity(std::uint64_t capacity);
// The written file, as shown, and whether a password sealed the message; with the dialog.
[[nodiscard]] WindowReport hide_written(std::string_view shown_path);
[[nodiscard]] LogLine hide_finished(bool sealed);

// ---- Reading a message ----
[[nodiscard]] LogLine loading_decode_image(std::string_view name);
[[nodiscard]] LogLine decode_image_loaded(std::string_view size);
[[nodiscard]] LogLine checking_header(std::uint64_t capacity);
[[nodiscard]] LogLine message_found(unsigned version, unsigned flag);
[[nodiscard]] LogLine message_read(std::uint64_t bytes, std::uint64_t characters);

}  // namespace catalogue
