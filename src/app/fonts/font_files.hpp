// The font files the atlas is baked from, opened in FreeType to answer the font plan: the
// built-in ones, the system's while usable, and the installed fonts found for what they lack.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fonts/font_faces.hpp"
#include "app/fonts/font_plan.hpp"

namespace app {

// Bytes of one font file, read in place by FreeType and by the atlas.
struct FontBytes {
    const void* data = nullptr;
    int size = 0;
    const char* name = "";
    int index = 0;  // the face in a collection
};

// An installed font: its file's bytes and the face opened from them.
struct InstalledFace {
    platform::FontFileFace where;
    std::vector<char> bytes;  // declared before the face, which reads them till it closes
    FreeTypeFace face;
    bool colour = false;         // has colour glyphs
    bool bitmap_colour = false;  // colour bitmaps in fixed sizes: scaled by the atlas
    std::string name;
    std::map<char32_t, ColourBitmap> bitmaps;  // rendered once each

    [[nodiscard]] FontBytes font_bytes() const;
    // c's colour bitmap, rendered on first use; null when there is none.
    [[nodiscard]] const ColourBitmap* colour_bitmap(char32_t c);
};

class FontFiles final : public GlyphCoverage {
  public:
    // The system's files, read beforehand; either may be empty.
    FontFiles(std::vector<char> system_proportional, std::vector<char> system_monospace);

    // The files of face in the order asked for a glyph, the system's while they are used.
    [[nodiscard]] std::vector<ChainFile> chain(FontFace face) const;
    [[nodiscard]] FontBytes bytes(FontFile file) const;
    // Some system file is in use.
    [[nodiscard]] bool uses_system_files() const;
    // A system file that FreeType rejects must not cost the window its text: the faces go on
    // with the built-in files alone.
    void drop_system_files();

    [[nodiscard]] InstalledFace& installed(std::size_t i) { return *installed_.at(i); }
    // U+FFFD from the face's built-in font, at height in 1/64 px.
    [[nodiscard]] std::optional<GrayGlyph> render_replacement(FontFace face, long height);

    [[nodiscard]] bool face_has(FontFace face, char32_t c) override;
    [[nodiscard]] bool installed_has(std::size_t i, char32_t c) override;
    [[nodiscard]] std::optional<InstalledFont> open_installed(const platform::FontFileFace& where,
                                                              char32_t c) override;

  private:
    void open_faces();

    FreeTypeLibrary library_;  // first, so that every face below closes before it
    std::vector<char> proportional_;
    std::vector<char> monospace_;
    bool system_usable_ = true;
    std::array<std::vector<FreeTypeFace>, FONT_FACE_COUNT> face_files_;  // for coverage
    bool faces_open_ = false;
    std::vector<std::unique_ptr<InstalledFace>> installed_;
    std::array<FreeTypeFace, FONT_FACE_COUNT> replacement_faces_;
};

}  // namespace app
