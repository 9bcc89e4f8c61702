// The image the window was started with ("Open with", a file dropped on the program's icon).
#pragma once

#include <filesystem>

#include "app/state/app_state.hpp"
#include "platform/texture.hpp"

namespace app {

// An image with a hidden message opens on "Dekodowanie" as if loaded there, password prompt
// included; any other file is loaded as the cover on "Kodowanie", so one that is no image is
// refused as a drop there would be.
void open_given_image(AppState& state, platform::TextureFactory& textures,
                      const std::filesystem::path& path);

}  // namespace app
