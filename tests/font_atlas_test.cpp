// Checks the baked font atlas: every face at every size of the type scale, every character of
// the common blocks present in each once shown, and system fonts taking precedence only when
// usable. Headless: a Dear ImGui context without a window or renderer.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fonts/embedded_fonts.hpp"
#include "app/fonts/font_atlas.hpp"

namespace {

using app::FontFace;

constexpr std::array<FontFace, 3> FACES{FontFace::Regular, FontFace::Bold, FontFace::Mono};

struct Range {
    ImWchar first;
    ImWchar last;
};

// Assigned characters of the required blocks; holes are unassigned code points, plus the four
// invisible bidi isolates U+2066..U+2069.
constexpr auto REQUIRED = std::to_array<Range>({
    {0x0020, 0x007E},  // Basic Latin
    {0x00A0, 0x00FF},  // Latin-1 Supplement
    {0x0100, 0x017F},  // Latin Extended-A
    {0x0180, 0x024F},  // Latin Extended-B
    {0x0370, 0x0377},
    {0x037A, 0x037F},
    {0x0384, 0x038A},
    {0x038C, 0x038C},
    {0x038E, 0x03A1},
    {0x03A3, 0x03FF},  // Greek and Coptic
    {0x0400, 0x04FF},  // Cyrillic
    {0x2000, 0x2064},
    {0x206A, 0x206F},  // General Punctuation
    {0x2192, 0x2192},  // →
    {0x2139, 0x2139},
    {0x26A0, 0x26A0},
    {0x2714, 0x2714},
    {0x274C, 0x274C},  // ℹ ⚠ ✔ ❌
});

// The symbols the window draws must have ink, not just an entry.
constexpr auto INKED =
    std::to_array<ImWchar>({0x00D7, 0x2192, 0x2139, 0x26A0, 0x2714, 0x274C, 0x2013, 0x2014, 0x201E,
                            0x201D, 0x2026, 0x2022, 0x0105});

class FontAtlasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(1200.0F, 760.0F);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    static float advance(const ImFont* font, ImWchar c) {
        const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
        return glyph == nullptr ? -1.0F : glyph->AdvanceX;
    }
};

TEST_F(FontAtlasTest, EveryFaceAndSizeHasEveryRequiredCharacter) {
    for (const float scale : {1.0F, 2.0F}) {
        SCOPED_TRACE(scale);
        app::FontSet set;
        ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), scale, set, app::SystemFonts{}));
        for (const FontFace face : FACES) {
            for (const float points : app::TYPE_SCALE) {
                (void)set.get(face, points);  // every size, not only those baked at start
            }
        }
        ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
        // The broad blocks are baked once some text shows them.
        std::string shown;
        for (const Range& range : REQUIRED) {
            for (ImWchar c = range.first; c <= range.last; ++c) {
                char utf8[5] = {};
                ImTextCharToUtf8(utf8, c);
                shown += utf8;
            }
        }
        for (const auto& sizes : set.fonts) {
            for (const ImFont* font : sizes) {
                set.want(font, shown);
            }
        }
        ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
        EXPECT_EQ(set.scale, scale);
        EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size,
                  static_cast<int>(FACES.size() * app::TYPE_SCALE.size()));
        for (const FontFace face : FACES) {
            for (const float points : app::TYPE_SCALE) {
                SCOPED_TRACE(testing::Message()
                             << "face " << static_cast<int>(face) << " at " << points << " pt");
                const ImFont* font = set.get(face, points);
                ASSERT_NE(font, nullptr);
                EXPECT_NEAR(font->FontSize * font->Scale, points * scale, 1e-4);
                int missing = 0;
                for (const Range& range : REQUIRED) {
                    for (ImWchar c = range.first; c <= range.last; ++c) {
                        if (font->FindGlyphNoFallback(c) == nullptr && ++missing <= 5) {
                            ADD_FAILURE() << "no glyph for U+" << std::hex << c;
                        }
                    }
                }
                EXPECT_EQ(missing, 0);
                for (const ImWchar c : INKED) {
                    const ImFontGlyph* glyph = font->FindGlyphNoFallback(c);
                    ASSERT_NE(glyph, nullptr) << std::hex << c;
                    EXPECT_TRUE(glyph->Visible) << std::hex << c;
                    EXPECT_GT(glyph->AdvanceX, 0.0F) << std::hex << c;
                }
                // Whatever no font has is drawn as U+FFFD, which is the fall-back glyph.
                const ImFontGlyph* replacement = font->FindGlyph(0xFFFD);
                ASSERT_NE(replacement, nullptr);
                EXPECT_EQ(replacement, font->FindGlyph(0x10FFFD));
                EXPECT_TRUE(replacement->Visible);
                EXPECT_NE(replacement->Codepoint, static_cast<unsigned int>('?'));
                EXPECT_GT(replacement->AdvanceX, 0.0F);
                // Sharp: from a whole-pixel pen position every glyph lands on whole pixels.
                for (const ImFontGlyph& glyph : font->Glyphs) {
                    for (const float v : {glyph.X0, glyph.Y0, glyph.AdvanceX}) {
                        const float on_screen = v * font->Scale;
                        ASSERT_NEAR(on_screen, std::round(on_screen), 1e-3)
                            << "U+" << std::hex << glyph.Codepoint;
                    }
                }
            }
        }
    }
}

TEST_F(FontAtlasTest, FacesDifferAndSizesAreDistinct) {
    app::FontSet set;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{}));
    const ImFont* regular = set.get(FontFace::Regular, 13.0F);
    const ImFont* bold = set.get(FontFace::Bold, 13.0F);
    const ImFont* mono = set.get(FontFace::Mono, 13.0F);
    const char* sample = "Wybierz obraz do pracy";
    EXPECT_GT(bold->CalcTextSizeA(13.0F, FLT_MAX, 0.0F, sample).x,
              regular->CalcTextSizeA(13.0F, FLT_MAX, 0.0F, sample).x * 1.05F);
    EXPECT_EQ(advance(mono, 'i'), advance(mono, 'm'));
    EXPECT_LT(advance(regular, 'i'), advance(regular, 'm'));
    // Half-point steps of the scale keep their size at scale 1 and really are larger.
    const ImFont* half = set.get(FontFace::Regular, 13.5F);
    EXPECT_FLOAT_EQ(half->FontSize * half->Scale, 13.5F);
    // Advances are whole pixels: a long text shows the half point where a letter or a short
    // text may not.
    const char* line =
        "Wybierz obraz w formacie PNG, BMP lub JPG. Bezstratny zapis LSB gwarantuje dane.";
    EXPECT_GT(half->CalcTextSizeA(13.5F, FLT_MAX, 0.0F, line).x,
              regular->CalcTextSizeA(13.0F, FLT_MAX, 0.0F, line).x);
    EXPECT_EQ(ImGui::GetIO().FontDefault, regular);
}

TEST_F(FontAtlasTest, GetPicksTheNearestSizeOfTheScale) {
    app::FontSet set;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{}));
    struct Case {
        float asked;
        float expected;
    };
    for (const Case c : {Case{13.2F, 13.0F}, Case{13.4F, 13.5F}, Case{40.0F, 24.0F},
                         Case{8.0F, 11.0F}, Case{16.4F, 16.0F}, Case{19.0F, 17.0F}}) {
        const ImFont* font = set.get(FontFace::Bold, c.asked);
        EXPECT_FLOAT_EQ(font->FontSize * font->Scale, c.expected) << c.asked;
    }
}

TEST_F(FontAtlasTest, ReloadingReplacesTheAtlas) {
    app::FontSet set;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{}));
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.5F, set, app::SystemFonts{}));
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const int at_start = atlas.Fonts.Size;
    // One copy of the pixels is kept for the renderer, in the form it uploads.
    EXPECT_NE(atlas.TexPixelsRGBA32, nullptr);
    EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
    // A size the pages do not use is baked once asked for; the nearest stands in till then.
    const ImFont* mono = set.get(FontFace::Mono, 24.0F);
    EXPECT_FLOAT_EQ(mono->FontSize * mono->Scale, 18.0F);
    EXPECT_TRUE(set.has_wanted());
    ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
    mono = set.get(FontFace::Mono, 24.0F);
    EXPECT_FLOAT_EQ(mono->FontSize * mono->Scale, 36.0F);
    EXPECT_EQ(atlas.Fonts.Size, at_start + 1);
    // A frame renders with the new atlas.
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    ASSERT_NE(pixels, nullptr);
    ImGui::GetIO().DeltaTime = 1.0F / 60.0F;
    ImGui::NewFrame();
    ImGui::PushFont(set.get(FontFace::Bold, 17.0F));
    ImGui::TextUnformatted("Zażółć gęślą jaźń → ❌ ✔ ⚠ ℹ");
    ImGui::PopFont();
    ImGui::Render();
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

// Stands in for a system font: any real file whose 'i' is as wide as its 'm'.
const std::string MONOSPACED_TTF = LQ_TEST_MONOSPACED_TTF;

TEST_F(FontAtlasTest, SystemFontComesFirstAndBuiltInFontsFillItsGaps) {
    app::FontSet builtin;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, builtin, app::SystemFonts{}));
    const float builtin_mono_m = advance(builtin.get(FontFace::Mono, 13.0F), 'M');

    app::FontSet set;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set,
                                app::SystemFonts{MONOSPACED_TTF, "/nonexistent/consola.ttf"}));
    // A letter the stand-in lacks, baked on demand from the built-in fonts behind it.
    set.want(set.get(FontFace::Regular, 13.0F), "\u01C4");
    set.want(set.get(FontFace::Bold, 13.0F), "\u01C4");
    ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
    const ImFont* regular = set.get(FontFace::Regular, 13.0F);
    EXPECT_EQ(advance(regular, 'i'), advance(regular, 'm'));
    // Emboldened from the same file, so still monospaced.
    const ImFont* bold = set.get(FontFace::Bold, 13.0F);
    EXPECT_EQ(advance(bold, 'i'), advance(bold, 'm'));
    // The stand-in lacks ❌ and ℹ; the built-in fonts behind it supply them.
    for (const ImWchar c : {ImWchar{0x274C}, ImWchar{0x2139}, ImWchar{0x01C4}}) {
        EXPECT_NE(regular->FindGlyphNoFallback(c), nullptr) << std::hex << c;
        EXPECT_NE(bold->FindGlyphNoFallback(c), nullptr) << std::hex << c;
    }
    // The missing monospace file is skipped silently.
    EXPECT_EQ(advance(set.get(FontFace::Mono, 13.0F), 'M'), builtin_mono_m);
}

TEST_F(FontAtlasTest, UnusableSystemFontFallsBackToBuiltIn) {
    const std::filesystem::path junk =
        std::filesystem::temp_directory_path() / "lq_font_atlas_test_not_a_font.ttf";
    {
        std::ofstream out(junk, std::ios::binary);
        out << "this is not a font file, only text pretending to be one";
    }
    app::FontSet set;
    const bool loaded =
        app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{junk.string(), junk.string()});
    std::filesystem::remove(junk);
    ASSERT_TRUE(loaded);
    const ImFont* regular = set.get(FontFace::Regular, 13.0F);
    EXPECT_LT(advance(regular, 'i'), advance(regular, 'm'));
    EXPECT_NE(regular->FindGlyphNoFallback(0x274C), nullptr);
}

TEST_F(FontAtlasTest, RejectsScaleThatIsNotPositive) {
    for (const float scale : {0.0F, -1.0F, std::nanf("")}) {
        app::FontSet set;
        EXPECT_FALSE(app::load_fonts(ImGui::GetIO(), scale, set, app::SystemFonts{}));
        EXPECT_EQ(set.get(FontFace::Regular, 13.0F), nullptr);
    }
}

TEST(EmbeddedFiles, AreTheFontsAndTheIcon) {
    // TrueType files start with version 1.0; PNG with its fixed signature.
    const std::string ttf_magic("\x00\x01\x00\x00", 4);
    for (const app::EmbeddedFile file :
         {app::dejavu_sans(), app::dejavu_sans_bold(), app::dejavu_sans_mono(), app::symbols()}) {
        ASSERT_GT(file.size, 1000U);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data), 4), ttf_magic);
    }
    const app::EmbeddedFile icon = app::icon_png();
    ASSERT_GT(icon.size, 33U);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(icon.data), 8), "\x89PNG\r\n\x1a\n");
    // IHDR: 256 x 256, 8-bit, colour type 6 (RGBA), not interlaced.
    const unsigned char* ihdr = icon.data + 16;
    const std::vector<unsigned char> expected{0, 0, 1, 0, 0, 0, 1, 0, 8, 6, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(ihdr, ihdr + 13), expected);
    // The symbol subset stays a cut, not the whole 2 MB Symbola.
    EXPECT_LT(app::symbols().size, 64U * 1024U);
}

}  // namespace
