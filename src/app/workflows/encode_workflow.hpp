// The encoding side's operations: loading the cover image, importing the message text and
// hiding it in a new PNG. No toolkit here: every outcome goes to the log and at most one dialog.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/state/app_state.hpp"
#include "platform/file_dialog.hpp"
#include "platform/texture.hpp"

namespace app {

// "załaduj obraz" on the encoding page: asks for a file, then load_cover_image_from.
void load_cover_image(AppState& state, platform::FileDialog& dialog,
                      platform::TextureFactory& textures);
// Everything after the dialog; also the cover half of a file dropped on the window. On any
// failure the cover loaded before stays whole.
void load_cover_image_from(AppState& state, platform::TextureFactory& textures,
                           const std::filesystem::path& path);

// "załaduj tekst" on the message page: asks for a file, then load_text_file_from.
void load_text_file(AppState& state, platform::FileDialog& dialog);
void load_text_file_from(AppState& state, const std::filesystem::path& path);

// "Znaków: {chars} | Rozmiar UTF-8: {bytes} B" for the message as it stands.
[[nodiscard]] std::string counter_line(std::string_view message);

// A text field could not take an edit, or show its text, for want of memory.
void report_text_out_of_memory(AppState& state);

// "Zaszyfruj": checks, sizes, output name, packet, embedding and the no-replace write. When the
// cover's folder may not be written to, the dialog, if there is one, asks where else to save.
void hide_message(AppState& state, platform::FileDialog* dialog);

// How full the cover would be: the bytes the packet needs for a message of message_bytes
// against the cover's capacity, counted as hiding counts them.
enum class FitLevel : std::uint8_t { Fits, NearlyFull, TooBig };  // NearlyFull: past 90 %
struct FitGauge {
    std::uint64_t required = 0;
    std::uint64_t capacity = 0;
    FitLevel level = FitLevel::Fits;
    float fraction = 0.0F;  // required / capacity, at most 1
    // "Zajętość: {required} B z {capacity} B ({percent} %)", the percent with two decimals,
    // rounded towards 100; no percent with no capacity.
    std::string text;
};
[[nodiscard]] FitGauge fit_gauge(std::uint64_t message_bytes, bool sealed, std::uint64_t capacity);

// Overwrites the typed encoding password before emptying it, so it does not linger in the
// string's buffer; for the page when "użyj hasła" is unticked.
void empty_encode_password(AppState& state);

}  // namespace app
