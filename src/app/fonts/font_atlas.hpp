// The window's fonts: regular, bold and monospace faces at every size of the type scale,
// baked into the Dear ImGui atlas for the current display scale: the program's own characters
// at start, any other as soon as some text shows it.
#pragma once

#include <imgui.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "app/fonts/font_plan.hpp"
#include "platform/font_finder.hpp"

namespace app {

// Font files of the operating system tried before the built-in ones; an empty path or a file
// that cannot be read is skipped. Built-in DejaVu and the symbol subset always follow behind
// them for the characters they lack.
struct SystemFonts {
    std::string proportional;  // regular, and emboldened for bold
    std::string monospace;
};

// The fixed Windows paths of Segoe UI and Consolas; elsewhere both empty.
[[nodiscard]] SystemFonts default_system_fonts();

// Points into io.Fonts: valid until the atlas is cleared, loaded or baked again.
class FontSet {
  public:
    FontSet();
    ~FontSet();
    FontSet(FontSet&&) noexcept;
    FontSet& operator=(FontSet&&) noexcept;

    float scale = 0.0F;  // pixels per point the fonts were baked for
    std::array<std::array<ImFont*, TYPE_SCALE.size()>, FONT_FACE_COUNT> fonts{};

    // The face at the size of the type scale nearest to points; null before loading. The sizes
    // the pages use are baked at start; any other is baked by the next bake_wanted(), and until
    // then the nearest baked size of the face stands in.
    [[nodiscard]] ImFont* get(FontFace face, float points) const;

    // Notes the characters of utf8 that font lacks, to be baked by the next bake_wanted().
    // Each character is looked for once per font; one that no font has stays U+FFFD.
    void want(const ImFont* font, std::string_view utf8);
    [[nodiscard]] bool has_wanted() const;
    // Bakes the atlas again with every character wanted so far, from the built-in faces or, for
    // those they lack, from installed fonts. True when the atlas changed: the renderer's font
    // texture must then be made again. Fonts of the set move: take them from get() anew.
    bool bake_wanted(ImGuiIO& io);

    struct Baker;  // what is kept between bakes

  private:
    friend bool load_fonts(ImGuiIO&, float, FontSet&, const SystemFonts&, platform::FontFinder*);
    std::unique_ptr<Baker> baker_;
};

// Replaces everything in io.Fonts with the faces of the type scale at points * scale pixels,
// builds the atlas and makes regular body text the default font. The renderer's font texture
// must be recreated afterwards. finder, kept by the set and possibly null, supplies characters
// none of the faces has. False when the atlas cannot be built; out is then empty.
[[nodiscard]] bool load_fonts(ImGuiIO& io, float scale, FontSet& out,
                              const SystemFonts& system = default_system_fonts(),
                              platform::FontFinder* finder = nullptr);

}  // namespace app
