// The decoding side's operations: loading an image to analyse with its immediate probe, the
// decode report, decryption with the typed password and the decoded text page's actions. No
// toolkit here: every outcome goes to the log and at most one dialog.
#pragma once

#include <filesystem>

#include "app/state/app_state.hpp"
#include "platform/clipboard.hpp"
#include "platform/file_dialog.hpp"
#include "platform/texture.hpp"

namespace app {

// "załaduj obraz" on the decoding page: asks for a file, then load_image_for_decoding_from.
void load_image_for_decoding(AppState& state, platform::FileDialog& dialog,
                             platform::TextureFactory& textures);
// Everything after the dialog; also a file dropped on the decoding page. The file is decoded
// once, then probed without a password. An unreadable file leaves the image loaded before,
// its results and its password prompt in place; only the typed password is dropped.
void load_image_for_decoding_from(AppState& state, platform::TextureFactory& textures,
                                  const std::filesystem::path& path);

// "Odszyfruj": opens the protected message of the loaded image with decode_password. A
// failure keeps the password and the prompt so the person can correct it.
void decrypt_loaded_image(AppState& state);

// "czyść" on the decoded text page; the loaded image and the password prompt stay.
void clear_decoded_text(AppState& state);
// "Kopiuj tekst": the decoded text as it stands in the field, possibly empty.
void copy_decoded_text(AppState& state, platform::Clipboard& clipboard);

// Overwrites the typed decoding password before emptying it.
void empty_decode_password(AppState& state);

}  // namespace app
