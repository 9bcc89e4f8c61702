// The command line's words: help texts, and options parsed into Args.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/report.hpp"
#include "stego_codec/steg_error.hpp"

namespace cli {

extern const char* const HELP_MAIN;
extern const char* const HELP_HIDE;
extern const char* const HELP_REVEAL;
extern const char* const HELP_INFO;

struct Args {
    std::vector<std::string> positional;
    bool password_stdin = false;
    bool help = false;
    std::optional<std::string> output;
};

// Takes each "--lang=CODE" before any "--" out of the arguments and speaks, from here on, the
// language the last one and the environment choose.
[[nodiscard]] std::vector<std::string_view> speak_chosen_language(
    std::vector<std::string_view> args);

// The options one command allows, or what is wrong with them.
[[nodiscard]] stego_codec::Result<Args, catalogue::Usage> parse(
    std::span<const std::string_view> args, bool allows_password, bool allows_output);

}  // namespace cli
