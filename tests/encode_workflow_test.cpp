// The encoding operations driven as the window drives them: a scripted file dialog, recorded
// textures and real files in a temporary folder; checked by log lines, dialog, state and disk.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/state/app_state.hpp"
#include "app/workflows/decode_workflow.hpp"
#include "app/workflows/dropped_files.hpp"
#include "app/workflows/encode_workflow.hpp"
#include "catalogue/outcomes.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"
#include "files/write/png_writer.hpp"
#include "stego_codec/stego_codec.hpp"
#include "support/exif_jpeg.hpp"
#include "support/message_files.hpp"
#include "support/scripted_file_dialog.hpp"
#include "support/unprivileged.hpp"
#include "support/workflow_fixture.hpp"
#include "text/text_decode.hpp"

using namespace app;
using base::PixelBuffer;
using test_support::picture;
using test_support::ScriptedFileDialog;
using test_support::unprivileged;
using test_support::write_bytes;
using test_support::write_png;
namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

PixelBuffer read_png(const fs::path& path) {
    auto r = files::read_image_file(path);
    EXPECT_TRUE(r.ok()) << path;
    return r ? std::move(r).value() : PixelBuffer{};
}

std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Workflow : public test_support::WorkflowTest {
  protected:
    // Log lines, dialog and the fields a refusal must keep, as one comparable text (it also
    // travels back from an unprivileged child).
    std::string outcome() {
        std::string s;
        for (const auto& l : take_lines()) {
            s += l + "\n";
        }
        if (state_.pending_dialog) {
            s += "[" + state_.pending_dialog->title + "|" +
                 std::to_string(static_cast<int>(state_.pending_dialog->kind)) + "|" +
                 state_.pending_dialog->text + "]\n";
        }
        s += "status=" + state_.status_text + " password=" + state_.encode_password +
             " cover=" + state_.cover_info + " text=" + state_.message_text;
        return s;
    }

    // Loads a cover written as PNG and forgets the lines of the load.
    void load_cover(const fs::path& path, const PixelBuffer& pixels) {
        write_png(path, pixels);
        load_cover_image_from(state_, textures_, path);
        ASSERT_TRUE(state_.cover_image.has_value()) << take_lines().back();
        take_lines();
    }
};

// ---- Cover image ----

using CoverLoading = Workflow;

TEST_F(CoverLoading, CancelIsOnlyLoggedAndTheDialogAsksForImages) {
    dialog_.cancel();
    load_cover_image(state_, dialog_, textures_);
    EXPECT_EQ(take_lines(), Lines{"Anulowano wybór obrazu."});
    const ScriptedFileDialog::Call asked{
        "Wybierz obraz",
        {{"Pliki obrazów", {"png", "bmp", "jpg", "jpeg"}}, {"Wszystkie pliki", {"*"}}}};
    EXPECT_EQ(dialog_.calls(), std::vector{asked});
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_FALSE(state_.cover_image || state_.cover_path || state_.encode_preview);
    EXPECT_EQ(state_.cover_info, "obraz...");
    EXPECT_EQ(state_.status_text, "GOTOWY DO PRACY");
    EXPECT_TRUE(textures_.made.empty());
}

// A dialog that cannot be shown is no cancel: the person learns why, on every page that asks.
TEST_F(CoverLoading, ADialogThatCannotBeShownIsLoggedAndExplained) {
    const std::string why = "Nie można pokazać okna wyboru pliku: brak modułu.";
    const std::function<void()> asks[] = {
        [&] { load_cover_image(state_, dialog_, textures_); },
        [&] { load_text_file(state_, dialog_); },
        [&] { load_image_for_decoding(state_, dialog_, textures_); },
    };
    for (const auto& ask : asks) {
        dialog_.fail(why);
        ask();
        EXPECT_EQ(take_lines(), Lines{"Błąd okna wyboru pliku: " + why});
        expect_dialog("Błąd okna wyboru pliku", app::DialogKind::Error,
                      "Nie udało się otworzyć okna wyboru pliku.\n\n" + why);
        state_.pending_dialog.reset();
    }
    EXPECT_FALSE(state_.cover_image || state_.decode_image);
    EXPECT_TRUE(state_.message_text.empty());
}

TEST_F(CoverLoading, OpaqueKotPngLoadsWithItsThreeLines) {
    const PixelBuffer kot = picture(800, 600);
    write_png(dir_ / "kot.png", kot);
    dialog_.choose(dir_ / "kot.png");
    load_cover_image(state_, dialog_, textures_);

    EXPECT_EQ(take_lines(),
              (Lines{"Wczytywanie obrazu: kot.png", "Załadowano obraz: 800 × 600 px.",
                     "Surowa pojemność na tekst (LSB RGB): 180 000 B (175,78 KiB)."}));
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_EQ(state_.cover_info, "kot.png — 800 × 600 px");
    EXPECT_EQ(state_.cover_capacity, 180000U);
    EXPECT_EQ(state_.status_text, "OBRAZ ZAŁADOWANY");
    EXPECT_EQ(state_.cover_path, dir_ / "kot.png");
    ASSERT_TRUE(state_.cover_image);
    EXPECT_EQ(state_.cover_image->data, kot.data);
    ASSERT_EQ(textures_.made.size(), 1U);
    EXPECT_EQ(textures_.made[0].name, "encode_preview");
    // At its size on screen at a scale of 1, 373 × 280 points, area-averaged.
    EXPECT_EQ(textures_.made[0].pixels.data, files::reduce_area_average(kot, 373, 280).data);
    ASSERT_TRUE(state_.encode_preview);
    EXPECT_EQ(state_.encode_preview->width(), 373U);
}

TEST_F(CoverLoading, TransparentImageLoadsWithNoCapacity) {
    write_png(dir_ / "szyba.png", picture(40, 30, 0));
    load_cover_image_from(state_, textures_, dir_ / "szyba.png");
    EXPECT_EQ(take_lines().back(), "Surowa pojemność na tekst (LSB RGB): 0 B (0,00 KiB).");
    EXPECT_EQ(state_.cover_capacity, 0U);
    EXPECT_TRUE(state_.cover_image);
}

TEST_F(CoverLoading, FailuresKeepTheEarlierCoverWhole) {
    load_cover(dir_ / "pierwszy.png", picture(10, 10));
    const auto png = files::encode_png(picture(64, 64));
    const std::string png_text(png.begin(), png.end());
    write_bytes(dir_ / "notatka.png", "ala ma kota\n");
    write_bytes(dir_ / "kot", png_text);
    write_bytes(dir_ / "kot.gif", png_text);
    write_bytes(dir_ / "ucięty.png", png_text.substr(0, png_text.size() / 2));
    const std::string d = dir_.string() + "/";
    const struct {
        std::string name;
        std::string error;  // empty: whatever the reader says
    } cases[] = {
        {"brak.png", "Plik nie istnieje: " + d + "brak.png"},
        {"notatka.png", "To nie jest plik PNG (brak sygnatury PNG na początku pliku)."},
        {"kot", "Plik nie ma rozszerzenia, więc nie wiadomo, jak go odczytać."},
        {"kot.gif", "Nieobsługiwany format pliku: .gif (obsługiwane: PNG, BMP, JPEG)."},
        {"ucięty.png", ""},
    };
    const auto* preview = state_.encode_preview.get();
    const PixelBuffer first = *state_.cover_image;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.close_dialog();
        dialog_.choose(dir_ / c.name);
        load_cover_image(state_, dialog_, textures_);
        std::string e = c.error;
        if (e.empty()) {
            const auto r = files::read_image_file(dir_ / c.name);
            ASSERT_FALSE(r.ok());
            e = catalogue::image_error_text(r.error());
        }
        EXPECT_EQ(take_lines(),
                  (Lines{"Wczytywanie obrazu: " + c.name, "Błąd wczytywania obrazu: " + e}));
        expect_dialog("Błąd wczytywania", DialogKind::Error,
                      "Nie udało się wczytać obrazu.\n\n" + e);
        EXPECT_EQ(state_.cover_path, dir_ / "pierwszy.png");
        EXPECT_EQ(state_.cover_image->data, first.data);
        EXPECT_EQ(state_.encode_preview.get(), preview);
        EXPECT_EQ(state_.cover_info, "pierwszy.png — 10 × 10 px");
        EXPECT_EQ(state_.cover_capacity, 37U);
    }
    EXPECT_EQ(textures_.made.size(), 1U);
    EXPECT_EQ(textures_.live(), 1);
}

// A phone photo stored on its side is a cover as a viewer shows it, turned by its Exif
// orientation: preview, size and capacity all see it upright. The decoding page reads the same
// file in its stored order, the order a message is written in.
TEST_F(CoverLoading, ExifOrientationTurnsTheCoverButNotTheImageToDecode) {
    const PixelBuffer art = picture(20, 8);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(
        tjCompress2(tj, art.data.data(), 20, 0, 8, TJPF_RGBA, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    const auto tagged = test_support::with_app1({jpeg, size}, test_support::exif_app1(false, 8));
    tjFree(jpeg);
    tjDestroy(tj);
    const fs::path path = dir_ / "telefon.jpg";
    write_bytes(path, {reinterpret_cast<const char*>(tagged.data()), tagged.size()});
    const auto upright =
        files::read_image_file(path, {.orientation = files::Orientation::Upright}).value();
    const PixelBuffer stored = files::read_image_file(path).value();

    load_cover_image_from(state_, textures_, path);
    EXPECT_EQ(take_lines(),
              (Lines{"Wczytywanie obrazu: telefon.jpg", "Załadowano obraz: 8 × 20 px.",
                     "Surowa pojemność na tekst (LSB RGB): 60 B (0,06 KiB)."}));
    ASSERT_TRUE(state_.cover_image);
    EXPECT_EQ(state_.cover_image->data, upright.data);
    EXPECT_EQ(state_.cover_info, "telefon.jpg — 8 × 20 px");
    ASSERT_EQ(textures_.made.size(), 1U);
    EXPECT_EQ(textures_.made[0].pixels.width, 8U);

    load_image_for_decoding_from(state_, textures_, path);
    ASSERT_TRUE(state_.decode_image);
    EXPECT_EQ(state_.decode_image->data, stored.data);
    EXPECT_EQ(state_.decode_info, "telefon.jpg — 20 × 8 px");
}

TEST_F(CoverLoading, UnreadableFileGivesTheSystemReason) {
    write_png(dir_ / "zamek.png", picture(8, 8));
    fs::permissions(dir_ / "zamek.png", fs::perms::none);
    const std::string got = unprivileged([&] {
        load_cover_image_from(state_, textures_, dir_ / "zamek.png");
        return outcome();
    });
    const std::string e =
        "Nie można odczytać pliku " + (dir_ / "zamek.png").string() + ": brak dostępu";
    EXPECT_EQ(got, "Wczytywanie obrazu: zamek.png\nBłąd wczytywania obrazu: " + e +
                       "\n[Błąd wczytywania|2|Nie udało się wczytać obrazu.\n\n" + e +
                       "]\nstatus=GOTOWY DO PRACY password= cover=obraz... text=");
}

TEST_F(CoverLoading, RunningOutOfMemoryIsAFailureThatKeepsTheEarlierCover) {
    load_cover(dir_ / "a.png", picture(10, 10));
    write_png(dir_ / "b.png", picture(20, 8));
    textures_.out_of_memory = true;
    load_cover_image_from(state_, textures_, dir_ / "b.png");
    const std::string e = "Za mało pamięci, by wczytać ten obraz.";
    EXPECT_EQ(take_lines(), (Lines{"Wczytywanie obrazu: b.png", "Błąd wczytywania obrazu: " + e}));
    expect_dialog("Błąd wczytywania", DialogKind::Error, "Nie udało się wczytać obrazu.\n\n" + e);
    EXPECT_EQ(state_.cover_path, dir_ / "a.png");
    EXPECT_EQ(state_.cover_info, "a.png — 10 × 10 px");
    EXPECT_EQ(state_.cover_image->width, 10U);
    EXPECT_EQ(textures_.live(), 1);
}

TEST_F(CoverLoading, SecondLoadReplacesTheGroupAndReleasesTheOldPreview) {
    load_cover(dir_ / "a.png", picture(10, 10));
    const PixelBuffer b = picture(20, 8, 255);
    write_png(dir_ / "b.png", b);
    load_cover_image_from(state_, textures_, dir_ / "b.png");
    EXPECT_EQ(take_lines().size(), 3U);
    EXPECT_EQ(state_.cover_path, dir_ / "b.png");
    EXPECT_EQ(state_.cover_image->data, b.data);
    EXPECT_EQ(state_.cover_info, "b.png — 20 × 8 px");
    EXPECT_EQ(state_.cover_capacity, 60U);
    EXPECT_EQ(state_.encode_preview->width(), 20U);
    EXPECT_EQ(textures_.made.size(), 2U);
    EXPECT_EQ(textures_.live(), 1);
}

TEST_F(CoverLoading, OversizedImageGetsAReducedPreviewWhileCapacityUsesEveryPixel) {
    textures_.max_side = 64;
    const PixelBuffer big = picture(300, 100);
    write_png(dir_ / "panorama.png", big);
    load_cover_image_from(state_, textures_, dir_ / "panorama.png");
    EXPECT_EQ(take_lines()[1], "Załadowano obraz: 300 × 100 px.");
    EXPECT_EQ(state_.cover_info, "panorama.png — 300 × 100 px");
    EXPECT_EQ(state_.cover_capacity, 300U * 100 * 3 / 8);
    EXPECT_EQ(state_.cover_image->width, 300U);
    ASSERT_EQ(textures_.made.size(), 1U);
    const PixelBuffer& shown = textures_.made[0].pixels;
    EXPECT_EQ(shown.width, 64U);
    EXPECT_EQ(shown.height, 21U);
    EXPECT_EQ(shown.data, files::reduce_area_average(big, 64, 21).data);
}

// ---- Reduced copies ----

TEST(Resample, FitWithinKeepsTheAspect) {
    const struct {
        std::uint32_t w, h, max;
        files::Size want;
    } cases[] = {
        {800, 600, 1024, {800, 600}},  {4000, 3000, 1000, {1000, 750}},
        {100, 4000, 1000, {25, 1000}}, {5000, 1, 100, {100, 1}},
        {1, 5000, 100, {1, 100}},      {1000, 1000, 1000, {1000, 1000}},
        {3001, 2, 3000, {3000, 2}},    {7, 9, 0, {7, 9}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::fit_within(c.w, c.h, c.max), c.want) << c.w << "x" << c.h << " " << c.max;
    }
}

PixelBuffer from_rgba(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> bytes) {
    PixelBuffer p;
    p.width = w;
    p.height = h;
    p.data.assign(bytes.begin(), bytes.end());
    return p;
}

TEST(Resample, EachPixelIsTheAverageOfTheAreaItCovers) {
    // 4 × 2 to 2 × 1: whole 2 × 2 blocks.
    const auto block = files::reduce_area_average(
        from_rgba(4, 2, {0,  1, 2, 255, 10, 1, 2, 255, 20, 1, 2, 255, 30, 1, 2, 255,
                         40, 1, 2, 255, 50, 3, 2, 255, 60, 1, 2, 255, 70, 1, 2, 255}),
        2, 1);
    EXPECT_EQ(block.data, (base::PixelBytes{25, 2, 2, 255, 45, 1, 2, 255}));
    // 3 × 1 to 2 × 1: the middle pixel is split half and half.
    const auto split = files::reduce_area_average(
        from_rgba(3, 1, {0, 0, 0, 255, 90, 0, 0, 255, 180, 0, 0, 255}), 2, 1);
    EXPECT_EQ(split.data, (base::PixelBytes{30, 0, 0, 255, 150, 0, 0, 255}));
    // Straight alpha: colours are averaged as stored, not weighted by alpha.
    const auto alpha =
        files::reduce_area_average(from_rgba(2, 1, {255, 0, 0, 255, 0, 0, 255, 0}), 1, 1);
    EXPECT_EQ(alpha.data, (base::PixelBytes{128, 0, 128, 128}));
    // A flat colour stays exactly that colour at any ratio.
    PixelBuffer flat = from_rgba(1000, 7, {});
    for (int i = 0; i < 7000; ++i) {
        flat.data.insert(flat.data.end(), {12, 34, 56, 78});
    }
    const auto reduced = files::reduce_area_average(flat, 333, 2);
    ASSERT_EQ(reduced.data.size(), 333U * 2 * 4);
    for (std::size_t i = 0; i < reduced.data.size(); i += 4) {
        ASSERT_EQ(reduced.data[i] + (reduced.data[i + 3] << 8), 12 + (78 << 8)) << i;
        ASSERT_EQ(reduced.data[i + 1] + (reduced.data[i + 2] << 8), 34 + (56 << 8)) << i;
    }
}

TEST(Resample, UnusableInputGivesAnEmptyBuffer) {
    const PixelBuffer p = picture(4, 4);
    EXPECT_TRUE(files::reduce_area_average(p, 0, 2).data.empty());
    EXPECT_TRUE(files::reduce_area_average(p, 2, 0).data.empty());
    PixelBuffer short_data = p;
    short_data.data.resize(4 * 4 * 4 - 1);
    EXPECT_TRUE(files::reduce_area_average(short_data, 2, 2).data.empty());
    EXPECT_TRUE(files::reduce_area_average(PixelBuffer{}, 1, 1).data.empty());
}

// ---- Message text ----

using TextImport = Workflow;

TEST_F(TextImport, CancelIsOnlyLoggedAndTheDialogAsksForTextFiles) {
    state_.message_text = "wpisany";
    dialog_.cancel();
    load_text_file(state_, dialog_);
    EXPECT_EQ(take_lines(), Lines{"Anulowano wybór pliku tekstowego."});
    const ScriptedFileDialog::Call asked{
        "Wybierz plik tekstowy",
        {{"Pliki tekstowe", {"txt", "md", "csv", "log"}}, {"Wszystkie pliki", {"*"}}}};
    EXPECT_EQ(dialog_.calls(), std::vector{asked});
    EXPECT_FALSE(state_.pending_dialog);
    EXPECT_EQ(state_.message_text, "wpisany");
    EXPECT_EQ(state_.text_source_info, "tekst...");
}

TEST_F(TextImport, FilesReplaceTheTextAndReportTheirFormatAndSizes) {
    const struct {
        std::string name;
        std::string bytes;
        std::string text;
        std::string format;
        std::string chars;
        std::string source;   // "{bytes} B ({kib} KiB)" of the file
        std::string message;  // the same of the text
    } cases[] = {
        {"bom.txt", "\xEF\xBB\xBFZażółć", "Zażółć", "UTF-8", "6", "13 B (0,01 KiB)",
         "10 B (0,01 KiB)"},
        {"ansi.txt", "Za\xBF\xF3\xB3\xE6", "Zażółć", "Windows-1250 (ANSI)", "6", "6 B (0,01 KiB)",
         "10 B (0,01 KiB)"},
        {"utf16.txt", std::string("Z\0a\0\x7C\x01\xF3\0", 8), "Zażó", "UTF-16LE", "4",
         "8 B (0,01 KiB)", "6 B (0,01 KiB)"},
        {"pusty.txt", "", "", "UTF-8", "0", "0 B (0,00 KiB)", "0 B (0,00 KiB)"},
        {"duży.md", std::string(1536, 'x'), std::string(1536, 'x'), "UTF-8", "1 536",
         "1 536 B (1,50 KiB)", "1 536 B (1,50 KiB)"},
        // Starts as a bitmap's signature does, but is a text.
        {"auta.txt", "BM i Audi", "BM i Audi", "UTF-8", "9", "9 B (0,01 KiB)", "9 B (0,01 KiB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.message_text = "wpisany wcześniej";
        write_bytes(dir_ / c.name, c.bytes);
        dialog_.choose(dir_ / c.name);
        load_text_file(state_, dialog_);
        EXPECT_EQ(take_lines(),
                  (Lines{"Wczytywanie tekstu: " + c.name,
                         "Załadowano tekst: " + c.chars + " znaków (format: " + c.format + ").",
                         "Rozmiar pliku źródłowego: " + c.source + ".",
                         "Rozmiar wiadomości do ukrycia (UTF-8): " + c.message + "."}));
        EXPECT_FALSE(state_.pending_dialog);
        EXPECT_EQ(state_.message_text, c.text);
        const std::string bytes = c.message.substr(0, c.message.find(" B"));
        EXPECT_EQ(state_.text_source_info, c.name + " — " + bytes + " B UTF-8 (" + c.format + ")");
    }
}

TEST_F(TextImport, RefusalsKeepTheTextAndSayWhy) {
    fs::create_directory(dir_ / "folder.txt");
    write_bytes(dir_ / "zamek.txt", "tajne");
    fs::permissions(dir_ / "zamek.txt", fs::perms::none);
    // Opened without waiting for a writer, or the window would freeze.
    ASSERT_EQ(::mkfifo((dir_ / "potok.txt").c_str(), 0600), 0);
    fs::permissions(dir_ / "potok.txt", fs::perms::others_read, fs::perm_options::add);
    // Sparse: one byte more than any message could come from, in UTF-16 with its mark.
    write_bytes(dir_ / "ogromny.txt", "");
    fs::resize_file(dir_ / "ogromny.txt", 100'663'271);
    // One byte more than the largest image can carry.
    write_bytes(dir_ / "długi.txt", std::string(50'331'635, 'x'));
    const std::string no_image_holds =
        " B. Żaden obsługiwany obraz nie pomieści wiadomości dłuższej niż 50 331 634 B.";
    const std::string disk = "Błąd odczytu pliku z dysku: ";
    const struct {
        std::string name;
        std::string e;
    } cases[] = {
        {"brak.txt", disk + "nie ma takiego pliku ani folderu"},
        {"folder.txt", disk + "to jest folder, a nie plik"},
        {"zamek.txt", disk + "brak dostępu"},
        {"potok.txt", "To nie jest zwykły plik, tylko potok lub urządzenie."},
        {"ogromny.txt", "Plik jest za duży: 100 663 271" + no_image_holds},
        {"długi.txt", "Tekst jest za duży: 50 331 635" + no_image_holds},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_.message_text = "moja wiadomość";
        state_.text_source_info = "stary.txt — 3 B UTF-8 (UTF-8)";
        state_.close_dialog();
        const std::string got = unprivileged([&] {
            load_text_file_from(state_, dir_ / c.name);
            return outcome() + " info=" + state_.text_source_info;
        });
        const std::string& e = c.e;
        EXPECT_EQ(got, "Wczytywanie tekstu: " + c.name + "\nBłąd wczytywania tekstu: " + e +
                           "\n[Błąd wczytywania|2|Nie udało się wczytać pliku tekstowego.\n\n" + e +
                           "]\nstatus=GOTOWY DO PRACY password= cover=obraz... text=moja "
                           "wiadomość info=stary.txt — 3 B UTF-8 (UTF-8)");
        take_lines();
    }
}

// The command line is given the same table: each file gives the same text, or is refused in the
// same words.
TEST_F(TextImport, MessageFilesAreTakenOrRefusedAsTheCommandLineDoes) {
    for (const auto& c : test_support::message_file_cases()) {
        SCOPED_TRACE(c.name);
        state_.message_text = "moja wiadomość";
        state_.close_dialog();
        write_bytes(dir_ / c.name, c.bytes);
        load_text_file_from(state_, dir_ / c.name);
        const Lines lines = take_lines();
        ASSERT_GE(lines.size(), 2U);
        if (c.refusal.empty()) {
            EXPECT_EQ(state_.message_text, c.text);
            EXPECT_FALSE(state_.pending_dialog);
            continue;
        }
        EXPECT_EQ(lines[1], "Błąd wczytywania tekstu: " + c.refusal);
        ASSERT_TRUE(state_.pending_dialog);
        EXPECT_EQ(state_.pending_dialog->text,
                  "Nie udało się wczytać pliku tekstowego.\n\n" + c.refusal);
        EXPECT_EQ(state_.message_text, "moja wiadomość");
    }
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) {
        s += piece;
    }
    return s;
}

TEST(CounterLine, CountsCharactersAndUtf8Bytes) {
    const struct {
        std::string message;
        std::string line;
    } cases[] = {
        {"", "Znaków: 0 | Rozmiar UTF-8: 0 B"},
        {"ą", "Znaków: 1 | Rozmiar UTF-8: 2 B"},
        {"\xF0\x9F\x98\x80", "Znaków: 1 | Rozmiar UTF-8: 4 B"},
        {"Zażółć gęślą jaźń", "Znaków: 17 | Rozmiar UTF-8: 26 B"},
        {std::string(1500000, 'a'), "Znaków: 1 500 000 | Rozmiar UTF-8: 1 500 000 B"},
        {repeat("ą", 1500000), "Znaków: 1 500 000 | Rozmiar UTF-8: 3 000 000 B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(counter_line(c.message), c.line);
    }
}

// Counting runs a word at a time: every length and alignment must agree with a byte walk.
TEST(CounterLine, WordAtATimeCountAgreesWithABytewiseCount) {
    const std::string pieces[] = {"a", "ą", "€", "\xF0\x9F\x98\x80", "\x80", "\xBF", "\xC0"};
    std::mt19937 gen(7);
    for (int round = 0; round < 2000; ++round) {
        std::string s;
        const int n = static_cast<int>(gen() % 40);
        for (int i = 0; i < n; ++i) {
            s += pieces[gen() % std::size(pieces)];
        }
        const std::size_t offset = gen() % 8;
        const std::string_view view = std::string_view(s).substr(std::min(offset, s.size()));
        std::uint64_t want = 0;
        for (const char c : view) {
            want += (static_cast<std::uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        ASSERT_EQ(text::count_scalar_values(view), want) << s;
    }
}

// ---- Hiding ----

class Hiding : public Workflow {
  protected:
    void SetUp() override {
        Workflow::SetUp();
        cover_ = dir_ / "kot.png";
        out_ = dir_ / "kot_lumenquill.png";
    }

    fs::path cover_;
    fs::path out_;
};

TEST_F(Hiding, MissingInputsAreRefusedInOrderBeforeAnyWork) {
    state_.use_password = true;
    hide_message(state_, &dialog_);
    EXPECT_EQ(take_lines(), Lines{"Nie rozpoczęto ukrywania: nie załadowano obrazu."});
    expect_dialog("Brak obrazu", DialogKind::Warning, "Najpierw załaduj obraz.");

    load_cover(cover_, picture(16, 16));
    hide_message(state_, &dialog_);  // no text and no password: the text is named first
    EXPECT_EQ(take_lines(), Lines{"Nie rozpoczęto ukrywania: tekst jest pusty."});
    expect_dialog("Brak tekstu", DialogKind::Warning, "Najpierw wczytaj lub wklej tekst.");

    state_.message_text = " \n";  // blank is not empty
    hide_message(state_, &dialog_);
    EXPECT_EQ(take_lines(), Lines{"Nie rozpoczęto szyfrowania: nie wpisano hasła."});
    expect_dialog("Brak hasła", DialogKind::Warning,
                  "Wpisz hasło albo odznacz opcję „użyj hasła”.");

    EXPECT_EQ(listing(dir_), Lines{"kot.png"});
    EXPECT_EQ(state_.status_text, "OBRAZ ZAŁADOWANY");
    EXPECT_TRUE(state_.use_password);
}

// The test build's crypto library gives no random bytes: told as the library's failure, not as
// a write's, and nothing is written.
TEST_F(Hiding, ACryptoLibraryFailureIsToldAsSuchAndWritesNothing) {
    load_cover(cover_, picture(32, 32));
    state_.message_text = "tajne";
    state_.use_password = true;
    state_.encode_password = "hasło";
    take_lines();
    ::setenv("LUMENQUILL_TEST_CRYPTO_FAULT", "random", 1);
    hide_message(state_, &dialog_);
    ::unsetenv("LUMENQUILL_TEST_CRYPTO_FAULT");
    const std::string cause = "Błąd generatora liczb losowych: RAND_bytes";
    EXPECT_EQ(take_lines().back(), "Błąd biblioteki kryptograficznej: " + cause);
    EXPECT_EQ(state_.event_log.back().kind, app::LogKind::Error);
    expect_dialog("Błąd biblioteki kryptograficznej", DialogKind::Error,
                  "Nie udało się zaszyfrować wiadomości: zawiodła biblioteka kryptograficzna, a "
                  "nie hasło ani obraz. Nie zapisano obrazu.\n\n" +
                      cause);
    EXPECT_EQ(listing(dir_), Lines{"kot.png"});
}

TEST_F(Hiding, TooSmallCoverIsRefusedWithBothSizes) {
    load_cover(cover_, picture(4, 4));
    state_.message_text = "a";
    const struct {
        bool password;
        std::string required;
        std::string cipher_line;
    } cases[] = {
        {false, "15", "Szyfrowanie hasłem jest wyłączone."},
        {true, "63", "Włączono szyfrowanie AES-256-GCM; PBKDF2-HMAC-SHA-256: 600 000 iteracji."},
    };
    for (const auto& c : cases) {
        state_.use_password = c.password;
        state_.encode_password = c.password ? "tajne hasło" : "";
        hide_message(state_, &dialog_);
        EXPECT_EQ(
            take_lines(),
            (Lines{"Rozpoczęto ukrywanie tekstu metodą LSB RGB.",
                   "Nagłówek STEG: 14 B; wiadomość UTF-8: 1 B; wymagane: " + c.required + " B.",
                   c.cipher_line, "Dostępna pojemność obrazu: 6 B.",
                   "Nie zapisano obrazu: za mała pojemność."}));
        expect_dialog(
            "Za mała pojemność obrazu", DialogKind::Warning,
            "Wiadomość wraz z nagłówkiem wymaga " + c.required + " B, a obraz mieści tylko 6 B.");
        EXPECT_EQ(state_.encode_password, c.password ? "tajne hasło" : "");
        EXPECT_EQ(state_.status_text, "OBRAZ ZAŁADOWANY");
    }
    EXPECT_EQ(listing(dir_), Lines{"kot.png"});
}

TEST_F(Hiding, CapacityIsCountedFromThePixelsNotTheShownFigure) {
    load_cover(cover_, picture(4, 4));
    state_.cover_capacity = 1000000;  // a stale figure must not let the message through
    state_.message_text = "a";
    hide_message(state_, &dialog_);
    EXPECT_EQ(take_lines().back(), "Nie zapisano obrazu: za mała pojemność.");
}

TEST_F(Hiding, SuccessWritesAPngThatExtractsToTheMessage) {
    const PixelBuffer cover = picture(16, 16);
    const struct {
        bool password;
        std::string required;
        std::string cipher_line;
        std::string last_line;
    } cases[] = {
        {false, "19", "Szyfrowanie hasłem jest wyłączone.",
         "Zakończono ukrywanie tekstu bez hasła."},
        {true, "67", "Włączono szyfrowanie AES-256-GCM; PBKDF2-HMAC-SHA-256: 600 000 iteracji.",
         "Zakończono szyfrowanie i ukrywanie tekstu."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        fs::remove(out_);
        load_cover(cover_, cover);
        state_.message_text = "Hello";
        state_.use_password = c.password;
        state_.encode_password = c.password ? "Tajne Hasło 1" : "";
        hide_message(state_, &dialog_);

        EXPECT_EQ(
            take_lines(),
            (Lines{"Rozpoczęto ukrywanie tekstu metodą LSB RGB.",
                   "Nagłówek STEG: 14 B; wiadomość UTF-8: 5 B; wymagane: " + c.required + " B.",
                   c.cipher_line, "Dostępna pojemność obrazu: 96 B.",
                   "Zapisano obraz z ukrytą wiadomością: " + out_.string(), c.last_line}));
        expect_dialog("Gotowe", DialogKind::Info, "Zapisano obraz:\n" + out_.string());
        EXPECT_EQ(state_.status_text, "ZAKODOWANO");
        EXPECT_EQ(state_.encode_password, "");
        EXPECT_EQ(state_.message_text, "Hello");
        EXPECT_EQ(state_.use_password, c.password);
        EXPECT_EQ(state_.cover_image->data, cover.data);

        const PixelBuffer written = read_png(out_);
        ASSERT_EQ(written.data.size(), cover.data.size());
        for (std::size_t i = 0; i < cover.data.size(); ++i) {
            const int kept_bits = i % 4 == 3 ? 0xFF : 0xFE;
            ASSERT_EQ(written.data[i] & kept_bits, cover.data[i] & kept_bits) << i;
        }
        const auto message = stego_codec::extract_message(
            written, c.password ? std::optional<std::string_view>("Tajne Hasło 1") : std::nullopt);
        ASSERT_TRUE(message.ok()) << message.error().text();
        EXPECT_EQ(message.value().text, "Hello");
        EXPECT_EQ(message.value().encrypted, c.password);
    }
}

TEST_F(Hiding, MessageThatFillsTheCapacityExactlyIsHidden) {
    load_cover(cover_, picture(8, 8));  // 64 pixels: 24 bytes
    state_.message_text = "Zażółć";     // 10 bytes + 14
    hide_message(state_, &dialog_);
    EXPECT_EQ(take_lines()[1], "Nagłówek STEG: 14 B; wiadomość UTF-8: 10 B; wymagane: 24 B.");
    expect_dialog("Gotowe", DialogKind::Info, "Zapisano obraz:\n" + out_.string());
    const auto message = stego_codec::extract_message(read_png(out_));
    ASSERT_TRUE(message.ok()) << message.error().text();
    EXPECT_EQ(message.value().text, "Zażółć");
}

TEST_F(Hiding, AnythingAtTheOutputNameIsLeftAlone) {
    load_cover(cover_, picture(16, 16));
    state_.message_text = "Hello";
    state_.use_password = true;
    state_.encode_password = "hasło";
    const std::function<void()> occupy[] = {
        [&] { write_bytes(out_, "poprzedni wynik"); },
        [&] { fs::create_directory(out_); },
        [&] { fs::create_symlink(dir_ / "nigdzie.png", out_); },
    };
    for (const auto& make : occupy) {
        make();
        hide_message(state_, &dialog_);
        const Lines lines = take_lines();
        ASSERT_EQ(lines.size(), 5U);
        EXPECT_EQ(lines[4], "Nie zapisano obrazu: plik wynikowy już istnieje: " + out_.string());
        expect_dialog("Plik już istnieje", DialogKind::Warning,
                      "Plik wynikowy już istnieje:\n" + out_.string() +
                          "\n\nUsuń go lub zmień jego nazwę przed ponowną próbą.");
        EXPECT_EQ(state_.encode_password, "hasło");
        EXPECT_EQ(state_.status_text, "OBRAZ ZAŁADOWANY");
        if (fs::is_regular_file(out_)) {
            std::ifstream in(out_, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzedni wynik");
        }
        fs::remove(out_);
    }
}

// A cover whose folder may not be written to: the window asks where else to save, once,
// starting in the pictures folder with the output's own name. Run as an ordinary user, so that
// the folder refuses under root too.
TEST_F(Hiding, ReadOnlyFolderAsksWhereElseToSave) {
    const fs::path folder = dir_ / "tylko do odczytu";
    fs::create_directory(folder);
    load_cover(folder / "kot.png", picture(16, 16));
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const fs::path pictures = dir_ / "Obrazy";
    fs::create_directory(pictures);
    fs::permissions(pictures, fs::perms::all);  // the unprivileged child writes there
    const fs::path taken = pictures / "zajęty.png";
    write_bytes(taken, "poprzedni wynik");
    const fs::path chosen = pictures / "tajne.png";
    const fs::path named = pictures / "bez rozszerzenia.png";
    dialog_.pictures = pictures;
    state_.message_text = "Hello";
    state_.use_password = true;
    state_.encode_password = "hasło";

    const std::string asked =
        "{Zapisz obraz jako|" + pictures.string() + "|kot_lumenquill.png|Pliki PNG=png}\n";
    const std::string started =
        "Rozpoczęto ukrywanie tekstu metodą LSB RGB.\n"
        "Nagłówek STEG: 14 B; wiadomość UTF-8: 5 B; wymagane: 67 B.\n"
        "Włączono szyfrowanie AES-256-GCM; PBKDF2-HMAC-SHA-256: 600 000 iteracji.\n"
        "Dostępna pojemność obrazu: 96 B.\n";
    const std::string denied =
        "Nie można utworzyć pliku w folderze " + folder.string() + ": brak dostępu";
    const std::string kept =
        "status=OBRAZ ZAŁADOWANY password=hasło cover=kot.png — 16 × 16 px text=Hello";
    // As it ended before there was a dialog to ask.
    const std::string failed = "Błąd ukrywania tekstu: " + denied +
                               "\n[Błąd zapisu|2|Nie udało się zapisać obrazu.\n\n" + denied +
                               "]\n" + kept;
    const struct {
        const char* what;
        std::function<void()> answer;
        std::string outcome;
    } cases[] = {
        {"cancel", [&] { dialog_.cancel(); }, asked + started + failed},
        {"no dialog", [&] { dialog_.fail("brak okna"); },
         asked + started + "Błąd okna wyboru pliku: brak okna\n" + failed},
        {"a name that exists", [&] { dialog_.choose(taken); },
         asked + started + "Nie zapisano obrazu: plik wynikowy już istnieje: " + taken.string() +
             "\n[Plik już istnieje|1|Plik wynikowy już istnieje:\n" + taken.string() +
             "\n\nUsuń go lub zmień jego nazwę przed ponowną próbą.]\n" + kept},
        {"a place that refuses too", [&] { dialog_.choose(folder / "inny.png"); },
         asked + started + failed},
        {"a free name", [&] { dialog_.choose(chosen); },
         asked + started + "Zapisano obraz z ukrytą wiadomością: " + chosen.string() +
             "\nZakończono szyfrowanie i ukrywanie tekstu.\n[Gotowe|0|Zapisano obraz:\n" +
             chosen.string() +
             "]\nstatus=ZAKODOWANO password= cover=kot.png — 16 × 16 px text=Hello"},
        // Typed without ".png", which the readers need to open it again.
        {"a name without its extension",
         [&] {
             state_.encode_password = "hasło";
             dialog_.choose(pictures / "bez rozszerzenia");
         },
         asked + started + "Zapisano obraz z ukrytą wiadomością: " + named.string() +
             "\nZakończono szyfrowanie i ukrywanie tekstu.\n[Gotowe|0|Zapisano obraz:\n" +
             named.string() +
             "]\nstatus=ZAKODOWANO password= cover=kot.png — 16 × 16 px text=Hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = unprivileged([&] {
            const std::size_t before = dialog_.save_calls().size();
            c.answer();
            hide_message(state_, &dialog_);
            std::string asked_for;
            for (std::size_t i = before; i < dialog_.save_calls().size(); ++i) {
                const auto& call = dialog_.save_calls()[i];
                asked_for +=
                    "{" + call.title + "|" + call.start_folder.string() + "|" + call.default_name;
                for (const auto& [name, patterns] : call.filters) {
                    asked_for += "|" + name + "=" + patterns.at(0);
                }
                asked_for += "}\n";
            }
            return asked_for + outcome();
        });
        EXPECT_EQ(got, c.outcome);
    }
    EXPECT_EQ(listing(folder), Lines{"kot.png"});
    EXPECT_EQ(listing(pictures), (Lines{"bez rozszerzenia.png", "tajne.png", "zajęty.png"}));
    std::ifstream in(taken, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "poprzedni wynik");
    for (const fs::path& written : {chosen, named}) {
        const auto image = files::read_image_file(written);
        ASSERT_TRUE(image.ok()) << catalogue::image_error_text(image.error());
        const auto message = stego_codec::extract_message(image.value(), "hasło");
        ASSERT_TRUE(message.ok()) << message.error().text();
        EXPECT_EQ(message.value().text, "Hello");
    }
}

// Any other failure to write, such as a folder gone since the cover was loaded, asks nothing.
TEST_F(Hiding, OtherWriteFailuresDoNotAskWhereElse) {
    const fs::path folder = dir_ / "zniknie";
    fs::create_directory(folder);
    load_cover(folder / "kot.png", picture(16, 16));
    fs::remove_all(folder);
    state_.message_text = "Hello";
    hide_message(state_, &dialog_);
    EXPECT_TRUE(dialog_.save_calls().empty());
    EXPECT_TRUE(
        take_lines().back().starts_with("Błąd ukrywania tekstu: Nie można utworzyć pliku "
                                        "w folderze " +
                                        folder.string() + ": "));
    ASSERT_TRUE(state_.pending_dialog);
    EXPECT_EQ(state_.pending_dialog->title, "Błąd zapisu");
}

// ---- Dropped files ----

using Drops = Workflow;

TEST_F(Drops, TheFirstFileGoesToThePageShownAndTheRestAreCounted) {
    write_png(dir_ / "kot.png", picture(8, 8));
    write_png(dir_ / "pies.png", picture(9, 9));
    write_bytes(dir_ / "list.txt", "Cześć");
    const std::vector<fs::path> images = {dir_ / "kot.png", dir_ / "pies.png", dir_ / "list.txt"};
    const std::vector<fs::path> text = {dir_ / "list.txt"};

    state_.current_tab = Tab::Encode;
    handle_dropped_files(state_, textures_, images);
    EXPECT_EQ(take_lines(), (Lines{"Pominięto upuszczone pliki: 2 (użyto tylko pierwszego).",
                                   "Wczytywanie obrazu: kot.png", "Załadowano obraz: 8 × 8 px.",
                                   "Surowa pojemność na tekst (LSB RGB): 24 B (0,02 KiB)."}));
    EXPECT_EQ(state_.cover_path, dir_ / "kot.png");

    state_.current_tab = Tab::MessageText;
    handle_dropped_files(state_, textures_, text);
    EXPECT_EQ(take_lines().size(), 4U);
    EXPECT_EQ(state_.message_text, "Cześć");
    EXPECT_EQ(state_.cover_path, dir_ / "kot.png");
    EXPECT_TRUE(dialog_.calls().empty());
}

TEST_F(Drops, OtherPagesAPendingDialogAndNoFilesChangeNothing) {
    write_png(dir_ / "kot.png", picture(8, 8));
    const std::vector<fs::path> one = {dir_ / "kot.png"};
    for (const Tab tab : {Tab::DecodedText, Tab::HowItWorks, Tab::Instructions, Tab::EventLog}) {
        state_.current_tab = tab;
        handle_dropped_files(state_, textures_, one);
    }
    state_.current_tab = Tab::Encode;
    handle_dropped_files(state_, textures_, {});
    state_.show_dialog("Gotowe", "Zapisano obraz:\nx", DialogKind::Info);
    handle_dropped_files(state_, textures_, one);

    EXPECT_TRUE(take_lines().empty());
    EXPECT_FALSE(state_.cover_image);
    EXPECT_EQ(state_.pending_dialog->title, "Gotowe");
    EXPECT_TRUE(textures_.made.empty());
}

}  // namespace
