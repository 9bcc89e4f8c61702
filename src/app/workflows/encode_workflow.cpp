// Cover loading, text import and hiding. Each step logs and shows what the catalogue words for
// its outcome; no sentence is written here.
#include "app/workflows/encode_workflow.hpp"

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "app/state/preview_texture.hpp"
#include "app/state/wiped_text.hpp"
#include "app/workflows/file_choice.hpp"
#include "base/language.hpp"
#include "base/number_format.hpp"
#include "catalogue/outcomes.hpp"
#include "catalogue/progress.hpp"
#include "files/disk/long_path.hpp"
#include "files/disk/plain_file.hpp"
#include "files/output/output_file.hpp"
#include "files/read/image_reader.hpp"
#include "ops/hide.hpp"
#include "ops/message_file.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

// The longest message the largest image the program reads can carry, and the largest file
// that can hold it: two bytes a character in UTF-16, after a byte-order mark.
constexpr std::uint64_t LARGEST_MESSAGE =
    files::IMAGE_DECODE_LIMIT / 4 * 3 / 8 - stego_codec::STEG_HEADER_LEN;
constexpr std::uint64_t LARGEST_TEXT_FILE = LARGEST_MESSAGE * 2 + 2;

// The output could not be created beside the cover because that folder may not be written to:
// asks for another place, starting in the pictures folder with the same name. Nothing on a
// cancel, or when the dialog cannot be shown, which is logged.
std::optional<fs::path> ask_where_else(AppState& state, platform::FileDialog& dialog,
                                       const fs::path& output) {
    const platform::FileFilter FILTERS[] = {{base::tr("Pliki PNG"), {"png"}}};
    auto answer = dialog.save(base::tr("Zapisz obraz jako"), dialog.pictures_folder(),
                              files::file_display_name(output, "obraz_lumenquill.png"), FILTERS);
    if (!answer) {
        state.report(catalogue::save_dialog_failed(answer.error().reason));
        return std::nullopt;
    }
    if (!answer.value()) {
        return std::nullopt;
    }
    return files::with_png_extension(*answer.value());
}

// The sizes and the protection a hide is about to use, before its heavy work starts.
void log_plan(AppState& state, const ops::HidePlan& p) {
    state.log(catalogue::note(catalogue::Note::HideStarted));
    state.log(catalogue::hide_sizes(stego_codec::STEG_HEADER_LEN, p.message_bytes, p.required));
    state.log(p.sealed ? catalogue::hide_sealed(stego_codec::PBKDF2_ITERATIONS)
                       : catalogue::note(catalogue::Note::HideUnsealed));
    state.log(catalogue::hide_capacity(p.capacity));
}

}  // namespace

void load_cover_image(AppState& state, platform::FileDialog& dialog,
                      platform::TextureFactory& textures) {
    const platform::FileFilter FILTERS[] = {
        {base::tr("Pliki obrazów"), {"png", "bmp", "jpg", "jpeg"}},
        {base::tr("Wszystkie pliki"), {"*"}},
    };
    const auto chosen = choose_file(state, dialog, base::tr("Wybierz obraz"), FILTERS,
                                    catalogue::Note::CoverChoiceCancelled);
    if (!chosen) {
        return;
    }
    load_cover_image_from(state, textures, *chosen);
}

void load_cover_image_from(AppState& state, platform::TextureFactory& textures,
                           const fs::path& path) {
    state.operation_ran = true;
    const std::string name = files::file_display_name(path, "obraz");
    state.log(catalogue::loading_cover(name));

    // Everything that can fail happens before the first field of the cover group changes.
    auto loaded =
        load_image_with_preview(textures, "encode_preview", path, files::Orientation::Upright);
    if (!loaded) {
        state.report(catalogue::cover_unreadable(loaded.error()));
        return;
    }
    LoadedImage image = std::move(loaded).value();
    const std::uint64_t capacity = stego_codec::capacity_bytes(image.pixels);
    const std::string size = size_text(image.pixels);
    state.encode_preview = std::move(image.preview);
    state.cover_image = std::move(image.pixels);
    state.cover_path = path;
    state.cover_info = name + " — " + size;
    state.cover_capacity = capacity;
    state.status_text = base::tr("OBRAZ ZAŁADOWANY");
    state.log(catalogue::cover_loaded(size));
    state.log(catalogue::cover_capacity(capacity));
}

void load_text_file(AppState& state, platform::FileDialog& dialog) {
    const platform::FileFilter FILTERS[] = {
        {base::tr("Pliki tekstowe"), {"txt", "md", "csv", "log"}},
        {base::tr("Wszystkie pliki"), {"*"}},
    };
    const auto chosen = choose_file(state, dialog, base::tr("Wybierz plik tekstowy"), FILTERS,
                                    catalogue::Note::TextChoiceCancelled);
    if (!chosen) {
        return;
    }
    load_text_file_from(state, *chosen);
}

void load_text_file_from(AppState& state, const fs::path& path) {
    state.operation_ran = true;
    const std::string name = files::file_display_name(path, "plik.txt");
    state.log(catalogue::loading_text(name));

    // Refused before its bytes are read: anything but a regular file, and any file too large
    // for a message.
    auto read = ops::read_message_file(path, LARGEST_TEXT_FILE);
    if (!read) {
        const auto* file = std::get_if<files::FileRefusal>(&read.error());
        state.report(catalogue::text_unreadable(
            file != nullptr
                ? catalogue::file_refusal_text(*file, LARGEST_MESSAGE)
                : catalogue::message_refusal_text(std::get<ops::MessageRefusal>(read.error()))));
        return;
    }
    ops::MessageFile decoded = std::move(read).value();
    if (decoded.text.size() > LARGEST_MESSAGE) {
        state.report(catalogue::text_unreadable(
            catalogue::too_large(base::tr_mark("Tekst"), decoded.text.size(), LARGEST_MESSAGE)));
        return;
    }

    std::error_code ec;
    std::uint64_t source_size = files::path_file_size(path, ec);
    if (ec) {
        source_size = 0;
    }
    state.message_text = std::move(decoded.text);
    const std::uint64_t bytes = state.message_text.size();
    state.text_source_info = name + " — " + base::group_digits(bytes) + " B UTF-8 (" +
                             std::string(catalogue::encoding_name(decoded.format)) + ")";
    state.log(
        catalogue::text_loaded(text::count_scalar_values(state.message_text), decoded.format));
    state.log(catalogue::text_file_size(source_size));
    state.log(catalogue::text_message_size(bytes));
}

std::string counter_line(std::string_view message) {
    return base::fill(base::tr("Znaków: {characters} | Rozmiar UTF-8: {bytes} B"),
                      {{"characters", base::group_digits(text::count_scalar_values(message))},
                       {"bytes", base::group_digits(message.size())}});
}

FitGauge fit_gauge(std::uint64_t message_bytes, bool sealed, std::uint64_t capacity) {
    FitGauge g;
    g.required = ops::packet_bytes(message_bytes, sealed);
    g.capacity = capacity;
    if (!stego_codec::packet_fits(g.required, capacity)) {
        g.level = FitLevel::TooBig;
    } else if (g.required * 10 > capacity * 9) {
        g.level = FitLevel::NearlyFull;
    }
    g.fraction = capacity == 0
                     ? 1.0F
                     : static_cast<float>(std::min(
                           1.0, static_cast<double>(g.required) / static_cast<double>(capacity)));
    g.text = base::fill(
        base::tr("Zajętość: {required} B z {capacity} B"),
        {{"required", base::group_digits(g.required)}, {"capacity", base::group_digits(capacity)}});
    if (capacity > 0) {
        // Towards 100 %: a message that fits never reads as past it, nor one that does not as
        // within it.
        const std::uint64_t up = g.level == FitLevel::TooBig ? capacity - 1 : 0;
        const std::uint64_t hundredths = (g.required * 10000 + up) / capacity;
        g.text += " (" + base::format_percent(hundredths) + ")";
    }
    return g;
}

void report_text_out_of_memory(AppState& state) {
    state.operation_ran = true;
    state.report(catalogue::text_out_of_memory());
}

void empty_encode_password(AppState& state) {
    wipe_text(state.encode_password);
}

void hide_message(AppState& state, platform::FileDialog* dialog) {
    state.operation_ran = true;
    if (!state.cover_image || !state.cover_path) {
        state.report(catalogue::refused(catalogue::WindowRefusal::HideWithoutCover));
        return;
    }
    ops::HideRequest request{
        .cover = &*state.cover_image,
        .message = state.message_text,
        // The field itself is read: no second copy of the password to wipe.
        .password = state.use_password ? std::optional<std::string_view>(state.encode_password)
                                       : std::nullopt,
        .output = files::output_path_for(*state.cover_path),
        .second_thread = false,
        .cover_spent = {},
    };
    // Counted again: the figure from loading is for the page, not a promise.
    const auto plan = ops::plan_hide(request, ops::capacity_of(request.cover));
    if (!plan) {
        state.report(catalogue::hide_refused(plan.error()));
        return;
    }

    const ops::HidePlan& p = plan.value();
    log_plan(state, p);

    auto hidden = ops::hide(request, p);
    if (const auto* failed = hidden ? nullptr : std::get_if<ops::HideFailed>(&hidden.error());
        failed != nullptr && failed->folder_not_writable() && dialog != nullptr) {
        // A cancel ends as the failure beside the cover; the chosen place gets one try.
        if (auto elsewhere = ask_where_else(state, *dialog, request.output)) {
            request.output = std::move(*elsewhere);
            hidden = ops::hide(request, p);
        }
    }
    if (!hidden) {
        state.report(catalogue::hide_refused(hidden.error()));
        return;
    }
    state.report(catalogue::hide_written(files::path_display_text(request.output)));
    state.log(catalogue::hide_finished(p.sealed));
    empty_encode_password(state);
    state.status_text = base::tr("ZAKODOWANO");
}

}  // namespace app
