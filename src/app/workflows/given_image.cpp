// The image the window was started with: the reveal's short read decides the page.
#include "app/workflows/given_image.hpp"

#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "ops/reveal.hpp"

namespace app {

void open_given_image(AppState& state, platform::TextureFactory& textures,
                      const std::filesystem::path& path) {
    if (ops::starts_with_message(path)) {
        state.current_tab = Tab::Decode;
        load_image_for_decoding_from(state, textures, path);
        return;
    }
    state.current_tab = Tab::Encode;
    load_cover_image_from(state, textures, path);
}

}  // namespace app
