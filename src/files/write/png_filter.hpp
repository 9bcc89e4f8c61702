// The per-row PNG filters both encoders use: the adaptive choice among all five, or Paeth alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace files::png_filter {

constexpr std::size_t BPP = 4;

enum Filter : std::uint8_t { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

// Distance of a filtered byte from zero read as a signed byte: the usual estimate of how
// well a row will compress.
inline std::uint8_t magnitude(std::uint8_t v) {
    return std::min(v, static_cast<std::uint8_t>(-v));
}

// Branch-free so that the loops below vectorise (16-bit lanes with SSE2).
inline std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const std::int16_t pa = static_cast<std::int16_t>(std::abs(b - c));
    const std::int16_t pb = static_cast<std::int16_t>(std::abs(a - c));
    const std::int16_t pc = static_cast<std::int16_t>(std::abs(a + b - 2 * c));
    const std::uint8_t bc = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : bc;
}

inline std::uint8_t average(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b) >> 1);
}

// One row through every filter: each candidate goes to its own buffer, and the returned
// costs are the sums of magnitudes. The first pixel has no left neighbour (a = c = 0).
inline std::array<std::uint32_t, 5> filter_row(const std::uint8_t* cur, const std::uint8_t* prev,
                                               std::size_t n, std::uint8_t* const cand[5]) {
    std::array<std::uint32_t, 5> cost{};
    std::uint8_t* sub = cand[SUB];
    std::uint8_t* up = cand[UP];
    std::uint8_t* avg = cand[AVERAGE];
    std::uint8_t* pae = cand[PAETH];
    for (std::size_t i = 0; i < BPP; ++i) {
        sub[i] = cur[i];
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
        avg[i] = static_cast<std::uint8_t>(cur[i] - (prev[i] >> 1));
        pae[i] = up[i];
    }
    for (std::size_t i = BPP; i < n; ++i) {
        sub[i] = static_cast<std::uint8_t>(cur[i] - cur[i - BPP]);
    }
    for (std::size_t i = BPP; i < n; ++i) {
        up[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
    }
    for (std::size_t i = BPP; i < n; ++i) {
        avg[i] = static_cast<std::uint8_t>(cur[i] - average(cur[i - BPP], prev[i]));
    }
    for (std::size_t i = BPP; i < n; ++i) {
        pae[i] = static_cast<std::uint8_t>(cur[i] - paeth(cur[i - BPP], prev[i], prev[i - BPP]));
    }
    for (int f = NONE; f <= PAETH; ++f) {
        const std::uint8_t* p = f == NONE ? cur : cand[f];
        std::uint32_t sum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            sum += magnitude(p[i]);
        }
        cost[static_cast<std::size_t>(f)] = sum;
    }
    return cost;
}

// The adaptive choice: out gets the filter byte and the n bytes of the cheapest candidate.
// cand holds four scratch rows of n bytes (index 0 unused).
inline void adaptive_row(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                         std::uint8_t* const cand[5], std::uint8_t* out) {
    const auto cost = filter_row(cur, prev, n, cand);
    const auto best =
        static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    out[0] = static_cast<std::uint8_t>(best);
    std::memcpy(out + 1, best == NONE ? cur : cand[best], n);
}

// Paeth alone: out gets the filter byte and the n filtered bytes.
inline void paeth_row(const std::uint8_t* cur, const std::uint8_t* prev, std::size_t n,
                      std::uint8_t* out) {
    out[0] = PAETH;
    std::uint8_t* pae = out + 1;
    for (std::size_t i = 0; i < BPP && i < n; ++i) {
        pae[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
    }
    for (std::size_t i = BPP; i < n; ++i) {
        pae[i] = static_cast<std::uint8_t>(cur[i] - paeth(cur[i - BPP], prev[i], prev[i - BPP]));
    }
}

}  // namespace files::png_filter
