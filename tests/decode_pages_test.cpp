// The two decoding pages in headless frames: the note, the password prompt answered by click
// or Enter, the status line's forms with its live character count, clear and copy, a drop.
#include <gtest/gtest.h>

#include "app/pages/decode_pages.hpp"
#include "app/ui/fields.hpp"
#include "app/ui/frame_schedule.hpp"
#include "support/workflow_fixture.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PASSWORD = "Tajne Hasło 1";

class DecodePages : public test_support::WorkflowTest {
  protected:
    // A 40 × 30 picture with message hidden in it, written as PNG in the test's folder.
    fs::path image(const std::string& name, std::string_view message,
                   std::optional<std::string_view> password = std::nullopt) {
        const fs::path path = dir_ / name;
        test_support::write_png(
            path, test_support::with_message(test_support::picture(40, 30), message, password));
        return path;
    }
    Harness h;
};

}  // namespace

TEST_F(DecodePages, TheNoteAndAProtectedImageAnsweredThroughThePrompt) {
    h.state.current_tab = Tab::Decode;
    h.frame();
    EXPECT_EQ(app::decode_note(h.state),
              "Plik obrazu: obraz...\nWybierz plik graficzny PNG, BMP lub JPG z zakodowaną "
              "wiadomością Lumenquill.");
    EXPECT_FALSE(h.find("Odszyfruj"));

    h.file_dialog.choose(image("tajne.png", "łoś", PASSWORD));
    h.click("###decode");
    EXPECT_EQ(app::decode_note(h.state),
              "Plik obrazu: tajne.png — 40 × 30 px\nDostępna pojemność obrazu: 450 B");
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Wymagane hasło");
    h.click("OK");
    ASSERT_TRUE(h.find("Odszyfruj")) << "the prompt shows while a password is awaited";

    // A wrong password keeps the prompt; the right one, confirmed with Enter, reveals.
    h.click("###decode_password");
    h.type("złe");
    h.click("Odszyfruj");
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Nieprawidłowe hasło lub dane");
    EXPECT_EQ(h.state.decode_password, "złe");
    h.click("OK");
    h.click("###decode_password");
    h.key(ImGuiKey_End);
    for (int i = 0; i < 3; ++i) {
        h.key(ImGuiKey_Backspace);
    }
    h.type(std::string(PASSWORD));
    h.key(ImGuiKey_Enter);
    EXPECT_EQ(h.state.current_tab, Tab::DecodedText);
    EXPECT_EQ(h.state.decoded_text, "łoś");
    EXPECT_EQ(h.state.decode_password, "");
    EXPECT_FALSE(h.state.password_required);
    EXPECT_FALSE(h.find("Odszyfruj"));
}

// A wrong password is a failure and is drawn as one on the log page, in the error colour, as the
// last line; the drop that ran the reveal says so to the window, and an idle frame says nothing.
TEST_F(DecodePages, AFailedDecryptionIsDrawnAsAnErrorInTheLog) {
    h.state.current_tab = Tab::Decode;
    h.frame();
    h.dropped = {image("tajne.png", "łoś", PASSWORD)};
    h.frame();
    EXPECT_TRUE(h.state.operation_ran);
    h.frame();
    EXPECT_FALSE(h.state.operation_ran);
    h.click("OK");
    h.click("###decode_password");
    h.type("złe");
    h.click("Odszyfruj");
    h.click("OK");
    ASSERT_EQ(h.state.event_log.back().line.find("Nie udało się odszyfrować wiadomości: "), 11U);

    h.state.current_tab = Tab::EventLog;
    h.frame();
    const ImRect all({0, 0}, ImGui::GetIO().DisplaySize);
    const auto error =
        ui_test::painted_in(app::rgb(app::log_kind_colour(app::LogKind::Error)), all);
    const auto notice =
        ui_test::painted_in(app::rgb(app::log_kind_colour(app::LogKind::Notice)), all);
    ASSERT_TRUE(error) << "no line is drawn in the error colour";
    ASSERT_TRUE(notice);  // "Wykryto wiadomość STEG zaszyfrowaną hasłem…", lines above
    EXPECT_GT(error->Min.y, notice->Max.y);
}

TEST_F(DecodePages, ThePasswordFieldHasTheFocusOnceTheAnnouncementIsClosed) {
    const fs::path path = image("tajne.png", "łoś", PASSWORD);
    for (const bool by_enter : {true, false}) {
        Harness fresh;
        fresh.state.current_tab = Tab::Decode;
        fresh.frame();
        fresh.file_dialog.choose(path);
        fresh.click("###decode");
        ASSERT_TRUE(fresh.state.pending_dialog);
        fresh.frame();
        // Not while the announcement stands: keys go to its OK.
        EXPECT_FALSE(fresh.focused() && fresh.focused()->own_id() == "decode_password");
        if (by_enter) {
            fresh.key(ImGuiKey_Enter);
        } else {
            fresh.click("OK");
        }
        ASSERT_FALSE(fresh.state.pending_dialog);
        // Only the frames the window draws without a further event.
        for (int i = 0; i < 10 && app::plan_frames(*ImGui::GetCurrentContext()).frames > 0; ++i) {
            fresh.frame();
        }
        ASSERT_TRUE(fresh.focused()) << by_enter;
        EXPECT_EQ(fresh.focused()->own_id(), "decode_password");
        fresh.type(std::string(PASSWORD));
        fresh.key(ImGuiKey_Enter);
        EXPECT_EQ(fresh.state.decoded_text, "łoś") << by_enter;
        EXPECT_EQ(fresh.state.current_tab, Tab::DecodedText);
    }
}

TEST_F(DecodePages, StatusLineFormsFollowTheTextAndClearAndCopyWork) {
    h.state.current_tab = Tab::DecodedText;
    h.frame();
    EXPECT_EQ(app::decoded_status(h.state),
              "Brak zdekodowanego tekstu. Przejdź do zakładki „Dekodowanie” i załaduj obraz.");
    h.click("###decoded_text");
    h.type("ab");
    EXPECT_EQ(app::decoded_status(h.state), "Długość tekstu: 2 znaków");

    h.state.current_tab = Tab::Decode;
    h.frame();
    h.dropped = {image("jawne.png", "łoś!")};
    h.frame();
    EXPECT_EQ(h.state.current_tab, Tab::DecodedText);
    EXPECT_EQ(app::decoded_status(h.state),
              "Status: Zweryfikowano pomyślnie | Wersja STEG: 1 | Zaszyfrowane: NIE | Długość: "
              "6 B (4 znaków)");
    // Edits change the character count, never the stored length.
    h.frame();
    h.click("###decoded_text");
    h.key(ImGuiKey_End);
    h.type("xy");
    EXPECT_EQ(app::decoded_status(h.state),
              "Status: Zweryfikowano pomyślnie | Wersja STEG: 1 | Zaszyfrowane: NIE | Długość: "
              "6 B (6 znaków)");

    h.click("Kopiuj tekst");
    ASSERT_EQ(h.clipboard.texts.size(), 1U);
    EXPECT_EQ(h.clipboard.texts[0], h.state.decoded_text);
    h.click("czyść");
    EXPECT_EQ(h.state.decoded_text, "");
    EXPECT_FALSE(h.state.decoded_message);
    EXPECT_EQ(h.state.status_text, "GOTOWY DO PRACY");
    EXPECT_EQ(app::decoded_status(h.state),
              "Brak zdekodowanego tekstu. Przejdź do zakładki „Dekodowanie” i załaduj obraz.");
}

TEST(DecodePreview, NeverEnlargedAndAtMost280PointsHigh) {
    EXPECT_FLOAT_EQ(app::preview_size(100, 50).width, 100.0F);
    EXPECT_FLOAT_EQ(app::preview_size(100, 50).height, 50.0F);
    EXPECT_FLOAT_EQ(app::preview_size(300, 1400).height, 280.0F);
    EXPECT_FLOAT_EQ(app::preview_size(300, 1400).width, 60.0F);
}

TEST_F(DecodePages, ANewImageEmptiesThePasswordBeingTypedForReal) {
    h.state.current_tab = Tab::Decode;
    h.frame();
    h.file_dialog.choose(image("a.png", "pierwsza", PASSWORD));
    h.click("###decode");
    h.click("OK");

    // The field is being edited when the next image comes, by a drop or by the button: the
    // typed text must not come back from the field's own copy.
    const auto typed_then = [&](const auto& load) {
        h.click("###decode_password");
        h.type("stare hasło");
        ASSERT_EQ(h.state.decode_password, "stare hasło");
        load();
        EXPECT_EQ(h.state.decode_password, "");
        ASSERT_TRUE(h.state.pending_dialog);
        EXPECT_EQ(h.state.pending_dialog->title, "Wymagane hasło");
        h.click("OK");
        h.frame();
        EXPECT_EQ(h.state.decode_password, "");
        h.type("x");  // no longer edited: typing goes nowhere
        EXPECT_EQ(h.state.decode_password, "");
    };
    typed_then([&] {
        h.dropped = {image("b.png", "druga", PASSWORD)};
        h.frame();
    });
    typed_then([&] {
        h.file_dialog.choose(image("c.png", "trzecia", PASSWORD));
        h.click("###decode");
    });
    h.click("Odszyfruj");
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Brak hasła");
}
