// OpenGL textures: straight RGBA, linear filtering, clamped edges, no mipmaps. Only GL 1.1
// entry points are used, which every OpenGL library exports without a loader.
#include "platform/gl_textures.hpp"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace platform {

namespace {

class GlTexture : public Texture {
  public:
    GlTexture(GLuint id, std::uint32_t w, std::uint32_t h) : id_(id), w_(w), h_(h) {}
    ~GlTexture() override { glDeleteTextures(1, &id_); }
    GlTexture(const GlTexture&) = delete;
    GlTexture& operator=(const GlTexture&) = delete;
    std::uint64_t id() const override { return id_; }
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

  private:
    GLuint id_;
    std::uint32_t w_;
    std::uint32_t h_;
};

}  // namespace

TextureHandle GlTextureFactory::create(std::string_view, const base::PixelBuffer& pixels) {
    if (pixels.width == 0 || pixels.height == 0 ||
        pixels.pixel_count() < std::uint64_t{pixels.width} * pixels.height) {
        return nullptr;
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    if (id == 0) {
        return nullptr;
    }
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(pixels.width),
                 static_cast<GLsizei>(pixels.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data.data());
    return std::make_unique<GlTexture>(id, pixels.width, pixels.height);
}

std::uint32_t GlTextureFactory::max_size() const {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size > 0 ? static_cast<std::uint32_t>(size) : 2048U;  // 2048: every GL 3 driver
}

}  // namespace platform
