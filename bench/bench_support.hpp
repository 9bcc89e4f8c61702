// What the workflow benchmarks share: textures that cost nothing (the GPU is not what they
// measure) and a Polish text of a given size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/texture.hpp"

namespace bench {

class NoTextures final : public platform::TextureFactory {
  public:
    platform::TextureHandle create(std::string_view, const base::PixelBuffer& p) override {
        return std::make_unique<Held>(p.width, p.height);
    }
    [[nodiscard]] std::uint32_t max_size() const override { return 16384; }

  private:
    class Held final : public platform::Texture {
      public:
        Held(std::uint32_t w, std::uint32_t h) : w_(w), h_(h) {}
        [[nodiscard]] std::uint64_t id() const override { return 1; }
        [[nodiscard]] std::uint32_t width() const override { return w_; }
        [[nodiscard]] std::uint32_t height() const override { return h_; }

      private:
        std::uint32_t w_, h_;
    };
};

inline std::string polish_text(std::size_t bytes) {
    const std::string pattern = "Zażółć gęślą jaźń, pchnąć w tę łódź jeża lub ośm skrzyń fig. ";
    std::string s;
    while (s.size() + pattern.size() <= bytes) {
        s += pattern;
    }
    return s + std::string(bytes - s.size(), 'x');
}

}  // namespace bench
