// The two encoding pages in headless frames: what only the pages show and decide, on the real
// operations with a scripted file dialog and real files.
#include <gtest/gtest.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/pages/encode_pages.hpp"
#include "app/ui/fields.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "files/write/png_writer.hpp"
#include "support/unprivileged.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::DRAWN_EDGE_TOLERANCE;
using ui_test::drawn_with;
using ui_test::filled_in;
using ui_test::Harness;
using ui_test::painted_in;
namespace fs = std::filesystem;

namespace {

class TempDir {
  public:
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "lq_pages_XXXXXX").string();
        if (::mkdtemp(templ.data()) != nullptr) {
            path_ = templ;
        }
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

fs::path write_png(const fs::path& path, std::uint32_t w, std::uint32_t h) {
    base::PixelBuffer img{w, h, base::PixelBytes(std::size_t{w} * h * 4, 255)};
    const auto bytes = files::encode_png(img);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The vertical centre of the label drawn in colour right of the button, less the button's.
float label_offset(const Harness& h, const std::string& button, ImU32 colour) {
    const auto item = h.find(button);
    EXPECT_TRUE(item) << button;
    if (!item) {
        return 1e6F;
    }
    const ImRect r = item->rect;
    const auto label = painted_in(
        colour, {{r.Max.x, r.Min.y - r.GetHeight()}, {r.Max.x + 1000.0F, r.Max.y + r.GetHeight()}});
    EXPECT_TRUE(label) << button;
    return label ? label->GetCenter().y - r.GetCenter().y : 1e6F;
}

}  // namespace

TEST(EncodePages, TheNoteTellsWhatToLoadThenWhatWasLoaded) {
    TempDir dir;
    Harness h;
    h.frame();
    EXPECT_EQ(app::cover_note(h.state),
              "Plik obrazu: obraz...\nWybierz obraz w formacie PNG, BMP lub JPG. Bezstratny zapis "
              "LSB gwarantuje nienaruszone dane.");

    h.file_dialog.choose(write_png(dir.path() / "kot.png", 800, 600));
    h.click("###cover");
    EXPECT_EQ(app::cover_note(h.state),
              "Plik obrazu: kot.png — 800 × 600 px\nDostępna pojemność (LSB RGB): 180 000 B "
              "(175,78 KiB)");
    EXPECT_EQ(h.textures.created.back(), "encode_preview");
}

TEST(EncodePages, PasswordFieldIsEnabledOnlyWithTheOptionAndEmptiedWhenUnticked) {
    Harness h;
    h.frame();
    // Disabled: a click and typing change nothing.
    h.click("###encode_password");
    h.type("abc");
    EXPECT_EQ(h.state.encode_password, "");

    h.click("użyj hasła");
    EXPECT_TRUE(h.state.use_password);
    h.click("###encode_password");
    h.type("tajne hasło");
    EXPECT_EQ(h.state.encode_password, "tajne hasło");
    h.click("użyj hasła");
    EXPECT_FALSE(h.state.use_password);
    EXPECT_EQ(h.state.encode_password, "");
    h.click("użyj hasła");
    EXPECT_EQ(h.state.encode_password, "");
}

TEST(EncodePages, PreviewKeepsItsAspectWithin280Points) {
    EXPECT_FLOAT_EQ(app::preview_size(4000, 3000).height, 280.0F);
    EXPECT_NEAR(app::preview_size(4000, 3000).width, 373.33F, 0.01F);
    EXPECT_FLOAT_EQ(app::preview_size(200, 100).width, 200.0F);
    EXPECT_FLOAT_EQ(app::preview_size(200, 100).height, 100.0F);

    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.textures.max = 1024;  // the texture is a reduced copy; the size on screen is not
        h.state.cover_image =
            base::PixelBuffer{4000, 3000, base::PixelBytes(std::size_t{4000} * 3000 * 4, 255)};
        h.state.encode_preview = h.textures.create(
            "encode_preview", base::PixelBuffer{1024, 768, base::PixelBytes(1024 * 768 * 4, 255)});
        h.frame();
        const auto box = drawn_with(h.state.encode_preview->id());
        ASSERT_TRUE(box);
        // In whole pixels, so a texture of that size is drawn texel for pixel.
        EXPECT_NEAR(box->GetHeight(), 280.0F * scale, DRAWN_EDGE_TOLERANCE);
        EXPECT_NEAR(box->GetWidth(), std::round(373.33F * scale), DRAWN_EDGE_TOLERANCE);
    }
}

// A 1-pixel checkerboard averages to flat grey over any area of a few pixels; sampled sparsely,
// as a full-size texture without mipmaps is, it shows false patterns from black to white.
TEST(EncodePages, ALargeCoverIsPreviewedFromAnAreaAveragedCopyAtItsSizeOnScreen) {
    base::PixelBuffer checker{4000, 3000, base::PixelBytes(std::size_t{4000} * 3000 * 4, 255)};
    for (std::uint32_t y = 0; y < checker.height; ++y) {
        for (std::uint32_t x = 0; x < checker.width; ++x) {
            const std::size_t at = (std::size_t{y} * checker.width + x) * 4;
            const std::uint8_t v = (x + y) % 2 == 0 ? 0 : 255;
            checker.data[at] = checker.data[at + 1] = checker.data[at + 2] = v;
        }
    }
    for (const float scale : {1.0F, 2.0F}) {
        SCOPED_TRACE(scale);
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.state.cover_image = checker;
        h.state.encode_preview =
            app::make_preview_texture(h.textures, "encode_preview", checker, 1.0F);  // as loaded
        h.frame();
        h.frame();
        EXPECT_EQ(h.textures.created.size(),
                  scale == 1.0F ? 1U : 2U);  // remade once, not per frame
        EXPECT_EQ(h.textures.alive, 1);
        ASSERT_TRUE(h.state.encode_preview);
        const platform::Texture& t = *h.state.encode_preview;
        EXPECT_EQ(t.width(), static_cast<std::uint32_t>(std::lround(373.33F * scale)));
        EXPECT_EQ(t.height(), static_cast<std::uint32_t>(280 * scale));
        // Drawn texel for pixel, from whole-pixel corners.
        const auto box = drawn_with(t.id());
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->GetWidth(), static_cast<float>(t.width()), DRAWN_EDGE_TOLERANCE);
        EXPECT_NEAR(box->GetHeight(), static_cast<float>(t.height()), DRAWN_EDGE_TOLERANCE);
        EXPECT_NEAR(box->Min.x, std::round(box->Min.x), DRAWN_EDGE_TOLERANCE);
        EXPECT_NEAR(box->Min.y, std::round(box->Min.y), DRAWN_EDGE_TOLERANCE);

        const base::PixelBuffer& shown = h.textures.last_pixels;
        ASSERT_EQ(shown.width, t.width());
        int lo = 255;
        int hi = 0;
        for (std::size_t i = 0; i < shown.data.size(); i += 4) {
            lo = std::min<int>(lo, shown.data[i]);
            hi = std::max<int>(hi, shown.data[i]);
        }
        EXPECT_LT(hi - lo, 8) << "from " << lo << " to " << hi;
        EXPECT_EQ(h.state.cover_image->width, 4000U);
    }
}

// Zajętość under the preview's caption: blue while the packet fits, amber past 90 %, red when
// it does not; a password adds the envelope's 48 bytes.
TEST(EncodePages, TheFitGaugeFollowsTheMessageAndThePasswordBox) {
    TempDir dir;
    const fs::path cover = write_png(dir.path() / "kot.png", 16, 16);  // 96 B
    const ImU32 blue = IM_COL32(37, 99, 235, 255);
    const ImU32 amber = IM_COL32(217, 119, 6, 255);
    const ImU32 red = IM_COL32(220, 38, 38, 255);
    for (const float scale : {1.0F, 2.0F}) {
        SCOPED_TRACE(scale);
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.state.message_text = "Hello";
        h.frame();
        // No cover: no gauge in any of its colours below "Zaszyfruj".
        const auto button = h.find("Zaszyfruj");
        ASSERT_TRUE(button);
        // Up to the status bar, whose link is blue.
        const ImRect below{{button->rect.Min.x, button->rect.Max.y + 1},
                           {1200 * scale, (760 - 34) * scale}};
        for (const ImU32 c : {blue, amber, red}) {
            EXPECT_FALSE(painted_in(c, below));
        }

        h.file_dialog.choose(cover);
        h.click("###cover");
        ASSERT_EQ(h.state.cover_capacity, 96U);
        const struct {
            std::size_t message;
            bool password;
            ImU32 colour;
        } cases[] = {
            {40, false, blue},   // 54 B
            {72, false, blue},   // 86 B: 89,58 %
            {73, false, amber},  // 87 B: 90,63 %
            {82, false, amber},  // 96 B: full
            {83, false, red},    // 97 B
            {34, true, amber},   // 34 + 14 + 48 = 96 B
            {35, true, red},     // 97 B
            {35, false, blue},   // 49 B
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.message);
            h.state.message_text.assign(c.message, 'a');
            if (h.state.use_password != c.password) {
                h.click("użyj hasła");
            }
            h.frame();
            const auto image = drawn_with(h.state.encode_preview->id());
            ASSERT_TRUE(image);
            // Between the caption and the framed picture.
            const ImRect gauge{{0, image->Min.y - 40 * scale}, {1200 * scale, image->Min.y}};
            for (const ImU32 other : {blue, amber, red}) {
                EXPECT_EQ(painted_in(other, gauge).has_value(), other == c.colour);
            }
        }
    }
}

TEST(EncodePages, TheFitGaugeCountsAsHidingDoesAndGroupsItsDigits) {
    EXPECT_EQ(app::fit_gauge(1038, false, 4500000).text,
              "Zajętość: 1 052 B z 4 500 000 B (0,02 %)");
    EXPECT_EQ(app::fit_gauge(1038, true, 4500000).required, 1100U);
    EXPECT_EQ(app::fit_gauge(82, false, 96).text, "Zajętość: 96 B z 96 B (100,00 %)");
    // Past full by less than a hundredth of a percent still reads as past it.
    EXPECT_EQ(app::fit_gauge(99987, false, 100000).text,
              "Zajętość: 100 001 B z 100 000 B (100,01 %)");
    EXPECT_EQ(app::fit_gauge(99985, false, 100000).text,
              "Zajętość: 99 999 B z 100 000 B (99,99 %)");
    const app::FitGauge none = app::fit_gauge(0, false, 0);
    EXPECT_EQ(none.text, "Zajętość: 14 B z 0 B");
    EXPECT_EQ(none.level, app::FitLevel::TooBig);
}

TEST(EncodePages, LabelsBesideButtonsAreCentredOnTheirRow) {
    TempDir dir;
    const fs::path cover = write_png(dir.path() / "kot.png", 8, 8);
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.frame();
        h.file_dialog.choose(cover);
        h.click("###cover");
        h.frame();
        // The default font's ink sits up to 2 pixels below its line's centre; a label pushed
        // down by the button's inner margin sits 6 points low.
        const float tolerance = 2.5F;
        EXPECT_NEAR(label_offset(h, "###cover", IM_COL32(22, 101, 52, 255)), 0.0F, tolerance)
            << scale;
        EXPECT_NEAR(label_offset(h, "Zaszyfruj", IM_COL32(100, 116, 139, 255)), 0.0F, tolerance)
            << scale;
        h.click("Tekst do zakodowania");
        EXPECT_NEAR(label_offset(h, "załaduj tekst", IM_COL32(71, 85, 105, 255)), 0.0F, tolerance)
            << scale;
    }
}

TEST(EncodePages, TheCardEndsSixteenPointsAndItsMarginBelowZaszyfrujAlsoWithoutAPreview) {
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.frame();
        const auto button = h.find("Zaszyfruj");
        ASSERT_TRUE(button);
        // The card is the lowest white fill: item spacing 6, space 16, the card's margin 24.
        const auto white = filled_in(IM_COL32_WHITE, {{0, 0}, {1200 * scale, 760 * scale}});
        ASSERT_TRUE(white);
        EXPECT_NEAR(white->Max.y - button->rect.Max.y, 46.0F * scale, DRAWN_EDGE_TOLERANCE);
    }
}

TEST(EncodePages, ZaszyfrujWithNothingLoadedRefusesWithBrakObrazu) {
    Harness h;
    h.frame();
    h.click("Zaszyfruj");
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Brak obrazu");
    EXPECT_NE(
        h.state.event_log.back().line.find("Nie rozpoczęto ukrywania: nie załadowano obrazu."),
        std::string::npos);
}

// The button's hide has the window's dialog to ask where else to save when the cover's folder
// refuses the image.
TEST(EncodePages, ZaszyfrujAsksWhereToSaveWhenTheCoversFolderRefuses) {
    TempDir dir;
    const fs::path card = dir.path() / "karta";
    const fs::path pictures = dir.path() / "Obrazy";
    fs::create_directory(card);
    fs::create_directory(pictures);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(pictures, fs::perms::all);  // the unprivileged child writes there
    Harness h;
    h.frame();
    h.file_dialog.choose(write_png(card / "kot.png", 32, 32));
    h.click("###cover");
    fs::permissions(card, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
    h.state.message_text = "Hello";
    h.file_dialog.pictures = pictures;

    const std::string got = test_support::unprivileged([&] {
        h.file_dialog.choose(pictures / "kot_lumenquill.png");
        h.click("Zaszyfruj");
        std::string s;
        for (const auto& call : h.file_dialog.save_calls()) {
            s += call.title + "|" + call.start_folder.string() + "|" + call.default_name + "\n";
        }
        return s + (h.state.pending_dialog ? h.state.pending_dialog->title : "no dialog");
    });
    EXPECT_EQ(got, "Zapisz obraz jako|" + pictures.string() + "|kot_lumenquill.png\nGotowe");
    EXPECT_TRUE(fs::is_regular_file(pictures / "kot_lumenquill.png"));
    fs::permissions(card, fs::perms::owner_all);
}

TEST(EncodePages, MessageCounterFollowsTypingAndImports) {
    TempDir dir;
    Harness h;
    h.state.current_tab = Tab::MessageText;
    h.frame();
    EXPECT_EQ(h.state.message_counter, "Znaków: 0 | Rozmiar UTF-8: 0 B");
    h.click("###message");
    h.type("ą");
    EXPECT_EQ(h.state.message_text, "ą");
    h.frame();
    EXPECT_EQ(h.state.message_counter, "Znaków: 1 | Rozmiar UTF-8: 2 B");

    const fs::path file = dir.path() / "list.txt";
    std::ofstream(file) << "Zażółć";
    h.file_dialog.choose(file);
    h.click("załaduj tekst");
    EXPECT_EQ(h.state.message_counter, "Znaków: 6 | Rozmiar UTF-8: 10 B");
}

TEST(EncodePages, ADroppedFileIsTheCoverOnKodowanieAndTheTextOnTheMessagePage) {
    TempDir dir;
    Harness h;
    h.frame();
    const fs::path image = write_png(dir.path() / "kot.png", 8, 8);
    h.dropped = {image};
    h.frame();
    EXPECT_TRUE(h.dropped.empty());
    ASSERT_TRUE(h.state.cover_image);
    EXPECT_EQ(h.state.cover_info, "kot.png — 8 × 8 px");

    h.click("Tekst do zakodowania");
    h.click("###message");
    h.type("Moja treść");
    // The same image dropped on the message page is no text: refused, and the message stays.
    h.dropped = {image};
    h.frame();
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->text,
              "Nie udało się wczytać pliku tekstowego.\n\nPlik zawiera obraz PNG, a nie tekst.");
    EXPECT_EQ(h.state.message_text, "Moja treść");
    h.click("OK");

    const fs::path text = dir.path() / "m.txt";
    std::ofstream(text) << "Hello";
    h.dropped = {text};
    h.frame();
    EXPECT_EQ(h.state.message_text, "Hello");
    EXPECT_EQ(h.state.message_counter, "Znaków: 5 | Rozmiar UTF-8: 5 B");

    // Replacing the message by a drop is one step that Ctrl+Z takes back.
    h.click("###message");
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    h.key(ImGuiKey_Z);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    h.frame();
    EXPECT_EQ(h.state.message_text, "Moja treść");
}
