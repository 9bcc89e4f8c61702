// The three commands of lumenquill-cli. Their messages come from the catalogue, so a script sees
// the same words as the window's event log.
#include "cli/commands.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/help_option.hpp"
#include "base/language.hpp"
#include "base/number_format.hpp"
#include "base/system_error_text.hpp"
#include "catalogue/outcomes.hpp"
#include "cli/arguments.hpp"
#include "cli/secret_text.hpp"
#include "cli/terminal.hpp"
#include "cli/visible_text.hpp"
#include "files/disk/long_path.hpp"
#include "files/output/output_file.hpp"
#include "files/read/cover_bands.hpp"
#include "files/read/image_reader.hpp"
#include "ops/hide.hpp"
#include "ops/message_file.hpp"
#include "ops/reveal.hpp"
#include "stego_codec/stego_codec.hpp"
#include "text/text_decode.hpp"
// Generated at configure time from project() in the top CMakeLists.txt.
#include "lq_version.hpp"

namespace cli {

namespace {

namespace fs = std::filesystem;
using stego_codec::PixelBuffer;

struct Streams {
    std::FILE* in;
    std::FILE* out;
    std::FILE* err;
    // A person reads it: control characters are shown, not obeyed.
    bool out_shown;
    bool err_shown;

    void write(std::FILE* f, std::string_view text) const {
        write_text(f, text, f == out ? out_shown : err_shown);
    }
    void line(std::FILE* f, std::string_view text) const {
        write(f, text);
        std::fputc('\n', f);
    }
    // At once and whole, also where standard error is buffered (a console on Windows).
    void error(std::string_view text) const {
        line(err, text);
        std::fflush(err);
    }
};

// Every line the catalogue gives, then its status.
int told(const Streams& io, const catalogue::CliReport& report) {
    for (const auto& line : report.lines) {
        io.error(line);
    }
    return report.exit_status;
}

// One line: what is wrong and where the usage is.
int usage(const Streams& io, catalogue::UsageProblem problem, std::string_view detail = {}) {
    return told(io, catalogue::cli_usage({problem, std::string(detail)}));
}

// The prompt's text is extracted for the catalogue as prompt's second argument.
bool prompt(const Streams& io, const char* text, SecretText& into) {
    if (!prompt_line(io.in, io.err, base::tr(text), into)) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::TerminalPasswordUnread));
        return false;
    }
    if (into.too_long()) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::TerminalPasswordTooLong));
        return false;
    }
    return true;
}

// From a terminal: a prompt without echo, twice when the password is being set. Otherwise the
// whole of standard input, less exactly one trailing "\n" or "\r\n", and only as UTF-8: the
// window makes nothing else, so a password in another code page (cmd's echo gives the OEM one)
// would seal a message the window could never open.
bool read_password(const Streams& io, SecretText& password, bool confirm) {
    if (is_terminal(io.in)) {
        if (!prompt(io, "Hasło: ", password)) {
            return false;
        }
        if (!confirm || password.text().empty()) {
            return true;
        }
        SecretText again;
        if (!prompt(io, "Powtórz hasło: ", again)) {
            return false;
        }
        if (again.text() != password.text()) {
            io.error(catalogue::cli_refusal(catalogue::CliRefusal::PasswordsDiffer));
            return false;
        }
        return true;
    }
    if (!read_all(io.in, password)) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::PipedPasswordUnread));
        return false;
    }
    // Full: the input went on past the longest password and its line's end.
    const bool cut_short = password.full();
    if (password.text().ends_with("\r\n")) {
        password.drop_back(2);
    } else if (password.text().ends_with('\n')) {
        password.drop_back(1);
    }
    if (cut_short || password.too_long()) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::PipedPasswordTooLong));
        return false;
    }
    const std::string_view piped = password.text();
    if (!text::is_valid_utf8({reinterpret_cast<const std::uint8_t*>(piped.data()), piped.size()})) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::PipedPasswordNotUtf8));
        return false;
    }
    return true;
}

// Everything written to standard output must have reached it; a script would otherwise take a
// missing path or text for a success.
int finish_output(const Streams& io, int status) {
    const bool failed = std::ferror(io.out) != 0;
    errno = 0;
    if (std::fflush(io.out) != 0 || failed) {
        io.error(catalogue::cli_output_failed(errno));
        return EXIT_FAILED;
    }
    return status;
}

// What reading the message file gave: its bytes, or a system error (missing: the file is not
// there), or the news that it is longer than max_bytes, at least `seen` bytes.
struct MessageBytes {
    std::vector<std::uint8_t> bytes;
    std::string error;
    bool missing = false;
    bool too_long = false;
    std::uint64_t seen = 0;
};

// At most max_bytes, so that /dev/zero, a FIFO or a huge file stops at what could matter.
MessageBytes read_at_most(std::FILE* f, std::uint64_t max_bytes) {
    MessageBytes r;
    if (const auto size = regular_file_size(f); size && *size > max_bytes) {
        r.too_long = true;
        r.seen = *size;
        return r;
    }
    std::uint8_t buf[1 << 16];
    // A short count is the end (or an error): a terminal gives no second end of input.
    for (std::size_t got = sizeof buf; got == sizeof buf;) {
        got = std::fread(buf, 1, sizeof buf, f);
        if (got > max_bytes - r.bytes.size()) {
            r.too_long = true;
            r.seen = r.bytes.size() + got;
            break;
        }
        r.bytes.insert(r.bytes.end(), buf, buf + got);
    }
    if (!r.too_long && std::ferror(f) != 0) {
        r.error = base::errno_text(errno);
    }
    return r;
}

MessageBytes read_message_file(const Streams& io, const std::string& arg, std::uint64_t max_bytes) {
    if (arg == "-") {
        errno = 0;
        return read_at_most(io.in, max_bytes);
    }
    std::FILE* f = open_for_reading(path_arg(arg));
    if (f == nullptr) {
        const int error = errno;
        return {{}, base::errno_text(error), error == ENOENT, false, 0};
    }
    errno = 0;
    MessageBytes r = read_at_most(f, max_bytes);
    std::fclose(f);
    return r;
}

// Text whose encoding is not in doubt: valid UTF-8, or marked by a byte-order mark.
bool utf8_or_marked(std::span<const std::uint8_t> bytes) {
    const auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    return text::is_valid_utf8(bytes) || starts({0xFF, 0xFE}) || starts({0xFE, 0xFF});
}

// Input that decodes to no more than `capacity` bytes of UTF-8 is at most twice as long (UTF-16
// with one code unit per character) plus a byte-order mark; anything longer can never fit.
std::uint64_t longest_message_file(std::uint64_t capacity) {
    return capacity * 2 + 4;
}

// The same bound the other way: input of `size` bytes decodes to more than this much UTF-8.
std::uint64_t shortest_message_from(std::uint64_t size) {
    return size > 5 ? (size - 5) / 2 : 0;
}

// Message input up to this size is read whole however small the cover, so that a refusal gives
// the exact figure, as the window does; of longer input only a floor is known.
constexpr std::uint64_t READ_WHOLE = std::uint64_t{16} << 20;

// The reader's result, or nothing after telling why on standard error.
std::optional<PixelBuffer> image_or_report(const Streams& io, files::ImageResult r) {
    if (!r) {
        io.error(catalogue::image_load_error(catalogue::image_error_text(r.error())));
        return std::nullopt;
    }
    return std::move(r).value();
}

int refused(const Streams& io, const ops::HideError& error) {
    return told(io, catalogue::cli_hide_refused(error));
}

// The password that seals the message, read and checked before any work; false after telling
// why it is refused.
bool sealing_password(const Streams& io, SecretText& password) {
    if (!read_password(io, password, true)) {
        return false;
    }
    // Refused before any work: an unset variable piped in must not quietly drop the protection.
    if (password.text().empty()) {
        refused(io, ops::NoPassword{});
        return false;
    }
    // The window's field ends its text at a NUL: no one could open such a message there.
    // Revealing still takes one, so that messages sealed so far stay readable.
    if (password.text().find('\0') != std::string_view::npos) {
        io.error(catalogue::cli_refusal(catalogue::CliRefusal::PasswordWithNul));
        return false;
    }
    return true;
}

// The message file's text, or nothing after telling why: longer than a cover of capacity could
// ever carry (refused as the hide would refuse it), unreadable, or not a text.
std::optional<ops::MessageFile> message_or_report(const Streams& io, const std::string& arg,
                                                  std::uint64_t capacity, bool sealed) {
    const MessageBytes read =
        read_message_file(io, arg, std::max(longest_message_file(capacity), READ_WHOLE));
    if (read.too_long) {
        const std::uint64_t floor = ops::packet_bytes(shortest_message_from(read.seen), sealed);
        refused(io, ops::TooSmall{floor, capacity, true});
        return std::nullopt;
    }
    if (read.missing) {
        // Most often the message itself, typed where its file belongs.
        io.error(catalogue::cli_message_missing(files::path_display_text(path_arg(arg))));
        return std::nullopt;
    }
    if (!read.error.empty()) {
        io.error(catalogue::cli_message_read_failed(
            arg == "-" ? catalogue::MessageSource::StandardInput : catalogue::MessageSource::File,
            read.error));
        return std::nullopt;
    }
    if (arg == "-" && may_carry_code_page_text(io.in) && !utf8_or_marked(read.bytes)) {
        io.error(catalogue::cli_message_not_utf8());
        return std::nullopt;
    }
    auto message = ops::message_from_bytes(read.bytes);
    if (!message) {
        io.error(catalogue::cli_message_refused(message.error()));
        return std::nullopt;
    }
    return std::move(message).value();
}

int hide(const Streams& io, const Args& a) {
    if (a.positional.size() != 2) {
        return usage(io, catalogue::UsageProblem::HideNeedsTwoPaths);
    }
    const fs::path cover_path = path_arg(a.positional[0]);
    if (a.positional[1] == "-" && a.password_stdin && !is_terminal(io.in)) {
        return usage(io, catalogue::UsageProblem::PipedTextNeedsTerminalPassword);
    }
    SecretText password;
    if (a.password_stdin && !sealing_password(io, password)) {
        return EXIT_FAILED;
    }

    // Read band by band as the output is written; a cover that needs turning is decoded whole.
    auto banded = files::CoverBands::open(cover_path);
    if (!banded) {
        io.error(catalogue::image_load_error(catalogue::image_error_text(banded.error())));
        return EXIT_FAILED;
    }
    std::optional<PixelBuffer> whole;
    if (banded.value() == nullptr) {
        whole = image_or_report(
            io, files::read_image_file(cover_path, {.orientation = files::Orientation::Upright}));
        if (!whole) {
            return EXIT_FAILED;
        }
    }
    const ops::CoverRows cover = whole ? ops::CoverRows{&*whole} : banded.value().get();
    const std::uint64_t capacity = ops::capacity_of(cover);
    const auto message = message_or_report(io, a.positional[1], capacity, a.password_stdin);
    if (!message) {
        return EXIT_FAILED;
    }
    const ops::HideRequest request{
        .cover = cover,
        .message = message->text,
        .password =
            a.password_stdin ? std::optional<std::string_view>(password.text()) : std::nullopt,
        .output = a.output ? path_arg(*a.output) : files::output_path_for(cover_path),
        .second_thread = !whole,
        .cover_spent = [&] { whole.reset(); },
    };
    const auto plan = ops::plan_hide(request, capacity);
    if (!plan) {
        return refused(io, plan.error());
    }
    if (const auto hidden = ops::hide(request, plan.value()); !hidden) {
        return refused(io, hidden.error());
    }
    const fs::path& output = request.output;
    io.line(io.out, printed_path(io.out, output));
    const int status = finish_output(io, EXIT_OK);
    if (status != EXIT_OK) {
        // A script that did not learn of the file would only have its retry refused by it.
        std::error_code ec;
        files::path_remove(output, ec);
    }
    return status;
}

int reveal(const Streams& io, const Args& a) {
    if (a.positional.size() != 1) {
        return usage(io, catalogue::UsageProblem::RevealNeedsOnePath);
    }
    SecretText password;
    if (a.password_stdin && !read_password(io, password, false)) {
        return EXIT_FAILED;
    }
    const auto image = image_or_report(io, ops::read_for_reveal(path_arg(a.positional[0])));
    if (!image) {
        return EXIT_FAILED;
    }
    auto result = ops::reveal(*image, password.text());
    const auto needs_password = [&] {
        return !result && std::holds_alternative<ops::PasswordRequired>(result.error());
    };
    // At a terminal the password is asked for, as hide asks for it.
    if (needs_password() && !a.password_stdin && is_terminal(io.in)) {
        if (!read_password(io, password, false)) {
            return EXIT_FAILED;
        }
        result = ops::reveal(*image, password.text());
    }
    if (!result) {
        return told(io, catalogue::cli_reveal_failed(result.error(),
                                                     !a.password_stdin && !is_terminal(io.in)));
    }
    io.write(io.out, result.value().text);
    return finish_output(io, EXIT_OK);
}

int info(const Streams& io, const Args& a) {
    if (a.positional.size() != 1) {
        return usage(io, catalogue::UsageProblem::InfoNeedsOnePath);
    }
    const fs::path path = path_arg(a.positional[0]);
    const auto image = image_or_report(io, files::read_image_file(path));
    if (!image) {
        return EXIT_FAILED;
    }
    const std::uint64_t cap = stego_codec::capacity_bytes(*image);
    for (const auto& line : catalogue::cli_info_lines(path, image->width, image->height, cap)) {
        io.line(io.out, line);
    }
    const auto probe = ops::reveal(*image, std::nullopt);
    if (probe) {
        io.line(io.out, catalogue::cli_info_plain_message(probe.value().byte_len));
    } else {
        io.line(io.out, catalogue::cli_info_without_message(probe.error()));
    }
    return finish_output(io, EXIT_OK);
}

int run_command(const Streams& io, std::span<const std::string_view> args) {
    std::FILE* const out = io.out;
    if (args.empty()) {
        return usage(io, catalogue::UsageProblem::NoCommand);
    }
    const std::string_view command = args[0];
    if (base::asks_for_help(command)) {
        std::fputs(base::tr(HELP_MAIN), out);
        return finish_output(io, EXIT_OK);
    }
    if (command == "--version") {
        std::fputs("lumenquill-cli " LQ_VERSION "\n", out);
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
        const auto parsed = parse(args.subspan(1), c.password, c.output);
        if (!parsed) {
            return told(io, catalogue::cli_usage(parsed.error()));
        }
        if (parsed.value().help) {
            std::fputs(base::tr(c.help), out);
            return finish_output(io, EXIT_OK);
        }
        return c.run(io, parsed.value());
    }
    return usage(io, catalogue::UsageProblem::UnknownCommand, command);
}

}  // namespace

int run(std::span<const std::string_view> args, std::FILE* in, std::FILE* out, std::FILE* err) {
    const Streams io{in, out, err, is_screen(out), is_screen(err)};
    try {
        return run_command(io, args);
    } catch (const std::bad_alloc&) {
        // A literal, and a lookup that allocates nothing: reporting the failure must not need
        // memory of its own.
        std::fputs(base::tr("Za mało pamięci, aby wykonać polecenie.\n"), err);
        return EXIT_FAILED;
    }
}

}  // namespace cli
