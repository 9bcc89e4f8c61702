// Image analysis, the decode report, decryption and the decoded text actions. Each step logs and
// shows what the catalogue words for its outcome; no sentence is written here.
#include "app/workflows/decode_workflow.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/state/preview_texture.hpp"
#include "app/state/wiped_text.hpp"
#include "app/workflows/file_choice.hpp"
#include "base/language.hpp"
#include "base/number_format.hpp"
#include "catalogue/outcomes.hpp"
#include "catalogue/progress.hpp"
#include "files/output/output_file.hpp"
#include "files/read/image_reader.hpp"
#include "ops/reveal.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;
using stego_codec::DecodedMessage;

// No text or report of an earlier image may stay visible.
void forget_decoded(AppState& state) {
    wipe_text(state.decoded_text);
    state.decoded_message.reset();
}

// A verified message becomes the decoded text, with its report in the log and the decoded
// text page shown. The text is moved out of message, never copied, and what a short text
// leaves behind in it is wiped: decoded_text is its only holder.
void report_decoded_message(AppState& state, DecodedMessage& message) {
    const std::uint64_t characters = text::count_scalar_values(message.text);
    forget_decoded(state);
    wiped_move(state.decoded_text, message.text);
    state.decoded_message =
        DecodedFacts{message.byte_len, message.encrypted, message.version, message.flag};
    state.current_tab = Tab::DecodedText;
    state.status_text = base::tr("ODKODOWANO");
    state.log(catalogue::message_found(message.version, message.flag));
    state.log(catalogue::note(message.encrypted ? catalogue::Note::SealVerified
                                                : catalogue::Note::CrcVerified));
    state.log(catalogue::message_read(message.byte_len, characters));
    state.log(catalogue::note(catalogue::Note::DecodingFinished));
}

void probe_loaded_image(AppState& state) {
    auto found = ops::reveal(*state.decode_image, std::nullopt);
    if (found) {
        report_decoded_message(state, found.value());
        return;
    }
    const ops::RevealError& error = found.error();
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        state.status_text = base::tr("WYMAGANE HASŁO");
        state.password_required = true;
        state.focus_decode_password = true;
    }
    state.report(catalogue::probe_failed(error));
}

}  // namespace

void load_image_for_decoding(AppState& state, platform::FileDialog& dialog,
                             platform::TextureFactory& textures) {
    const platform::FileFilter FILTERS[] = {
        {base::tr("Pliki obrazów"), {"png", "bmp", "jpg", "jpeg"}},
        {base::tr("Wszystkie pliki"), {"*"}},
    };
    const auto chosen = choose_file(state, dialog, base::tr("Wybierz obraz do odczytania"), FILTERS,
                                    catalogue::Note::DecodeChoiceCancelled);
    if (!chosen) {
        return;
    }
    load_image_for_decoding_from(state, textures, *chosen);
}

void load_image_for_decoding_from(AppState& state, platform::TextureFactory& textures,
                                  const fs::path& path) {
    state.operation_ran = true;
    const std::string name = files::file_display_name(path, "obraz");
    empty_decode_password(state);
    state.log(catalogue::loading_decode_image(name));

    // Everything that can fail happens before the first field of the decoding group changes.
    auto loaded =
        load_image_with_preview(textures, "decode_preview", path, files::Orientation::AsStored);
    if (!loaded) {
        state.report(catalogue::decode_image_unreadable(loaded.error()));
        return;
    }
    LoadedImage image = std::move(loaded).value();
    const std::uint64_t capacity = stego_codec::capacity_bytes(image.pixels);
    const std::string size = size_text(image.pixels);
    state.decode_preview = std::move(image.preview);
    state.decode_image = std::move(image.pixels);
    state.decode_path = path;
    state.decode_info = name + " — " + size;
    state.decode_capacity = capacity;
    forget_decoded(state);
    state.password_required = false;
    state.status_text = base::tr("OBRAZ ZAŁADOWANY");
    state.log(catalogue::decode_image_loaded(size));
    state.log(catalogue::checking_header(capacity));
    probe_loaded_image(state);
}

void decrypt_loaded_image(AppState& state) {
    state.operation_ran = true;
    if (!state.decode_image) {
        state.report(catalogue::refused(catalogue::WindowRefusal::DecryptWithoutImage));
        return;
    }
    if (state.decode_password.empty()) {
        state.report(catalogue::refused(catalogue::WindowRefusal::DecryptWithoutPassword));
        return;
    }
    state.log(catalogue::note(catalogue::Note::DecryptionStarted));
    // The field itself is read: no second copy of the password to wipe.
    auto opened = ops::reveal(*state.decode_image, std::string_view(state.decode_password));
    if (opened) {
        report_decoded_message(state, opened.value());
        empty_decode_password(state);
        state.password_required = false;
        return;
    }
    state.report(catalogue::decryption_failed(opened.error()));
}

void clear_decoded_text(AppState& state) {
    state.operation_ran = true;
    forget_decoded(state);
    state.status_text = base::tr("GOTOWY DO PRACY");
    state.log(catalogue::note(catalogue::Note::DecodedCleared));
}

void copy_decoded_text(AppState& state, platform::Clipboard& clipboard) {
    state.operation_ran = true;
    clipboard.set_text(state.decoded_text);
    state.log(catalogue::note(catalogue::Note::DecodedCopied));
}

void empty_decode_password(AppState& state) {
    wipe_text(state.decode_password);
}

}  // namespace app
