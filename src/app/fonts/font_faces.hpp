// FreeType's library and font faces as owned handles, with the renderings the atlas makes itself
// rather than through the toolkit's builder: colour bitmaps and the replacement glyph.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace app {

// FreeType, started on first use. Every face made from it must be closed before it.
class FreeTypeLibrary {
  public:
    // Null when FreeType cannot start; asked again next time.
    [[nodiscard]] FT_LibraryRec_* get();

  private:
    struct Done {
        void operator()(FT_LibraryRec_* library) const;
    };
    std::unique_ptr<FT_LibraryRec_, Done> library_;
};

// A glyph's coverage, 8-bit, as the toolkit's FreeType builder renders glyphs.
struct GrayGlyph {
    int width = 0;
    int height = 0;
    int left = 0;          // from the pen to the bitmap's left edge, in pixels
    int top = 0;           // from the baseline up to the bitmap's top edge, in pixels
    float advance = 0.0F;  // whole pixels, rounded up
    std::vector<unsigned char> alpha;
};

// A glyph of a colour bitmap font (emoji) at its one stored size: premultiplied BGRA.
struct ColourBitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;
};

// One face of a font file held in memory; the bytes must outlive it.
class FreeTypeFace {
  public:
    FreeTypeFace() = default;

    // The face number index of the file in bytes; empty when FreeType rejects it.
    [[nodiscard]] static FreeTypeFace open(FreeTypeLibrary& library, const void* bytes,
                                           std::size_t size, int index);

    [[nodiscard]] explicit operator bool() const { return face_ != nullptr; }
    [[nodiscard]] bool has_glyph(char32_t c) const;
    [[nodiscard]] bool scalable() const;
    [[nodiscard]] bool colour() const;  // has colour glyphs
    // Colour bitmaps in fixed sizes only, which the atlas scales itself.
    [[nodiscard]] bool bitmap_colour() const;

    // c's outline rendered in gray at height, in 1/64 px; none when it cannot be.
    [[nodiscard]] std::optional<GrayGlyph> render_gray(char32_t c, long height);
    // c in colour at the face's largest stored size; none when it has no such bitmap.
    [[nodiscard]] std::optional<ColourBitmap> render_colour(char32_t c);

  private:
    struct Done {
        void operator()(FT_FaceRec_* face) const;
    };
    std::unique_ptr<FT_FaceRec_, Done> face_;
};

// The bytes of a font file; empty for an empty path, a file that cannot be read or one larger
// than the atlas's int sizes.
[[nodiscard]] std::vector<char> read_font_file(const std::string& path);

}  // namespace app
