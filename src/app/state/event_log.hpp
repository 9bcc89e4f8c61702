// How log lines are classified and coloured when drawn; nothing of it is stored.
#pragma once

#include <cstdint>
#include <string_view>

namespace app {

enum class LogKind : std::uint8_t { Info, Notice, Success, Error };

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The first of seven case-sensitive words found anywhere in the line decides.
[[nodiscard]] LogKind classify_log_line(std::string_view line);

// Light shades, made for the dark console panel.
[[nodiscard]] Rgb log_kind_colour(LogKind kind);

}  // namespace app
