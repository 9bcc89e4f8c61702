// The window in English, through the real frame: navigation, buttons, the check box, the status
// bar, the page notes and the fit gauge, with English numbers.
#include <gtest/gtest.h>

#include <string>

#include "app/pages/decode_pages.hpp"
#include "app/pages/encode_pages.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "base/language.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;

namespace {

class English : public ::testing::Test {
  protected:
    void SetUp() override { base::use_language("en"); }
    void TearDown() override { base::use_language("pl"); }
};

TEST_F(English, TheWindowSpeaksEnglishAndKeepsItsWidgetIds) {
    Harness h;
    h.frame();
    const struct {
        const char* id;
        const char* shown;
    } widgets[] = {
        {"###nav_encode", "Hide"},
        {"###nav_message_text", "Message"},
        {"###nav_decode", "Reveal"},
        {"###nav_decoded_text", "Revealed message"},
        {"###nav_how_it_works", "How it works"},
        {"###nav_instructions", "Instructions"},
        {"###nav_event_log", "Event log"},
        {"###cover", "Load image…"},
        {"###use_password", "Use a password"},
        {"###hide", "Hide"},
        {"###open_log", "Open the full log →"},
    };
    for (const auto& w : widgets) {
        const auto item = h.find(w.id);
        ASSERT_TRUE(item) << w.id;
        EXPECT_EQ(item->shown(), w.shown) << w.id;
    }
    // Found by its English name, the navigation item opens its page.
    h.click("Reveal");
    EXPECT_EQ(h.state.current_tab, Tab::Decode);
    const auto load = h.find("###decode");
    ASSERT_TRUE(load);
    EXPECT_EQ(load->shown(), "Load image…");

    const struct {
        Tab tab;
        const char* id;
        const char* shown;
    } on_pages[] = {
        {Tab::DecodedText, "###clear_decoded_text", "Clear"},
        {Tab::DecodedText, "###copy_decoded_text", "Copy text"},
        {Tab::EventLog, "###clear_log", "Clear log"},
        {Tab::EventLog, "###log_auto_scroll", "Scroll automatically"},
    };
    for (const auto& w : on_pages) {
        h.state.current_tab = w.tab;
        h.frame();
        const auto item = h.find(w.id);
        ASSERT_TRUE(item) << w.id;
        EXPECT_EQ(item->shown(), w.shown);
    }
}

TEST_F(English, NotesAndTheFitGaugeWriteEnglishNumbers) {
    app::AppState state = app::new_app_state();
    state.cover_info = "cat.png";
    state.cover_image = stego_codec::PixelBuffer{};
    state.cover_capacity = 1234567;
    EXPECT_EQ(app::cover_note(state),
              "Image file: cat.png\nCapacity (LSB RGB): 1,234,567 B (1205.63 KiB)");
    // Before any file is chosen.
    const app::AppState fresh = app::new_app_state();
    EXPECT_EQ(app::cover_note(fresh),
              "Image file: none\nChoose a PNG, BMP or JPG image. Lossless LSB writing keeps the "
              "message intact.");
    EXPECT_EQ(fresh.decode_info, "none");
    EXPECT_EQ(fresh.text_source_info, "No text file loaded.");
    EXPECT_EQ(app::fit_gauge(1038, false, 4500000).text, "Used: 1,052 B of 4,500,000 B (0.02%)");
    // English counts in two forms.
    for (const auto& [text, status] :
         {std::pair{"ż", "Length: 1 character"}, std::pair{"żółw", "Length: 4 characters"},
          std::pair{"",
                    "No message revealed yet. Go to the “Reveal” "
                    "page and load an image."}}) {
        state.decoded_text = text;
        EXPECT_EQ(app::decoded_status(state), status);
    }
}

}  // namespace
