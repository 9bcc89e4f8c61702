// The catalogue's words. Each outcome is worded here once; both programs print what it gives.
#include "catalogue/outcomes.hpp"

#include <utility>
#include <variant>

#include "base/language.hpp"
#include "base/number_format.hpp"
#include "base/system_error_text.hpp"
#include "files/disk/path_text.hpp"
#include "files/output/output_file.hpp"

namespace catalogue {

namespace {

WindowReport report(Severity severity, std::string line, std::string title, std::string text,
                    DialogKind kind) {
    return {severity, std::move(line), Dialog{std::move(title), std::move(text), kind}};
}

// A refusal before any work: told plainly, with a dialog saying what to do.
WindowReport refusal(std::string line, std::string title, std::string text) {
    return report(Severity::Info, std::move(line), std::move(title), std::move(text),
                  DialogKind::Warning);
}

constexpr std::string_view CRYPTO_LIBRARY = "Błąd biblioteki kryptograficznej";

std::string crypto_library_line(const ops::CryptoLibraryFailed& e) {
    return std::string(CRYPTO_LIBRARY) + ": " + e.reason;
}

std::string hide_failure_detail(const ops::HideFailed& e) {
    switch (e.step) {
        case ops::HideFailed::Step::OutOfMemory:
            return "Za mało pamięci, by ukryć wiadomość w tym obrazie.";
        case ops::HideFailed::Step::Packet:
            return e.packet ? e.packet->text() : std::string();
        case ops::HideFailed::Step::Write:
            break;
    }
    return write_error_text(e.write);
}

}  // namespace

std::string image_load_error(std::string_view reason) {
    return "Błąd wczytywania obrazu: " + std::string(reason);
}

std::string text_load_error(std::string_view reason) {
    return "Błąd wczytywania tekstu: " + std::string(reason);
}

std::string disk_read_error(std::string_view detail) {
    return "Błąd odczytu pliku z dysku: " + std::string(detail);
}

std::string write_error_text(const files::WriteError& e) {
    using Kind = files::WriteError::Kind;
    switch (e.kind) {
        case Kind::CannotCreate:
            return "Nie można utworzyć pliku w folderze " + files::path_display_text(e.path) +
                   ": " + base::system_error_text(e.system);
        case Kind::WriteFailed:
            break;
        case Kind::OutputExists:
            return "Plik wynikowy już istnieje: " + files::path_display_text(e.path);
        case Kind::CannotName:
            return "Nie można nadać nazwy plikowi " + files::path_display_text(e.path) + ": " +
                   base::system_error_text(e.system);
        case Kind::PngOutOfMemory:
            return "Za mało pamięci, by zakodować obraz PNG.";
        case Kind::PngEncodeFailed:
            return "Nie udało się zakodować obrazu PNG.";
    }
    return "Zapis pliku nie powiódł się: " + base::system_error_text(e.system);
}

namespace {

// What is wrong with a damaged file, in the parentheses after "jest uszkodzony lub niekompletny".
std::string damage_text(const files::ImageError& e) {
    using Damage = files::ImageError::Damage;
    switch (e.damage) {
        case Damage::Data:
            break;
        case Damage::EndsEarly:
            return e.format == files::ImageFormat::Jpeg ? "plik kończy się przed końcem obrazu"
                                                        : "plik kończy się przedwcześnie";
        case Damage::EndsInHeader:
            return "plik kończy się w nagłówku";
        case Damage::UnknownHeaderSize:
            return "nieznany nagłówek o długości " + std::to_string(e.size) + " B";
        case Damage::BadDimensions:
            return "niepoprawne wymiary obrazu";
        case Damage::MissingPixels:
            return "brakuje danych pikseli";
        case Damage::PaletteOutsideFile:
            return "paleta wykracza poza plik";
        case Damage::BadChannelMask:
            return "niepoprawna maska kanału";
        case Damage::EndsBeforeIend:
            return "plik kończy się przed blokiem IEND";
        case Damage::BadChunkType:
            return "nieprawidłowy typ bloku";
        case Damage::EndsInChunk:
            return "plik kończy się w środku bloku " + e.detail;
        case Damage::BadChunkCrc:
            return e.detail.empty() ? std::string("zła suma kontrolna bloku")
                                    : "zła suma kontrolna bloku " + e.detail;
        case Damage::IdatTooShort:
            return "skompresowane dane obrazu kończą się przed ostatnim wierszem";
        case Damage::BadCompressedData:
            return "błędne skompresowane dane obrazu";
        case Damage::BadRowFilter:
            return "nieprawidłowy filtr wiersza obrazu";
        case Damage::BadImageHeader:
            return "nieprawidłowy nagłówek obrazu";
        case Damage::BadChunkOrder:
            return "nieprawidłowa kolejność lub budowa bloków";
        case Damage::UnknownCriticalChunk:
            return "nieznany blok potrzebny do odczytu obrazu";
        case Damage::BadPaletteOrTransparency:
            return "nieprawidłowa paleta lub przezroczystość";
        case Damage::BadAncillaryChunk:
            return "nieprawidłowy blok dodatkowych danych";
        case Damage::ScanCutShort:
            return "dane obrazu urywają się przed końcem skanu";
        case Damage::BadScanData:
            return "błędne dane skompresowanego obrazu";
        case Damage::BadTables:
            return "brakujące lub błędne tablice kodowania";
        case Damage::BadStructure:
            return "nieprawidłowa budowa pliku";
        case Damage::BadGeometry:
            return "nieprawidłowe wymiary, składowe lub próbkowanie obrazu";
        case Damage::TooManyScans:
            return "ponad " + std::to_string(e.size) + " skanów progresywnych";
        case Damage::MissingComponentScan:
            return "brak skanu składowej " + std::to_string(e.size) + " obrazu";
        case Damage::NoImageHeader:
            return "brak nagłówka obrazu";
    }
    return "nieprawidłowe dane";
}

}  // namespace

std::string image_error_text(const files::ImageError& e) {
    using Kind = files::ImageError::Kind;
    const auto format_name = [&] {
        switch (e.format) {
            case files::ImageFormat::Bmp:
                return std::string("BMP");
            case files::ImageFormat::Jpeg:
                return std::string("JPEG");
            case files::ImageFormat::Png:
                break;
        }
        return std::string("PNG");
    };
    const auto shown = [&] { return files::path_text(e.path); };
    const auto too_large = [&](std::string_view how) {
        return "Obraz jest za duży: " + std::to_string(e.width) + " × " + std::to_string(e.height) +
               " px" + std::string(how) + " wymaga " + (e.more_than ? "ponad " : "") +
               base::group_digits(e.need_mib) + " MiB pamięci, a limit to " +
               base::group_digits(e.limit_mib) + " MiB.";
    };
    switch (e.kind) {
        case Kind::Missing:
            return "Plik nie istnieje: " + shown();
        case Kind::Unreadable:
            return "Nie można odczytać pliku " + shown() + ": " + base::system_error_text(e.system);
        case Kind::ChangedWhileRead:
            return "Nie można odczytać pliku " + shown() + ": plik zmienił się w trakcie odczytu.";
        case Kind::Folder:
            return "Wskazana ścieżka jest folderem, a nie plikiem: " + shown();
        case Kind::NotRegular:
            return "Wskazana ścieżka nie jest zwykłym plikiem: " + shown();
        case Kind::NoExtension:
            return "Plik nie ma rozszerzenia, więc nie wiadomo, jak go odczytać.";
        case Kind::UnsupportedExtension:
            return "Nieobsługiwany format pliku: ." + e.detail + " (obsługiwane: PNG, BMP, JPEG).";
        case Kind::Empty:
            return e.path.empty() ? std::string("Plik jest pusty.") : "Plik jest pusty: " + shown();
        case Kind::FileTooLarge:
            return "Plik jest za duży, by mógł być obsługiwanym obrazem: " +
                   base::group_digits(e.size >> 20) + " MiB.";
        case Kind::UnknownFormat:
            return "Nieobsługiwany format obrazu.";
        case Kind::TooLarge:
            return too_large("");
        case Kind::TooLargeJpegScans:
            return too_large(e.progressive ? " w pliku JPEG zapisanym progresywnie"
                                           : " w pliku JPEG zapisanym w kilku skanach");
        case Kind::OutOfMemory:
            return "Za mało pamięci, aby wczytać obraz.";
        case Kind::NotFormat:
            switch (e.format) {
                case files::ImageFormat::Bmp:
                    return "To nie jest plik BMP (brak sygnatury BM na początku pliku).";
                case files::ImageFormat::Jpeg:
                    return "To nie jest plik JPEG (brak znacznika początku obrazu JPEG).";
                case files::ImageFormat::Png:
                    break;
            }
            return "To nie jest plik PNG (brak sygnatury PNG na początku pliku).";
        case Kind::Damaged:
            break;
        case Kind::PngChunksTooLarge:
            return "Plik PNG zawiera za duże bloki dodatkowych danych.";
        case Kind::JpegFileTooLarge:
            return "Plik JPEG jest za duży.";
        case Kind::JpegUnsupportedCoding:
            return "Nieobsługiwany plik JPEG: ten sposób zapisu obrazu nie jest odczytywany.";
        case Kind::JpegPrecision:
            return "Nieobsługiwany plik JPEG: ma " + std::to_string(e.size) +
                   "-bitowe próbki, a odczytywane są tylko pliki 8-bitowe.";
        case Kind::BmpOs2Compressed:
            return "Nieobsługiwany rodzaj pliku BMP: skompresowany plik OS/2; odczytywane są "
                   "tylko nieskompresowane pliki BMP.";
        case Kind::BmpCompression:
            return "Nieobsługiwany rodzaj pliku BMP: kompresja " + e.detail +
                   "; odczytywane są tylko pliki BMP nieskompresowane lub z kompresją RLE.";
        case Kind::BmpBitsPerPixel:
            return "Nieobsługiwany rodzaj pliku BMP: liczba bitów na piksel to " +
                   std::to_string(e.size) + ".";
    }
    return "Plik " + format_name() + " jest uszkodzony lub niekompletny (" + damage_text(e) + ").";
}

std::string image_out_of_memory_text() {
    return "Za mało pamięci, by wczytać ten obraz.";
}

WindowReport cover_unreadable(std::string_view reason) {
    return report(Severity::Error, image_load_error(reason), "Błąd wczytywania",
                  "Nie udało się wczytać obrazu.\n\n" + std::string(reason), DialogKind::Error);
}

WindowReport decode_image_unreadable(std::string_view reason) {
    return report(Severity::Error, "Błąd dekodowania obrazu: " + std::string(reason),
                  "Błąd odczytu",
                  "Nie udało się wczytać obrazu do dekodowania.\n\n" + std::string(reason),
                  DialogKind::Error);
}

std::string too_large(std::string_view what, std::uint64_t size, std::uint64_t largest_message) {
    return std::string(what) + " jest za duży: " + base::group_digits(size) +
           " B. Żaden obsługiwany obraz nie pomieści wiadomości dłuższej niż " +
           base::group_digits(largest_message) + " B.";
}

std::string file_refusal_text(const files::FileRefusal& r, std::uint64_t largest_message) {
    switch (r.kind) {
        case files::FileRefusal::Kind::NotRegular:
            return "To nie jest zwykły plik, tylko potok lub urządzenie.";
        case files::FileRefusal::Kind::TooLarge:
            return too_large("Plik", r.size, largest_message);
        case files::FileRefusal::Kind::OutOfMemory:
            return "Za mało pamięci, by wczytać plik (" + base::group_digits(r.size) + " B).";
        case files::FileRefusal::Kind::System:
            break;
    }
    return disk_read_error(base::system_error_text(r.system));
}

std::string message_refusal_text(const ops::MessageRefusal& refusal) {
    switch (refusal.kind) {
        case ops::MessageRefusal::Kind::Image:
            return "Plik zawiera obraz " + std::string(refusal.image_format) + ", a nie tekst.";
        case ops::MessageRefusal::Kind::OutOfMemory:
            return "Za mało pamięci, by wczytać plik (" + base::group_digits(refusal.size) + " B).";
        case ops::MessageRefusal::Kind::Binary:
            break;
    }
    return "Plik zawiera dane binarne, a nie tekst.";
}

WindowReport text_unreadable(std::string_view reason) {
    return report(Severity::Error, text_load_error(reason), "Błąd wczytywania",
                  "Nie udało się wczytać pliku tekstowego.\n\n" + std::string(reason),
                  DialogKind::Error);
}

std::string cli_message_missing(std::string_view shown_path) {
    return text_load_error("nie ma pliku „" + std::string(shown_path) +
                           "”. Drugi argument to plik tekstowy albo - dla wejścia standardowego.");
}

std::string cli_message_read_failed(MessageSource source, std::string_view detail) {
    return text_load_error(source == MessageSource::StandardInput
                               ? "Błąd odczytu standardowego wejścia: " + std::string(detail)
                               : disk_read_error(detail));
}

std::string cli_message_not_utf8() {
    return text_load_error(
        "tekst z potoku nie jest zapisany w UTF-8, a potok nie mówi, jakie to kodowanie. Wpisz "
        "najpierw chcp 65001 (wtedy echo wysyła UTF-8) albo podaj plik z tekstem zamiast "
        "przesyłać go potokiem.");
}

std::string cli_message_refused(const ops::MessageRefusal& refusal) {
    return text_load_error(message_refusal_text(refusal));
}

std::string hide_error_line(const ops::HideError& error) {
    struct Line {
        std::string operator()(const ops::EmptyText&) const {
            return "Nie rozpoczęto ukrywania: tekst jest pusty.";
        }
        std::string operator()(const ops::NoPassword&) const {
            return "Nie rozpoczęto szyfrowania: nie wpisano hasła.";
        }
        std::string operator()(const ops::TooSmall&) const {
            return "Nie zapisano obrazu: za mała pojemność.";
        }
        std::string operator()(const ops::OutputExists& e) const {
            return "Nie zapisano obrazu: plik wynikowy już istnieje: " +
                   files::path_display_text(e.path);
        }
        std::string operator()(const ops::CoverUnreadable& e) const {
            return image_load_error(image_error_text(e.reason));
        }
        std::string operator()(const ops::HideFailed& e) const {
            return "Błąd ukrywania tekstu: " + hide_failure_detail(e);
        }
        std::string operator()(const ops::CryptoLibraryFailed& e) const {
            return crypto_library_line(e);
        }
    };
    return std::visit(Line{}, error);
}

std::string too_small_detail(const ops::TooSmall& error) {
    return "Wiadomość wraz z nagłówkiem wymaga " + std::string(error.more_than ? "ponad " : "") +
           base::group_digits(error.required) + " B, a obraz mieści tylko " +
           base::group_digits(error.capacity) + " B.";
}

WindowReport hide_refused(const ops::HideError& error) {
    std::string line = hide_error_line(error);
    struct Words {
        std::string& line;
        WindowReport operator()(const ops::EmptyText&) const {
            return refusal(std::move(line), "Brak tekstu", "Najpierw wczytaj lub wklej tekst.");
        }
        WindowReport operator()(const ops::NoPassword&) const {
            return refusal(std::move(line), "Brak hasła",
                           "Wpisz hasło albo odznacz opcję „użyj hasła”.");
        }
        WindowReport operator()(const ops::TooSmall& e) const {
            return refusal(std::move(line), "Za mała pojemność obrazu", too_small_detail(e));
        }
        WindowReport operator()(const ops::OutputExists& e) const {
            return refusal(std::move(line), "Plik już istnieje",
                           "Plik wynikowy już istnieje:\n" + files::path_display_text(e.path) +
                               "\n\nUsuń go lub zmień jego nazwę przed ponowną próbą.");
        }
        WindowReport operator()(const ops::CoverUnreadable& e) const {
            return cover_unreadable(image_error_text(e.reason));
        }
        WindowReport operator()(const ops::HideFailed& e) const {
            return report(Severity::Error, std::move(line), "Błąd zapisu",
                          "Nie udało się zapisać obrazu.\n\n" + hide_failure_detail(e),
                          DialogKind::Error);
        }
        WindowReport operator()(const ops::CryptoLibraryFailed& e) const {
            return report(Severity::Error, std::move(line), std::string(CRYPTO_LIBRARY),
                          "Nie udało się zaszyfrować wiadomości: zawiodła biblioteka "
                          "kryptograficzna, a nie hasło ani obraz. Nie zapisano obrazu.\n\n" +
                              e.reason,
                          DialogKind::Error);
        }
    };
    return std::visit(Words{line}, error);
}

CliReport cli_hide_refused(const ops::HideError& error) {
    CliReport r{{hide_error_line(error)}, EXIT_FAILED};
    if (const auto* small = std::get_if<ops::TooSmall>(&error)) {
        r.lines.push_back(too_small_detail(*small));
    }
    return r;
}

std::string reveal_error_text(const ops::RevealError& error) {
    struct Text {
        std::string operator()(const ops::PasswordRequired&) const {
            return stego_codec::StegError{stego_codec::StegError::PasswordRequired{}}.text();
        }
        std::string operator()(const ops::NoMessage& e) const { return e.reason.text(); }
        std::string operator()(const ops::RevealFailed& e) const {
            switch (e.step) {
                case ops::RevealFailed::Step::OutOfMemoryProbing:
                    return "Za mało pamięci, by odczytać wiadomość z tego obrazu.";
                case ops::RevealFailed::Step::OutOfMemoryOpening:
                    return "Za mało pamięci, by odszyfrować wiadomość.";
                case ops::RevealFailed::Step::Codec:
                    break;
            }
            return e.codec ? e.codec->text() : std::string();
        }
        std::string operator()(const ops::CryptoLibraryFailed& e) const {
            return crypto_library_line(e);
        }
    };
    return std::visit(Text{}, error);
}

WindowReport probe_failed(const ops::RevealError& error) {
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        return report(Severity::Notice,
                      "Wykryto wiadomość STEG zaszyfrowaną hasłem. Oczekiwanie na hasło.",
                      "Wymagane hasło",
                      "Ten obraz zawiera wiadomość zabezpieczoną hasłem. Wpisz hasło w polu na "
                      "zakładce „Dekodowanie” i kliknij „Odszyfruj”.",
                      DialogKind::Info);
    }
    const std::string e = reveal_error_text(error);
    if (std::holds_alternative<ops::NoMessage>(error)) {
        return report(Severity::Info, "Obraz nie zawiera poprawnej wiadomości Lumenquill: " + e,
                      "Brak ukrytej wiadomości",
                      "Nie wykryto poprawnej wiadomości Lumenquill.\n\n" + e, DialogKind::Info);
    }
    return report(Severity::Error, "Błąd dekodowania obrazu: " + e, "Błąd dekodowania",
                  "Nie udało się odczytać obrazu.\n\n" + e, DialogKind::Error);
}

WindowReport decryption_failed(const ops::RevealError& error) {
    const std::string e = reveal_error_text(error);
    if (std::holds_alternative<ops::NoMessage>(error)) {
        return report(Severity::Error, "Nie udało się odszyfrować wiadomości: " + e,
                      "Nieprawidłowe hasło lub dane",
                      "Nie udało się odszyfrować wiadomości. Hasło jest nieprawidłowe lub dane "
                      "zostały uszkodzone.",
                      DialogKind::Warning);
    }
    if (const auto* crypto = std::get_if<ops::CryptoLibraryFailed>(&error)) {
        return report(Severity::Error, e, std::string(CRYPTO_LIBRARY),
                      "Nie udało się odszyfrować wiadomości: zawiodła biblioteka kryptograficzna, "
                      "a nie hasło ani obraz.\n\n" +
                          crypto->reason,
                      DialogKind::Error);
    }
    return report(Severity::Error, "Błąd odszyfrowania: " + e, "Błąd odszyfrowania",
                  "Nie udało się odszyfrować wiadomości.\n\n" + e, DialogKind::Error);
}

CliReport cli_reveal_failed(const ops::RevealError& error, bool ask_for_password_stdin) {
    CliReport r{{reveal_error_text(error)}, EXIT_FAILED};
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        if (ask_for_password_stdin) {
            r.lines.emplace_back("Podaj hasło na standardowym wejściu z opcją --password-stdin.");
        }
        r.exit_status = EXIT_NEED_PASSWORD;
    } else if (std::holds_alternative<ops::NoMessage>(error)) {
        r.exit_status = EXIT_NO_MESSAGE;
    }
    return r;
}

std::string cli_refusal(CliRefusal refusal) {
    switch (refusal) {
        case CliRefusal::TerminalPasswordUnread:
            return "Nie udało się odczytać hasła z terminala.";
        case CliRefusal::TerminalPasswordTooLong:
            return "Hasło ma ponad 65 536 B i zostało odrzucone.";
        case CliRefusal::PasswordsDiffer:
            return "Nie rozpoczęto szyfrowania: wpisane hasła się różnią.";
        case CliRefusal::PipedPasswordUnread:
            return "Nie udało się odczytać hasła ze standardowego wejścia.";
        case CliRefusal::PipedPasswordTooLong:
            return "Hasło ze standardowego wejścia ma ponad 65 536 B i zostało odrzucone.";
        case CliRefusal::PipedPasswordNotUtf8:
            return "Hasło ze standardowego wejścia nie jest tekstem UTF-8 (w cmd najpierw „chcp "
                   "65001”) i zostało odrzucone.";
        case CliRefusal::PasswordWithNul:
            break;
    }
    return "Nie rozpoczęto szyfrowania: hasło zawiera bajt zerowy (NUL), którego nie da się "
           "wpisać w oknie programu.";
}

CliReport cli_usage(const Usage& usage) {
    std::string what = usage.detail;
    switch (usage.problem) {
        case UsageProblem::NoCommand:
            what = "brak polecenia";
            break;
        case UsageProblem::UnknownCommand:
            what = "nieznane polecenie " + what;
            break;
        case UsageProblem::HideNeedsTwoPaths:
            what = "hide wymaga dwóch ścieżek: okładki i pliku z tekstem";
            break;
        case UsageProblem::PipedTextNeedsTerminalPassword:
            what =
                "tekst ze standardowego wejścia („-”) razem z --password-stdin wymaga wpisania "
                "hasła w terminalu";
            break;
        case UsageProblem::RevealNeedsOnePath:
            what = "reveal wymaga jednej ścieżki obrazu";
            break;
        case UsageProblem::InfoNeedsOnePath:
            what = "info wymaga jednej ścieżki obrazu";
            break;
        case UsageProblem::UnknownOption:
            what = "nieznana opcja " + what;
            break;
        case UsageProblem::MissingOutputPath:
            what = "po -o brakuje ścieżki pliku wynikowego";
            break;
        case UsageProblem::OutputNotPng:
            what = "plik wynikowy musi mieć rozszerzenie .png: " + what;
            break;
    }
    return {{"lumenquill-cli: " + what + " (pomoc: lumenquill-cli --help)"}, EXIT_USAGE};
}

std::vector<std::string> cli_info_lines(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, std::uint64_t capacity) {
    return {
        files::file_display_name(path, "obraz") + " — " + std::to_string(width) + " × " +
            std::to_string(height) + " px",
        base::fill(base::tr("Pojemność: {bytes} B ({kib} KiB)"),
                   {{"bytes", base::group_digits(capacity)}, {"kib", base::format_kib(capacity)}}),
        base::fill(base::tr("Najdłuższa wiadomość: {plain} B bez hasła, {sealed} B z hasłem."),
                   {{"plain", base::group_digits(ops::longest_message(capacity, false))},
                    {"sealed", base::group_digits(ops::longest_message(capacity, true))}}),
    };
}

std::string cli_info_plain_message(std::uint64_t bytes) {
    return base::fill(base::tr("Wiadomość bez hasła: {bytes} B."),
                      {{"bytes", base::group_digits(bytes)}});
}

std::string cli_info_without_message(const ops::RevealError& error) {
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        return base::tr("Wiadomość chroniona hasłem.");
    }
    return reveal_error_text(error);
}

std::string cli_output_failed(int system) {
    return "Nie udało się zapisać na standardowe wyjście: " + base::errno_text(system) + ".";
}

WindowReport refused(WindowRefusal refusal) {
    switch (refusal) {
        case WindowRefusal::HideWithoutCover:
            return catalogue::refusal("Nie rozpoczęto ukrywania: nie załadowano obrazu.",
                                      "Brak obrazu", "Najpierw załaduj obraz.");
        case WindowRefusal::DecryptWithoutImage:
            return {Severity::Info, "Nie rozpoczęto odszyfrowania: nie załadowano obrazu.",
                    std::nullopt};
        case WindowRefusal::DecryptWithoutPassword:
            break;
    }
    return catalogue::refusal("Nie rozpoczęto odszyfrowania: nie wpisano hasła.", "Brak hasła",
                              "Wpisz hasło do odszyfrowania wiadomości.");
}

WindowReport text_out_of_memory() {
    return report(Severity::Error, "Błąd edycji tekstu: za mało pamięci.", "Za mało pamięci",
                  "Za mało pamięci, by zmienić lub wyświetlić ten tekst. Zamknij inne programy "
                  "albo użyj krótszego tekstu.",
                  DialogKind::Error);
}

WindowReport file_dialog_failed(std::string_view reason) {
    return report(
        Severity::Error, "Błąd okna wyboru pliku: " + std::string(reason), "Błąd okna wyboru pliku",
        "Nie udało się otworzyć okna wyboru pliku.\n\n" + std::string(reason), DialogKind::Error);
}

WindowReport save_dialog_failed(std::string_view reason) {
    return {Severity::Error, "Błąd okna wyboru pliku: " + std::string(reason), std::nullopt};
}

}  // namespace catalogue
