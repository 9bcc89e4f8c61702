// The three commands of lumenquill-cli. Messages are the program's own Polish texts, so a
// script sees the same words as the window's event log.
#include "cli/commands.hpp"

#ifdef _WIN32
#include <windows.h>
// windows.h first: io.h's handle conversion needs its types.
#include <io.h>
#else
#include <termios.h>
#include <unistd.h>
#endif
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "crypto/crypto.hpp"
#include "files/format.hpp"
#include "files/image_reader.hpp"
#include "files/output_file.hpp"
#include "files/output_signals.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_file.hpp"

namespace cli {

namespace {

namespace fs = std::filesystem;
using stego_codec::PixelBuffer;
using stego_codec::StegError;

constexpr const char* HELP_MAIN =
    "lumenquill-cli — ukrywanie tekstu w pikselach obrazu i odczyt ukrytej wiadomości.\n"
    "\n"
    "  lumenquill-cli hide OKŁADKA PLIK_TEKSTU [--password-stdin] [-o WYJŚCIE]\n"
    "  lumenquill-cli reveal OBRAZ [--password-stdin]\n"
    "  lumenquill-cli info OBRAZ\n"
    "  lumenquill-cli --version\n"
    "\n"
    "Szczegóły: lumenquill-cli POLECENIE --help\n";

constexpr const char* HELP_HIDE =
    "lumenquill-cli hide OKŁADKA PLIK_TEKSTU [--password-stdin] [-o WYJŚCIE]\n"
    "\n"
    "Ukrywa tekst z PLIK_TEKSTU (UTF-8, UTF-16 lub Windows-1250) w obrazie OKŁADKA (PNG, BMP,\n"
    "JPEG) i zapisuje nowy plik PNG obok okładki jako {nazwa}_lumenquill.png albo pod ścieżką\n"
    "WYJŚCIE. Istniejący plik nigdy nie jest nadpisywany. Na standardowe wyjście trafia\n"
    "ścieżka zapisanego pliku. PLIK_TEKSTU „-” to standardowe wejście; z --password-stdin\n"
    "tylko wtedy, gdy hasło jest wpisywane w terminalu.\n"
    "\n"
    "  --password-stdin  hasło z całego standardowego wejścia (bez jednego końcowego znaku\n"
    "                    nowej linii), a z terminala: wpisane dwa razy, bez echa; puste\n"
    "                    hasło jest odrzucane\n"
    "  -o WYJŚCIE        ścieżka pliku wynikowego, z rozszerzeniem .png\n"
    "\n"
    "Kody wyjścia: 0 zapisano, 1 odmowa lub błąd, 64 błędne użycie.\n";

constexpr const char* HELP_REVEAL =
    "lumenquill-cli reveal OBRAZ [--password-stdin]\n"
    "\n"
    "Odczytuje wiadomość ukrytą w OBRAZ i wypisuje jej tekst (UTF-8) na standardowe wyjście,\n"
    "bez niczego dodanego.\n"
    "\n"
    "  --password-stdin  hasło z całego standardowego wejścia (bez jednego końcowego znaku\n"
    "                    nowej linii), a z terminala: wpisane bez echa\n"
    "\n"
    "Kody wyjścia: 0 odczytano, 1 nie można wczytać obrazu, 2 brak poprawnej wiadomości,\n"
    "3 wiadomość wymaga hasła, 64 błędne użycie.\n";

constexpr const char* HELP_INFO =
    "lumenquill-cli info OBRAZ\n"
    "\n"
    "Wypisuje wymiary obrazu, jego pojemność i to, co znajduje sprawdzenie bez hasła.\n"
    "\n"
    "Kody wyjścia: 0 obraz wczytano, 1 nie można wczytać obrazu, 64 błędne użycie.\n";

struct Streams {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;

    void line(std::FILE* f, const std::string& text) const {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fputc('\n', f);
    }
    void error(const std::string& text) const { line(err, text); }
};

struct Args {
    std::vector<std::string> positional;
    bool password_stdin = false;
    bool help = false;
    std::optional<std::string> output;
};

// Arguments are UTF-8 on Windows (main converts the UTF-16 command line) and the file
// system's own bytes on Linux.
fs::path path_arg(const std::string& arg) {
#ifdef _WIN32
    return fs::path(std::u8string(arg.begin(), arg.end()));
#else
    return fs::path(arg);
#endif
}

// A password that is wiped when it goes out of scope.
struct Password {
    std::string text;
    Password() = default;
    Password(const Password&) = delete;
    Password& operator=(const Password&) = delete;
    ~Password() { crypto::wipe({reinterpret_cast<std::uint8_t*>(text.data()), text.size()}); }
};

// One line: what is wrong and where the usage is.
int usage(const Streams& io, const std::string& problem) {
    io.error("lumenquill-cli: " + problem + " (pomoc: lumenquill-cli --help)");
    return EXIT_USAGE;
}

// Any case, as the reader chooses its decoder by extension.
bool has_png_extension(std::string_view name) {
    const std::string_view base = name.substr(name.find_last_of('/') + 1);
    if (base.size() < 5) {  // a name before ".png"
        return false;
    }
    std::string ext(base.substr(base.size() - 4));
    for (char& c : ext) {
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return ext == ".png";
}

// Parses options for a command; returns an error text for a usage error.
std::optional<std::string> parse(std::span<const std::string_view> args, bool allows_password,
                                 bool allows_output, Args& parsed) {
    bool options_done = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!options_done && a == "--") {
            options_done = true;
        } else if (!options_done && (a == "--help" || a == "-h")) {
            parsed.help = true;
        } else if (!options_done && a == "--password-stdin" && allows_password) {
            parsed.password_stdin = true;
        } else if (!options_done && a == "-o" && allows_output) {
            if (i + 1 >= args.size()) {
                return "po -o brakuje ścieżki pliku wynikowego";
            }
            parsed.output = std::string(args[++i]);
            if (!has_png_extension(*parsed.output)) {
                return "plik wynikowy musi mieć rozszerzenie .png: " + *parsed.output;
            }
        } else if (!options_done && a.size() > 1 && a[0] == '-') {
            return "nieznana opcja " + std::string(a);
        } else {
            parsed.positional.emplace_back(a);
        }
    }
    return std::nullopt;
}

#ifdef _WIN32
// The console's keys come as UTF-16 whatever its code page, so they are read as such and
// turned into UTF-8, the password's encoding on every system.
std::string utf8_of(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

bool is_terminal(std::FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

// One line typed at the console with echo off; the prompt goes to standard error.
bool prompt_line(const Streams& io, const char* prompt, Password& into) {
    const auto console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(io.in)));
    DWORD saved = 0;
    const bool quiet = GetConsoleMode(console, &saved) != FALSE;
    if (quiet) {
        SetConsoleMode(console, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) |
                                    ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    }
    std::fputs(prompt, io.err);
    std::fflush(io.err);
    std::wstring typed;
    bool ok = true;
    for (;;) {
        wchar_t c = 0;
        DWORD got = 0;
        if (ReadConsoleW(console, &c, 1, &got, nullptr) == FALSE) {
            ok = false;
            break;
        }
        if (got == 0 || c == L'\n') {
            break;
        }
        typed.push_back(c);
    }
    if (quiet) {
        SetConsoleMode(console, saved);
    }
    std::fputc('\n', io.err);
    if (!typed.empty() && typed.back() == L'\r') {
        typed.pop_back();
    }
    into.text = utf8_of(typed);
    SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
    if (!ok) {
        io.error("Nie udało się odczytać hasła z terminala.");
        return false;
    }
    return true;
}
#else
bool is_terminal(std::FILE* f) {
    return ::isatty(::fileno(f)) != 0;
}

// One line typed at the terminal with echo off; the prompt goes to standard error.
bool prompt_line(const Streams& io, const char* prompt, Password& into) {
    const int fd = ::fileno(io.in);
    termios saved{};
    const bool quiet = ::tcgetattr(fd, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSANOW: whatever was typed ahead stays to be read.
        ::tcsetattr(fd, TCSANOW, &silent);
    }
    // Only now, so that nothing typed after the prompt can be echoed.
    std::fputs(prompt, io.err);
    std::fflush(io.err);
    int c = 0;
    while ((c = std::fgetc(io.in)) != EOF && c != '\n') {
        into.text.push_back(static_cast<char>(c));
    }
    if (quiet) {
        ::tcsetattr(fd, TCSANOW, &saved);
    }
    std::fputc('\n', io.err);
    if (std::ferror(io.in) != 0) {
        io.error("Nie udało się odczytać hasła z terminala.");
        return false;
    }
    if (into.text.ends_with('\r')) {
        into.text.pop_back();
    }
    return true;
}

#endif

// From a terminal: a prompt without echo, twice when the password is being set. Otherwise the
// whole of standard input, less exactly one trailing "\n" or "\r\n".
bool read_password(const Streams& io, Password& password, bool confirm) {
    if (is_terminal(io.in)) {
        if (!prompt_line(io, "Hasło: ", password)) {
            return false;
        }
        if (!confirm || password.text.empty()) {
            return true;
        }
        Password again;
        if (!prompt_line(io, "Powtórz hasło: ", again)) {
            return false;
        }
        if (again.text != password.text) {
            io.error("Nie rozpoczęto szyfrowania: wpisane hasła się różnią.");
            return false;
        }
        return true;
    }
    char buf[4096];
    std::size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, io.in)) > 0) {
        password.text.append(buf, got);
    }
    crypto::wipe({reinterpret_cast<std::uint8_t*>(buf), sizeof buf});
    if (std::ferror(io.in) != 0) {
        io.error("Nie udało się odczytać hasła ze standardowego wejścia.");
        return false;
    }
    if (password.text.ends_with("\r\n")) {
        password.text.resize(password.text.size() - 2);
    } else if (password.text.ends_with('\n')) {
        password.text.pop_back();
    }
    return true;
}

// The path as a script can open it: the name's own bytes, even where they are not UTF-8 (on
// Windows UTF-8 of the UTF-16 name). A terminal shows a person readable text instead.
std::string printed_path([[maybe_unused]] const Streams& io, const fs::path& path) {
#ifdef _WIN32
    return files::path_display_text(path);
#else
    return is_terminal(io.out) ? files::path_display_text(path) : path.native();
#endif
}

// Everything written to standard output must have reached it; a script would otherwise take a
// missing path or text for a success.
int finish_output(const Streams& io, int status) {
    const bool failed = std::ferror(io.out) != 0;
    errno = 0;
    if (std::fflush(io.out) != 0 || failed) {
        io.error(std::string("Nie udało się zapisać na standardowe wyjście: ") +
                 std::strerror(errno != 0 ? errno : EIO) + ".");
        return EXIT_FAILED;
    }
    return status;
}

// What reading the message file gave: its bytes, or a system error, or the news that it is
// longer than anything the cover could hold.
struct MessageBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
    bool too_long = false;
};

// The size of a regular file; nothing for pipes, terminals and devices, whose size says nothing.
std::optional<std::uint64_t> regular_file_size(std::FILE* f) {
#ifdef _WIN32
    struct _stat64 st {};
    if (_fstat64(_fileno(f), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) {
        return static_cast<std::uint64_t>(st.st_size);
    }
#else
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        return static_cast<std::uint64_t>(st.st_size);
    }
#endif
    return std::nullopt;
}

// At most max_bytes, so that /dev/zero, a FIFO or a huge file stops at what could matter.
MessageBytes read_at_most(std::FILE* f, std::uint64_t max_bytes) {
    MessageBytes r;
    if (const auto size = regular_file_size(f); size && *size > max_bytes) {
        r.too_long = true;
        return r;
    }
    std::uint8_t buf[1 << 16];
    // A short count is the end (or an error): a terminal gives no second end of input.
    for (std::size_t got = sizeof buf; got == sizeof buf;) {
        got = std::fread(buf, 1, sizeof buf, f);
        if (got > max_bytes - r.bytes.size()) {
            r.too_long = true;
            break;
        }
        r.bytes.insert(r.bytes.end(), buf, buf + got);
    }
    if (!r.too_long && std::ferror(f) != 0) {
        r.error = std::strerror(errno != 0 ? errno : EIO);
    }
    return r;
}

MessageBytes read_message_file(const Streams& io, const std::string& arg, std::uint64_t max_bytes) {
    if (arg == "-") {
        errno = 0;
        return read_at_most(io.in, max_bytes);
    }
    const fs::path path = path_arg(arg);
#ifdef _WIN32
    std::FILE* f = _wfopen(path.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(path.c_str(), "rb");
#endif
    if (f == nullptr) {
        return {{}, std::strerror(errno), false};
    }
    errno = 0;
    MessageBytes r = read_at_most(f, max_bytes);
    std::fclose(f);
    return r;
}

// Input that decodes to no more than `capacity` bytes of UTF-8 is at most twice as long (UTF-16
// with one code unit per character) plus a byte-order mark; anything longer can never fit.
std::uint64_t longest_message_file(std::uint64_t capacity) {
    return capacity * 2 + 4;
}

// The reader's result, or nothing after telling why on standard error.
template <class T>
std::optional<T> image_or_report(const Streams& io, stego_codec::Result<T, files::ImageError> r) {
    if (!r) {
        io.error("Błąd wczytywania obrazu: " + r.error());
        return std::nullopt;
    }
    return std::move(r).value();
}

std::optional<PixelBuffer> load_image(const Streams& io, const fs::path& path) {
    return image_or_report(io, files::read_image_file(path));
}

int hide(const Streams& io, const Args& a) {
    if (a.positional.size() != 2) {
        return usage(io, "hide wymaga dwóch ścieżek: okładki i pliku z tekstem");
    }
    const fs::path cover_path = path_arg(a.positional[0]);
    const bool text_from_stdin = a.positional[1] == "-";
    if (text_from_stdin && a.password_stdin && !is_terminal(io.in)) {
        return usage(io,
                     "tekst ze standardowego wejścia („-”) razem z --password-stdin wymaga "
                     "wpisania hasła w terminalu");
    }
    Password password;
    if (a.password_stdin) {
        if (!read_password(io, password, true)) {
            return EXIT_FAILED;
        }
        // An unset variable piped in must not quietly drop the protection.
        if (password.text.empty()) {
            io.error("Nie rozpoczęto szyfrowania: nie wpisano hasła.");
            return EXIT_FAILED;
        }
    }

    auto cover = load_image(io, cover_path);
    if (!cover) {
        return EXIT_FAILED;
    }
    const std::uint64_t capacity = stego_codec::capacity_bytes(*cover);
    const auto too_small = [&](const std::string& required) {
        io.error("Nie zapisano obrazu: za mała pojemność.");
        io.error("Wiadomość wraz z nagłówkiem wymaga " + required + " B, a obraz mieści tylko " +
                 files::group_digits(capacity) + " B.");
        return EXIT_FAILED;
    };
    const MessageBytes read =
        read_message_file(io, a.positional[1], longest_message_file(capacity));
    if (read.too_long) {
        return too_small("ponad " + files::group_digits(capacity));
    }
    if (!read.error.empty()) {
        io.error(std::string("Błąd wczytywania tekstu: ") +
                 (text_from_stdin ? "Błąd odczytu standardowego wejścia: "
                                  : "Błąd odczytu pliku z dysku: ") +
                 read.error);
        return EXIT_FAILED;
    }
    const std::string message = text::decode_text_file(read.bytes).text;
    if (message.empty()) {
        io.error("Nie rozpoczęto ukrywania: tekst jest pusty.");
        return EXIT_FAILED;
    }
    const bool sealed = !password.text.empty();
    const std::uint64_t required =
        message.size() + (sealed ? stego_codec::SEALED_PREFIX_LEN : stego_codec::STEG_HEADER_LEN);
    if (required > capacity) {
        return too_small(files::group_digits(required));
    }
    const fs::path out = a.output ? path_arg(*a.output) : files::output_path_for(cover_path);
    std::error_code ec;
    if (fs::symlink_status(out, ec).type() != fs::file_type::not_found && !ec) {
        io.error("Nie zapisano obrazu: plik wynikowy już istnieje: " +
                 files::path_display_text(out));
        return EXIT_FAILED;
    }

    const auto message_span = text::as_bytes(message);
    auto packet = sealed ? stego_codec::build_sealed_packet(message_span, password.text)
                         : stego_codec::Result<stego_codec::StegPacket>(
                               stego_codec::build_plain_packet(message_span));
    if (!packet) {
        io.error("Błąd ukrywania tekstu: " + packet.error().text());
        return EXIT_FAILED;
    }
    auto stego = stego_codec::embed_packet(*cover, packet.value());
    cover.reset();  // the cover is not needed any more; keep peak memory down while encoding
    if (!stego) {
        io.error("Błąd ukrywania tekstu: " + stego.error().text());
        return EXIT_FAILED;
    }
    const files::RemoveOutputOnSignal remove_on_signal;
    if (const auto error = files::write_output_png(stego.value(), out)) {
        io.error("Błąd ukrywania tekstu: " + *error);
        return EXIT_FAILED;
    }
    io.line(io.out, printed_path(io, out));
    const int status = finish_output(io, EXIT_OK);
    if (status != EXIT_OK) {
        // A script that did not learn of the file would only have its retry refused by it.
        fs::remove(out, ec);
    }
    return status;
}

// Decodes only as many rows as the packet needs: a probe of the header first, then enough rows
// for the length it states. Extraction from such a prefix answers as from the whole image,
// because every check depends only on the first bytes and on capacity >= packet length; the
// reader still checks the rest of the file, so a damaged one is refused as by info.
std::optional<PixelBuffer> load_for_reveal(const Streams& io, const fs::path& path) {
    const auto file = image_or_report(io, files::read_encoded_image(path));
    if (!file) {
        return std::nullopt;
    }
    const auto rows_wanted = [](const PixelBuffer& image) -> std::optional<std::uint64_t> {
        const std::uint64_t rows = image.height;
        const std::uint64_t cap = stego_codec::capacity_bytes(image);
        std::uint64_t need = stego_codec::STEG_HEADER_LEN;
        if (cap >= stego_codec::STEG_HEADER_LEN) {
            const auto head = stego_codec::read_lsb_bytes(image, stego_codec::STEG_HEADER_LEN);
            const auto h = stego_codec::StegHeader::parse(
                std::span<const std::uint8_t, stego_codec::STEG_HEADER_LEN>(head.data(), 14));
            const bool plain =
                h.version == stego_codec::PLAIN_VERSION && h.flag == stego_codec::PLAIN_FLAG;
            const bool sealed =
                h.version == stego_codec::SEALED_VERSION && h.flag == stego_codec::SEALED_FLAG;
            if (!h.has_magic() || (!plain && !sealed) || h.length >= (1U << 31)) {
                return std::nullopt;  // the answer does not depend on the rest
            }
            need =
                h.length + (sealed ? stego_codec::SEALED_PREFIX_LEN : stego_codec::STEG_HEADER_LEN);
        }
        if (cap >= need) {
            return std::nullopt;
        }
        // In proportion to what is missing.
        return cap == 0 ? rows * 4 : rows * need / cap + 1;
    };
    return image_or_report(io, files::decode_first_rows(*file, rows_wanted));
}

int reveal(const Streams& io, const Args& a) {
    if (a.positional.size() != 1) {
        return usage(io, "reveal wymaga jednej ścieżki obrazu");
    }
    Password password;
    if (a.password_stdin && !read_password(io, password, false)) {
        return EXIT_FAILED;
    }
    const auto image = load_for_reveal(io, path_arg(a.positional[0]));
    if (!image) {
        return EXIT_FAILED;
    }
    const auto result = stego_codec::extract_message(*image, password.text);
    if (!result) {
        io.error(result.error().text());
        return result.error().is<StegError::PasswordRequired>() ? EXIT_NEED_PASSWORD
                                                                : EXIT_NO_MESSAGE;
    }
    const std::string& message = result.value().text;
    std::fwrite(message.data(), 1, message.size(), io.out);
    return finish_output(io, EXIT_OK);
}

int info(const Streams& io, const Args& a) {
    if (a.positional.size() != 1) {
        return usage(io, "info wymaga jednej ścieżki obrazu");
    }
    const fs::path path = path_arg(a.positional[0]);
    const auto image = load_image(io, path);
    if (!image) {
        return EXIT_FAILED;
    }
    const std::uint64_t cap = stego_codec::capacity_bytes(*image);
    io.line(io.out, files::file_display_name(path, "obraz") + " — " + std::to_string(image->width) +
                        " × " + std::to_string(image->height) + " px");
    io.line(io.out,
            "Pojemność: " + files::group_digits(cap) + " B (" + files::format_kib(cap) + " KiB)");
    const auto probe = stego_codec::extract_message(*image);
    if (probe) {
        io.line(io.out,
                "Wiadomość bez hasła: " + files::group_digits(probe.value().byte_len) + " B.");
    } else if (probe.error().is<StegError::PasswordRequired>()) {
        io.line(io.out, "Wiadomość chroniona hasłem.");
    } else {
        io.line(io.out, probe.error().text());
    }
    return finish_output(io, EXIT_OK);
}

int run_command(const Streams& io, std::span<const std::string_view> args) {
    std::FILE* const out = io.out;
    if (args.empty()) {
        return usage(io, "brak polecenia");
    }
    const std::string_view command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(HELP_MAIN, out);
        return finish_output(io, EXIT_OK);
    }
    if (command == "--version") {
        std::fputs("lumenquill-cli 1.1.0\n", out);
        return finish_output(io, EXIT_OK);
    }
    struct Command {
        std::string_view name;
        bool password;
        bool output;
        const char* help;
        int (*run)(const Streams&, const Args&);
    };
    const Command commands[] = {
        {"hide", true, true, HELP_HIDE, hide},
        {"reveal", true, false, HELP_REVEAL, reveal},
        {"info", false, false, HELP_INFO, info},
    };
    for (const auto& c : commands) {
        if (c.name != command) {
            continue;
        }
        Args parsed;
        if (auto problem = parse(args.subspan(1), c.password, c.output, parsed)) {
            return usage(io, *problem);
        }
        if (parsed.help) {
            std::fputs(c.help, out);
            return finish_output(io, EXIT_OK);
        }
        return c.run(io, parsed);
    }
    return usage(io, "nieznane polecenie " + std::string(command));
}

}  // namespace

int run(std::span<const std::string_view> args, std::FILE* in, std::FILE* out, std::FILE* err) {
    const Streams io{in, out, err};
    try {
        return run_command(io, args);
    } catch (const std::bad_alloc&) {
        // A literal: reporting the failure must not need memory of its own.
        std::fputs("Za mało pamięci, aby wykonać polecenie.\n", err);
        return EXIT_FAILED;
    }
}

}  // namespace cli
