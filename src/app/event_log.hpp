// What kind a log line is, said by whoever writes it, and the colour each kind is drawn in.
#pragma once

#include <cstdint>

namespace app {

enum class LogKind : std::uint8_t { Info, Notice, Success, Error };

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Light shades, made for the dark console panel.
[[nodiscard]] Rgb log_kind_colour(LogKind kind);

}  // namespace app
