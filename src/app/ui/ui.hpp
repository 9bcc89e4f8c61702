// What the frame code draws with: the scale from points to pixels, the fonts of the type
// scale and the platform services. Sizes in the program are given in points.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "access/tree.hpp"
#include "app/fonts/font_atlas.hpp"
#include "app/state/event_log.hpp"
#include "platform/clipboard.hpp"
#include "platform/file_dialog.hpp"
#include "platform/texture.hpp"

namespace app {

class AccessFrame;

using Face = FontFace;

struct Ui {
    float scale = 1.0F;        // pixels per point
    FontSet* fonts = nullptr;  // none in headless tests: the default font is used
    platform::TextureFactory* textures = nullptr;
    platform::Clipboard* clipboard = nullptr;
    platform::FileDialog* file_dialog = nullptr;
    // Files dropped onto the window since the last frame; the frame hands them on and clears.
    std::vector<std::filesystem::path>* dropped_files = nullptr;
    // The embedded icon as a PNG file, for the header picture.
    const unsigned char* icon_png = nullptr;
    std::size_t icon_png_size = 0;
    // Seconds on a steady clock, read in the middle of a frame: an operation in it may have
    // taken a while. None in headless tests: the toolkit's frame time serves.
    double (*clock)() = nullptr;
    // The frame's accessibility tree; none while accessibility is off, and nothing is built.
    AccessFrame* access = nullptr;

    [[nodiscard]] float px(float points) const { return points * scale; }
    [[nodiscard]] ImVec2 px(float x, float y) const { return {x * scale, y * scale}; }
};

[[nodiscard]] constexpr ImU32 rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                  std::uint8_t a = 255) {
    return IM_COL32(r, g, b, a);
}
[[nodiscard]] inline ImU32 rgb(Rgb c) {
    return IM_COL32(c.r, c.g, c.b, 255);
}

// A text style: a face at a size of the type scale (points), in a colour. The program's own
// are named in theme.hpp.
struct TextStyle {
    Face face = Face::Regular;
    float points = 13.0F;
    ImU32 colour = 0;

    // The same face and size in another colour.
    [[nodiscard]] constexpr TextStyle in(ImU32 other) const { return {face, points, other}; }
};

// A label in a text style; returns nothing, advances the layout like ImGui::Text. A screen reader
// finds it in the role given.
void text(const Ui& ui, const TextStyle& style, std::string_view s,
          a11y::Role role = a11y::Role::Label);
// The same, wrapped to the available width. A space between two digits groups a number and
// is no place to break.
void text_wrapped(const Ui& ui, const TextStyle& style, std::string_view s);
// The height text_wrapped takes for s wrapped width pixels wide.
[[nodiscard]] float wrapped_text_height(const Ui& ui, const TextStyle& style, std::string_view s,
                                        float width);

// Asks for the glyphs of s that the current font lacks, baked before the next frame.
void want_glyphs(const Ui& ui, std::string_view s);

// RAII font push for a face and size, or for those of a text style.
class FontScope {
  public:
    FontScope(const Ui& ui, Face face, float points);
    FontScope(const Ui& ui, const TextStyle& style) : FontScope(ui, style.face, style.points) {}
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

  private:
    bool pushed_ = false;
};

}  // namespace app
