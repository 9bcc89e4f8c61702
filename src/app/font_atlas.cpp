// Bakes the type scale into the Dear ImGui atlas: system fonts first where the platform has
// them, then the built-in DejaVu faces and the symbol subset merged behind as fall-backs, and
// behind those, for characters some text wanted that none of them has, installed fonts found
// by coverage. Dear ImGui 1.90 bakes a whole atlas at once, so wanting a new character bakes it
// again; the program's own characters alone are baked at start, which keeps start-up short.
#include "app/font_atlas.hpp"

#include <ft2build.h>
#include <imgui_internal.h>
#include FT_FREETYPE_H
#include <misc/freetype/imgui_freetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/embedded_fonts.hpp"

namespace app {

namespace {

// What every font bakes at start: printable ASCII and every other character of the program's
// own texts, listed from the sources at build time. Static: ImFontConfig::GlyphRanges must
// outlive the atlas's building.
constexpr ImWchar UI_GLYPHS[] = {
#include "ui_glyphs.inc"
};

// Bytes of one font file; Dear ImGui copies them into the atlas.
struct FontBytes {
    const void* data = nullptr;
    int size = 0;
    const char* name = "";
    int index = 0;  // the face in a collection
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
    config.FontBuilderFlags = builder_flags;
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

// Appends the characters of set as inclusive pairs.
void append_ranges(std::vector<ImWchar>& out, const std::set<char32_t>& set) {
    for (auto it = set.begin(); it != set.end();) {
        const char32_t first = *it;
        char32_t last = first;
        while (++it != set.end() && *it == last + 1) {
            last = *it;
        }
        out.push_back(static_cast<ImWchar>(first));
        out.push_back(static_cast<ImWchar>(last));
    }
}

// A glyph of a colour bitmap font (emoji) at its one stored size: premultiplied BGRA.
struct ColourBitmap {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bgra;
};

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

constexpr std::size_t SLOT_COUNT = FONT_FACE_COUNT * TYPE_SCALE.size();

constexpr std::size_t size_index(float points) {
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

constexpr std::size_t slot_of(FontFace face, float points) {
    return static_cast<std::size_t>(face) * TYPE_SCALE.size() + size_index(points);
}

// The faces and sizes the window's pages draw with, baked at start. Any other is baked when
// first asked for, the nearest size standing in for one frame; a test keeps this list whole.
struct FaceSize {
    FontFace face;
    float points;
};
constexpr FaceSize BAKED_AT_START[] = {
    {FontFace::Regular, 24.0F}, {FontFace::Regular, 14.0F}, {FontFace::Regular, 13.5F},
    {FontFace::Regular, 13.0F}, {FontFace::Regular, 12.5F}, {FontFace::Regular, 12.0F},
    {FontFace::Regular, 11.5F}, {FontFace::Regular, 11.0F}, {FontFace::Bold, 24.0F},
    {FontFace::Bold, 22.0F},    {FontFace::Bold, 17.0F},    {FontFace::Bold, 16.0F},
    {FontFace::Bold, 14.0F},    {FontFace::Bold, 13.5F},    {FontFace::Bold, 13.0F},
    {FontFace::Bold, 12.0F},    {FontFace::Bold, 11.5F},    {FontFace::Bold, 11.0F},
    {FontFace::Mono, 12.0F},
};
using FaceFonts = std::array<std::array<ImFont*, TYPE_SCALE.size()>, FONT_FACE_COUNT>;

}  // namespace

// What the set keeps between bakes: the font files, which characters each font wanted and
// where each comes from.
struct FontSet::Baker {
    // An installed font that supplies characters none of the faces has.
    struct Fallback {
        platform::FontFileFace where;
        std::vector<char> bytes;
        FT_Face face = nullptr;
        bool colour = false;         // has colour glyphs
        bool bitmap_colour = false;  // colour bitmaps in fixed sizes: scaled by us
        std::string name;
        std::map<char32_t, ColourBitmap> bitmaps;  // rendered once each
    };
    // Characters one font of the set wanted beyond the program's own.
    struct Slot {
        std::set<char32_t> wanted;
        std::set<char32_t> from_faces;                   // one of the face's own files has it
        std::map<std::size_t, std::set<char32_t>> from;  // by index into fallbacks
        std::set<char32_t> placed;                       // of wanted, those looked for
    };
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
        int width;
        int height;
        int left;
        int top;
        float advance;
        float density;
        std::vector<unsigned char> alpha;
    };

    float scale = 1.0F;
    std::vector<char> proportional_file;
    std::vector<char> monospace_file;
    bool system_usable = true;
    platform::FontFinder* finder = nullptr;
    FT_Library library = nullptr;
    std::array<std::vector<FT_Face>, FONT_FACE_COUNT> face_files;  // for coverage
    bool faces_open = false;
    std::vector<std::unique_ptr<Fallback>> fallbacks;
    std::unordered_map<char32_t, std::optional<std::size_t>> found;  // per character, once
    std::array<Slot, SLOT_COUNT> slots;
    std::array<bool, SLOT_COUNT> baked = [] {
        std::array<bool, SLOT_COUNT> start{};
        for (const FaceSize& f : BAKED_AT_START) {
            start[slot_of(f.face, f.points)] = true;
        }
        return start;
    }();
    bool pending = false;
    bool sizes_added = false;                  // a face and size not baked before was asked for
    std::vector<std::vector<ImWchar>> ranges;  // the current build's glyph ranges
    std::vector<ColourGlyph> colour_glyphs;
    std::vector<ReplacementGlyph> replacements;
    std::array<FT_Face, FONT_FACE_COUNT> replacement_faces{};

    Baker() = default;
    Baker(const Baker&) = delete;
    Baker& operator=(const Baker&) = delete;
    ~Baker() {
        close_faces();
        for (FT_Face f : replacement_faces) {
            if (f != nullptr) {
                FT_Done_Face(f);
            }
        }
        for (auto& f : fallbacks) {
            if (f->face != nullptr) {
                FT_Done_Face(f->face);
            }
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }

    [[nodiscard]] FontBytes proportional() const {
        return system_usable
                   ? FontBytes{proportional_file.data(), static_cast<int>(proportional_file.size()),
                               "system proportional"}
                   : FontBytes{};
    }
    [[nodiscard]] FontBytes monospace() const {
        return system_usable
                   ? FontBytes{monospace_file.data(), static_cast<int>(monospace_file.size()),
                               "system monospace"}
                   : FontBytes{};
    }

    bool open_library() {
        if (library == nullptr && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
        }
        return library != nullptr;
    }

    // Each face's files, opened for asking which characters they have.
    void open_faces() {
        if (faces_open || !open_library()) {
            return;
        }
        faces_open = true;
        close_faces();
        const auto open = [&](std::size_t face, const FontBytes& bytes) {
            FT_Face f = nullptr;
            if (bytes.size > 0 &&
                FT_New_Memory_Face(library, static_cast<const FT_Byte*>(bytes.data), bytes.size,
                                   bytes.index, &f) == 0) {
                face_files[face].push_back(f);
            }
        };
        for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
            for (const FontBytes& bytes : chain(face)) {
                open(face, bytes);
            }
        }
    }

    void close_faces() {
        for (auto& files : face_files) {
            for (FT_Face f : files) {
                FT_Done_Face(f);
            }
            files.clear();
        }
    }

    // The files of a face in the order they are asked for a glyph; empty ones are skipped.
    // DejaVu Sans backs the monospace face for the Latin and Greek letters DejaVu Sans Mono
    // lacks.
    [[nodiscard]] std::vector<FontBytes> chain(std::size_t face) const {
        const FontBytes extra = embedded(symbols(), "symbols");
        switch (static_cast<FontFace>(face)) {
            case FontFace::Regular:
                return {proportional(), embedded(dejavu_sans(), "DejaVu Sans"), extra};
            case FontFace::Bold:
                return {proportional(), embedded(dejavu_sans_bold(), "DejaVu Sans Bold"), extra};
            case FontFace::Mono:
                return {monospace(), embedded(dejavu_sans_mono(), "DejaVu Sans Mono"),
                        embedded(dejavu_sans(), "DejaVu Sans"), extra};
        }
        return {};
    }

    // The installed font that has c, opened once; none when no usable font has it.
    std::optional<std::size_t> fallback_for(char32_t c) {
        if (const auto it = found.find(c); it != found.end()) {
            return it->second;
        }
        // An emoji takes only a colour font already open; the finder may know a better one.
        const bool colour = platform::prefers_colour(c);
        std::optional<std::size_t> result;
        for (std::size_t i = 0; i < fallbacks.size() && !result; ++i) {
            if (FT_Get_Char_Index(fallbacks[i]->face, c) != 0 &&
                (!colour || fallbacks[i]->colour)) {
                result = i;
            }
        }
        if (!result && finder != nullptr && open_library()) {
            if (const auto where = finder->font_for(c)) {
                result = open_fallback(*where, c);
            }
        }
        found.emplace(c, result);
        return result;
    }

    std::optional<std::size_t> open_fallback(const platform::FontFileFace& where, char32_t c) {
        for (std::size_t i = 0; i < fallbacks.size(); ++i) {
            if (fallbacks[i]->where == where) {
                if (FT_Get_Char_Index(fallbacks[i]->face, c) == 0) {
                    return std::nullopt;
                }
                return i;
            }
        }
        auto f = std::make_unique<Fallback>();
        f->where = where;
        f->bytes = read_file(where.path);
        if (f->bytes.empty() ||
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(f->bytes.data()),
                               static_cast<FT_Long>(f->bytes.size()), where.index, &f->face) != 0) {
            return std::nullopt;
        }
        f->colour = FT_HAS_COLOR(f->face);
        f->bitmap_colour = !FT_IS_SCALABLE(f->face) && f->colour && f->face->num_fixed_sizes > 0;
        f->name = where.path.substr(where.path.find_last_of("/\\") + 1);
        if ((!FT_IS_SCALABLE(f->face) && !f->bitmap_colour) || FT_Get_Char_Index(f->face, c) == 0) {
            FT_Done_Face(f->face);
            return std::nullopt;
        }
        fallbacks.push_back(std::move(f));
        return fallbacks.size() - 1;
    }

    // The colour bitmap of c at the font's largest stored size, rendered once.
    const ColourBitmap* colour_bitmap(Fallback& f, char32_t c) {
        if (const auto it = f.bitmaps.find(c); it != f.bitmaps.end()) {
            return it->second.width > 0 ? &it->second : nullptr;
        }
        ColourBitmap& out = f.bitmaps[c];
        int best = 0;
        for (int i = 1; i < f.face->num_fixed_sizes; ++i) {
            if (f.face->available_sizes[i].height > f.face->available_sizes[best].height) {
                best = i;
            }
        }
        if (FT_Select_Size(f.face, best) != 0 ||
            FT_Load_Char(f.face, c, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) {
            return nullptr;
        }
        const FT_Bitmap& bm = f.face->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) {
            return nullptr;
        }
        out.width = static_cast<int>(bm.width);
        out.height = static_cast<int>(bm.rows);
        out.bgra.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) *
                        4);
        for (int y = 0; y < out.height; ++y) {
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::copy(row, row + static_cast<std::ptrdiff_t>(out.width) * 4,
                      out.bgra.begin() + static_cast<std::ptrdiff_t>(y) * out.width * 4);
        }
        return &out;
    }

    // Places every newly wanted character: in the face's own files, in an installed font, or
    // nowhere. True when any found a font.
    bool classify() {
        open_faces();
        bool placed = false;
        for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
            Slot& s = slots[slot];
            const auto& files = face_files[slot / TYPE_SCALE.size()];
            for (const char32_t c : s.wanted) {
                if (!s.placed.insert(c).second) {
                    continue;
                }
                // Emoji in colour where an installed font has them, before the faces' own
                // monochrome ones.
                if (platform::prefers_colour(c)) {
                    if (const auto index = fallback_for(c); index && fallbacks[*index]->colour) {
                        s.from[*index].insert(c);
                        placed = true;
                        continue;
                    }
                }
                const bool own = std::any_of(files.begin(), files.end(), [&](FT_Face f) {
                    return FT_Get_Char_Index(f, c) != 0;
                });
                if (own) {
                    s.from_faces.insert(c);
                    placed = true;
                } else if (const auto index = fallback_for(c)) {
                    s.from[*index].insert(c);
                    placed = true;
                }
            }
        }
        return placed;
    }

    // Adds every face at every size to an empty atlas and builds it.
    bool build(ImFontAtlas& atlas, FaceFonts& fonts, bool with_fallbacks) {
        ranges.clear();
        colour_glyphs.clear();
        replacements.clear();
        ranges.reserve(SLOT_COUNT * 8);
        for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
            // No bold file among the system fonts: FreeType emboldens the regular one.
            const unsigned int bold = face == static_cast<std::size_t>(FontFace::Bold)
                                          ? ImGuiFreeTypeBuilderFlags_Bold
                                          : 0;
            const std::vector<FontBytes> files = chain(face);
            for (std::size_t size = 0; size < TYPE_SCALE.size(); ++size) {
                if (!baked[face * TYPE_SCALE.size() + size]) {
                    fonts[face][size] = nullptr;
                    continue;
                }
                const Slot& s = slots[face * TYPE_SCALE.size() + size];
                const float target = TYPE_SCALE[size] * scale;
                std::vector<ImWchar>& own =
                    ranges.emplace_back(std::begin(UI_GLYPHS), std::end(UI_GLYPHS) - 1);
                append_ranges(own, s.from_faces);
                own.push_back(0);
                bool first = true;
                for (std::size_t i = 0; i < files.size(); ++i) {
                    if (files[i].size == 0) {
                        continue;
                    }
                    // Only the system's regular file needs emboldening for the bold face.
                    add_font(atlas, files[i], target, !first, i == 0 ? bold : 0, own.data());
                    first = false;
                }
                ImFont* font = atlas.Fonts.back();
                fonts[face][size] = font;
                add_replacement_glyph(atlas, font, face, target);
                if (!with_fallbacks) {
                    continue;
                }
                for (const auto& [index, chars] : s.from) {
                    Fallback& f = *fallbacks[index];
                    if (f.bitmap_colour) {
                        add_colour_glyphs(atlas, font, f, chars, target);
                        continue;
                    }
                    std::vector<ImWchar>& r = ranges.emplace_back();
                    append_ranges(r, chars);
                    r.push_back(0);
                    const FontBytes bytes{f.bytes.data(), static_cast<int>(f.bytes.size()),
                                          f.name.c_str(), f.where.index};
                    add_font(atlas, bytes, target, true,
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
    void add_replacement_glyph(ImFontAtlas& atlas, ImFont* font, std::size_t face, float target) {
        FT_Face& f = replacement_faces[face];
        if (f == nullptr) {
            const EmbeddedFile file =
                face == static_cast<std::size_t>(FontFace::Bold)   ? dejavu_sans_bold()
                : face == static_cast<std::size_t>(FontFace::Mono) ? dejavu_sans_mono()
                                                                   : dejavu_sans();
            if (!open_library() ||
                FT_New_Memory_Face(library, file.data, static_cast<FT_Long>(file.size), 0, &f) !=
                    0) {
                f = nullptr;
                return;
            }
        }
        const BakeSize size = bake_size(target);
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.height = static_cast<FT_Long>(size.pixels * 64.0F * size.density);
        if (FT_Request_Size(f, &request) != 0 ||
            FT_Load_Char(f, IM_UNICODE_CODEPOINT_INVALID,
                         FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL | FT_LOAD_RENDER) != 0) {
            return;
        }
        const FT_Bitmap& bm = f->glyph->bitmap;
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) {
            return;
        }
        ReplacementGlyph g{};
        g.font = font;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.left = f->glyph->bitmap_left;
        g.top = f->glyph->bitmap_top;
        g.advance = static_cast<float>((f->glyph->advance.x + 63) / 64);
        g.density = size.density;
        g.alpha.resize(static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height));
        for (int y = 0; y < g.height; ++y) {
            const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::copy(row, row + g.width,
                      g.alpha.begin() + static_cast<std::ptrdiff_t>(y) * g.width);
        }
        g.rect = atlas.AddCustomRectFontGlyph(font, static_cast<ImWchar>(REPLACEMENT_SLOT), g.width,
                                              g.height, g.advance / g.density);
        replacements.push_back(std::move(g));
    }

    void paint_replacement_glyphs(ImFontAtlas& atlas) {
        for (const ReplacementGlyph& g : replacements) {
            const ImFontAtlasCustomRect* r = atlas.GetCustomRectByIndex(g.rect);
            for (int y = 0; y < g.height; ++y) {
                for (int x = 0; x < g.width; ++x) {
                    const unsigned char a =
                        g.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(g.width) +
                                static_cast<std::size_t>(x)];
                    const std::size_t at = static_cast<std::size_t>(r->Y + y) *
                                               static_cast<std::size_t>(atlas.TexWidth) +
                                           static_cast<std::size_t>(r->X + x);
                    if (atlas.TexPixelsAlpha8 != nullptr) {
                        atlas.TexPixelsAlpha8[at] = a;
                    } else {
                        atlas.TexPixelsRGBA32[at] = IM_COL32(255, 255, 255, a);
                    }
                }
            }
            // Where the builder puts its glyphs: the font's rounded ascent above the baseline.
            auto* glyph = const_cast<ImFontGlyph*>(
                g.font->FindGlyphNoFallback(static_cast<ImWchar>(REPLACEMENT_SLOT)));
            if (glyph != nullptr) {
                glyph->X0 = static_cast<float>(g.left) / g.density;
                glyph->X1 = glyph->X0 + static_cast<float>(g.width) / g.density;
                glyph->Y0 = IM_ROUND(g.font->Ascent) - static_cast<float>(g.top) / g.density;
                glyph->Y1 = glyph->Y0 + static_cast<float>(g.height) / g.density;
            }
        }
    }

    // Colour bitmaps are drawn into the atlas by us, a line high and as wide as they are in
    // proportion, centred on the line.
    void add_colour_glyphs(ImFontAtlas& atlas, ImFont* font, Fallback& f,
                           const std::set<char32_t>& chars, float target) {
        const BakeSize size = bake_size(target);
        for (const char32_t c : chars) {
            const ColourBitmap* bitmap = colour_bitmap(f, c);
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
    if (!built && baker.system_usable &&
        (!baker.proportional_file.empty() || !baker.monospace_file.empty())) {
        // A system file that FreeType rejects must not cost the window its text.
        atlas.Clear();
        baker.system_usable = false;
        baker.faces_open = false;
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
    // The renderer uploads RGBA: converted here, which at start is off the window's thread.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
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
    const std::size_t slot = slot_of(face, points);
    if (!baker_->baked[slot]) {
        baker_->baked[slot] = true;
        baker_->pending = true;
        baker_->sizes_added = true;
    }
    ImFont* nearest = nullptr;
    float distance = 0.0F;
    for (std::size_t i = 0; i < TYPE_SCALE.size(); ++i) {
        const float d = std::abs(TYPE_SCALE[i] - TYPE_SCALE[best]);
        if (sizes[i] != nullptr && (nearest == nullptr || d < distance)) {
            nearest = sizes[i];
            distance = d;
        }
    }
    return nearest != nullptr ? nearest : fonts[0][size_index(BODY_POINTS)];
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
        if (baker_->slots[slot].wanted.insert(c).second) {
            baker_->pending = true;
        }
    }
}

bool FontSet::has_wanted() const {
    return baker_ && baker_->pending;
}

bool FontSet::bake_wanted(ImGuiIO& io) {
    if (!has_wanted()) {
        return false;
    }
    baker_->pending = false;
    const bool sizes_added = std::exchange(baker_->sizes_added, false);
    if (!baker_->classify() && !sizes_added) {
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
    auto baker = std::make_unique<FontSet::Baker>();
    baker->scale = scale;
    baker->finder = finder;
    // Read once here; bakes read them in place.
    baker->proportional_file = read_file(system.proportional);
    baker->monospace_file = read_file(system.monospace);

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
