// Which font draws which character of the window's faces and sizes, and at what bake size: the
// face's own files in order, installed fonts for what they lack. Pure: fonts are asked about
// their glyphs through GlyphCoverage, so no toolkit and no FreeType here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/font_finder.hpp"

namespace app {

enum class FontFace : std::uint8_t { Regular, Bold, Mono };
inline constexpr std::size_t FONT_FACE_COUNT = 3;

// Every text size the window uses, in points.
inline constexpr std::array<float, 11> TYPE_SCALE{24.0F, 22.0F, 17.0F, 16.0F, 14.0F, 13.5F,
                                                  13.0F, 12.5F, 12.0F, 11.5F, 11.0F};
inline constexpr float BODY_POINTS = 13.0F;

// One font of the set: a face at one size of the type scale.
inline constexpr std::size_t SLOT_COUNT = FONT_FACE_COUNT * TYPE_SCALE.size();

// The size of the type scale nearest to points; of two as near, the larger.
[[nodiscard]] constexpr std::size_t size_index(float points) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < TYPE_SCALE.size(); ++i) {
        const float d = TYPE_SCALE[i] - points;
        const float b = TYPE_SCALE[best] - points;
        if ((d < 0 ? -d : d) < (b < 0 ? -b : b)) {
            best = i;
        }
    }
    return best;
}

[[nodiscard]] constexpr std::size_t slot_of(FontFace face, std::size_t size) {
    return static_cast<std::size_t>(face) * TYPE_SCALE.size() + size;
}

[[nodiscard]] constexpr FontFace face_of(std::size_t slot) {
    return static_cast<FontFace>(slot / TYPE_SCALE.size());
}

// Of the sizes marked available, the one nearest in points to size; none when none is.
[[nodiscard]] std::optional<std::size_t> nearest_available(
    const std::array<bool, TYPE_SCALE.size()>& available, std::size_t size);

// Dear ImGui 1.90 bakes whole-pixel heights only. A size like 13.5 px is baked at 13 px with a
// rasterizer density of 13.5 / 13, so FreeType draws real 13.5 px glyphs, and the font gets
// Scale 13.5 / 13 so they reach the screen one texel per pixel.
struct BakeSize {
    float pixels;   // whole pixels, what the atlas records as FontSize
    float density;  // rasterizer density reaching the target height
    float scale;    // ImFont::Scale: FontSize * scale is the target height
};

[[nodiscard]] BakeSize bake_size(float target);

// The height FreeType is asked for at size, in its 1/64 px units.
[[nodiscard]] long freetype_height(const BakeSize& size);

// The font files a face is drawn from.
enum class FontFile : std::uint8_t {
    SystemProportional,
    SystemMonospace,
    DejaVuSans,
    DejaVuSansBold,
    DejaVuSansMono,
    Symbols,
};

struct ChainFile {
    FontFile file;
    bool embolden = false;  // by FreeType, for a face that has no bold file of its own
};

// The files of a face in the order they are asked for a glyph, the system's first where there
// is one. DejaVu Sans backs the monospace face for the Latin and Greek letters DejaVu Sans Mono
// lacks; the symbol subset comes last in every face.
[[nodiscard]] std::vector<ChainFile> face_chain(FontFace face, bool system_proportional,
                                                bool system_monospace);

// Runs of consecutive characters, first and last inclusive, in order.
[[nodiscard]] std::vector<std::pair<char32_t, char32_t>> runs_of(const std::set<char32_t>& chars);

// What the plan knows of an installed font it opened.
struct InstalledFont {
    platform::FontFileFace where;
    bool colour = false;  // has colour glyphs: taken for emoji before monochrome ones
};

// The plan's questions about glyphs, answered by FreeType in the program and by tables in tests.
class GlyphCoverage {
  public:
    virtual ~GlyphCoverage() = default;
    // One of the face's own files (its chain) has c.
    [[nodiscard]] virtual bool face_has(FontFace face, char32_t c) = 0;
    // Installed font number i, counted in the order they were opened, has c.
    [[nodiscard]] virtual bool installed_has(std::size_t i, char32_t c) = 0;
    // Opens where as the next installed font when it can be read and drawn and has c; none
    // leaves the count as it was.
    [[nodiscard]] virtual std::optional<InstalledFont> open_installed(
        const platform::FontFileFace& where, char32_t c) = 0;
};

// Which faces and sizes are baked and where each character a font wanted beyond the program's
// own comes from. Each character is looked for once among installed fonts, however many fonts
// want it.
class FontPlan {
  public:
    // Where one font's characters come from.
    struct Sources {
        std::set<char32_t> from_faces;                             // the face's own files
        std::map<std::size_t, std::set<char32_t>> from_installed;  // by installed font
    };

    // finder, possibly null, names installed fonts for characters no open font has.
    explicit FontPlan(platform::FontFinder* finder);

    // In the atlas: the faces and sizes the window's pages draw with from the start, any
    // other once asked for.
    [[nodiscard]] bool baked(std::size_t slot) const { return baked_.at(slot); }
    // Bakes slot from the next bake on.
    void ask(std::size_t slot);
    // Notes c, which the font of slot lacks, for the next place_wanted().
    void want(std::size_t slot, char32_t c);
    // Some size or character was asked for since the last place_wanted().
    [[nodiscard]] bool pending() const { return pending_; }

    // Places every character wanted since the last call: the face's own files, or an installed
    // font, or none, where it stays U+FFFD. An emoji goes to a colour font first. True when the
    // atlas must be baked again: a character found a font or a new size was asked for.
    [[nodiscard]] bool place_wanted(GlyphCoverage& coverage);

    [[nodiscard]] const Sources& sources(std::size_t slot) const { return slots_.at(slot).sources; }
    // Every installed font opened so far, by its number.
    [[nodiscard]] const std::vector<InstalledFont>& installed() const { return installed_; }

  private:
    struct Slot {
        Sources sources;
        std::set<char32_t> wanted;   // every character ever wanted
        std::set<char32_t> waiting;  // of those, not placed yet
    };

    bool place(Slot& slot, FontFace face, char32_t c, GlyphCoverage& coverage);
    std::optional<std::size_t> installed_for(char32_t c, GlyphCoverage& coverage);
    std::optional<std::size_t> open(const platform::FontFileFace& where, char32_t c,
                                    GlyphCoverage& coverage);

    platform::FontFinder* finder_;
    std::array<Slot, SLOT_COUNT> slots_;
    std::array<bool, SLOT_COUNT> baked_{};
    bool pending_ = false;
    bool sizes_added_ = false;  // a face and size not baked before was asked for
    std::vector<InstalledFont> installed_;
    std::unordered_map<char32_t, std::optional<std::size_t>> found_;  // per character, once
};

}  // namespace app
