// Turns fuzz bytes into a small pixel buffer and an optional password.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "stego_codec/carrier.hpp"

namespace fuzz_input {

struct ExtractCase {
    base::PixelBuffer pixels;
    std::optional<std::string_view> password;
};

// Byte 0: width - 1 (mod 64); byte 1: password length (mod 9, 0 = none); then the password;
// the rest is RGBA data, as many whole rows as it holds.
inline std::optional<ExtractCase> parse(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return std::nullopt;
    }
    const std::uint32_t width = 1U + data[0] % 64U;
    const std::size_t pw_len = data[1] % 9U;
    if (size < 2 + pw_len) {
        return std::nullopt;
    }
    ExtractCase c;
    if (pw_len > 0) {
        c.password = std::string_view(reinterpret_cast<const char*>(data + 2), pw_len);
    }
    const std::size_t rest = size - 2 - pw_len;
    const auto height = static_cast<std::uint32_t>(rest / (4U * width));
    c.pixels.width = width;
    c.pixels.height = height;
    c.pixels.data.assign(data + 2 + pw_len, data + 2 + pw_len + std::size_t{4} * width * height);
    return c;
}

// Fuzzing accepts tiny iteration counts so every sealed input runs in microseconds.
inline constexpr std::uint32_t FUZZ_MIN_ITERATIONS = 1;
inline constexpr std::uint32_t FUZZ_MAX_ITERATIONS = 64;

}  // namespace fuzz_input
