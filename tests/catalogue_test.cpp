// The catalogue alone, without a window or a terminal: every outcome has words, each front end
// gets the status its scripts rely on, and a library failure never reads as the user's fault.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "catalogue/outcomes.hpp"

namespace {

using catalogue::DialogKind;
using catalogue::Severity;

// One of each refusal and failure a hide can end with.
template <std::size_t... I>
std::vector<ops::HideError> every_hide_error(std::index_sequence<I...>) {
    return {ops::HideError{std::in_place_index<I>}...};
}

}  // namespace

// A new kind of hide outcome without its words fails here, not in the window at run time.
TEST(Catalogue, EveryHideOutcomeHasALineADialogAndAFailingStatus) {
    const auto errors =
        every_hide_error(std::make_index_sequence<std::variant_size_v<ops::HideError>>{});
    for (const auto& error : errors) {
        SCOPED_TRACE(error.index());
        const auto window = catalogue::hide_refused(error);
        EXPECT_FALSE(window.log_line.empty());
        ASSERT_TRUE(window.dialog);
        EXPECT_FALSE(window.dialog->title.empty());
        EXPECT_FALSE(window.dialog->text.empty());
        // Refusals before any work are warnings; failures of the work are errors, in both.
        const bool failure = std::holds_alternative<ops::CoverUnreadable>(error) ||
                             std::holds_alternative<ops::HideFailed>(error) ||
                             std::holds_alternative<ops::CryptoLibraryFailed>(error);
        EXPECT_EQ(window.severity, failure ? Severity::Error : Severity::Info);
        EXPECT_EQ(window.dialog->kind, failure ? DialogKind::Error : DialogKind::Warning);

        const auto cli = catalogue::cli_hide_refused(error);
        ASSERT_FALSE(cli.lines.empty());
        EXPECT_EQ(cli.lines[0], window.log_line);
        EXPECT_EQ(cli.exit_status, catalogue::EXIT_FAILED);
    }
}

TEST(Catalogue, RevealOutcomesGiveTheStatusScriptsTellThemApartBy) {
    using stego_codec::StegError;
    const ops::CryptoLibraryFailed crypto{"Błąd inicjalizacji AES-GCM: EVP_DecryptInit_ex"};
    const struct {
        const char* name;
        ops::RevealError error;
        int status;
        Severity when_decrypting;
        const char* dialog_title;
    } cases[] = {
        {"password required", ops::PasswordRequired{}, catalogue::EXIT_NEED_PASSWORD,
         Severity::Error, "Błąd odszyfrowania"},
        {"no message", ops::NoMessage{StegError{StegError::Failure{"Brak nagłówka."}}},
         catalogue::EXIT_NO_MESSAGE, Severity::Error, "Nieprawidłowe hasło lub dane"},
        {"out of memory",
         ops::RevealFailed{ops::RevealFailed::Step::OutOfMemoryOpening, std::nullopt},
         catalogue::EXIT_FAILED, Severity::Error, "Błąd odszyfrowania"},
        {"crypto library", crypto, catalogue::EXIT_FAILED, Severity::Error,
         "Błąd biblioteki kryptograficznej"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cli = catalogue::cli_reveal_failed(c.error, false);
        EXPECT_EQ(cli.exit_status, c.status);
        ASSERT_EQ(cli.lines.size(), 1U);
        EXPECT_EQ(cli.lines[0], catalogue::reveal_error_text(c.error));
        EXPECT_FALSE(cli.lines[0].empty());

        const auto opened = catalogue::decryption_failed(c.error);
        EXPECT_EQ(opened.severity, c.when_decrypting);
        ASSERT_TRUE(opened.dialog);
        EXPECT_EQ(opened.dialog->title, c.dialog_title);
        const auto probed = catalogue::probe_failed(c.error);
        EXPECT_FALSE(probed.log_line.empty());
        EXPECT_TRUE(probed.dialog);
    }
    // Only a password that no option and no terminal can give adds the hint.
    EXPECT_EQ(catalogue::cli_reveal_failed(ops::PasswordRequired{}, true).lines,
              (std::vector<std::string>{
                  "Wiadomość wymaga hasła.",
                  "Podaj hasło na standardowym wejściu z opcją --password-stdin."}));
    EXPECT_EQ(catalogue::cli_reveal_failed(crypto, true).lines.size(), 1U);
    // A library failure never mentions the password as the cause.
    for (const auto& text :
         {catalogue::reveal_error_text(crypto), catalogue::decryption_failed(crypto).dialog->text,
          catalogue::hide_refused(crypto).dialog->text}) {
        EXPECT_EQ(text.find("nieprawidłowe"), std::string::npos) << text;
        EXPECT_NE(text.find("bibliotek"), std::string::npos) << text;
    }
}
