// Bakes the type scale into the Dear ImGui atlas: system fonts first where the platform has
// them, then the built-in DejaVu faces and the symbol subset merged behind as fall-backs.
#include "app/font_atlas.hpp"

#include <misc/freetype/imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "app/embedded_fonts.hpp"

namespace app {

namespace {

// ImFontConfig::GlyphRanges must outlive the atlas, hence static storage.
constexpr std::array<ImWchar, 23> GLYPH_RANGES{
    0x0020, 0x007E,  // Basic Latin
    0x00A0, 0x024F,  // Latin-1 Supplement (with ×), Latin Extended-A and B
    0x0370, 0x03FF,  // Greek and Coptic
    0x0400, 0x04FF,  // Cyrillic
    0x2000, 0x206F,  // General Punctuation: – — „ ” … •
    0x2139, 0x2139,  // ℹ
    0x2192, 0x2192,  // →
    0x26A0, 0x26A0,  // ⚠
    0x2714, 0x2714,  // ✔
    0x274C, 0x274C,  // ❌
    0xFFFD, 0xFFFD,  // replacement character, also the atlas's fall-back glyph
    0,
};

// Bytes of one font file; Dear ImGui copies them into the atlas.
struct FontBytes {
    const void* data = nullptr;
    int size = 0;
    const char* name = "";
};

FontBytes embedded(EmbeddedFile file, const char* name) {
    return {file.data, static_cast<int>(file.size), name};
}

std::vector<char> read_file(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    return bytes;
}

// Dear ImGui 1.90 bakes whole-pixel heights only. A size like 13.5 px is baked at 13 px with a
// rasterizer density of 13.5 / 13, so FreeType draws real 13.5 px glyphs, and the font gets
// Scale 13.5 / 13 so they reach the screen one texel per pixel (see snap_to_pixels).
struct BakeSize {
    float pixels;   // whole pixels, what the atlas records as FontSize
    float density;  // rasterizer density reaching the target height
    float scale;    // ImFont::Scale: FontSize * scale is the target height
};

BakeSize bake_size(float target) {
    const float pixels = std::max(1.0F, std::floor(target));
    // FreeType gets the height in 1/64 px, truncated: aim a quarter unit above it.
    const float units = std::round(target * 64.0F);
    if (units == pixels * 64.0F) {
        return {pixels, 1.0F, 1.0F};
    }
    return {pixels, (units + 0.25F) / (pixels * 64.0F), target / pixels};
}

void add_font(ImFontAtlas& atlas, const FontBytes& font, float target, bool merge,
              unsigned int builder_flags) {
    const BakeSize size = bake_size(target);
    ImFontConfig config;
    // AddFont copies data it does not own; the const_cast only satisfies its void* field.
    config.FontData = const_cast<void*>(font.data);
    config.FontDataSize = font.size;
    config.FontDataOwnedByAtlas = false;
    config.SizePixels = size.pixels;
    config.RasterizerDensity = size.density;
    config.GlyphRanges = GLYPH_RANGES.data();
    config.MergeMode = merge;
    config.FontBuilderFlags = builder_flags;
    // Snapping happens after building, in screen pixels rather than in baked units.
    config.PixelSnapH = false;
    config.OversampleH = 1;
    config.OversampleV = 1;
    std::snprintf(config.Name, sizeof config.Name, "%s, %.1f px", font.name,
                  static_cast<double>(target));
    atlas.AddFont(&config);
}

float snap(float v, float scale) {
    return std::round(v * scale) / scale;
}

// Puts every glyph's corner and advance on whole screen pixels at the font's scale, so text
// drawn from a whole-pixel position samples the atlas one texel per pixel: sharp, not blurred.
void snap_to_pixels(ImFont& font, float target) {
    const BakeSize size = bake_size(target);
    font.Scale = size.scale;
    for (ImFontGlyph& glyph : font.Glyphs) {
        const float dx = snap(glyph.X0, size.scale) - glyph.X0;
        const float dy = snap(glyph.Y0, size.scale) - glyph.Y0;
        glyph.X0 += dx;
        glyph.X1 += dx;
        glyph.Y0 += dy;
        glyph.Y1 += dy;
        glyph.AdvanceX = snap(glyph.AdvanceX, size.scale);
    }
    font.BuildLookupTable();  // advances changed
}

using FaceFonts = std::array<std::array<ImFont*, TYPE_SCALE.size()>, FONT_FACE_COUNT>;

// Adds every face at every size to an empty atlas and builds it.
bool build_atlas(ImFontAtlas& atlas, float scale, const FontBytes& proportional,
                 const FontBytes& monospace, FaceFonts& fonts) {
    const FontBytes sans = embedded(dejavu_sans(), "DejaVu Sans");
    const FontBytes sans_bold = embedded(dejavu_sans_bold(), "DejaVu Sans Bold");
    const FontBytes mono = embedded(dejavu_sans_mono(), "DejaVu Sans Mono");
    const FontBytes extra = embedded(symbols(), "symbols");

    // Each face: an optional system font, then built-in fonts in order; the first font that has
    // a glyph wins. DejaVu Sans backs the monospace face for the Latin and Greek letters that
    // DejaVu Sans Mono lacks.
    struct Layer {
        const FontBytes* font;
        unsigned int flags;
    };
    const std::array<std::vector<Layer>, FONT_FACE_COUNT> chains{{
        {{&proportional, 0}, {&sans, 0}, {&extra, 0}},
        // No bold file among the system fonts: FreeType emboldens the regular one.
        {{&proportional, ImGuiFreeTypeBuilderFlags_Bold}, {&sans_bold, 0}, {&extra, 0}},
        {{&monospace, 0}, {&mono, 0}, {&sans, 0}, {&extra, 0}},
    }};

    for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
        for (std::size_t size = 0; size < TYPE_SCALE.size(); ++size) {
            const float target = TYPE_SCALE[size] * scale;
            bool first = true;
            for (const Layer& layer : chains[face]) {
                if (layer.font->size == 0) {
                    continue;
                }
                add_font(atlas, *layer.font, target, !first, layer.flags);
                first = false;
            }
            fonts[face][size] = atlas.Fonts.back();
        }
    }
    return atlas.Build();
}

}  // namespace

const ImWchar* font_glyph_ranges() {
    return GLYPH_RANGES.data();
}

SystemFonts default_system_fonts() {
#ifdef _WIN32
    return {R"(C:\Windows\Fonts\segoeui.ttf)", R"(C:\Windows\Fonts\consola.ttf)"};
#else
    return {};
#endif
}

ImFont* FontSet::get(FontFace face, float points) const {
    const auto& sizes = fonts.at(static_cast<std::size_t>(face));
    std::size_t best = 0;
    for (std::size_t i = 1; i < TYPE_SCALE.size(); ++i) {
        if (std::abs(TYPE_SCALE[i] - points) < std::abs(TYPE_SCALE[best] - points)) {
            best = i;
        }
    }
    return sizes[best];
}

bool load_fonts(ImGuiIO& io, float scale, FontSet& out, const SystemFonts& system) {
    out = FontSet{};
    io.FontDefault = nullptr;
    ImFontAtlas& atlas = *io.Fonts;
    atlas.Clear();
    if (!(scale > 0.0F) || !std::isfinite(scale)) {
        return false;
    }

    // Read once here; the atlas keeps its own copies.
    const std::vector<char> proportional_file = read_file(system.proportional);
    const std::vector<char> monospace_file = read_file(system.monospace);
    const FontBytes proportional{proportional_file.data(),
                                 static_cast<int>(proportional_file.size()), "system proportional"};
    const FontBytes monospace{monospace_file.data(), static_cast<int>(monospace_file.size()),
                              "system monospace"};

    FaceFonts fonts{};
    bool built = build_atlas(atlas, scale, proportional, monospace, fonts);
    if (!built && (proportional.size > 0 || monospace.size > 0)) {
        // A system file that FreeType rejects must not cost the window its text.
        atlas.Clear();
        built = build_atlas(atlas, scale, FontBytes{}, FontBytes{}, fonts);
    }
    if (!built) {
        atlas.Clear();
        return false;
    }
    for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
        for (std::size_t size = 0; size < TYPE_SCALE.size(); ++size) {
            snap_to_pixels(*fonts[face][size], TYPE_SCALE[size] * scale);
        }
    }
    // The copied font files are needed only for building: tens of megabytes at this point.
    atlas.ClearInputData();

    out.scale = scale;
    out.fonts = fonts;
    io.FontDefault = out.get(FontFace::Regular, BODY_POINTS);
    return true;
}

}  // namespace app
