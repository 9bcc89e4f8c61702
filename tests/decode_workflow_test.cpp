// The decoding operations driven as the window drives them: a scripted file dialog, recorded
// textures and real PNG files carrying packets made by the codec; checked by log lines, dialog
// and state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/state/app_state.hpp"
#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/dropped_files.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "app/workflows/given_image.hpp"
#include "catalogue/outcomes.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"
#include "stego_codec/stego_codec.hpp"
#include "support/scripted_file_dialog.hpp"
#include "support/workflow_fixture.hpp"
#include "text/text_decode.hpp"

using namespace app;
using base::PixelBuffer;
using test_support::picture;
using test_support::ScriptedFileDialog;
using test_support::with_message;
using test_support::write_bytes;
using test_support::write_png;
namespace fs = std::filesystem;

namespace {

// The least the envelope accepts: each derivation here costs a sixth of the program's own.
constexpr std::uint32_t TEST_ITERATIONS = stego_codec::MIN_PBKDF2_ITERATIONS;
constexpr std::string_view PASSWORD = "Tajne Hasło 1";

class FakeClipboard final : public platform::Clipboard {
  public:
    void set_text(std::string_view utf8) override { copies.emplace_back(utf8); }
    std::vector<std::string> copies;
};

class Decoding : public test_support::WorkflowTest {
  protected:
    // Writes a PNG with a message and loads it, forgetting its lines and closing its dialog as
    // the person would.
    void load_hidden(const fs::path& path, std::string_view message,
                     std::optional<std::string_view> password = std::nullopt) {
        write_png(path, with_message(picture(40, 20), message, password));
        load_image_for_decoding_from(state_, textures_, path);
        ASSERT_TRUE(state_.decode_path == path) << take_lines().back();
        take_lines();
        state_.close_dialog();
    }

    // The group a failed load must leave as it was, as one comparable value.
    struct Loaded {
        std::optional<fs::path> path;
        base::PixelBytes image;
        const platform::Texture* preview;
        std::string info;
        std::uint64_t capacity;
        std::string text;
        std::optional<DecodedFacts> message;
        bool password_required;
        std::string status;
        Tab tab;
        bool operator==(const Loaded&) const = default;
    };
    Loaded loaded() const {
        return {state_.decode_path,
                state_.decode_image ? state_.decode_image->data : base::PixelBytes{},
                state_.decode_preview.get(),
                state_.decode_info,
                state_.decode_capacity,
                state_.decoded_text,
                state_.decoded_message,
                state_.password_required,
                state_.status_text,
                state_.current_tab};
    }

    // The two lines every successful load writes before its probe.
    static Lines load_lines(const std::string& name, const std::string& size,
                            const std::string& capacity) {
        return {"Wczytywanie obrazu do dekodowania: " + name,
                "Załadowano obraz do dekodowania: " + size + ".",
                "Sprawdzanie nagłówka STEG; pojemność LSB RGB: " + capacity + " B."};
    }
    static Lines concat(Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// ---- Loading and the probe ----

using ImageAnalysis = Decoding;

TEST_F(ImageAnalysis, CancelIsOnlyLoggedAndKeepsThePasswordField) {
    load_hidden(dir_ / "zamek.png", "sekret", PASSWORD);
    state_.decode_password = "wpisane";
    const Loaded before = loaded();
    dialog_.cancel();
    load_image_for_decoding(state_, dialog_, textures_);

    EXPECT_EQ(take_lines(), Lines{"Anulowano wybór obrazu do dekodowania."});
    const ScriptedFileDialog::Call asked{
        "Wybierz obraz do odczytania",
        {{"Pliki obrazów", {"png", "bmp", "jpg", "jpeg"}}, {"Wszystkie pliki", {"*"}}}};
    EXPECT_EQ(dialog_.calls(), std::vector{asked});
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_EQ(state_.decode_password, "wpisane");
    EXPECT_TRUE(loaded() == before);
}

TEST_F(ImageAnalysis, UnprotectedMessageIsReportedAndShownWithoutADialog) {
    const struct {
        std::string message;
        std::string bytes;
        std::string characters;
    } cases[] = {
        {"łoś!", "6", "4"},  // two two-byte letters
        {"", "0", "0"},
        {std::string(4096, 'a'), "4 096", "4 096"},
    };
    const PixelBuffer cover = picture(120, 100);  // 4 500 B
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        state_.current_tab = Tab::Decode;
        const PixelBuffer stego = with_message(cover, c.message);
        write_png(dir_ / "list.png", stego);
        dialog_.choose(dir_ / "list.png");
        load_image_for_decoding(state_, dialog_, textures_);

        EXPECT_EQ(
            take_lines(),
            concat(load_lines("list.png", "120 × 100 px", "4 500"),
                   {"Wykryto poprawny nagłówek STEG (wersja 1, flaga 0).", "Zweryfikowano CRC-32.",
                    "Odczytano " + c.bytes + " B UTF-8 (" + c.characters + " znaków).",
                    "Zakończono dekodowanie tekstu."}));
        EXPECT_FALSE(state_.pending_dialog);
        EXPECT_EQ(state_.current_tab, Tab::DecodedText);
        EXPECT_EQ(state_.status_text, "ODKODOWANO");
        EXPECT_EQ(state_.decoded_text, c.message);
        const DecodedFacts want{c.message.size(), false, 1, 0};
        EXPECT_EQ(state_.decoded_message, want);
        EXPECT_FALSE(state_.password_required);
        EXPECT_EQ(state_.decode_path, dir_ / "list.png");
        EXPECT_EQ(state_.decode_info, "list.png — 120 × 100 px");
        EXPECT_EQ(state_.decode_capacity, 4500U);
        ASSERT_TRUE(state_.decode_image);
        EXPECT_EQ(state_.decode_image->data, stego.data);
        ASSERT_TRUE(state_.decode_preview);
        EXPECT_EQ(textures_.made.back().name, "decode_preview");
        EXPECT_EQ(textures_.made.back().pixels.data, stego.data);  // full resolution
    }
    EXPECT_EQ(textures_.live(), 1);  // each load released the preview before it
}

TEST_F(ImageAnalysis, ProtectedMessageWaitsForThePasswordOnTheDecodingPage) {
    load_hidden(dir_ / "jawny.png", "stary wynik");
    state_.current_tab = Tab::Decode;
    const PixelBuffer stego = with_message(picture(40, 20), "sekret", PASSWORD);
    write_png(dir_ / "zamek.png", stego);
    load_image_for_decoding_from(state_, textures_, dir_ / "zamek.png");

    EXPECT_EQ(take_lines(),
              concat(load_lines("zamek.png", "40 × 20 px", "300"),
                     {"Wykryto wiadomość STEG zaszyfrowaną hasłem. Oczekiwanie na hasło."}));
    expect_dialog("Wymagane hasło", DialogKind::Info,
                  "Ten obraz zawiera wiadomość zabezpieczoną hasłem. Wpisz hasło w polu na "
                  "zakładce „Dekodowanie” i kliknij „Odszyfruj”.");
    EXPECT_EQ(state_.status_text, "WYMAGANE HASŁO");
    EXPECT_TRUE(state_.password_required);
    EXPECT_EQ(state_.current_tab, Tab::Decode);
    EXPECT_EQ(state_.decoded_text, "");
    EXPECT_FALSE(state_.decoded_message);
    EXPECT_EQ(state_.decode_image->data, stego.data);
}

TEST_F(ImageAnalysis, ImagesWithoutAValidMessageSayWhyAndLeaveNoEarlierResult) {
    PixelBuffer damaged = with_message(picture(40, 20), "Hello");
    damaged.data[4 * 40] ^= 1;  // a payload bit: the header still reads
    PixelBuffer few = picture(10, 10, 0);
    PixelBuffer enough = few;
    for (int i = 0; i < 37; ++i) {
        few.data[4 * i + 3] = 255;
        enough.data[4 * i + 3] = 255;
    }
    enough.data[4 * 37 + 3] = 255;
    const struct {
        std::string name;
        PixelBuffer pixels;
        std::string capacity;
        std::string error;
    } cases[] = {
        {"kot.png", picture(800, 600), "180 000", "Nie znaleziono nagłówka STEG."},
        {"szyba.png", picture(30, 20, 0), "0", "Obraz jest za mały, aby zawierać nagłówek STEG."},
        {"37.png", few, "13", "Obraz jest za mały, aby zawierać nagłówek STEG."},
        {"38.png", enough, "14", "Nie znaleziono nagłówka STEG."},
        {"uszkodzony.png", damaged, "300", "Kontrola integralności CRC-32 nie powiodła się."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_hidden(dir_ / "pierwszy.png", "poprzednia wiadomość");
        state_.current_tab = Tab::Decode;
        write_png(dir_ / c.name, c.pixels);
        load_image_for_decoding_from(state_, textures_, dir_ / c.name);

        const std::string size =
            std::to_string(c.pixels.width) + " × " + std::to_string(c.pixels.height) + " px";
        EXPECT_EQ(take_lines(),
                  concat(load_lines(c.name, size, c.capacity),
                         {"Obraz nie zawiera poprawnej wiadomości Lumenquill: " + c.error}));
        expect_dialog("Brak ukrytej wiadomości", DialogKind::Info,
                      "Nie wykryto poprawnej wiadomości Lumenquill.\n\n" + c.error);
        EXPECT_EQ(state_.status_text, "OBRAZ ZAŁADOWANY");
        EXPECT_EQ(state_.current_tab, Tab::Decode);
        EXPECT_EQ(state_.decoded_text, "");
        EXPECT_FALSE(state_.decoded_message);
        EXPECT_FALSE(state_.password_required);
        EXPECT_EQ(state_.decode_info, c.name + " — " + size);
        EXPECT_EQ(state_.decode_image->data, c.pixels.data);
        state_.close_dialog();
    }
}

TEST_F(ImageAnalysis, UnreadableFileKeepsTheEarlierImageItsResultsAndItsPrompt) {
    const auto png = files::encode_png(picture(16, 16));
    write_bytes(dir_ / "notatka.png", "ala ma kota\n");
    write_bytes(dir_ / "ucięty.png", std::string(png.begin(), png.begin() + 60));
    write_bytes(dir_ / "dobry.png", std::string(png.begin(), png.end()));
    const struct {
        std::string name;
        bool out_of_memory;
    } cases[] = {
        {"notatka.png", false}, {"brak.png", false}, {"ucięty.png", false}, {"dobry.png", true}};
    const struct {
        std::string message;
        std::optional<std::string_view> password;
    } earlier[] = {{"jawna wiadomość", std::nullopt}, {"sekret", PASSWORD}};
    for (const auto& first : earlier) {
        load_hidden(dir_ / "pierwszy.png", first.message, first.password);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (first.password ? " after a protected image" : ""));
            state_.decode_password = "wpisane";
            const Loaded before = loaded();
            textures_.out_of_memory = c.out_of_memory;
            dialog_.choose(dir_ / c.name);
            load_image_for_decoding(state_, dialog_, textures_);
            textures_.out_of_memory = false;

            std::string e = "Za mało pamięci, by wczytać ten obraz.";
            if (!c.out_of_memory) {
                const auto r = files::read_image_file(dir_ / c.name);
                ASSERT_FALSE(r.ok());
                e = catalogue::image_error_text(r.error());
            }
            EXPECT_EQ(take_lines(), (Lines{"Wczytywanie obrazu do dekodowania: " + c.name,
                                           "Błąd dekodowania obrazu: " + e}));
            expect_dialog("Błąd odczytu", DialogKind::Error,
                          "Nie udało się wczytać obrazu do dekodowania.\n\n" + e);
            EXPECT_EQ(state_.decode_password, "");
            EXPECT_TRUE(loaded() == before);
            state_.close_dialog();
        }
    }
    // The protected image loaded before can still be opened where it waits.
    state_.decode_password = std::string(PASSWORD);
    decrypt_loaded_image(state_);
    EXPECT_EQ(state_.decoded_text, "sekret");
    EXPECT_EQ(textures_.live(), 1);
}

TEST_F(ImageAnalysis, OversizedImageGetsAReducedPreviewWhileTheProbeUsesEveryPixel) {
    textures_.max_side = 64;
    const PixelBuffer stego = with_message(picture(300, 100), "panorama");
    write_png(dir_ / "panorama.png", stego);
    load_image_for_decoding_from(state_, textures_, dir_ / "panorama.png");
    EXPECT_EQ(take_lines()[1], "Załadowano obraz do dekodowania: 300 × 100 px.");
    EXPECT_EQ(state_.decode_info, "panorama.png — 300 × 100 px");
    EXPECT_EQ(state_.decode_capacity, 300U * 100 * 3 / 8);
    EXPECT_EQ(state_.decoded_text, "panorama");
    ASSERT_EQ(textures_.made.size(), 1U);
    EXPECT_EQ(textures_.made[0].pixels.width, 64U);
    EXPECT_EQ(textures_.made[0].pixels.height, 21U);
    EXPECT_EQ(textures_.made[0].pixels.data, files::reduce_area_average(stego, 64, 21).data);
}

TEST_F(ImageAnalysis, NameThatIsNotUnicodeIsShownWithReplacementCharacters) {
    const fs::path path = dir_ / "z\xFF\xFEl.png";
    write_png(path, picture(8, 8));
    load_image_for_decoding_from(state_, textures_, path);
    EXPECT_EQ(take_lines()[0], "Wczytywanie obrazu do dekodowania: z\uFFFD\uFFFDl.png");
    EXPECT_EQ(state_.decode_info, "z\uFFFD\uFFFDl.png — 8 × 8 px");
    EXPECT_EQ(state_.decode_path, path);
}

// ---- Decryption ----

using Decryption = Decoding;

TEST_F(Decryption, WithoutAnImageOnlyTheLogIsTold) {
    state_.decode_password = "hasło";
    decrypt_loaded_image(state_);
    EXPECT_EQ(take_lines(), Lines{"Nie rozpoczęto odszyfrowania: nie załadowano obrazu."});
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_EQ(state_.decode_password, "hasło");
}

TEST_F(Decryption, EmptyThenWrongThenRightPassword) {
    load_hidden(dir_ / "zamek.png", "Zażółć gęślą jaźń", PASSWORD);
    const PixelBuffer image = *state_.decode_image;

    decrypt_loaded_image(state_);
    EXPECT_EQ(take_lines(), Lines{"Nie rozpoczęto odszyfrowania: nie wpisano hasła."});
    expect_dialog("Brak hasła", DialogKind::Warning, "Wpisz hasło do odszyfrowania wiadomości.");
    EXPECT_TRUE(state_.password_required);
    state_.close_dialog();

    state_.decode_password = "złe hasło";
    decrypt_loaded_image(state_);
    EXPECT_EQ(take_lines(), (Lines{"Rozpoczęto odszyfrowanie wiadomości AES-256-GCM.",
                                   "Nie udało się odszyfrować wiadomości: Hasło jest "
                                   "nieprawidłowe lub dane zostały uszkodzone."}));
    expect_dialog("Nieprawidłowe hasło lub dane", DialogKind::Warning,
                  "Nie udało się odszyfrować wiadomości. Hasło jest nieprawidłowe lub dane "
                  "zostały uszkodzone.");
    EXPECT_EQ(state_.decode_password, "złe hasło");
    EXPECT_TRUE(state_.password_required);
    EXPECT_EQ(state_.status_text, "WYMAGANE HASŁO");
    EXPECT_EQ(state_.current_tab, Tab::Encode);
    EXPECT_EQ(state_.decoded_text, "");
    EXPECT_FALSE(state_.decoded_message);
    EXPECT_EQ(state_.decode_image->data, image.data);
    state_.close_dialog();

    state_.current_tab = Tab::Decode;
    state_.decode_password = std::string(PASSWORD);
    decrypt_loaded_image(state_);
    EXPECT_EQ(take_lines(),
              (Lines{"Rozpoczęto odszyfrowanie wiadomości AES-256-GCM.",
                     "Wykryto poprawny nagłówek STEG (wersja 2, flaga 1).",
                     "Pomyślnie zweryfikowano uwierzytelnienie AES-GCM i CRC-32.",
                     "Odczytano 26 B UTF-8 (17 znaków).", "Zakończono dekodowanie tekstu."}));
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_EQ(state_.decode_password, "");
    EXPECT_FALSE(state_.password_required);
    EXPECT_EQ(state_.current_tab, Tab::DecodedText);
    EXPECT_EQ(state_.status_text, "ODKODOWANO");
    EXPECT_EQ(state_.decoded_text, "Zażółć gęślą jaźń");
    const DecodedFacts want{26, true, 2, 1};
    EXPECT_EQ(state_.decoded_message, want);
    EXPECT_EQ(state_.decode_image->data, image.data);

    for (const auto& entry : state_.event_log) {
        EXPECT_EQ(entry.line.find(PASSWORD), std::string::npos) << entry.line;
        EXPECT_EQ(entry.line.find("złe hasło"), std::string::npos) << entry.line;
    }
}

TEST_F(Decryption, DamagedSealedDataBlamesPasswordOrDataWithTheCauseInTheLog) {
    PixelBuffer damaged = with_message(picture(40, 20), "sekret", PASSWORD);
    damaged.data[4 * 170] ^= 1;  // stream bytes 63 and 64: the ciphertext
    write_png(dir_ / "zamek.png", damaged);
    load_image_for_decoding_from(state_, textures_, dir_ / "zamek.png");
    ASSERT_TRUE(state_.password_required);
    take_lines();
    state_.decode_password = std::string(PASSWORD);
    decrypt_loaded_image(state_);
    EXPECT_EQ(take_lines().back(),
              "Nie udało się odszyfrować wiadomości: Hasło jest nieprawidłowe lub dane zostały "
              "uszkodzone.");
    EXPECT_EQ(state_.pending_dialog->title, "Nieprawidłowe hasło lub dane");
    EXPECT_EQ(state_.decode_password, PASSWORD);
}

// The test build's crypto library fails its set-up: the right password is not called wrong.
TEST_F(Decryption, ACryptoLibraryFailureIsNotBlamedOnThePassword) {
    load_hidden(dir_ / "zamek.png", "sekret", PASSWORD);
    take_lines();
    state_.decode_password = std::string(PASSWORD);
    ::setenv("LUMENQUILL_TEST_CRYPTO_FAULT", "cipher", 1);
    decrypt_loaded_image(state_);
    ::unsetenv("LUMENQUILL_TEST_CRYPTO_FAULT");
    const std::string cause = "Błąd inicjalizacji AES-GCM: EVP_DecryptInit_ex";
    EXPECT_EQ(take_lines(), (Lines{"Rozpoczęto odszyfrowanie wiadomości AES-256-GCM.",
                                   "Błąd biblioteki kryptograficznej: " + cause}));
    EXPECT_EQ(state_.event_log.back().kind, app::LogKind::Error);
    expect_dialog("Błąd biblioteki kryptograficznej", DialogKind::Error,
                  "Nie udało się odszyfrować wiadomości: zawiodła biblioteka kryptograficzna, a "
                  "nie hasło ani obraz.\n\n" +
                      cause);
    EXPECT_TRUE(state_.password_required);
    EXPECT_EQ(state_.decoded_text, "");
}

TEST_F(Decryption, AnotherImageClosesThePromptAndDropsThePassword) {
    load_hidden(dir_ / "zamek.png", "sekret", PASSWORD);
    state_.decode_password = "w połowie wpisane";
    load_hidden(dir_ / "jawny.png", "jawna");
    EXPECT_EQ(state_.decode_password, "");
    EXPECT_FALSE(state_.password_required);
    EXPECT_EQ(state_.decoded_text, "jawna");
}

// ---- Whole circle and drops ----

TEST_F(Decoding, FileWrittenByHidingIsRevealed) {
    write_png(dir_ / "kot.png", picture(32, 32));
    load_cover_image_from(state_, textures_, dir_ / "kot.png");
    state_.message_text = "Spotkanie o 18:00 przy moście.";
    state_.use_password = true;
    state_.encode_password = std::string(PASSWORD);
    hide_message(state_, &dialog_);
    ASSERT_EQ(state_.status_text, "ZAKODOWANO");
    state_.close_dialog();

    dialog_.choose(dir_ / "kot_lumenquill.png");
    load_image_for_decoding(state_, dialog_, textures_);
    ASSERT_TRUE(state_.password_required);
    state_.close_dialog();
    state_.decode_password = std::string(PASSWORD);
    decrypt_loaded_image(state_);
    EXPECT_EQ(state_.decoded_text, "Spotkanie o 18:00 przy moście.");
    EXPECT_EQ(state_.current_tab, Tab::DecodedText);
}

TEST_F(Decoding, FileDroppedOnTheDecodingPageIsAnalysed) {
    write_png(dir_ / "list.png", with_message(picture(40, 20), "cześć"));
    write_png(dir_ / "inny.png", picture(8, 8));
    const std::vector<fs::path> dropped = {dir_ / "list.png", dir_ / "inny.png"};
    state_.current_tab = Tab::Decode;
    handle_dropped_files(state_, textures_, dropped);

    EXPECT_EQ(
        take_lines(),
        concat(concat({"Pominięto upuszczone pliki: 1 (użyto tylko pierwszego)."},
                      load_lines("list.png", "40 × 20 px", "300")),
               {"Wykryto poprawny nagłówek STEG (wersja 1, flaga 0).", "Zweryfikowano CRC-32.",
                "Odczytano 7 B UTF-8 (5 znaków).", "Zakończono dekodowanie tekstu."}));
    EXPECT_EQ(state_.decode_path, dir_ / "list.png");
    EXPECT_EQ(state_.current_tab, Tab::DecodedText);
    EXPECT_FALSE(state_.cover_image);
    EXPECT_TRUE(dialog_.calls().empty());
}

// ---- The image the window was started with ----

// Opened as if dropped on the page it belongs to: the same lines, dialog and fields.
TEST_F(Decoding, AnImageGivenAtStartOpensOnThePageItsContentBelongsTo) {
    write_png(dir_ / "list.png", with_message(picture(40, 20), "cześć"));
    write_png(dir_ / "zamek.png", with_message(picture(40, 20), "sekret", PASSWORD));
    write_png(dir_ / "kot.png", picture(40, 20));
    write_bytes(dir_ / "notatka.png", "to nie jest obraz");
    const struct {
        const char* name;
        Tab page;  // where a drop gives the same
        Tab shown;
        bool dialog;
    } cases[] = {
        {"list.png", Tab::Decode, Tab::DecodedText, false},
        {"zamek.png", Tab::Decode, Tab::Decode, true},  // the password prompt
        {"kot.png", Tab::Encode, Tab::Encode, false},
        {"notatka.png", Tab::Encode, Tab::Encode, true},
        {"brak.png", Tab::Encode, Tab::Encode, true},
    };
    const auto lines = [](const AppState& s) {
        Lines out;
        for (const LogEntry& e : s.event_log) {
            out.push_back(e.line.substr(11));
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / c.name;
        AppState given = new_app_state();
        open_given_image(given, textures_, path);
        AppState dropped = new_app_state();
        dropped.current_tab = c.page;
        handle_dropped_files(dropped, textures_, std::vector<fs::path>{path});

        EXPECT_EQ(given.current_tab, c.shown);
        EXPECT_EQ(given.pending_dialog.has_value(), c.dialog);
        EXPECT_EQ(lines(given), lines(dropped));
        ASSERT_EQ(given.pending_dialog.has_value(), dropped.pending_dialog.has_value());
        if (given.pending_dialog) {
            EXPECT_EQ(given.pending_dialog->title, dropped.pending_dialog->title);
            EXPECT_EQ(given.pending_dialog->text, dropped.pending_dialog->text);
        }
        EXPECT_EQ(given.cover_path, dropped.cover_path);
        EXPECT_EQ(given.decode_path, dropped.decode_path);
        EXPECT_EQ(given.password_required, dropped.password_required);
        EXPECT_EQ(given.decoded_text, dropped.decoded_text);
    }
}

// ---- The decoded text page ----

using DecodedTextActions = Decoding;

TEST_F(DecodedTextActions, ClearEmptiesTheResultAndLeavesImageAndPromptAlone) {
    load_hidden(dir_ / "list.png", "łoś!");
    clear_decoded_text(state_);
    EXPECT_EQ(take_lines(), Lines{"Wyczyszczono zdekodowany tekst."});
    EXPECT_EQ(state_.decoded_text, "");
    EXPECT_FALSE(state_.decoded_message);
    EXPECT_EQ(state_.status_text, "GOTOWY DO PRACY");
    EXPECT_EQ(state_.current_tab, Tab::DecodedText);
    EXPECT_EQ(state_.decode_path, dir_ / "list.png");
    EXPECT_TRUE(state_.decode_image && state_.decode_preview);
    EXPECT_FALSE(state_.pending_dialog);

    load_hidden(dir_ / "zamek.png", "sekret", PASSWORD);
    state_.decode_password = "wpisane";
    clear_decoded_text(state_);  // nothing decoded: still reacts
    EXPECT_EQ(take_lines(), Lines{"Wyczyszczono zdekodowany tekst."});
    EXPECT_TRUE(state_.password_required);
    EXPECT_EQ(state_.decode_password, "wpisane");
    EXPECT_EQ(state_.decode_path, dir_ / "zamek.png");
}

TEST_F(DecodedTextActions, CopyTakesTheTextAsEditedEvenWhenEmpty) {
    FakeClipboard clipboard;
    load_hidden(dir_ / "list.png", "łoś!");
    state_.decoded_text += " i jeż";
    copy_decoded_text(state_, clipboard);
    clear_decoded_text(state_);
    copy_decoded_text(state_, clipboard);
    EXPECT_EQ(clipboard.copies, (std::vector<std::string>{"łoś! i jeż", ""}));
    EXPECT_EQ(take_lines(),
              (Lines{"Skopiowano zdekodowany tekst do schowka.", "Wyczyszczono zdekodowany tekst.",
                     "Skopiowano zdekodowany tekst do schowka."}));
    EXPECT_FALSE(state_.pending_dialog);
}

// What the Windows clipboard gets: every kind of line end as CRLF, nothing else touched.
TEST(ClipboardLineEnds, EveryLineEndBecomesCrlf) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"jeden wiersz", "jeden wiersz"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\n\r\n\r\r", "\r\n\r\n\r\n\r\n\r\n"},
        {"żółw\nłoś", "żółw\r\nłoś"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(platform::crlf_line_ends(text), expected) << text;
    }
}

}  // namespace
