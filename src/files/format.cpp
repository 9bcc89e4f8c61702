// Number formats shown to the user.
#include "files/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace files {

std::string group_digits(std::uint64_t n) {
    std::array<char, 20> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    const auto count = static_cast<std::size_t>(end - digits.data());
    std::string out;
    out.reserve(count + count / 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out.push_back(' ');
        }
        out.push_back(digits[i]);
    }
    return out;
}

std::string format_kib(std::uint64_t n) {
    // Multiplying by a power of two is exact, and to_chars rounds the exact binary value
    // correctly with ties to even.
    const double kib = static_cast<double>(n) * 0.0009765625;
    std::array<char, 64> buf{};
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), kib, std::chars_format::fixed, 2);
    std::string out(buf.data(), end);
    std::replace(out.begin(), out.end(), '.', ',');
    return out;
}

}  // namespace files
