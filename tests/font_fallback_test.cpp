// Characters beyond the program's own texts: baked when some text first shows them, from the
// built-in faces or else from installed fonts (emoji in colour), each looked for once, and
// U+FFFD for what no font has. Needs fonts-noto-color-emoji and fonts-wqy-microhei.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/fonts/font_atlas.hpp"
#include "platform/font_finder.hpp"
#include "support/workflow_fixture.hpp"
#include "ui_harness.hpp"

namespace {

namespace fs = std::filesystem;
using app::FontFace;
using platform::FontFileFace;

// SetUp and the folder test both check these two paths. If either file is absent, those tests skip
// instead of failing.
const fs::path EMOJI_FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const fs::path CJK_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

constexpr char32_t HAN = 0x4E2D;        // 中
constexpr char32_t GRINNING = 0x1F600;  // 😀
constexpr char32_t NOWHERE = 0x10FFFD;  // private use: no font has it

// The system's finder, with a record of what it was asked and what it answered.
class RecordingFinder final : public platform::FontFinder {
  public:
    // Counts every question for each character and keeps the last answer, so a test can show how
    // often a character reached the system finder and which file came back. The answer itself is
    // passed on unchanged.
    std::optional<FontFileFace> font_for(char32_t c) override {
        ++asked[c];
        auto answer = inner_->font_for(c);
        answers[c] = answer;
        return answer;
    }
    std::map<char32_t, int> asked;
    std::map<char32_t, std::optional<FontFileFace>> answers;

  private:
    // Each recorder owns its own system finder, made when the recorder is constructed.
    std::unique_ptr<platform::FontFinder> inner_ = platform::system_font_finder();
};

class FontFallbackTest : public ::testing::Test {
  protected:
    // The skip happens before any toolkit context exists, which is why TearDown checks for a
    // current context before destroying one.
    void SetUp() override {
        if (!fs::exists(EMOJI_FONT) || !fs::exists(CJK_FONT)) {
            GTEST_SKIP() << "install fonts-noto-color-emoji and fonts-wqy-microhei";
        }
        ImGui::CreateContext();
        // No settings file is read or written, so one run cannot affect the next.
        ImGui::GetIO().IniFilename = nullptr;
    }
    void TearDown() override {
        // A skipped test never created a context, and the window test destroys this one first, so
        // there may be nothing to destroy here.
        if (ImGui::GetCurrentContext() != nullptr) {
            ImGui::DestroyContext();
        }
    }
    // FindGlyphNoFallback returns null for a code point the font lacks instead of substituting the
    // fallback glyph, which is how these tests tell baked from missing. The cast keeps code points
    // above U+FFFF, such as GRINNING, only when ImWchar is 32 bits wide.
    static const ImFontGlyph* glyph(const ImFont* font, char32_t c) {
        return font->FindGlyphNoFallback(static_cast<ImWchar>(c));
    }
};

TEST_F(FontFallbackTest, StartBakesOnlyTheProgramsOwnCharactersIntoASmallAtlas) {
    // Both scales load into the same IO atlas, and the allowed texture side doubles with the
    // scale.
    for (const float scale : {1.0F, 2.0F}) {
        app::FontSet set;
        ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), scale, set, app::SystemFonts{}));
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const int limit = scale == 1.0F ? 1024 : 2048;
        EXPECT_LE(atlas.TexWidth, limit) << scale;
        EXPECT_LE(atlas.TexHeight, limit) << scale;
        const ImFont* body = set.get(FontFace::Regular, 13.0F);
        // Latin, Polish, quotation, arrow and bullet characters must be present from the start,
        // while Cyrillic Ж must not be.
        for (const char32_t c : {U'a', U'Ł', U'„', U'→', U'•'}) {
            EXPECT_NE(glyph(body, c), nullptr) << std::hex << static_cast<unsigned>(c);
        }
        EXPECT_EQ(glyph(body, U'Ж'), nullptr);  // not before some text shows it
    }
}

TEST_F(FontFallbackTest, EmojiAndHanComeFromInstalledFontsOnceEach) {
    RecordingFinder finder;
    app::FontSet set;
    // Passing the recorder as the finder sends every installed-font lookup through it.
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{}, &finder));
    // want only records the text's characters for this font. Nothing is baked until bake_wanted,
    // which returns true here because the atlas grew.
    set.want(set.get(FontFace::Regular, 13.0F), "Zdanie 中文 😀 i Жук");
    ASSERT_TRUE(set.has_wanted());
    ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
    EXPECT_FALSE(set.has_wanted());

    const ImFont* body = set.get(FontFace::Regular, 13.0F);
    ASSERT_NE(glyph(body, HAN), nullptr);
    // Han comes from the monochrome CJK file, so its glyph is not marked coloured.
    EXPECT_FALSE(glyph(body, HAN)->Colored);
    ASSERT_TRUE(finder.answers[HAN]);
    EXPECT_EQ(fs::path(finder.answers[HAN]->path), CJK_FONT);
    EXPECT_NE(glyph(body, U'Ж'), nullptr);
    EXPECT_EQ(finder.asked.count(U'Ж'), 0U);  // the built-in faces have Cyrillic
    // Only the font that showed them grew.
    EXPECT_EQ(glyph(set.get(FontFace::Bold, 24.0F), HAN), nullptr);

    // The emoji: in colour, a line high on whole pixels, from the colour font.
    const ImFontGlyph* emoji = glyph(body, GRINNING);
    ASSERT_NE(emoji, nullptr);
    EXPECT_TRUE(emoji->Colored);
    ASSERT_TRUE(finder.answers[GRINNING]);
    EXPECT_EQ(fs::path(finder.answers[GRINNING]->path), EMOJI_FONT);
    // The font's Scale maps the baked glyph height back to the 13 px size, so a colour glyph
    // exactly one line tall gives 13.
    EXPECT_FLOAT_EQ((emoji->Y1 - emoji->Y0) * body->Scale, 13.0F);
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // The atlas is read as RGBA32 so the emoji's colours can be inspected. U and V are fractions
    // of the texture, so multiplying by width and height gives pixel bounds: for example, U0 0.25
    // on a 1024-wide texture starts at column 256.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    int coloured = 0;
    const int x0 = static_cast<int>(emoji->U0 * static_cast<float>(width));
    const int x1 = static_cast<int>(emoji->U1 * static_cast<float>(width));
    const int y0 = static_cast<int>(emoji->V0 * static_cast<float>(height));
    const int y1 = static_cast<int>(emoji->V1 * static_cast<float>(height));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Pixels are four bytes each, row-major. The ptrdiff_t cast keeps y * width * 4 out of
            // int arithmetic.
            const unsigned char* p = pixels + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
            // A pixel counts as coloured when it is mostly opaque and its channels are not all
            // equal. Grey anti-aliased text would have R = G = B.
            coloured += p[3] > 128 && (p[0] != p[1] || p[1] != p[2]) ? 1 : 0;
        }
    }
    // More than a quarter of the glyph's rectangle must be coloured, so a greyscale glyph cannot
    // pass by a few stray pixels.
    EXPECT_GT(coloured, (x1 - x0) * (y1 - y0) / 4);

    // Another font wanting the same characters bakes them without asking again.
    set.want(set.get(FontFace::Bold, 24.0F), "中😀");
    ASSERT_TRUE(set.bake_wanted(ImGui::GetIO()));
    EXPECT_NE(glyph(set.get(FontFace::Bold, 24.0F), HAN), nullptr);
    EXPECT_NE(glyph(set.get(FontFace::Regular, 13.0F), HAN), nullptr);
    // Both counts are still one after the second bake: the answers found for Regular are reused
    // for Bold.
    EXPECT_EQ(finder.asked[HAN], 1);
    EXPECT_EQ(finder.asked[GRINNING], 1);
}

TEST_F(FontFallbackTest, ACharacterNoFontHasIsLookedForOnceAndDrawnAsReplacement) {
    RecordingFinder finder;
    app::FontSet set;
    ASSERT_TRUE(app::load_fonts(ImGui::GetIO(), 1.0F, set, app::SystemFonts{}, &finder));
    // a and b are baked from the start, so the only new character is one the finder cannot place.
    const std::string text = "a\U0010FFFDb";
    set.want(set.get(FontFace::Mono, 12.0F), text);
    EXPECT_FALSE(set.bake_wanted(ImGui::GetIO()));  // nothing to bake: the atlas stays
    // Wanting the same text again leaves nothing pending: a character already looked for and not
    // found is not wanted twice.
    set.want(set.get(FontFace::Mono, 12.0F), text);
    EXPECT_FALSE(set.has_wanted());
    EXPECT_EQ(finder.asked[NOWHERE], 1);
    const ImFont* mono = set.get(FontFace::Mono, 12.0F);
    // Unlike FindGlyphNoFallback, FindGlyph substitutes the font's fallback glyph. That glyph
    // being U+FFFD and visible means the missing character is drawn as a replacement mark rather
    // than as nothing.
    const ImFontGlyph* drawn = mono->FindGlyph(static_cast<ImWchar>(NOWHERE));
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn, mono->FindGlyph(static_cast<ImWchar>(0xFFFD)));
    EXPECT_TRUE(drawn->Visible);
}

TEST(FolderFontFinder, TriesNamedFilesFirstThenTheRestByCoverage) {
    if (!fs::exists(EMOJI_FONT) || !fs::exists(CJK_FONT)) {
        GTEST_SKIP() << "install fonts-noto-color-emoji and fonts-wqy-microhei";
    }
    // The process id keeps concurrent runs out of each other's folder. remove_all first clears
    // anything left by a run that stopped early.
    const fs::path dir = fs::temp_directory_path() / ("lq_fonts_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_symlink(EMOJI_FONT, dir / "a-emoji.ttf");
    fs::create_symlink(CJK_FONT, dir / "b-han.TTC");
    fs::create_symlink(LQ_TEST_DEJAVU_SANS_TTF, dir / "z-sans.ttf");
    // A file with a font extension but no font inside, and a file without a font extension, must
    // both be passed over without stopping the search.
    std::ofstream(dir / "c-broken.ttf") << "not a font";
    std::ofstream(dir / "readme.txt") << "not a font file either";

    // The named entry differs from z-sans.ttf only in letter case, yet the expected answer is the
    // file's own name as it is on disk.
    const auto finder = platform::folder_font_finder(dir, {"Z-SANS.ttf"});
    const struct {
        char32_t c;
        std::optional<FontFileFace> expected;
    } cases[] = {
        {U'A', FontFileFace{(dir / "z-sans.ttf").string(), 0}},  // named first, though all have A
        {HAN, FontFileFace{(dir / "b-han.TTC").string(), 0}},
        {GRINNING, FontFileFace{(dir / "a-emoji.ttf").string(), 0}},  // colour beats z-sans's
        {NOWHERE, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(finder->font_for(c.c), c.expected) << std::hex << static_cast<unsigned>(c.c);
    }
    fs::remove_all(dir);
}

// Through the real frame: text typed into the message field and a file name in the log get
// their glyphs on the next frame, and the typed bytes stay as they were.
TEST_F(FontFallbackTest, TextShownInTheWindowGetsItsGlyphsByTheNextFrame) {
    ImGui::DestroyContext();  // the harness makes its own
    RecordingFinder finder;
    ui_test::Harness h;
    // The harness loads its fonts with the recorder as the finder.
    ASSERT_TRUE(h.use_fonts(&finder));
    h.state.current_tab = app::Tab::MessageText;
    // A first frame lays out the page so that the click can find the message field by its ID.
    h.frame();
    h.click("###message");
    const std::string typed = "Zdanie 中文 😀 Ελλάδα";
    h.type(typed);
    h.frame();
    // The field keeps the UTF-8 bytes exactly as typed, even though some of their characters had
    // no glyphs when typed.
    EXPECT_EQ(h.state.message_text, typed);
    const ImFont* field = h.fonts.get(FontFace::Regular, 13.0F);
    for (const char32_t c : {HAN, GRINNING, U'λ'}) {
        EXPECT_NE(glyph(field, c), nullptr) << std::hex << static_cast<unsigned>(c);
    }

    h.state.event_log.push_back({"Wczytano: кот.png"});
    h.state.current_tab = app::Tab::EventLog;
    // The first frame draws the log and shows its Cyrillic; the check comes after one further
    // frame, as for the typed text.
    h.frame();
    h.frame();
    EXPECT_NE(glyph(h.fonts.get(FontFace::Mono, 12.0F), U'к'), nullptr);
}

// Every page in its states draws with faces and sizes baked at start: none waits a frame.
class StartSizes : public test_support::WorkflowTest {};

// With nullptr, no installed fonts are consulted, so anything left wanted after a frame comes from
// a face or size not baked at start.
TEST_F(StartSizes, CoverEveryPageInItsStates) {
    ui_test::Harness h;
    ASSERT_TRUE(h.use_fonts(nullptr));
    const auto every_page = [&](const char* when) {
        // Walks every tab value from the first up to EventLog. Each frame must leave nothing
        // wanted.
        for (int tab = 0; tab <= static_cast<int>(app::Tab::EventLog); ++tab) {
            h.state.current_tab = static_cast<app::Tab>(tab);
            h.frame();
            EXPECT_FALSE(h.fonts.has_wanted()) << when << ", page " << tab;
        }
    };
    every_page("at start");

    const fs::path cover = dir_ / "kot.png";
    test_support::write_png(cover, test_support::picture(40, 30));
    // choose sets the file the next dialog returns; clicking the cover button on the Encode page
    // then loads it.
    h.file_dialog.choose(cover);
    h.state.current_tab = app::Tab::Encode;
    h.frame();
    h.click("###cover");
    // Clears the dialog request so that the Decode page's click can open its own.
    h.state.pending_dialog.reset();
    const fs::path sealed = dir_ / "tajne.png";
    // The picture carries a message, and decoding it must stop at the password prompt, as the
    // assertion below checks.
    test_support::write_png(sealed,
                            test_support::with_message(test_support::picture(40, 30), "x", "h"));
    h.file_dialog.choose(sealed);
    h.state.current_tab = app::Tab::Decode;
    h.frame();
    h.click("###decode");
    ASSERT_TRUE(h.state.password_required);
    every_page("with a dialog up and images loaded");
    h.state.pending_dialog.reset();
    // These states add widgets: the password field and the revealed text. Each must use a face and
    // size baked at start.
    h.state.use_password = true;
    h.state.decoded_text = "tekst";
    every_page("with the prompt, the password field and revealed text");
}

}  // namespace
