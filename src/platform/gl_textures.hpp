// OpenGL textures for the window, and the clipboard through the window shell.
#pragma once

#include "platform/clipboard.hpp"
#include "platform/texture.hpp"

namespace platform {

// Needs a current OpenGL context on the calling thread.
class GlTextureFactory : public TextureFactory {
  public:
    [[nodiscard]] TextureHandle create(std::string_view name,
                                       const base::PixelBuffer& pixels) override;
    [[nodiscard]] std::uint32_t max_size() const override;
};

// Hands text to Dear ImGui, whose window backend puts it on the system clipboard.
class ImGuiClipboard : public Clipboard {
  public:
    void set_text(std::string_view utf8) override;
};

}  // namespace platform
