// OpenGL textures for the window.
#pragma once

#include "platform/texture.hpp"

namespace platform {

// Needs a current OpenGL context on the calling thread.
class GlTextureFactory : public TextureFactory {
  public:
    [[nodiscard]] TextureHandle create(std::string_view name,
                                       const base::PixelBuffer& pixels) override;
    [[nodiscard]] std::uint32_t max_size() const override;
};

}  // namespace platform
