// The words of every outcome the two programs report. The layers below say what happened and
// with what data; this catalogue alone turns it into its severity, the window's log line and
// dialog, and the command line's text and exit status. The front ends only render them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/report.hpp"
#include "files/disk/plain_file.hpp"
#include "files/read/image_reader.hpp"
#include "ops/hide.hpp"
#include "ops/message_file.hpp"
#include "ops/reveal.hpp"

namespace catalogue {

// The prefixes both programs put before a reason: "Błąd wczytywania obrazu: …",
// "Błąd wczytywania tekstu: …", "Błąd odczytu pliku z dysku: …".
[[nodiscard]] std::string image_load_error(std::string_view reason);
[[nodiscard]] std::string text_load_error(std::string_view reason);
[[nodiscard]] std::string disk_read_error(std::string_view detail);

// ---- Reading an image ----

// Why the image was not read: "Plik nie istnieje: …", "Plik BMP jest uszkodzony…" and the like.
[[nodiscard]] std::string image_error_text(const files::ImageError& error);
// The window ran out of memory around the reading (the preview, the copy it keeps).
[[nodiscard]] std::string image_out_of_memory_text();

// The window's cover, and the image it reads a message from.
[[nodiscard]] WindowReport cover_unreadable(std::string_view reason);
[[nodiscard]] WindowReport decode_image_unreadable(std::string_view reason);

// ---- Reading the message file ----

// "… jest za duży: … B. Żaden obsługiwany obraz nie pomieści wiadomości dłuższej niż … B."
// what is "Plik" or "Tekst".
[[nodiscard]] std::string too_large(std::string_view what, std::uint64_t size,
                                    std::uint64_t largest_message);
// Why the window does not take a file as the message.
[[nodiscard]] std::string file_refusal_text(const files::FileRefusal& refusal,
                                            std::uint64_t largest_message);
// "Plik zawiera obraz PNG, a nie tekst." and the like.
[[nodiscard]] std::string message_refusal_text(const ops::MessageRefusal& refusal);
[[nodiscard]] WindowReport text_unreadable(std::string_view reason);

// Where the command line's message could not be read from.
enum class MessageSource : std::uint8_t { File, StandardInput };
// The named file is not there; most often the message itself was typed where its file belongs.
[[nodiscard]] std::string cli_message_missing(std::string_view shown_path);
[[nodiscard]] std::string cli_message_read_failed(MessageSource source, std::string_view detail);
// Piped text that is neither UTF-8 nor marked, from a pipe that may carry a code page.
[[nodiscard]] std::string cli_message_not_utf8();
[[nodiscard]] std::string cli_message_refused(const ops::MessageRefusal& refusal);

// ---- Hiding ----

// Why the output was not written: "Zapis pliku nie powiódł się: …" and the like.
[[nodiscard]] std::string write_error_text(const files::WriteError& error);

// The first line the event log or standard error gives for error.
[[nodiscard]] std::string hide_error_line(const ops::HideError& error);
// "Wiadomość wraz z nagłówkiem wymaga … B, a obraz mieści tylko … B."
[[nodiscard]] std::string too_small_detail(const ops::TooSmall& error);
[[nodiscard]] WindowReport hide_refused(const ops::HideError& error);
[[nodiscard]] CliReport cli_hide_refused(const ops::HideError& error);

// ---- Revealing ----

// The text of error as both programs print it.
[[nodiscard]] std::string reveal_error_text(const ops::RevealError& error);
// The window's probe of an image just loaded, without a password.
[[nodiscard]] WindowReport probe_failed(const ops::RevealError& error);
// The window's opening with the password typed.
[[nodiscard]] WindowReport decryption_failed(const ops::RevealError& error);
// ask_for_password_stdin: the message needs a password that neither the option nor a terminal
// can give.
[[nodiscard]] CliReport cli_reveal_failed(const ops::RevealError& error,
                                          bool ask_for_password_stdin);

// ---- The command line's own refusals and failures ----

enum class CliRefusal : std::uint8_t {
    TerminalPasswordUnread,  // the terminal gave no password
    TerminalPasswordTooLong,
    PasswordsDiffer,  // the password typed twice, two ways
    PipedPasswordUnread,
    PipedPasswordTooLong,
    PipedPasswordNotUtf8,
    PasswordWithNul,  // hide: the window could never type it
};
[[nodiscard]] std::string cli_refusal(CliRefusal refusal);

// "lumenquill-cli: … (pomoc: lumenquill-cli --help)", with the status for a usage error.
[[nodiscard]] CliReport cli_usage(const Usage& usage);

// What `info` prints of an image: its name and size, its capacity, the longest messages.
[[nodiscard]] std::vector<std::string> cli_info_lines(const std::filesystem::path& path,
                                                      std::uint32_t width, std::uint32_t height,
                                                      std::uint64_t capacity);
// And of what it holds: a message without a password, of bytes bytes; or else one sealed, or why
// there is none.
[[nodiscard]] std::string cli_info_plain_message(std::uint64_t bytes);
[[nodiscard]] std::string cli_info_without_message(const ops::RevealError& error);

// Standard output did not take everything written to it; system: errno.
[[nodiscard]] std::string cli_output_failed(int system);

// ---- The window's own refusals and failures ----

enum class WindowRefusal : std::uint8_t {
    HideWithoutCover,       // "Zaszyfruj" before any cover
    DecryptWithoutImage,    // "Odszyfruj" before any image
    DecryptWithoutPassword  // "Odszyfruj" with the field empty
};
[[nodiscard]] WindowReport refused(WindowRefusal refusal);
// Editing or showing a text ran out of memory.
[[nodiscard]] WindowReport text_out_of_memory();

// ---- Choosing a file ----

[[nodiscard]] WindowReport file_dialog_failed(std::string_view reason);
// The save dialog asked for after a refused folder: logged only, the hide's failure follows.
[[nodiscard]] WindowReport save_dialog_failed(std::string_view reason);

}  // namespace catalogue
