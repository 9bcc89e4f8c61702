// Files dropped on the window, routed to the page shown: a cover, a message file or an image to
// read.
#pragma once

#include <filesystem>
#include <span>

#include "app/state/app_state.hpp"
#include "platform/texture.hpp"

namespace app {

// The first file goes to the page shown, as if chosen with its button; the rest are counted and
// ignored. Pages that load nothing, and a dialog waiting for "OK", take no drop.
void handle_dropped_files(AppState& state, platform::TextureFactory& textures,
                          std::span<const std::filesystem::path> paths);

}  // namespace app
