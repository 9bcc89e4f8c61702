// GPU textures made from pixel buffers. The window uses OpenGL ones; tests use recorded fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/pixel_buffer.hpp"

namespace platform {

// An uploaded texture; destroying it releases the GPU memory.
class Texture {
  public:
    virtual ~Texture() = default;
    [[nodiscard]] virtual std::uint64_t id() const = 0;  // what the toolkit draws with
    [[nodiscard]] virtual std::uint32_t width() const = 0;
    [[nodiscard]] virtual std::uint32_t height() const = 0;
};

// Empty when no texture is held.
using TextureHandle = std::unique_ptr<Texture>;

class TextureFactory {
  public:
    virtual ~TextureFactory() = default;
    // Straight RGBA, linear filtering, clamped edges, no mipmaps.
    [[nodiscard]] virtual TextureHandle create(std::string_view name,
                                               const base::PixelBuffer& pixels) = 0;
    // Largest width or height the GPU takes; larger images need a reduced copy.
    [[nodiscard]] virtual std::uint32_t max_size() const = 0;
};

}  // namespace platform
