// The words of the window's log lines of work going well.
#include "catalogue/progress.hpp"

#include "base/number_format.hpp"

namespace catalogue {

namespace {

LogLine info(std::string text) {
    return {Severity::Info, std::move(text)};
}

// "{bytes} B ({kib} KiB)"
std::string bytes_and_kib(std::uint64_t n) {
    return base::group_digits(n) + " B (" + base::format_kib(n) + " KiB)";
}

}  // namespace

LogLine note(Note note) {
    switch (note) {
        case Note::LogCleared:
            return info("Wyczyszczono historię dziennika zdarzeń.");
        case Note::CoverChoiceCancelled:
            return info("Anulowano wybór obrazu.");
        case Note::TextChoiceCancelled:
            return info("Anulowano wybór pliku tekstowego.");
        case Note::DecodeChoiceCancelled:
            return info("Anulowano wybór obrazu do dekodowania.");
        case Note::HideStarted:
            return info("Rozpoczęto ukrywanie tekstu metodą LSB RGB.");
        case Note::HideUnsealed:
            return info("Szyfrowanie hasłem jest wyłączone.");
        case Note::DecryptionStarted:
            return info("Rozpoczęto odszyfrowanie wiadomości AES-256-GCM.");
        case Note::CrcVerified:
            return info("Zweryfikowano CRC-32.");
        case Note::SealVerified:
            return {Severity::Success,
                    "Pomyślnie zweryfikowano uwierzytelnienie AES-GCM i CRC-32."};
        case Note::DecodingFinished:
            return info("Zakończono dekodowanie tekstu.");
        case Note::DecodedCleared:
            return info("Wyczyszczono zdekodowany tekst.");
        case Note::DecodedCopied:
            break;
    }
    return info("Skopiowano zdekodowany tekst do schowka.");
}

LogLine started(std::string_view version) {
    return info("Lumenquill v" + std::string(version) + " uruchomiony. Wybierz obraz do pracy.");
}

LogLine drops_ignored(std::uint64_t count) {
    return info("Pominięto upuszczone pliki: " + base::group_digits(count) +
                " (użyto tylko pierwszego).");
}

LogLine loading_cover(std::string_view name) {
    return info("Wczytywanie obrazu: " + std::string(name));
}

LogLine cover_loaded(std::string_view size) {
    return {Severity::Success, "Załadowano obraz: " + std::string(size) + "."};
}

LogLine cover_capacity(std::uint64_t bytes) {
    return info("Surowa pojemność na tekst (LSB RGB): " + bytes_and_kib(bytes) + ".");
}

LogLine loading_text(std::string_view name) {
    return info("Wczytywanie tekstu: " + std::string(name));
}

LogLine text_loaded(std::uint64_t characters, std::string_view format) {
    return {Severity::Success, "Załadowano tekst: " + base::group_digits(characters) +
                                   " znaków (format: " + std::string(format) + ")."};
}

LogLine text_file_size(std::uint64_t bytes) {
    return info("Rozmiar pliku źródłowego: " + bytes_and_kib(bytes) + ".");
}

LogLine text_message_size(std::uint64_t bytes) {
    return info("Rozmiar wiadomości do ukrycia (UTF-8): " + bytes_and_kib(bytes) + ".");
}

LogLine hide_sizes(std::uint64_t header_bytes, std::uint64_t message_bytes,
                   std::uint64_t required) {
    return info("Nagłówek STEG: " + base::group_digits(header_bytes) +
                " B; wiadomość UTF-8: " + base::group_digits(message_bytes) +
                " B; wymagane: " + base::group_digits(required) + " B.");
}

LogLine hide_sealed(std::uint32_t iterations) {
    return {Severity::Notice, "Włączono szyfrowanie AES-256-GCM; PBKDF2-HMAC-SHA-256: " +
                                  base::group_digits(iterations) + " iteracji."};
}

LogLine hide_capacity(std::uint64_t capacity) {
    return info("Dostępna pojemność obrazu: " + base::group_digits(capacity) + " B.");
}

WindowReport hide_written(std::string_view shown_path) {
    return {Severity::Success, "Zapisano obraz z ukrytą wiadomością: " + std::string(shown_path),
            Dialog{"Gotowe", "Zapisano obraz:\n" + std::string(shown_path), DialogKind::Info}};
}

LogLine hide_finished(bool sealed) {
    return info(sealed ? "Zakończono szyfrowanie i ukrywanie tekstu."
                       : "Zakończono ukrywanie tekstu bez hasła.");
}

LogLine loading_decode_image(std::string_view name) {
    return info("Wczytywanie obrazu do dekodowania: " + std::string(name));
}

LogLine decode_image_loaded(std::string_view size) {
    return {Severity::Success, "Załadowano obraz do dekodowania: " + std::string(size) + "."};
}

LogLine checking_header(std::uint64_t capacity) {
    return info("Sprawdzanie nagłówka STEG; pojemność LSB RGB: " + base::group_digits(capacity) +
                " B.");
}

LogLine message_found(unsigned version, unsigned flag) {
    return {Severity::Notice, "Wykryto poprawny nagłówek STEG (wersja " + std::to_string(version) +
                                  ", flaga " + std::to_string(flag) + ")."};
}

LogLine message_read(std::uint64_t bytes, std::uint64_t characters) {
    return info("Odczytano " + base::group_digits(bytes) + " B UTF-8 (" +
                base::group_digits(characters) + " znaków).");
}

}  // namespace catalogue
