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

using base::fill;
using base::tr;

// Bundles a log line with a dialog into a WindowReport. The dialog carries its own title, body and
// kind, while severity grades the line. Every report built here has a dialog, unlike the two
// reports further down that pass std::nullopt.
WindowReport report(Severity severity, std::string line, std::string title, std::string text,
                    DialogKind kind) {
    return {severity, std::move(line), Dialog{std::move(title), std::move(text), kind}};
}

// A refusal before any work: told plainly, with a dialog saying what to do.
WindowReport refusal(std::string line, std::string title, std::string text) {
    return report(Severity::Info, std::move(line), std::move(title), std::move(text),
                  DialogKind::Warning);
}

// Marked once with tr_mark and translated with tr at each use. The same wording then serves as the
// prefix of the crypto-library line and as the dialog title in both the hide and decrypt reports.
constexpr const char* CRYPTO_LIBRARY = base::tr_mark("Błąd biblioteki kryptograficznej");

// The library's reason follows the translated prefix untranslated. std::string wraps tr's result
// so that operator+ builds a std::string whatever type tr returns.
std::string crypto_library_line(const ops::CryptoLibraryFailed& e) {
    return std::string(tr(CRYPTO_LIBRARY)) + ": " + e.reason;
}

// Gives the detail for a failed hide. Out-of-memory has its own sentence. Packet uses the packet
// error's text, or an empty string when packet holds nothing. Write, and any step outside the
// switch, falls through to write_error_text.
std::string hide_failure_detail(const ops::HideFailed& e) {
    switch (e.step) {
        case ops::HideFailed::Step::OutOfMemory:
            return tr("Za mało pamięci, by ukryć wiadomość w tym obrazie.");
        case ops::HideFailed::Step::Packet:
            return e.packet ? e.packet->text() : std::string();
        case ops::HideFailed::Step::Write:
            break;
    }
    // Reached for Step::Write and for any step value the switch does not list, so e.write is read
    // in both cases.
    return write_error_text(e.write);
}

}  // namespace

// The three loaders' prefixes. Each inserts an already worded reason after a colon, which is why
// the reasons passed in start lower-case.
std::string image_load_error(std::string_view reason) {
    return fill(tr("Błąd wczytywania obrazu: {reason}"), {{"reason", reason}});
}

std::string text_load_error(std::string_view reason) {
    return fill(tr("Błąd wczytywania tekstu: {reason}"), {{"reason", reason}});
}

// cli_message_read_failed also nests this inside text_load_error, so a file read failure in the
// command-line program carries both prefixes.
std::string disk_read_error(std::string_view detail) {
    return fill(tr("Błąd odczytu pliku z dysku: {detail}"), {{"detail", detail}});
}

// Maps each WriteError kind to one sentence. Kinds that name a path use path_display_text, and
// kinds that have a system error add system_error_text(e.system).
std::string write_error_text(const files::WriteError& e) {
    using Kind = files::WriteError::Kind;
    switch (e.kind) {
        case Kind::CannotCreate:
            return fill(tr("Nie można utworzyć pliku w folderze {folder}: {reason}"),
                        {{"folder", files::path_display_text(e.path)},
                         {"reason", base::system_error_text(e.system)}});
        // WriteFailed breaks to the generic sentence after the switch. Any kind value not listed
        // lands there too.
        case Kind::WriteFailed:
            break;
        case Kind::OutputExists:
            return fill(tr("Plik wynikowy już istnieje: {path}"),
                        {{"path", files::path_display_text(e.path)}});
        case Kind::CannotName:
            return fill(tr("Nie można nadać nazwy plikowi {path}: {reason}"),
                        {{"path", files::path_display_text(e.path)},
                         {"reason", base::system_error_text(e.system)}});
        case Kind::PngOutOfMemory:
            return tr("Za mało pamięci, by zakodować obraz PNG.");
        case Kind::PngEncodeFailed:
            return tr("Nie udało się zakodować obrazu PNG.");
    }
    return fill(tr("Zapis pliku nie powiódł się: {reason}"),
                {{"reason", base::system_error_text(e.system)}});
}

namespace {

// What is wrong with a damaged file, in the parentheses after "jest uszkodzony lub niekompletny".
std::string damage_text(const files::ImageError& e) {
    using Damage = files::ImageError::Damage;
    // Each Damage value becomes the short phrase inside the parentheses. Values that carry numbers
    // or chunk names take them from e.size or e.detail.
    switch (e.damage) {
        case Damage::Data:
            break;
        case Damage::EndsEarly:
            // EndsEarly reads differently for JPEG, which says the file ends before the end of the
            // image. Every other format gets the plain "ends early" phrase.
            return e.format == files::ImageFormat::Jpeg ? tr("plik kończy się przed końcem obrazu")
                                                        : tr("plik kończy się przedwcześnie");
        case Damage::EndsInHeader:
            return "plik kończy się w nagłówku";
        case Damage::UnknownHeaderSize:
            // e.size here is the header length in bytes, printed as a plain decimal without digit
            // grouping.
            return fill(tr("nieznany nagłówek o długości {size} B"),
                        {{"size", std::to_string(e.size)}});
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
            // e.detail holds the chunk name to show.
            return fill(tr("plik kończy się w środku bloku {chunk}"), {{"chunk", e.detail}});
        case Damage::BadChunkCrc:
            // The checksum phrase names the chunk only when e.detail is not empty. std::string
            // around tr makes both arms of the conditional the same type as fill's result.
            return e.detail.empty()
                       ? std::string(tr("zła suma kontrolna bloku"))
                       : fill(tr("zła suma kontrolna bloku {chunk}"), {{"chunk", e.detail}});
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
            // e.size is reused here as the scan count, and two cases below as the component
            // number. The meaning of that field depends on the Damage value.
            return fill(tr("ponad {count} skanów progresywnych"),
                        {{"count", std::to_string(e.size)}});
        case Damage::MissingComponentScan:
            return fill(tr("brak skanu składowej {component} obrazu"),
                        {{"component", std::to_string(e.size)}});
        case Damage::NoImageHeader:
            return "brak nagłówka obrazu";
    }
    // The fallback phrase for Damage::Data and for any value outside the switch.
    return "nieprawidłowe dane";
}

}  // namespace

// Words an image load failure. Most kinds return a finished sentence at once. Damaged, and any
// kind not listed, falls to the last statement, which names the format and adds damage_text in
// parentheses.
std::string image_error_text(const files::ImageError& e) {
    using Kind = files::ImageError::Kind;
    // Returns a std::string in every branch so the lambda has one return type. Png, and any format
    // not listed, reads "PNG".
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
    // Computed on demand, so kinds that never show a path do not format one.
    const auto shown = [&] { return files::path_text(e.path); };
    // Shared by TooLarge and TooLargeJpegScans. `how` is pasted directly after "px", so callers
    // pass either an empty string or a phrase with a leading space. need_mib and limit_mib are
    // only formatted here, not derived. When more_than is set, the need is prefixed with the
    // translated "more than".
    const auto too_large = [&](std::string_view how) {
        const std::string need = base::group_digits(e.need_mib);
        return fill(
            tr("Obraz jest za duży: {width} × {height} px{how} wymaga {need} MiB pamięci, a "
               "limit to {limit} MiB."),
            {{"width", std::to_string(e.width)},
             {"height", std::to_string(e.height)},
             {"how", how},
             {"need", e.more_than ? fill(tr("ponad {n}"), {{"n", need}}) : need},
             {"limit", base::group_digits(e.limit_mib)}});
    };
    // Every case either returns or breaks. Only breaks reach the damaged-file sentence at the end.
    switch (e.kind) {
        case Kind::Missing:
            return fill(tr("Plik nie istnieje: {path}"), {{"path", shown()}});
        case Kind::Unreadable:
            return fill(tr("Nie można odczytać pliku {path}: {reason}"),
                        {{"path", shown()}, {"reason", base::system_error_text(e.system)}});
        case Kind::ChangedWhileRead:
            return fill(tr("Nie można odczytać pliku {path}: plik zmienił się w trakcie odczytu."),
                        {{"path", shown()}});
        case Kind::Folder:
            return fill(tr("Wskazana ścieżka jest folderem, a nie plikiem: {path}"),
                        {{"path", shown()}});
        case Kind::NotRegular:
            return fill(tr("Wskazana ścieżka nie jest zwykłym plikiem: {path}"),
                        {{"path", shown()}});
        case Kind::NoExtension:
            return tr("Plik nie ma rozszerzenia, więc nie wiadomo, jak go odczytać.");
        case Kind::UnsupportedExtension:
            return fill(
                tr("Nieobsługiwany format pliku: .{extension} (obsługiwane: PNG, BMP, JPEG)."),
                {{"extension", e.detail}});
        case Kind::Empty:
            // An Empty error without a path gets the shorter sentence, so no empty path is printed
            // after the colon.
            return e.path.empty() ? std::string(tr("Plik jest pusty."))
                                  : fill(tr("Plik jest pusty: {path}"), {{"path", shown()}});
        case Kind::FileTooLarge:
            return fill(tr("Plik jest za duży, by mógł być obsługiwanym obrazem: {size} MiB."),
                        {{"size", base::group_digits(e.size >> 20)}});
        case Kind::UnknownFormat:
            return tr("Nieobsługiwany format obrazu.");
        case Kind::TooLarge:
            return too_large("");
        case Kind::TooLargeJpegScans:
            // The phrase starts with a space because too_large places it right after "px".
            // Progressive JPEGs and other multi-scan JPEGs get different phrases.
            return too_large(e.progressive ? tr(" w pliku JPEG zapisanym progresywnie")
                                           : tr(" w pliku JPEG zapisanym w kilku skanach"));
        case Kind::OutOfMemory:
            return tr("Za mało pamięci, aby wczytać obraz.");
        case Kind::NotFormat:
            switch (e.format) {
                case files::ImageFormat::Bmp:
                    return tr("To nie jest plik BMP (brak sygnatury BM na początku pliku).");
                case files::ImageFormat::Jpeg:
                    return tr("To nie jest plik JPEG (brak znacznika początku obrazu JPEG).");
                case files::ImageFormat::Png:
                    break;
            }
            return tr("To nie jest plik PNG (brak sygnatury PNG na początku pliku).");
        case Kind::Damaged:
            break;
        case Kind::PngChunksTooLarge:
            return tr("Plik PNG zawiera za duże bloki dodatkowych danych.");
        case Kind::JpegFileTooLarge:
            return tr("Plik JPEG jest za duży.");
        case Kind::JpegUnsupportedCoding:
            return tr("Nieobsługiwany plik JPEG: ten sposób zapisu obrazu nie jest odczytywany.");
        case Kind::JpegPrecision:
            return fill(tr("Nieobsługiwany plik JPEG: ma {bits}-bitowe próbki, a odczytywane są "
                           "tylko pliki 8-bitowe."),
                        {{"bits", std::to_string(e.size)}});
        case Kind::BmpOs2Compressed:
            return tr(
                "Nieobsługiwany rodzaj pliku BMP: skompresowany plik OS/2; odczytywane są "
                "tylko nieskompresowane pliki BMP.");
        case Kind::BmpCompression:
            return fill(tr("Nieobsługiwany rodzaj pliku BMP: kompresja {compression}; odczytywane "
                           "są tylko pliki BMP nieskompresowane lub z kompresją RLE."),
                        {{"compression", e.detail}});
        case Kind::BmpBitsPerPixel:
            return fill(tr("Nieobsługiwany rodzaj pliku BMP: liczba bitów na piksel to {bits}."),
                        {{"bits", std::to_string(e.size)}});
    }
    // The damaged-file sentence, reached by Kind::Damaged and by any kind the switch does not
    // list.
    return fill(tr("Plik {format} jest uszkodzony lub niekompletny ({damage})."),
                {{"format", format_name()}, {"damage", damage_text(e)}});
}

std::string image_out_of_memory_text() {
    return tr("Za mało pamięci, by wczytać ten obraz.");
}

// The reason appears twice: inside the log line through image_load_error, and after a blank line
// in the dialog body. The parentheses build a std::string first, so the concatenation does not
// depend on tr's return type.
WindowReport cover_unreadable(std::string_view reason) {
    return report(Severity::Error, image_load_error(reason), tr("Błąd wczytywania"),
                  tr("Nie udało się wczytać obrazu.") + ("\n\n" + std::string(reason)),
                  DialogKind::Error);
}

// Same shape as cover_unreadable, but for the image being decoded, with its own prefix and dialog
// title.
WindowReport decode_image_unreadable(std::string_view reason) {
    return report(
        Severity::Error, fill(tr("Błąd dekodowania obrazu: {reason}"), {{"reason", reason}}),
        tr("Błąd odczytu"),
        tr("Nie udało się wczytać obrazu do dekodowania.") + ("\n\n" + std::string(reason)),
        DialogKind::Error);
}

// `what` goes through tr here, so callers pass an untranslated literal marked with tr_mark, as
// file_refusal_text does. Both byte counts are digit-grouped.
std::string too_large(std::string_view what, std::uint64_t size, std::uint64_t largest_message) {
    return fill(tr("{what} jest za duży: {size} B. Żaden obsługiwany obraz nie pomieści "
                   "wiadomości dłuższej niż {largest} B."),
                {{"what", tr(what)},
                 {"size", base::group_digits(size)},
                 {"largest", base::group_digits(largest_message)}});
}

// Explains why a file was not read. System, and any kind not listed, becomes a disk read error
// carrying the system text of r.system.
std::string file_refusal_text(const files::FileRefusal& r, std::uint64_t largest_message) {
    switch (r.kind) {
        case files::FileRefusal::Kind::NotRegular:
            return tr("To nie jest zwykły plik, tylko potok lub urządzenie.");
        case files::FileRefusal::Kind::TooLarge:
            return too_large(base::tr_mark("Plik"), r.size, largest_message);
        case files::FileRefusal::Kind::OutOfMemory:
            return fill(tr("Za mało pamięci, by wczytać plik ({size} B)."),
                        {{"size", base::group_digits(r.size)}});
        case files::FileRefusal::Kind::System:
            break;
    }
    return disk_read_error(base::system_error_text(r.system));
}

// Binary, and any kind not listed, gets the binary-data sentence. An image refusal names the
// format string that refusal.image_format carries.
std::string message_refusal_text(const ops::MessageRefusal& refusal) {
    switch (refusal.kind) {
        case ops::MessageRefusal::Kind::Image:
            return fill(tr("Plik zawiera obraz {format}, a nie tekst."),
                        {{"format", refusal.image_format}});
        case ops::MessageRefusal::Kind::OutOfMemory:
            return fill(tr("Za mało pamięci, by wczytać plik ({size} B)."),
                        {{"size", base::group_digits(refusal.size)}});
        case ops::MessageRefusal::Kind::Binary:
            break;
    }
    return tr("Plik zawiera dane binarne, a nie tekst.");
}

// The text-file counterpart of cover_unreadable: the reason goes into the log line and, after a
// blank line, into the dialog.
WindowReport text_unreadable(std::string_view reason) {
    return report(Severity::Error, text_load_error(reason), tr("Błąd wczytywania"),
                  tr("Nie udało się wczytać pliku tekstowego.") + ("\n\n" + std::string(reason)),
                  DialogKind::Error);
}

// The detail starts lower-case because text_load_error places it after a colon. It also tells the
// person the second argument may be "-" for standard input.
std::string cli_message_missing(std::string_view shown_path) {
    return text_load_error(fill(tr("nie ma pliku „{path}”. Drugi argument to plik tekstowy albo - "
                                   "dla wejścia standardowego."),
                                {{"path", shown_path}}));
}

// Standard input gets its own wording. A file's failure is first wrapped by disk_read_error, so
// the final line carries both the text-load and disk-read prefixes.
std::string cli_message_read_failed(MessageSource source, std::string_view detail) {
    return text_load_error(
        source == MessageSource::StandardInput
            ? fill(tr("Błąd odczytu standardowego wejścia: {detail}"), {{"detail", detail}})
            : disk_read_error(detail));
}

// Only the wording lives here: text from a pipe was not UTF-8. The advice (chcp 65001 or a file)
// is part of the sentence.
std::string cli_message_not_utf8() {
    return text_load_error(
        tr("tekst z potoku nie jest zapisany w UTF-8, a potok nie mówi, jakie to kodowanie. Wpisz "
           "najpierw chcp 65001 (wtedy echo wysyła UTF-8) albo podaj plik z tekstem zamiast "
           "przesyłać go potokiem."));
}

std::string cli_message_refused(const ops::MessageRefusal& refusal) {
    return text_load_error(message_refusal_text(refusal));
}

// One overload per HideError alternative. std::visit fails to compile if an alternative has no
// matching overload, so a new error type must be worded here.
std::string hide_error_line(const ops::HideError& error) {
    struct Line {
        std::string operator()(const ops::EmptyText&) const {
            return tr("Nie rozpoczęto ukrywania: tekst jest pusty.");
        }
        std::string operator()(const ops::NoPassword&) const {
            return tr("Nie rozpoczęto szyfrowania: nie wpisano hasła.");
        }
        std::string operator()(const ops::TooSmall&) const {
            return tr("Nie zapisano obrazu: za mała pojemność.");
        }
        std::string operator()(const ops::OutputExists& e) const {
            return fill(tr("Nie zapisano obrazu: plik wynikowy już istnieje: {path}"),
                        {{"path", files::path_display_text(e.path)}});
        }
        std::string operator()(const ops::CoverUnreadable& e) const {
            // Gives the same text as the CoverUnreadable branch of hide_refused, which builds its
            // log line through cover_unreadable.
            return image_load_error(image_error_text(e.reason));
        }
        std::string operator()(const ops::HideFailed& e) const {
            return fill(tr("Błąd ukrywania tekstu: {reason}"),
                        {{"reason", hide_failure_detail(e)}});
        }
        std::string operator()(const ops::CryptoLibraryFailed& e) const {
            return crypto_library_line(e);
        }
    };
    return std::visit(Line{}, error);
}

// The required size is prefixed with the translated "more than" when more_than is set. Both
// figures are digit-grouped.
std::string too_small_detail(const ops::TooSmall& error) {
    const std::string required = base::group_digits(error.required);
    return fill(
        tr("Wiadomość wraz z nagłówkiem wymaga {required} B, a obraz mieści tylko "
           "{capacity} B."),
        {{"required", error.more_than ? fill(tr("ponad {n}"), {{"n", required}}) : required},
         {"capacity", base::group_digits(error.capacity)}});
}

// The log line is built once by hide_error_line. Words holds a reference to it and the chosen
// overload moves it into the report; std::visit runs exactly one overload, so it is moved at most
// once. CoverUnreadable ignores it and rebuilds the same text through cover_unreadable.
WindowReport hide_refused(const ops::HideError& error) {
    std::string line = hide_error_line(error);
    struct Words {
        std::string& line;
        WindowReport operator()(const ops::EmptyText&) const {
            return refusal(std::move(line), tr("Brak tekstu"),
                           tr("Najpierw wczytaj lub wklej tekst."));
        }
        WindowReport operator()(const ops::NoPassword&) const {
            return refusal(std::move(line), tr("Brak hasła"),
                           tr("Wpisz hasło albo odznacz opcję „użyj hasła”."));
        }
        WindowReport operator()(const ops::TooSmall& e) const {
            // The dialog body gives the byte figures, while the log line only says capacity was
            // too small.
            return refusal(std::move(line), tr("Za mała pojemność obrazu"), too_small_detail(e));
        }
        WindowReport operator()(const ops::OutputExists& e) const {
            return refusal(std::move(line), tr("Plik już istnieje"),
                           fill(tr("Plik wynikowy już istnieje:\n{path}\n\nUsuń go lub zmień jego "
                                   "nazwę przed ponowną próbą."),
                                {{"path", files::path_display_text(e.path)}}));
        }
        WindowReport operator()(const ops::CoverUnreadable& e) const {
            return cover_unreadable(image_error_text(e.reason));
        }
        WindowReport operator()(const ops::HideFailed& e) const {
            // The log line already has the detail behind the hide-failure prefix; the dialog
            // repeats it after a blank line under a save-error title.
            return report(Severity::Error, std::move(line), tr("Błąd zapisu"),
                          tr("Nie udało się zapisać obrazu.") + ("\n\n" + hide_failure_detail(e)),
                          DialogKind::Error);
        }
        WindowReport operator()(const ops::CryptoLibraryFailed& e) const {
            return report(Severity::Error, std::move(line), tr(CRYPTO_LIBRARY),
                          tr("Nie udało się zaszyfrować wiadomości: zawiodła biblioteka "
                             "kryptograficzna, a nie hasło ani obraz. Nie zapisano obrazu.") +
                              ("\n\n" + e.reason),
                          DialogKind::Error);
        }
    };
    return std::visit(Words{line}, error);
}

// Every hide error exits with EXIT_FAILED. Only TooSmall adds a second line with the byte figures,
// which the command line would otherwise lack.
CliReport cli_hide_refused(const ops::HideError& error) {
    CliReport r{{hide_error_line(error)}, EXIT_FAILED};
    if (const auto* small = std::get_if<ops::TooSmall>(&error)) {
        r.lines.push_back(too_small_detail(*small));
    }
    return r;
}

// PasswordRequired builds a codec StegError so its wording matches what the codec gives. A Codec
// step with no codec error yields an empty string, as does any step not listed.
std::string reveal_error_text(const ops::RevealError& error) {
    struct Text {
        std::string operator()(const ops::PasswordRequired&) const {
            return stego_codec::StegError{stego_codec::StegError::PasswordRequired{}}.text();
        }
        std::string operator()(const ops::NoMessage& e) const { return e.reason.text(); }
        std::string operator()(const ops::RevealFailed& e) const {
            switch (e.step) {
                case ops::RevealFailed::Step::OutOfMemoryProbing:
                    return tr("Za mało pamięci, by odczytać wiadomość z tego obrazu.");
                case ops::RevealFailed::Step::OutOfMemoryOpening:
                    return tr("Za mało pamięci, by odszyfrować wiadomość.");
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

// Three outcomes. PasswordRequired is a Notice with an Info dialog pointing to the decode tab's
// password field. NoMessage is Info. Every other error is an Error. The error text is only built
// after the password case has returned.
WindowReport probe_failed(const ops::RevealError& error) {
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        return report(Severity::Notice,
                      tr("Wykryto wiadomość STEG zaszyfrowaną hasłem. Oczekiwanie na hasło."),
                      tr("Wymagane hasło"),
                      tr("Ten obraz zawiera wiadomość zabezpieczoną hasłem. Wpisz hasło w polu na "
                         "zakładce „Dekodowanie” i kliknij „Odszyfruj”."),
                      DialogKind::Info);
    }
    const std::string e = reveal_error_text(error);
    if (std::holds_alternative<ops::NoMessage>(error)) {
        return report(Severity::Info,
                      fill(tr("Obraz nie zawiera poprawnej wiadomości Lumenquill: {reason}"),
                           {{"reason", e}}),
                      tr("Brak ukrytej wiadomości"),
                      tr("Nie wykryto poprawnej wiadomości Lumenquill.") + ("\n\n" + e),
                      DialogKind::Info);
    }
    return report(Severity::Error, fill(tr("Błąd dekodowania obrazu: {reason}"), {{"reason", e}}),
                  tr("Błąd dekodowania"), tr("Nie udało się odczytać obrazu.") + ("\n\n" + e),
                  DialogKind::Error);
}

// After a password is given, NoMessage is read as a wrong password or damaged data. Its dialog is
// a Warning and leaves the codec text out; only the log line carries it.
WindowReport decryption_failed(const ops::RevealError& error) {
    const std::string e = reveal_error_text(error);
    if (std::holds_alternative<ops::NoMessage>(error)) {
        return report(Severity::Error,
                      fill(tr("Nie udało się odszyfrować wiadomości: {reason}"), {{"reason", e}}),
                      tr("Nieprawidłowe hasło lub dane"),
                      tr("Nie udało się odszyfrować wiadomości. Hasło jest nieprawidłowe lub dane "
                         "zostały uszkodzone."),
                      DialogKind::Warning);
    }
    // Here e is already the crypto-library line, so it is used as the log line unchanged, while
    // the dialog adds the library's reason again.
    if (const auto* crypto = std::get_if<ops::CryptoLibraryFailed>(&error)) {
        return report(Severity::Error, e, tr(CRYPTO_LIBRARY),
                      tr("Nie udało się odszyfrować wiadomości: zawiodła biblioteka "
                         "kryptograficzna, a nie hasło ani obraz.") +
                          ("\n\n" + crypto->reason),
                      DialogKind::Error);
    }
    return report(Severity::Error, fill(tr("Błąd odszyfrowania: {reason}"), {{"reason", e}}),
                  tr("Błąd odszyfrowania"),
                  tr("Nie udało się odszyfrować wiadomości.") + ("\n\n" + e), DialogKind::Error);
}

// Exit statuses: EXIT_NEED_PASSWORD for PasswordRequired, EXIT_NO_MESSAGE for NoMessage,
// EXIT_FAILED otherwise. The --password-stdin hint is added only when the caller asks for it.
CliReport cli_reveal_failed(const ops::RevealError& error, bool ask_for_password_stdin) {
    CliReport r{{reveal_error_text(error)}, EXIT_FAILED};
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        if (ask_for_password_stdin) {
            r.lines.emplace_back(
                tr("Podaj hasło na standardowym wejściu z opcją --password-stdin."));
        }
        r.exit_status = EXIT_NEED_PASSWORD;
    } else if (std::holds_alternative<ops::NoMessage>(error)) {
        r.exit_status = EXIT_NO_MESSAGE;
    }
    return r;
}

// PasswordWithNul, and any value not listed, falls to the NUL-byte sentence after the switch.
std::string cli_refusal(CliRefusal refusal) {
    switch (refusal) {
        case CliRefusal::TerminalPasswordUnread:
            return tr("Nie udało się odczytać hasła z terminala.");
        case CliRefusal::TerminalPasswordTooLong:
            return fill(tr("Hasło ma ponad {size} B i zostało odrzucone."),
                        {{"size", base::group_digits(65536)}});
        case CliRefusal::PasswordsDiffer:
            return tr("Nie rozpoczęto szyfrowania: wpisane hasła się różnią.");
        case CliRefusal::PipedPasswordUnread:
            return tr("Nie udało się odczytać hasła ze standardowego wejścia.");
        case CliRefusal::PipedPasswordTooLong:
            return fill(tr("Hasło ze standardowego wejścia ma ponad {size} B i zostało odrzucone."),
                        {{"size", base::group_digits(65536)}});
        case CliRefusal::PipedPasswordNotUtf8:
            return tr(
                "Hasło ze standardowego wejścia nie jest tekstem UTF-8 (w cmd najpierw "
                "„chcp 65001”) i zostało odrzucone.");
        case CliRefusal::PasswordWithNul:
            break;
    }
    return tr(
        "Nie rozpoczęto szyfrowania: hasło zawiera bajt zerowy (NUL), którego nie da się "
        "wpisać w oknie programu.");
}

// `what` starts as usage.detail but every listed case overwrites it, so the raw detail stands
// alone only for a problem outside the switch. Three cases embed the detail in their wording. All
// usage errors share EXIT_USAGE and the help hint.
CliReport cli_usage(const Usage& usage) {
    std::string what = usage.detail;
    switch (usage.problem) {
        case UsageProblem::NoCommand:
            what = tr("brak polecenia");
            break;
        case UsageProblem::UnknownCommand:
            what = fill(tr("nieznane polecenie {command}"), {{"command", usage.detail}});
            break;
        case UsageProblem::HideNeedsTwoPaths:
            what = tr("hide wymaga dwóch ścieżek: okładki i pliku z tekstem");
            break;
        case UsageProblem::PipedTextNeedsTerminalPassword:
            what =
                tr("tekst ze standardowego wejścia („-”) razem z --password-stdin wymaga wpisania "
                   "hasła w terminalu");
            break;
        case UsageProblem::RevealNeedsOnePath:
            what = tr("reveal wymaga jednej ścieżki obrazu");
            break;
        case UsageProblem::InfoNeedsOnePath:
            what = tr("info wymaga jednej ścieżki obrazu");
            break;
        case UsageProblem::UnknownOption:
            what = fill(tr("nieznana opcja {option}"), {{"option", usage.detail}});
            break;
        case UsageProblem::MissingOutputPath:
            what = tr("po -o brakuje ścieżki pliku wynikowego");
            break;
        case UsageProblem::OutputNotPng:
            what = fill(tr("plik wynikowy musi mieć rozszerzenie .png: {path}"),
                        {{"path", usage.detail}});
            break;
    }
    return {
        {fill(tr("lumenquill-cli: {problem} (pomoc: lumenquill-cli --help)"), {{"problem", what}})},
        EXIT_USAGE};
}

// Three lines: the display name (or the translated word for "image" as fallback) with dimensions,
// the capacity in bytes and KiB, and the longest message without and with a password, both taken
// from ops::longest_message.
std::vector<std::string> cli_info_lines(const std::filesystem::path& path, std::uint32_t width,
                                        std::uint32_t height, std::uint64_t capacity) {
    return {
        files::file_display_name(path, tr("obraz")) + " — " + std::to_string(width) + " × " +
            std::to_string(height) + " px",
        fill(tr("Pojemność: {bytes} B ({kib} KiB)"),
             {{"bytes", base::group_digits(capacity)}, {"kib", base::format_kib(capacity)}}),
        fill(tr("Najdłuższa wiadomość: {plain} B bez hasła, {sealed} B z hasłem."),
             {{"plain", base::group_digits(ops::longest_message(capacity, false))},
              {"sealed", base::group_digits(ops::longest_message(capacity, true))}}),
    };
}

std::string cli_info_plain_message(std::uint64_t bytes) {
    return fill(tr("Wiadomość bez hasła: {bytes} B."), {{"bytes", base::group_digits(bytes)}});
}

// A password-protected message gets a short statement instead of the codec's text. Every other
// error reuses reveal_error_text.
std::string cli_info_without_message(const ops::RevealError& error) {
    if (std::holds_alternative<ops::PasswordRequired>(error)) {
        return tr("Wiadomość chroniona hasłem.");
    }
    return reveal_error_text(error);
}

// errno_text reads 0 as an input/output error, so a failure that set no errno still gets a reason.
std::string cli_output_failed(int system) {
    return fill(tr("Nie udało się zapisać na standardowe wyjście: {reason}."),
                {{"reason", base::errno_text(system)}});
}

// The parameter named refusal hides the helper of the same name, so the helper must be called as
// catalogue::refusal. DecryptWithoutImage gives only a log line with no dialog;
// DecryptWithoutPassword, and any value not listed, falls to the password refusal.
WindowReport refused(WindowRefusal refusal) {
    switch (refusal) {
        case WindowRefusal::HideWithoutCover:
            return catalogue::refusal(tr("Nie rozpoczęto ukrywania: nie załadowano obrazu."),
                                      tr("Brak obrazu"), tr("Najpierw załaduj obraz."));
        case WindowRefusal::DecryptWithoutImage:
            return {Severity::Info, tr("Nie rozpoczęto odszyfrowania: nie załadowano obrazu."),
                    std::nullopt};
        case WindowRefusal::DecryptWithoutPassword:
            break;
    }
    return catalogue::refusal(tr("Nie rozpoczęto odszyfrowania: nie wpisano hasła."),
                              tr("Brak hasła"), tr("Wpisz hasło do odszyfrowania wiadomości."));
}

// The dialog adds advice that the log line lacks: close other programs or use a shorter text.
WindowReport text_out_of_memory() {
    return report(Severity::Error, tr("Błąd edycji tekstu: za mało pamięci."),
                  tr("Za mało pamięci"),
                  tr("Za mało pamięci, by zmienić lub wyświetlić ten tekst. Zamknij inne programy "
                     "albo użyj krótszego tekstu."),
                  DialogKind::Error);
}

WindowReport file_dialog_failed(std::string_view reason) {
    return report(Severity::Error,
                  fill(tr("Błąd okna wyboru pliku: {reason}"), {{"reason", reason}}),
                  tr("Błąd okna wyboru pliku"),
                  tr("Nie udało się otworzyć okna wyboru pliku.") + ("\n\n" + std::string(reason)),
                  DialogKind::Error);
}

// Same log wording as file_dialog_failed, but with std::nullopt, so no dialog is shown for the
// save dialog's failure.
WindowReport save_dialog_failed(std::string_view reason) {
    return {Severity::Error, fill(tr("Błąd okna wyboru pliku: {reason}"), {{"reason", reason}}),
            std::nullopt};
}

}  // namespace catalogue
