// Drops go to whichever workflow owns the page shown, the encoding's or the decoding's.
#include "app/workflows/dropped_files.hpp"

#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "base/number_format.hpp"
#include "catalogue/progress.hpp"

namespace app {

void handle_dropped_files(AppState& state, platform::TextureFactory& textures,
                          std::span<const std::filesystem::path> paths) {
    // A dialog waiting for "OK" holds the window: a drop must not slip past it.
    if (paths.empty() || state.pending_dialog) {
        return;
    }
    const auto note_ignored = [&] {
        if (paths.size() > 1) {
            state.log(catalogue::drops_ignored(paths.size() - 1));
        }
    };
    switch (state.current_tab) {
        case Tab::Encode:
            note_ignored();
            load_cover_image_from(state, textures, paths.front());
            return;
        case Tab::MessageText:
            note_ignored();
            load_text_file_from(state, paths.front());
            return;
        case Tab::Decode:
            note_ignored();
            load_image_for_decoding_from(state, textures, paths.front());
            return;
        case Tab::DecodedText:
        case Tab::HowItWorks:
        case Tab::Instructions:
        case Tab::EventLog:
            return;
    }
}

}  // namespace app
