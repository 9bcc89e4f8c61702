// What kind a log line is, said by whoever writes it, and the colour each kind is drawn in.
#pragma once

#include <cstdint>

#include "catalogue/report.hpp"

namespace app {

// How a line is drawn; the catalogue says it of every line the window logs.
using LogKind = catalogue::Severity;

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Light shades, made for the dark console panel.
[[nodiscard]] Rgb log_kind_colour(LogKind kind);

}  // namespace app
