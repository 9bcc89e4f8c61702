// Bakes the type scale into the Dear ImGui atlas: system fonts first where the platform has
// them, then the built-in DejaVu faces and the symbol subset merged behind as fall-backs, and
// behind those, for characters some text wanted that none of them has, installed fonts found
// by coverage. Dear ImGui 1.90 bakes a whole atlas at once, so wanting a new character bakes it
// again; the program's own characters alone are baked at start, which keeps start-up short.
// Which file draws which character is the font plan's; the files are FontFiles'.
#include "app/fonts/font_atlas.hpp"

#include <imgui_internal.h>
#include <misc/freetype/imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "app/fonts/font_faces.hpp"
#include "app/fonts/font_files.hpp"

namespace app {

namespace {

// What every font bakes at start: printable ASCII and every other character of the program's
// own texts, listed from the sources at build time. Static: ImFontConfig::GlyphRanges must
// outlive the atlas's building.
constexpr ImWchar UI_GLYPHS[] = {
#include "ui_glyphs.inc"
};

// The atlas reads the font data in place: flagged as its own so that AddFont makes no copy of
// several hundred kilobytes per face and size, and given back by release_input before it would
// free it.
void add_font(ImFontAtlas& atlas, const FontBytes& font, float target, bool merge,
              unsigned int builder_flags, const ImWchar* ranges) {
    const BakeSize size = bake_size(target);
    ImFontConfig config;
    config.FontData = const_cast<void*>(font.data);
    config.FontDataSize = font.size;
    config.FontDataOwnedByAtlas = true;
    config.FontNo = font.index;
    config.SizePixels = size.pixels;
    config.RasterizerDensity = size.density;
    config.GlyphRanges = ranges;
    config.MergeMode = merge;
    // Light hinting fits glyphs to the pixel grid vertically only and leaves their widths as
    // designed, so text takes about as many points at 100 % as at 200 %.
    config.FontBuilderFlags = builder_flags | ImGuiFreeTypeBuilderFlags_LightHinting;
    // Snapping happens after building, in screen pixels rather than in baked units.
    config.PixelSnapH = false;
    config.OversampleH = 1;
    config.OversampleV = 1;
    std::snprintf(config.Name, sizeof config.Name, "%s, %.1f px", font.name,
                  static_cast<double>(target));
    atlas.AddFont(&config);
}

// Drops the font data the atlas reads, without freeing what it does not own.
void release_input(ImFontAtlas& atlas) {
    for (ImFontConfig& config : atlas.ConfigData) {
        config.FontDataOwnedByAtlas = false;
    }
    atlas.ClearInputData();
}

// U+FFFD is drawn under DEL, a code never shown as itself, as each font's fall-back glyph. Baked
// at its own code it would make every font's lookup tables span U+0000..U+FFFD: building those
// was most of the time the atlas took at start.
constexpr unsigned int REPLACEMENT_SLOT = 0x7F;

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
    font.FallbackChar = static_cast<ImWchar>(REPLACEMENT_SLOT);
    font.BuildLookupTable();  // advances changed, and the fall-back is the replacement glyph
}

// Appends chars as inclusive pairs, then the zero that ends a list of glyph ranges.
void end_ranges_with(std::vector<ImWchar>& out, const std::set<char32_t>& chars) {
    for (const auto& [first, last] : runs_of(chars)) {
        out.push_back(static_cast<ImWchar>(first));
        out.push_back(static_cast<ImWchar>(last));
    }
    out.push_back(0);
}

// Area-averages src into a w × h block of the RGBA32 atlas, straight alpha as the atlas holds.
void paint_scaled(const ColourBitmap& src, unsigned int* dst, int pitch, int w, int h) {
    for (int y = 0; y < h; ++y) {
        const int y0 = y * src.height / h;
        const int y1 = std::max(y0 + 1, (y + 1) * src.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * src.width / w;
            const int x1 = std::max(x0 + 1, (x + 1) * src.width / w);
            std::array<unsigned int, 4> sum{};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* p =
                    &src.bgra[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(src.width) +
                               static_cast<std::size_t>(x0)) *
                              4];
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    for (std::size_t k = 0; k < 4; ++k) {
                        sum[k] += p[k];
                    }
                }
            }
            const auto n = static_cast<unsigned int>((y1 - y0) * (x1 - x0));
            const unsigned int a = (sum[3] + n / 2) / n;
            const auto straight = [&](unsigned int premultiplied) {
                return a == 0 ? 0U : std::min(255U, (premultiplied * 255U + sum[3] / 2) / sum[3]);
            };
            dst[static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch) +
                static_cast<std::size_t>(x)] =
                IM_COL32(straight(sum[2]), straight(sum[1]), straight(sum[0]), a);
        }
    }
}

using FaceFonts = std::array<std::array<ImFont*, TYPE_SCALE.size()>, FONT_FACE_COUNT>;

}  // namespace

// What the set keeps between bakes: the font files, the plan of which file draws which
// character, and while an atlas is built, what it adds beside the toolkit's builder.
struct FontSet::Baker {
    // A colour glyph waiting for its pixels after the atlas is built.
    struct ColourGlyph {
        int rect;
        ImFont* font;
        char32_t c;
        const ColourBitmap* bitmap;
        int width;
        int height;
        float scale;
    };

    // The replacement character's coverage at one font's size, for its custom rectangle.
    struct ReplacementGlyph {
        int rect;
        ImFont* font;
        GrayGlyph glyph;
        float density;
    };

    Baker(float pixels_per_point, platform::FontFinder* finder, std::vector<char> proportional,
          std::vector<char> monospace)
        : scale(pixels_per_point),
          files(std::move(proportional), std::move(monospace)),
          plan(finder) {}

    float scale;
    FontFiles files;
    FontPlan plan;
    std::vector<std::vector<ImWchar>> ranges;  // the current build's glyph ranges
    std::vector<ColourGlyph> colour_glyphs;
    std::vector<ReplacementGlyph> replacements;

    // Adds every face at every size to an empty atlas and builds it.
    bool build(ImFontAtlas& atlas, FaceFonts& fonts, bool with_installed) {
        ranges.clear();
        colour_glyphs.clear();
        replacements.clear();
        ranges.reserve(SLOT_COUNT * 8);
        for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
            const FontFace font_face = static_cast<FontFace>(face);
            // No bold file among the system's or the installed fonts: FreeType emboldens them.
            const unsigned int bold =
                font_face == FontFace::Bold ? ImGuiFreeTypeBuilderFlags_Bold : 0;
            const std::vector<ChainFile> chain = files.chain(font_face);
            for (std::size_t size = 0; size < TYPE_SCALE.size(); ++size) {
                const std::size_t slot = slot_of(font_face, size);
                if (!plan.baked(slot)) {
                    fonts[face][size] = nullptr;
                    continue;
                }
                const FontPlan::Sources& sources = plan.sources(slot);
                const float target = TYPE_SCALE[size] * scale;
                std::vector<ImWchar>& own =
                    ranges.emplace_back(std::begin(UI_GLYPHS), std::end(UI_GLYPHS) - 1);
                end_ranges_with(own, sources.from_faces);
                bool first = true;
                for (const ChainFile& link : chain) {
                    add_font(atlas, files.bytes(link.file), target, !first,
                             link.embolden ? bold : 0, own.data());
                    first = false;
                }
                ImFont* font = atlas.Fonts.back();
                fonts[face][size] = font;
                add_replacement_glyph(atlas, font, font_face, target);
                if (!with_installed) {
                    continue;
                }
                for (const auto& [index, chars] : sources.from_installed) {
                    InstalledFace& f = files.installed(index);
                    if (f.bitmap_colour) {
                        add_colour_glyphs(atlas, font, f, chars, target);
                        continue;
                    }
                    std::vector<ImWchar>& r = ranges.emplace_back();
                    end_ranges_with(r, chars);
                    add_font(atlas, f.font_bytes(), target, true,
                             bold | (f.colour ? static_cast<unsigned int>(
                                                    ImGuiFreeTypeBuilderFlags_LoadColor)
                                              : 0U),
                             r.data());
                }
            }
        }
        const bool built = atlas.Build();
        if (built) {
            // While the atlas still knows its custom rectangles.
            paint_replacement_glyphs(atlas);
            paint_colour_glyphs(atlas);
        }
        release_input(atlas);
        return built;
    }

    // U+FFFD from the face's built-in font, rendered as the toolkit's FreeType builder renders
    // glyphs at this size, placed under REPLACEMENT_SLOT.
    void add_replacement_glyph(ImFontAtlas& atlas, ImFont* font, FontFace face, float target) {
        const BakeSize size = bake_size(target);
        auto glyph = files.render_replacement(face, freetype_height(size));
        if (!glyph) {
            return;
        }
        const int rect =
            atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(REPLACEMENT_SLOT), glyph->width,
                                         glyph->height, glyph->advance / size.density);
        replacements.push_back({rect, font, std::move(*glyph), size.density});
    }

    void paint_replacement_glyphs(ImFontAtlas& atlas) {
        for (const ReplacementGlyph& r : replacements) {
            const GrayGlyph& g = r.glyph;
            const ImFontAtlasCustomRect* rect = atlas.GetCustomRectByIndex(r.rect);
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    const unsigned char a =
                        g.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                                static_cast<std::size_t>(x)];
                    const std::size_t at = static_cast<std::size_t>(rect->Y + y) *
                                               static_cast<std::size_t>(atlas.TexWidth) +
                                           static_cast<std::size_t>(rect->X + x);
                    if (atlas.TexPixelsAlpha8 != nullptr) {
                        atlas.TexPixelsAlpha8[at] = a;
                    } else {
                        atlas.TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, a);
                    }
                }
            }
            // Where the builder puts its glyphs: the font's rounded ascent above the baseline.
            auto* glyph = const_cast<ImFontGlyph*>(
                r.font->FindGlyphNoFallback(static_cast<ImWchar>(REPLACEMENT_SLOT)));
            if (glyph != nullptr) {
                glyph->X0 = static_cast<float>(g.left) / r.density;
                glyph->X1 = glyph->X0 + static_cast<float>(g.width) / r.density;
                glyph->Y0 = IM_ROUND(r.font->Ascent) - static_cast<float>(g.top) / r.density;
                glyph->Y1 = glyph->Y0 + static_cast<float>(g.height) / r.density;
            }
        }
    }

    // Colour bitmaps are drawn into the atlas by us, a line high and as wide as they are in
    // proportion, centred on the line.
    void add_colour_glyphs(ImFontAtlas& atlas, ImFont* font, InstalledFace& f,
                           const std::set<char32_t>& chars, float target) {
        const BakeSize size = bake_size(target);
        for (const char32_t c : chars) {
            const ColourBitmap* bitmap = f.colour_bitmap(c);
            if (bitmap == nullptr) {
                continue;
            }
            const int h = std::max(1, static_cast<int>(std::lround(target)));
            const int w =
                std::max(1, static_cast<int>(std::lround(static_cast<float>(h) *
                                                         static_cast<float>(bitmap->width) /
                                                         static_cast<float>(bitmap->height))));
            const int rect = atlas.AddCustomRectFontGlyph(
                font, static_cast<ImWchar>(c), w, h, static_cast<float>(w) / size.scale, {0, 0});
            colour_glyphs.push_back({rect, font, c, bitmap, w, h, size.scale});
        }
    }

    void paint_colour_glyphs(ImFontAtlas& atlas) {
        if (colour_glyphs.empty()) {
            return;
        }
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
        auto* texels = reinterpret_cast<unsigned int*>(pixels);
        for (const ColourGlyph& g : colour_glyphs) {
            const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
            paint_scaled(*g.bitmap, texels + static_cast<std::ptrdiff_t>(r->Y) * width + r->X,
                         width, g.width, g.height);
            // Screen pixels one to one at the font's scale, the line's height centred.
            auto* glyph =
                const_cast<ImFontGlyph*>(g.font->FindGlyphNoFallback(static_cast<ImWchar>(g.c)));
            if (glyph != nullptr) {
                glyph->Colored = 1;
                glyph->X1 = glyph->X0 + static_cast<float>(g.width) / g.scale;
                glyph->Y0 = (g.font->FontSize - static_cast<float>(g.height) / g.scale) * 0.5F;
                glyph->Y1 = glyph->Y0 + static_cast<float>(g.height) / g.scale;
            }
        }
    }
};

namespace {

// Builds the atlas from what baker holds, with as much of it as FreeType accepts: without the
// system's files if they fail, then without installed fall-backs too.
bool rebuild(ImGuiIO& io, FontSet::Baker& baker, FaceFonts& fonts) {
    ImFontAtlas& atlas = *io.Fonts;
    io.FontDefault = nullptr;
    atlas.Clear();
    bool built = baker.build(atlas, fonts, true);
    if (!built && baker.files.uses_system_files()) {
        atlas.Clear();
        baker.files.drop_system_files();
        built = baker.build(atlas, fonts, true);
    }
    if (!built) {
        atlas.Clear();
        built = baker.build(atlas, fonts, false);
    }
    if (!built) {
        atlas.Clear();
        return false;
    }
    for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
        for (std::size_t size = 0; size < TYPE_SCALE.size(); ++size) {
            if (fonts[face][size] != nullptr) {
                snap_to_pixels(*fonts[face][size], TYPE_SCALE[size] * baker.scale);
            }
        }
    }
    // The renderer uploads RGBA: converted here, which at start is off the window's thread. The
    // alpha copy is not needed after that.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    IM_FREE(atlas.TexPixelsAlpha8);
    atlas.TexPixelsAlpha8 = nullptr;
    return true;
}

}  // namespace

SystemFonts default_system_fonts() {
#ifdef _WIN32
    return {R"(C:\Windows\Fonts\segoeui.ttf)", R"(C:\Windows\Fonts\consola.ttf)"};
#else
    return {};
#endif
}

FontSet::FontSet() = default;
FontSet::~FontSet() = default;
FontSet::FontSet(FontSet&&) noexcept = default;
FontSet& FontSet::operator=(FontSet&&) noexcept = default;

ImFont* FontSet::get(FontFace face, float points) const {
    const auto& sizes = fonts.at(static_cast<std::size_t>(face));
    const std::size_t best = size_index(points);
    if (sizes[best] != nullptr || !baker_) {
        return sizes[best];
    }
    // Not baked yet: from the next frame on; till then the nearest size of the face.
    baker_->plan.ask(slot_of(face, best));
    std::array<bool, TYPE_SCALE.size()> available{};
    std::transform(sizes.begin(), sizes.end(), available.begin(),
                   [](const ImFont* font) { return font != nullptr; });
    const auto nearest = nearest_available(available, best);
    return nearest ? sizes[*nearest] : fonts[0][size_index(BODY_POINTS)];
}

void FontSet::want(const ImFont* font, std::string_view utf8) {
    if (!baker_ || font == nullptr) {
        return;
    }
    std::size_t slot = SLOT_COUNT;
    for (std::size_t i = 0; i < SLOT_COUNT && slot == SLOT_COUNT; ++i) {
        if (fonts[i / TYPE_SCALE.size()][i % TYPE_SCALE.size()] == font) {
            slot = i;
        }
    }
    if (slot == SLOT_COUNT) {
        return;
    }
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;  // printable ASCII is always baked; control characters are not drawn
            continue;
        }
        unsigned int c = 0;
        p += std::max(1, ImTextCharFromUtf8(&c, p, end));
        if (c == IM_UNICODE_CODEPOINT_INVALID ||
            font->FindGlyphNoFallback(static_cast<ImWchar>(c))) {
            continue;
        }
        baker_->plan.want(slot, static_cast<char32_t>(c));
    }
}

bool FontSet::has_wanted() const {
    return baker_ && baker_->plan.pending();
}

bool FontSet::bake_wanted(ImGuiIO& io) {
    if (!has_wanted()) {
        return false;
    }
    if (!baker_->plan.place_wanted(baker_->files)) {
        return false;  // no font has any of them: U+FFFD stays
    }
    FaceFonts rebuilt{};
    if (!rebuild(io, *baker_, rebuilt)) {
        fonts = {};
        return true;
    }
    fonts = rebuilt;
    io.FontDefault = get(FontFace::Regular, BODY_POINTS);
    return true;
}

bool load_fonts(ImGuiIO& io, float scale, FontSet& out, const SystemFonts& system,
                platform::FontFinder* finder) {
    out = FontSet{};
    io.FontDefault = nullptr;
    io.Fonts->Clear();
    if (!(scale > 0.0F) || !std::isfinite(scale)) {
        return false;
    }
    // Read once here; bakes read them in place.
    auto baker = std::make_unique<FontSet::Baker>(
        scale, finder, read_font_file(system.proportional), read_font_file(system.monospace));

    FaceFonts fonts{};
    if (!rebuild(io, *baker, fonts)) {
        return false;
    }
    out.scale = scale;
    out.fonts = fonts;
    out.baker_ = std::move(baker);
    io.FontDefault = out.get(FontFace::Regular, BODY_POINTS);
    return true;
}

}  // namespace app
