// The window in English, through the real frame: navigation, buttons, the check box, the status
// bar, the page notes and the fit gauge, with English numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/decode_pages.hpp"
#include "app/pages/encode_pages.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "base/language.hpp"
#include "support/workflow_fixture.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;
namespace fs = std::filesystem;

namespace {

// Fixture that switches the interface language to English before each test and sets it to "pl"
// afterwards, whatever it was before, so following tests do not inherit English text.
class English : public ::testing::Test {
  protected:
    void SetUp() override { base::use_language("en"); }
    void TearDown() override { base::use_language("pl"); }
};

// Each widget is looked up by its "###" id and must show the English label; "Hide" appears under
// two different ids, so a lookup by label alone could not tell them apart.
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
        // Switching the tab directly and drawing a frame is needed because these widgets exist
        // only on their own pages, so find would fail before the page is drawn.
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
    // 1,234,567 B / 1024 = 1205.63 KiB to two places, and the byte count gets English thousands
    // commas.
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
    // 1038 message bytes are shown as 1,052 B, 14 more, the same 14-byte addition as 1000 → 1,014
    // B in the too-small case; 1052 / 4,500,000 = 0.0234%, printed as 0.02%.
    EXPECT_EQ(app::fit_gauge(1038, false, 4500000).text, "Used: 1,052 B of 4,500,000 B (0.02%)");
    // English counts in two forms.
    for (const auto& [text, status] :
         {std::pair{"ż", "Length: 1 character"}, std::pair{"żółw", "Length: 4 characters"},
          std::pair{"",
                    "No message revealed yet. Go to the “Reveal” "
                    "page and load an image."}}) {
        // "ż" is one character but two UTF-8 bytes, so the count must be of characters; one takes
        // the singular, four the plural, and an empty text gives a hint instead of a count.
        state.decoded_text = text;
        EXPECT_EQ(app::decoded_status(state), status);
    }
}

// Workflow fixture in English; the language is set after the base SetUp and restored before the
// base TearDown, mirroring the order.
class EnglishOutcomes : public test_support::WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        base::use_language("en");
    }
    void TearDown() override {
        base::use_language("pl");
        WorkflowTest::TearDown();
    }
    // Writes raw bytes under the fixture directory, which lets a test give a non-PNG file a .png
    // name.
    fs::path file(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
    // Writes a side×side PNG, embedding the message, optionally with a password, only when the
    // message is non-empty.
    fs::path image(const std::string& name, std::uint32_t side, std::string_view message = {},
                   std::optional<std::string_view> password = std::nullopt) {
        const auto pixels = test_support::picture(side, side);
        test_support::write_png(
            dir_ / name,
            message.empty() ? pixels : test_support::with_message(pixels, message, password));
        return dir_ / name;
    }
};

// Looks for any Polish diacritic as a UTF-8 substring, so a line with one is taken as
// untranslated.
bool has_polish_letter(std::string_view text) {
    for (const std::string_view letter : {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż", "Ą", "Ć",
                                          "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"}) {
        if (text.find(letter) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// What the window says of an outcome, through the real frame: the log line written for it, its
// dialog, and every other line the work logged on the way, all in English.
TEST_F(EnglishOutcomes, LogLinesAndDialogsSpeakEnglish) {
    // Output path the workflow is expected to produce from the "cover.png" cover in the last case.
    const fs::path written = dir_ / "cover_lumenquill.png";
    const struct {
        const char* what;
        std::function<void(Harness&)> act;
        std::string line;
        std::string title;
        std::string text;
    } cases[] = {
        {"a refused image",
         [&](Harness& h) {
             h.file_dialog.choose(file("notes.png", "plain words"));
             h.click("###cover");
         },
         "Could not load the image: This is not a PNG file (no PNG signature at its start).",
         "Loading failed",
         "Could not load the image.\n\nThis is not a PNG file (no PNG signature at its start)."},
        {"a cover too small",
         [&](Harness& h) {
             // A 40×40 cover holds 1600 pixels × 3 channels = 4800 bits = 600 B, the capacity the
             // dialog reports.
             h.file_dialog.choose(image("small.png", 40));
             h.click("###cover");
             // 1000 bytes of text plus the 14-byte addition gives the 1,014 B in the expected
             // dialog.
             h.state.message_text = std::string(1000, 'x');
             h.click("###hide");
         },
         "Image not written: the cover image is too small.", "Cover image too small",
         "The message with its header needs 1,014 B, and the image holds only 600 B."},
        {"a wrong password",
         [&](Harness& h) {
             h.state.current_tab = Tab::Decode;
             h.frame();
             h.file_dialog.choose(image("sealed.png", 40, "secret", "right"));
             h.click("###decode");
             h.click("OK");
             h.click("###decode_password");
             h.type("wrong");
             h.click("###decrypt");
         },
         "Could not open the sealed message: The password is wrong or the data is damaged.",
         "Wrong password or damaged data",
         "Could not open the sealed message. The password is wrong or the data is damaged."},
        {"a written file",
         [&](Harness& h) {
             h.file_dialog.choose(image("cover.png", 40));
             h.click("###cover");
             h.state.message_text = "Hello";
             h.click("###hide");
         },
         "Image with the hidden message written: " + written.string(), "Done",
         "Image written:\n" + written.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh harness per case keeps log lines and pending dialogs from one case out of the
        // next.
        Harness h;
        h.frame();
        // Only lines logged after this point, by the action itself, are checked.
        const std::size_t before = h.state.event_log.size();
        c.act(h);
        std::vector<std::string> lines;
        for (std::size_t i = before; i < h.state.event_log.size(); ++i) {
            const std::string& line = h.state.event_log[i].line;
            // Drops the first 11 characters, the time stamp prefix; a shorter line is kept whole.
            lines.push_back(line.size() >= 11 ? line.substr(11) : line);  // after "[HH:MM:SS] "
            EXPECT_FALSE(has_polish_letter(lines.back())) << lines.back();
        }
        // The expected line only has to appear among the new lines, not be the last one.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << testing::PrintToString(lines);
        // An ASSERT inside the loop returns from the whole test, so a missing dialog also skips
        // the cases after it.
        ASSERT_TRUE(h.state.pending_dialog);
        EXPECT_EQ(h.state.pending_dialog->title, c.title);
        EXPECT_EQ(h.state.pending_dialog->text, c.text);
    }
}

// What the window says around the work: the status bar's word, the file dialogs' titles and
// filters, the message counter.
TEST_F(EnglishOutcomes, StatusFileDialogsAndCounterSpeakEnglish) {
    using Call = test_support::ScriptedFileDialog::Call;
    Harness h;
    h.frame();
    // The status word is checked on the very first frame, before any action.
    EXPECT_EQ(h.state.status_text, "READY");
    h.file_dialog.choose(image("cover.png", 40));
    h.click("###cover");
    EXPECT_EQ(h.state.status_text, "IMAGE LOADED");
    h.state.current_tab = Tab::MessageText;
    h.frame();
    // A scripted cancel lets the text dialog open and be recorded while loading nothing.
    h.file_dialog.cancel();
    h.click("###load_text");
    const std::vector<Call> calls{
        {"Choose an image", {{"Image files", {"png", "bmp", "jpg", "jpeg"}}, {"All files", {"*"}}}},
        {"Choose a text file", {{"Text files", {"txt", "md", "csv", "log"}}, {"All files", {"*"}}}},
    };
    // Both dialogs must have been opened in this order, with these English titles and filters.
    EXPECT_EQ(h.file_dialog.calls(), calls);
    // 1234 'x' plus "ż" is 1,235 characters but 1,236 bytes, since "ż" takes two bytes in UTF-8.
    EXPECT_EQ(app::counter_line(std::string(1234, 'x') + "ż"),
              "Characters: 1,235 | UTF-8 size: 1,236 B");
    // The cover loaded earlier in this test is still set, so hiding can complete and reach
    // "HIDDEN".
    h.state.current_tab = Tab::Encode;
    h.state.message_text = "Hello";
    h.click("###hide");
    EXPECT_EQ(h.state.status_text, "HIDDEN");
}

}  // namespace
