// The window's fonts: regular, bold and monospace faces at every size of the type scale,
// baked into the Dear ImGui atlas for the current display scale.
#pragma once

#include <imgui.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace app {

enum class FontFace : std::uint8_t { Regular, Bold, Mono };
inline constexpr std::size_t FONT_FACE_COUNT = 3;

// Every text size the window uses, in points.
inline constexpr std::array<float, 11> TYPE_SCALE{24.0F, 22.0F, 17.0F, 16.0F, 14.0F, 13.5F,
                                                  13.0F, 12.5F, 12.0F, 11.5F, 11.0F};
inline constexpr float BODY_POINTS = 13.0F;

// What every face can draw, as Dear ImGui's zero-terminated list of inclusive pairs: Latin
// up to Extended-B, Greek, Cyrillic, General Punctuation, → ℹ ⚠ ✔ ❌ and U+FFFD.
[[nodiscard]] const ImWchar* font_glyph_ranges();

// Font files of the operating system tried before the built-in ones; an empty path or a file
// that cannot be read is skipped. Built-in DejaVu and the symbol subset always follow behind
// them for the characters they lack.
struct SystemFonts {
    std::string proportional;  // regular, and emboldened for bold
    std::string monospace;
};

// The fixed Windows paths of Segoe UI and Consolas; elsewhere both empty.
[[nodiscard]] SystemFonts default_system_fonts();

// Points into io.Fonts: valid until the atlas is cleared or loaded again.
struct FontSet {
    float scale = 0.0F;  // pixels per point the fonts were baked for
    std::array<std::array<ImFont*, TYPE_SCALE.size()>, FONT_FACE_COUNT> fonts{};

    // The face at the size of the type scale nearest to points; null before loading.
    [[nodiscard]] ImFont* get(FontFace face, float points) const;
};

// Replaces everything in io.Fonts with the faces of the type scale at points * scale pixels,
// builds the atlas and makes regular body text the default font. The renderer's font texture
// must be recreated afterwards. False when the atlas cannot be built; out is then empty.
[[nodiscard]] bool load_fonts(ImGuiIO& io, float scale, FontSet& out,
                              const SystemFonts& system = default_system_fonts());

}  // namespace app
