// Numbers shown to the user, in the chosen language's marks.
#include "base/number_format.hpp"

#include <array>
#include <charconv>
#include <string_view>

#include "base/language.hpp"

namespace base {

NumberMarks number_marks() {
    // TRANSLATORS: this number as your language writes it; its marks (between 1 and 234, and
    // before 5) are taken for every number the program shows.
    const std::string_view sample = tr("1 234,5");
    const std::size_t digits = sample.find("234");
    if (sample.starts_with('1') && sample.ends_with('5') && digits != std::string_view::npos &&
        digits + 3 < sample.size() - 1) {
        return {std::string(sample.substr(1, digits - 1)),
                std::string(sample.substr(digits + 3, sample.size() - digits - 4))};
    }
    return {" ", ","};
}

namespace {

std::string grouped(std::uint64_t n, std::string_view group) {
    std::array<char, 20> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), n);
    const auto count = static_cast<std::size_t>(end - digits.data());
    std::string out;
    out.reserve(count + count / 3 * group.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out.append(group);
        }
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

std::string group_digits(std::uint64_t n) {
    return grouped(n, number_marks().group);
}

std::string format_kib(std::uint64_t n) {
    // Multiplying by a power of two is exact, and to_chars rounds the exact binary value
    // correctly with ties to even.
    const double kib = static_cast<double>(n) * 0.0009765625;
    std::array<char, 64> buf{};
    const auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), kib, std::chars_format::fixed, 2);
    const std::string_view text(buf.data(), static_cast<std::size_t>(end - buf.data()));
    const std::size_t point = text.find('.');
    return std::string(text.substr(0, point)) + number_marks().decimal +
           std::string(text.substr(point + 1));
}

std::string format_percent(std::uint64_t hundredths) {
    const std::uint64_t cents = hundredths % 100;
    const std::string number = group_digits(hundredths / 100) + number_marks().decimal +
                               (cents < 10 ? "0" : "") + std::to_string(cents);
    return fill(tr("{percent} %"), {{"percent", number}});
}

}  // namespace base
