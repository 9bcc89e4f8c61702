// Checks the font plan on made-up fonts: where each wanted character comes from, how often
// installed fonts are looked for, and the bake sizes FreeType is asked for. Links neither the
// toolkit nor FreeType.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/fonts/font_plan.hpp"

namespace {

using app::FontFace;
using platform::FontFileFace;

// Faces and installed fonts as tables of the characters they have.
class TableCoverage final : public app::GlyphCoverage {
  public:
    struct File {
        std::u32string chars;
        bool colour = false;
    };
    std::map<FontFace, std::u32string> faces;
    std::map<std::string, File> files;  // by path
    std::vector<std::string> opened;

    bool face_has(FontFace face, char32_t c) override {
        return faces[face].find(c) != std::u32string::npos;
    }
    bool installed_has(std::size_t i, char32_t c) override {
        return files.at(opened.at(i)).chars.find(c) != std::u32string::npos;
    }
    std::optional<app::InstalledFont> open_installed(const FontFileFace& where,
                                                     char32_t c) override {
        const auto it = files.find(where.path);
        if (it == files.end() || it->second.chars.find(c) == std::u32string::npos) {
            return std::nullopt;
        }
        opened.push_back(where.path);
        return app::InstalledFont{where, it->second.colour};
    }
};

class TableFinder final : public platform::FontFinder {
  public:
    std::map<char32_t, std::string> answers;
    std::map<char32_t, int> asked;

    std::optional<FontFileFace> font_for(char32_t c) override {
        ++asked[c];
        const auto it = answers.find(c);
        if (it == answers.end()) {
            return std::nullopt;
        }
        return FontFileFace{it->second, 0};
    }
};

constexpr char32_t ZHE = 0x0416;       // Ж: the faces have it
constexpr char32_t UMBRELLA = 0x2614;  // ☔ emoji: the face's, monochrome, and han.ttc's
constexpr char32_t COFFEE = 0x2615;    // ☕ emoji: the face's and colour.ttf's
constexpr char32_t WATCH = 0x231A;     // ⌚ emoji: only han.ttc, monochrome
constexpr char32_t ZHONG = 0x4E2D;     // 中
constexpr char32_t WEN = 0x6587;       // 文
constexpr char32_t PRIVATE = 0xE000;   // the finder names liar.ttf, which lacks it
constexpr char32_t GRIN = 0x1F600;     // 😀
constexpr char32_t NOWHERE = 0x10FFFD;

TEST(FontPlan, PlacesEachCharacterAndLooksForItOnce) {
    TableCoverage fonts;
    fonts.faces[FontFace::Regular] = {ZHE, UMBRELLA, COFFEE};
    fonts.faces[FontFace::Bold] = {ZHE, UMBRELLA, COFFEE};
    fonts.files["han.ttc"] = {{UMBRELLA, WATCH, ZHONG, WEN}, false};
    fonts.files["colour.ttf"] = {{COFFEE, GRIN}, true};
    fonts.files["liar.ttf"] = {{ZHE}, false};
    TableFinder finder;
    finder.answers = {{UMBRELLA, "han.ttc"}, {COFFEE, "colour.ttf"}, {WATCH, "han.ttc"},
                      {ZHONG, "han.ttc"},    {WEN, "han.ttc"},       {PRIVATE, "liar.ttf"},
                      {GRIN, "colour.ttf"}};
    app::FontPlan plan(&finder);

    const std::size_t body = app::slot_of(FontFace::Regular, app::size_index(13.0F));
    const std::size_t title = app::slot_of(FontFace::Bold, app::size_index(24.0F));
    const char32_t shown[] = {ZHE, UMBRELLA, COFFEE, WATCH, ZHONG, WEN, PRIVATE, GRIN, NOWHERE};
    for (const char32_t c : shown) {
        plan.want(body, c);
    }
    ASSERT_TRUE(plan.pending());
    ASSERT_TRUE(plan.place_wanted(fonts));
    EXPECT_FALSE(plan.pending());

    const auto source = [&](std::size_t slot, char32_t c) -> std::string {
        const app::FontPlan::Sources& s = plan.sources(slot);
        if (s.from_faces.count(c) != 0) {
            return "face";
        }
        for (const auto& [index, chars] : s.from_installed) {
            if (chars.count(c) != 0) {
                return plan.installed().at(index).where.path;
            }
        }
        return "none";
    };
    const struct {
        char32_t c;
        const char* from;
        int asked;  // of the finder
    } cases[] = {
        {ZHE, "face", 0},
        {UMBRELLA, "face", 1},      // the installed one is no better: not in colour
        {COFFEE, "colour.ttf", 1},  // in colour before the face's monochrome one
        {WATCH, "han.ttc", 1},      // monochrome rather than none
        {ZHONG, "han.ttc", 0},      // han.ttc was open already
        {WEN, "han.ttc", 0},
        {PRIVATE, "none", 1},  // liar.ttf is not kept open
        {GRIN, "colour.ttf", 0},
        {NOWHERE, "none", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(source(body, c.c), c.from);
        EXPECT_EQ(finder.asked[c.c], c.asked);
    }
    EXPECT_EQ(fonts.opened, (std::vector<std::string>{"han.ttc", "colour.ttf"}));

    // Another font wanting the same characters: each found as before, none looked for again.
    for (const char32_t c : shown) {
        plan.want(title, c);
    }
    ASSERT_TRUE(plan.place_wanted(fonts));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
        EXPECT_EQ(source(title, c.c), c.from);
        EXPECT_EQ(finder.asked[c.c], c.asked);
    }
    EXPECT_EQ(fonts.opened.size(), 2U);

    // Wanted again, or wanted where no font has it: nothing to bake.
    plan.want(body, GRIN);
    EXPECT_FALSE(plan.pending());
    const std::size_t mono = app::slot_of(FontFace::Mono, app::size_index(12.0F));
    plan.want(mono, NOWHERE);
    EXPECT_TRUE(plan.pending());
    EXPECT_FALSE(plan.place_wanted(fonts));
    // A size not baked yet is baked once asked for, though nothing new is wanted.
    const std::size_t large_mono = app::slot_of(FontFace::Mono, app::size_index(24.0F));
    ASSERT_FALSE(plan.baked(large_mono));
    plan.ask(large_mono);
    EXPECT_TRUE(plan.baked(large_mono));
    EXPECT_TRUE(plan.place_wanted(fonts));
    plan.ask(large_mono);
    EXPECT_FALSE(plan.pending());
}

TEST(FontPlan, WithoutFinderOnlyTheFacesSupply) {
    TableCoverage fonts;
    fonts.faces[FontFace::Mono] = {ZHE};
    app::FontPlan plan(nullptr);
    const std::size_t slot = app::slot_of(FontFace::Mono, app::size_index(12.0F));
    plan.want(slot, ZHE);
    plan.want(slot, GRIN);
    EXPECT_TRUE(plan.place_wanted(fonts));
    EXPECT_EQ(plan.sources(slot).from_faces, std::set<char32_t>{ZHE});
    EXPECT_TRUE(plan.sources(slot).from_installed.empty());
}

// FreeType truncates the height it is given in 1/64 px: every size the window bakes, at the
// display scales in use, must reach FreeType as exactly its own height, and come back to the
// screen at that height through the font's scale.
TEST(BakeSize, FreeTypeGetsTheExactHeightAndTheScaleRestoresIt) {
    for (const float display : {1.0F, 1.25F, 1.5F, 1.75F, 2.0F, 2.25F, 2.5F, 3.0F}) {
        for (const float points : app::TYPE_SCALE) {
            const float target = points * display;
            SCOPED_TRACE(testing::Message() << points << " pt at " << display);
            const app::BakeSize size = app::bake_size(target);
            EXPECT_EQ(size.pixels, std::floor(target));
            EXPECT_EQ(app::freetype_height(size), std::lround(target * 64.0F));
            EXPECT_FLOAT_EQ(size.pixels * size.scale, target);
        }
    }
    // Below one pixel the atlas still bakes one, drawn smaller.
    const app::BakeSize tiny = app::bake_size(0.5F);
    EXPECT_EQ(tiny.pixels, 1.0F);
    EXPECT_EQ(app::freetype_height(tiny), 32);
}

TEST(GlyphRuns, JoinConsecutiveCharactersOnly) {
    using Runs = std::vector<std::pair<char32_t, char32_t>>;
    EXPECT_EQ(app::runs_of({}), Runs{});
    EXPECT_EQ(app::runs_of({0x41}), (Runs{{0x41, 0x41}}));
    EXPECT_EQ(app::runs_of({0x41, 0x42, 0x43, 0x45, 0x1F600, 0x1F601}),
              (Runs{{0x41, 0x43}, {0x45, 0x45}, {0x1F600, 0x1F601}}));
}

}  // namespace
