// The words of the window's log lines of work going well.
#include "catalogue/progress.hpp"

#include "base/language.hpp"
#include "base/number_format.hpp"

namespace catalogue {

namespace {

using base::fill;
using base::tr;
using base::trn;

// How the text layer names a reading with bad UTF-8 replaced; the other encodings' names read the
// same in every language.
constexpr const char* LOSSY_UTF8 = base::tr_mark("UTF-8 (zastąpione)");

// Moves the text into the line and marks it Info, the severity of most progress lines; the others
// build their LogLine directly to say Success or Notice.
LogLine info(std::string text) {
    return {Severity::Info, std::move(text)};
}

// "{bytes} B ({kib} KiB)"
std::string bytes_and_kib(std::uint64_t n) {
    // Shows the same count twice: as base::group_digits writes it, then as base::format_kib writes
    // it, with the " B (" and " KiB)" around them fixed here.
    return base::group_digits(n) + " B (" + base::format_kib(n) + " KiB)";
}

}  // namespace

// Each Note maps to one fixed, translated text. SealVerified is the only one given Success; every
// other Note is Info.
LogLine note(Note note) {
    switch (note) {
        case Note::LogCleared:
            return info(tr("Wyczyszczono historię dziennika zdarzeń."));
        case Note::CoverChoiceCancelled:
            return info(tr("Anulowano wybór obrazu."));
        case Note::TextChoiceCancelled:
            return info(tr("Anulowano wybór pliku tekstowego."));
        case Note::DecodeChoiceCancelled:
            return info(tr("Anulowano wybór obrazu do dekodowania."));
        case Note::HideStarted:
            return info(tr("Rozpoczęto ukrywanie tekstu metodą LSB RGB."));
        case Note::HideUnsealed:
            return info(tr("Szyfrowanie hasłem jest wyłączone."));
        case Note::DecryptionStarted:
            return info(tr("Rozpoczęto odszyfrowanie wiadomości AES-256-GCM."));
        case Note::CrcVerified:
            return info(tr("Zweryfikowano CRC-32."));
        case Note::SealVerified:
            return {Severity::Success,
                    tr("Pomyślnie zweryfikowano uwierzytelnienie AES-GCM i CRC-32.")};
        case Note::DecodingFinished:
            return info(tr("Zakończono dekodowanie tekstu."));
        case Note::DecodedCleared:
            return info(tr("Wyczyszczono zdekodowany tekst."));
        case Note::DecodedCopied:
            // DecodedCopied leaves the switch so the return below gives its text. Any value no
            // case names, such as a number cast to Note, also reaches that return and gets the
            // clipboard line.
            break;
    }
    return info(tr("Skopiowano zdekodowany tekst do schowka."));
}

LogLine started(std::string_view version) {
    // The version is put into the translated text as given, with no check of its form.
    return info(fill(tr("Lumenquill v{version} uruchomiony. Wybierz obraz do pracy."),
                     {{"version", version}}));
}

LogLine drops_ignored(std::uint64_t count) {
    // Only the count of skipped files is shown, digit-grouped; the first dropped file is reported
    // elsewhere.
    return info(fill(tr("Pominięto upuszczone pliki: {count} (użyto tylko pierwszego)."),
                     {{"count", base::group_digits(count)}}));
}

LogLine loading_cover(std::string_view name) {
    return info(fill(tr("Wczytywanie obrazu: {name}"), {{"name", name}}));
}

LogLine cover_loaded(std::string_view size) {
    return {Severity::Success, fill(tr("Załadowano obraz: {size}."), {{"size", size}})};
}

LogLine cover_capacity(std::uint64_t bytes) {
    // The capacity is shown twice, grouped bytes and KiB, through bytes_and_kib.
    return info(
        fill(tr("Surowa pojemność na tekst (LSB RGB): {size}."), {{"size", bytes_and_kib(bytes)}}));
}

LogLine loading_text(std::string_view name) {
    return info(fill(tr("Wczytywanie tekstu: {name}"), {{"name", name}}));
}

// Only the lossy UTF-8 label is translated, and it is matched against the untranslated marked
// text. Any other name comes back as the same view, so the caller's string must outlive the
// result.
std::string_view encoding_name(std::string_view format) {
    return format == LOSSY_UTF8 ? tr(format) : format;
}

// The three forms are the same in the source language; trn chooses among them by characters, so
// catalogues with several plural forms can differ. The format goes through encoding_name so the
// lossy label appears translated.
LogLine text_loaded(std::uint64_t characters, std::string_view format) {
    const std::string count = base::group_digits(characters);
    return {Severity::Success,
            fill(trn(characters, "Załadowano tekst: {n} znaków (format: {format}).",
                     "Załadowano tekst: {n} znaków (format: {format}).",
                     "Załadowano tekst: {n} znaków (format: {format})."),
                 {{"n", count}, {"format", encoding_name(format)}})};
}

LogLine text_file_size(std::uint64_t bytes) {
    return info(fill(tr("Rozmiar pliku źródłowego: {size}."), {{"size", bytes_and_kib(bytes)}}));
}

LogLine text_message_size(std::uint64_t bytes) {
    return info(fill(tr("Rozmiar wiadomości do ukrycia (UTF-8): {size}."),
                     {{"size", bytes_and_kib(bytes)}}));
}

// The three numbers are printed as given, each digit-grouped; nothing here checks that required
// equals header plus message.
LogLine hide_sizes(std::uint64_t header_bytes, std::uint64_t message_bytes,
                   std::uint64_t required) {
    return info(fill(tr("Nagłówek STEG: {header} B; wiadomość UTF-8: {message} B; wymagane: "
                        "{required} B."),
                     {{"header", base::group_digits(header_bytes)},
                      {"message", base::group_digits(message_bytes)},
                      {"required", base::group_digits(required)}}));
}

// Notice, not Info, so that sealing stands out in the log; the iteration count is digit-grouped.
LogLine hide_sealed(std::uint32_t iterations) {
    return {Severity::Notice,
            fill(tr("Włączono szyfrowanie AES-256-GCM; PBKDF2-HMAC-SHA-256: {n} iteracji."),
                 {{"n", base::group_digits(iterations)}})};
}

LogLine hide_capacity(std::uint64_t capacity) {
    return info(fill(tr("Dostępna pojemność obrazu: {bytes} B."),
                     {{"bytes", base::group_digits(capacity)}}));
}

// The log line and the Info dialog carry the same path; the dialog puts it on its own line after
// the title text.
WindowReport hide_written(std::string_view shown_path) {
    return {Severity::Success,
            fill(tr("Zapisano obraz z ukrytą wiadomością: {path}"), {{"path", shown_path}}),
            Dialog{tr("Gotowe"), fill(tr("Zapisano obraz:\n{path}"), {{"path", shown_path}}),
                   DialogKind::Info}};
}

// sealed only picks between the two closing texts.
LogLine hide_finished(bool sealed) {
    return info(sealed ? tr("Zakończono szyfrowanie i ukrywanie tekstu.")
                       : tr("Zakończono ukrywanie tekstu bez hasła."));
}

LogLine loading_decode_image(std::string_view name) {
    return info(fill(tr("Wczytywanie obrazu do dekodowania: {name}"), {{"name", name}}));
}

LogLine decode_image_loaded(std::string_view size) {
    return {Severity::Success,
            fill(tr("Załadowano obraz do dekodowania: {size}."), {{"size", size}})};
}

LogLine checking_header(std::uint64_t capacity) {
    return info(fill(tr("Sprawdzanie nagłówka STEG; pojemność LSB RGB: {bytes} B."),
                     {{"bytes", base::group_digits(capacity)}}));
}

// Version and flag are printed with std::to_string, without digit grouping, as small header
// fields.
LogLine message_found(unsigned version, unsigned flag) {
    return {Severity::Notice,
            fill(tr("Wykryto poprawny nagłówek STEG (wersja {version}, flaga {flag})."),
                 {{"version", std::to_string(version)}, {"flag", std::to_string(flag)}})};
}

// The plural form follows characters, not bytes. For example, "żółw" is 4 characters but 7 bytes
// of UTF-8 (three 2-byte letters and one 1-byte letter), so {bytes} is 7, {n} is 4, and the form
// is chosen for 4.
LogLine message_read(std::uint64_t bytes, std::uint64_t characters) {
    return info(fill(
        trn(characters, "Odczytano {bytes} B UTF-8 ({n} znaków).",
            "Odczytano {bytes} B UTF-8 ({n} znaków).", "Odczytano {bytes} B UTF-8 ({n} znaków)."),
        {{"bytes", base::group_digits(bytes)}, {"n", base::group_digits(characters)}}));
}

}  // namespace catalogue
