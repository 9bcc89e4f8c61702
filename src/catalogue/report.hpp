// The shape of what the catalogue gives the front ends: a severity, a log line and a dialog for
// the window; lines and an exit status for the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace catalogue {

// How a log line is drawn.
enum class Severity : std::uint8_t { Info, Notice, Success, Error };

enum class DialogKind : std::uint8_t { Info, Warning, Error };

struct Dialog {
    std::string title;
    std::string text;  // may contain line feeds
    DialogKind kind = DialogKind::Info;

    friend bool operator==(const Dialog&, const Dialog&) = default;
};

// What is wrong with a command line, and what was given that is wrong, if anything.
enum class UsageProblem : std::uint8_t {
    NoCommand,
    UnknownCommand,     // detail: the command given
    UnknownOption,      // detail: the option given
    MissingOutputPath,  // "-o" last
    OutputNotPng,       // detail: the output name given
    HideNeedsTwoPaths,
    PipedTextNeedsTerminalPassword,  // "-" and --password-stdin without a terminal
    RevealNeedsOnePath,
    InfoNeedsOnePath,
};
struct Usage {
    UsageProblem problem = UsageProblem::NoCommand;
    std::string detail;
};

// One line of the window's event log.
struct LogLine {
    Severity severity = Severity::Info;
    std::string text;
};

// What the window says of an outcome: one log line and at most one dialog.
struct WindowReport {
    Severity severity = Severity::Info;
    std::string log_line;
    std::optional<Dialog> dialog;
};

// The command line's exit statuses.
inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;         // refusal, unreadable input, write failure
inline constexpr int EXIT_NO_MESSAGE = 2;     // reveal: no valid message
inline constexpr int EXIT_NEED_PASSWORD = 3;  // reveal: the message needs a password
inline constexpr int EXIT_USAGE = 64;

// What the command line says of an outcome: lines for standard error, and its exit status.
struct CliReport {
    std::vector<std::string> lines;
    int exit_status = EXIT_FAILED;
};

}  // namespace catalogue
