// Draws the program's icon procedurally and writes it as an RGBA PNG: 256 x 256 is the embedded
// artwork (assets/icon.png); smaller sizes are drawn from the same scene for the desktop's icon
// theme, with more samples per pixel instead of a scaled-down copy.
// Usage: lumenquill-make-icon [OUTPUT.png [SIZE]]. The same binary always writes the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/pixel_buffer.hpp"
#include "files/write/png_writer.hpp"

namespace {

constexpr int SIZE = 256;       // the artwork's own coordinates
constexpr int SUPERSAMPLE = 4;  // 4 x 4 samples per pixel at 256

struct Rgb {
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
};

Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator*(Rgb a, float k) {
    return {a.r * k, a.g * k, a.b * k};
}

Rgb hex(std::uint32_t v) {
    return {static_cast<float>((v >> 16) & 0xFFU) / 255.0F,
            static_cast<float>((v >> 8) & 0xFFU) / 255.0F, static_cast<float>(v & 0xFFU) / 255.0F};
}

Rgb mix(Rgb a, Rgb b, float t) {
    return a * (1.0F - t) + b * t;
}

float clamp01(float v) {
    return std::clamp(v, 0.0F, 1.0F);
}

float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0F - 2.0F * t);
}

float luminance(Rgb c) {
    return 0.2126F * c.r + 0.7152F * c.g + 0.0722F * c.b;
}

// Integer hash: the artwork's only source of randomness, so every run is identical.
std::uint32_t hash(int x, int y, std::uint32_t seed) {
    std::uint32_t h = seed * 0x9E3779B9U;
    h ^= static_cast<std::uint32_t>(x) * 0x85EBCA6BU;
    h = (h ^ (h >> 13U)) * 0xC2B2AE35U;
    h ^= static_cast<std::uint32_t>(y) * 0x27D4EB2FU;
    h = (h ^ (h >> 15U)) * 0x165667B1U;
    return h ^ (h >> 16U);
}

float hash01(int x, int y, std::uint32_t seed) {
    return static_cast<float>(hash(x, y, seed) >> 8U) / static_cast<float>(1U << 24U);
}

float value_noise(float x, float y, std::uint32_t seed) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const float tx = smoothstep(0.0F, 1.0F, x - fx);
    const float ty = smoothstep(0.0F, 1.0F, y - fy);
    const float top = hash01(ix, iy, seed) * (1 - tx) + hash01(ix + 1, iy, seed) * tx;
    const float bottom = hash01(ix, iy + 1, seed) * (1 - tx) + hash01(ix + 1, iy + 1, seed) * tx;
    return top * (1 - ty) + bottom * ty;
}

// Fractal noise in [0, 1).
float fbm(float x, float y, std::uint32_t seed, int octaves = 5) {
    float sum = 0.0F;
    float amplitude = 0.5F;
    float norm = 0.0F;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * value_noise(x, y, seed + static_cast<std::uint32_t>(i));
        norm += amplitude;
        x = x * 2.03F + 17.1F;
        y = y * 2.03F + 5.3F;
        amplitude *= 0.5F;
    }
    return sum / norm;
}

// Signed distance to a rounded box: negative inside.
float sd_round_box(float x, float y, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::abs(x - cx) - hx + r;
    const float qy = std::abs(y - cy) - hy + r;
    const float ox = std::max(qx, 0.0F);
    const float oy = std::max(qy, 0.0F);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0F) - r;
}

float distance_to_segment(float x, float y, float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    const float t = clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// ---- The landscape at sunset, left side -------------------------------------------------

constexpr float HORIZON = 150.0F;
constexpr float SUN_X = 52.0F;
constexpr float SUN_Y = 124.0F;
constexpr float SUN_R = 15.0F;

Rgb sky(float x, float y) {
    struct Stop {
        float at;
        std::uint32_t colour;
    };
    static constexpr std::array<Stop, 6> STOPS{{{0.0F, 0x1B1646},
                                                {0.30F, 0x4C1D63},
                                                {0.55F, 0xA8325E},
                                                {0.75F, 0xE8613C},
                                                {0.90F, 0xF9A03F},
                                                {1.0F, 0xFDE3A0}}};
    const float t = clamp01(y / HORIZON);
    Rgb c = hex(STOPS.back().colour);
    for (std::size_t i = 1; i < STOPS.size(); ++i) {
        if (t <= STOPS[i].at) {
            const float k = (t - STOPS[i - 1].at) / (STOPS[i].at - STOPS[i - 1].at);
            c = mix(hex(STOPS[i - 1].colour), hex(STOPS[i].colour), smoothstep(0.0F, 1.0F, k));
            break;
        }
    }
    // Sun disc with a warm halo.
    const float d = std::hypot(x - SUN_X, y - SUN_Y);
    c = c + hex(0xFF8A3D) * (0.55F * std::exp(-std::max(d - SUN_R, 0.0F) / 22.0F));
    c = mix(c, hex(0xFFF4D6), smoothstep(SUN_R + 0.8F, SUN_R - 0.8F, d));
    // Thin clouds lit from below, stretched along the horizon.
    const float cloud = fbm(x / 70.0F, y / 9.0F, 11U);
    const float amount = smoothstep(0.52F, 0.75F, cloud) * smoothstep(20.0F, 60.0F, y) *
                         smoothstep(HORIZON - 10.0F, HORIZON - 40.0F, y);
    const Rgb lit = mix(hex(0x5B2A6E), hex(0xFFB38A), clamp01(y / HORIZON));
    return mix(c, lit, 0.75F * amount);
}

float far_ridge(float x) {
    return 126.0F + 22.0F * (fbm(x / 55.0F, 0.5F, 21U, 4) - 0.5F) * 2.0F;
}
float near_ridge(float x) {
    return 140.0F + 12.0F * (fbm(x / 30.0F + 7.0F, 1.5F, 31U, 5) - 0.5F) * 2.0F;
}

// Everything above the water line: sky, sun, two mountain ridges in haze.
Rgb above_water(float x, float y) {
    Rgb c = sky(x, y);
    if (y > far_ridge(x)) {
        const float depth = clamp01((y - far_ridge(x)) / 30.0F);
        c = mix(hex(0xB0507A), hex(0x5A2A5E), depth);
    }
    if (y > near_ridge(x)) {
        const float depth = clamp01((y - near_ridge(x)) / 20.0F);
        c = mix(hex(0x4A1F4F), hex(0x24102E), depth);
    }
    // Warm haze hugging the horizon.
    return mix(c, hex(0xF08A4B), 0.35F * std::exp(-std::abs(y - HORIZON) / 6.0F));
}

float shore(float x) {
    return 196.0F + 0.42F * x + 10.0F * (fbm(x / 25.0F, 3.5F, 41U, 4) - 0.5F);
}

// A pine silhouette: tiers that widen towards the ground.
bool in_pine(float x, float y, float base_x, float base_y, float height) {
    const float top = base_y - height;
    if (y < top || y > base_y + 4.0F) {
        return false;
    }
    if (std::abs(x - base_x) < 1.2F) {
        return true;  // trunk
    }
    const float t = (y - top) / height;
    const float tier = t * 4.0F - std::floor(t * 4.0F);
    const float half_width = height * 0.28F * (0.35F + 0.65F * t) * (0.55F + 0.45F * tier);
    return y < base_y - 2.0F && std::abs(x - base_x) < half_width;
}

Rgb landscape(float x, float y) {
    Rgb c;
    if (y < HORIZON) {
        c = above_water(x, y);
    } else {
        // Mirrored sky with ripples, darkening towards the viewer.
        const float depth = y - HORIZON;
        const float ripple =
            2.5F * (fbm(x / 18.0F, y / 1.8F, 51U, 3) - 0.5F) * (1.0F + depth / 20.0F);
        const Rgb mirrored = above_water(x + ripple, HORIZON - depth * 1.15F);
        c = mix(mirrored * 0.82F, hex(0x1A0E2A), clamp01(depth / 75.0F));
        // Sun glitter: broken horizontal streaks under the sun.
        const float spread = 5.0F + depth * 0.35F;
        const float column = std::exp(-std::abs(x - SUN_X) / spread);
        const float streak = smoothstep(0.55F, 0.7F, fbm(x / 5.0F, y / 1.2F, 61U, 3));
        c = c + hex(0xFFC47A) * (0.9F * column * streak * std::exp(-depth / 40.0F));
    }
    const float ground = shore(x);
    const Rgb silhouette = hex(0x0F0818);
    if (y > ground) {
        return mix(silhouette, hex(0x3A1830), 0.25F * std::exp(-(y - ground) / 3.0F));
    }
    static constexpr std::array<std::array<float, 2>, 5> PINES{
        {{8.0F, 44.0F}, {21.0F, 58.0F}, {35.0F, 40.0F}, {49.0F, 30.0F}, {62.0F, 22.0F}}};
    for (const auto& pine : PINES) {
        if (in_pine(x, y, pine[0], shore(pine[0]) + 2.0F, pine[1])) {
            return silhouette;
        }
    }
    return c;
}

// ---- The dissolve into a grid of dots, right side ---------------------------------------

constexpr float CELL = 8.0F;

Rgb night(float x, float y) {
    return mix(hex(0x0D1633), hex(0x070B1E), clamp01((y + x * 0.3F) / 330.0F));
}

Rgb scene(float x, float y) {
    const int cx = static_cast<int>(std::floor(x / CELL));
    const int cy = static_cast<int>(std::floor(y / CELL));
    const float centre_x = (static_cast<float>(cx) + 0.5F) * CELL;
    const float centre_y = (static_cast<float>(cy) + 0.5F) * CELL;
    // How far this cell has turned into data: 0 on the left, 1 on the right, ragged edge.
    const float wobble = 50.0F * (fbm(centre_x / 45.0F, centre_y / 45.0F, 71U, 3) - 0.5F);
    const float t = smoothstep(80.0F, 210.0F, centre_x + wobble);
    const float h = hash01(cx, cy, 81U);
    // Pixelated tiles run ahead of the dots, but only once the dissolve has begun.
    if (h >= t + 0.2F * smoothstep(0.0F, 0.35F, t)) {
        return landscape(x, y);
    }
    const Rgb sampled = landscape(centre_x, centre_y);
    if (h >= t) {
        // A pixelated tile of the picture, slightly cooled, with a hairline gap.
        const float gap = std::max(std::abs(x - centre_x), std::abs(y - centre_y));
        const Rgb tile = mix(sampled, hex(0x2B4C9B), 0.25F);
        return gap < CELL / 2.0F - 0.45F ? tile : tile * 0.6F;
    }
    // A dot: a halftone of the picture near the edge, plain blue data further right.
    const float data = smoothstep(0.35F, 0.95F, t);
    const float sparkle = hash01(cx, cy, 91U);
    const Rgb blue = sparkle > 0.9F ? hex(0x7DD3FC) : mix(hex(0x1D4ED8), hex(0x3B82F6), sparkle);
    const Rgb colour = mix(sampled, blue, data);
    const float halftone = CELL * (0.18F + 0.28F * clamp01(luminance(sampled) * 1.4F));
    const float uniform = CELL * (0.24F + 0.1F * sparkle);
    const float radius = halftone * (1.0F - data) + uniform * data;
    const float d = std::hypot(x - centre_x, y - centre_y);
    Rgb c = night(x, y) + colour * (0.28F * std::exp(-std::max(d - radius, 0.0F) / 1.6F));
    if (d < radius) {
        c = mix(colour, hex(0xE0F2FE), 0.35F * clamp01(1.0F - d / radius));
    }
    return c;
}

// ---- The padlock, centre ----------------------------------------------------------------

constexpr float BODY_X = 128.0F;
constexpr float BODY_Y = 156.0F;
constexpr float BODY_HX = 54.0F;
constexpr float BODY_HY = 40.0F;
constexpr float BODY_R = 12.0F;
constexpr float SHACKLE_Y = 110.0F;
constexpr float SHACKLE_R = 32.0F;
constexpr float SHACKLE_W = 7.5F;  // half thickness

float body_distance(float x, float y) {
    return sd_round_box(x, y, BODY_X, BODY_Y, BODY_HX, BODY_HY, BODY_R);
}

// Distance from the shackle's centre line; the legs end inside the body.
float shackle_centre_distance(float x, float y) {
    const float leg_bottom = BODY_Y - BODY_HY + 8.0F;
    float d = std::min(
        distance_to_segment(x, y, BODY_X - SHACKLE_R, SHACKLE_Y, BODY_X - SHACKLE_R, leg_bottom),
        distance_to_segment(x, y, BODY_X + SHACKLE_R, SHACKLE_Y, BODY_X + SHACKLE_R, leg_bottom));
    if (y <= SHACKLE_Y) {
        d = std::min(d, std::abs(std::hypot(x - BODY_X, y - SHACKLE_Y) - SHACKLE_R));
    }
    return d;
}

// 3 x 5 bitmaps of the two digits, one row per byte, high bit on the left.
constexpr std::array<std::uint8_t, 5> GLYPH_0{0b111, 0b101, 0b101, 0b101, 0b111};
constexpr std::array<std::uint8_t, 5> GLYPH_1{0b010, 0b110, 0b010, 0b010, 0b111};
constexpr std::array<std::string_view, 3> DIGIT_ROWS{"101101", "010011", "110100"};
constexpr float DOT = 3.0F;  // glyph pixel size
constexpr float DIGIT_GAP = 4.0F;
constexpr float ROW_GAP = 5.0F;

// Brightness of the lit glyph pixel under (x, y), 0 when none.
float digit_light(float x, float y) {
    const float digit_w = 3.0F * DOT;
    const float digit_h = 5.0F * DOT;
    const auto columns = static_cast<float>(DIGIT_ROWS[0].size());
    const auto rows = static_cast<float>(DIGIT_ROWS.size());
    const float width = columns * digit_w + (columns - 1.0F) * DIGIT_GAP;
    const float height = rows * digit_h + (rows - 1.0F) * ROW_GAP;
    const float left = BODY_X - width / 2.0F;
    const float top = BODY_Y - height / 2.0F + 1.0F;
    const float u = x - left;
    const float v = y - top;
    if (u < 0.0F || v < 0.0F || u >= width || v >= height) {
        return 0.0F;
    }
    const auto col = static_cast<std::size_t>(u / (digit_w + DIGIT_GAP));
    const auto row = static_cast<std::size_t>(v / (digit_h + ROW_GAP));
    const float gu = u - static_cast<float>(col) * (digit_w + DIGIT_GAP);
    const float gv = v - static_cast<float>(row) * (digit_h + ROW_GAP);
    if (row >= DIGIT_ROWS.size() || col >= DIGIT_ROWS[row].size() || gu >= digit_w ||
        gv >= digit_h) {
        return 0.0F;
    }
    const auto px = static_cast<int>(gu / DOT);
    const auto py = static_cast<int>(gv / DOT);
    // A small gap between glyph pixels gives them the look of lit cells.
    const float fu = gu - static_cast<float>(px) * DOT;
    const float fv = gv - static_cast<float>(py) * DOT;
    if (fu > DOT - 0.5F || fv > DOT - 0.5F) {
        return 0.0F;
    }
    const auto& glyph = DIGIT_ROWS[row][col] == '1' ? GLYPH_1 : GLYPH_0;
    if (((glyph[static_cast<std::size_t>(py)] >> (2 - px)) & 1U) == 0U) {
        return 0.0F;
    }
    // Some digits burn dimmer, like a display mid-update.
    return hash01(static_cast<int>(col), static_cast<int>(row), 101U) > 0.7F ? 0.55F : 1.0F;
}

Rgb with_padlock(Rgb c, float x, float y) {
    const Rgb cyan = hex(0x22D3EE);
    const Rgb pale = hex(0xCFFAFE);
    const float body = body_distance(x, y);
    const float shackle = shackle_centre_distance(x, y) - SHACKLE_W;
    const float lock = std::min(body, shackle);
    // Glow around the whole lock: a tight bright halo and a wide soft one.
    if (lock > 0.0F) {
        c = c + cyan * (0.55F * std::exp(-lock / 7.0F) + 0.22F * std::exp(-lock / 28.0F));
    }
    if (shackle < 0.0F && body > -1.0F) {
        // Neon tube: pale core, cyan rim.
        const float across = clamp01(-shackle / SHACKLE_W);
        c = mix(cyan * 0.9F, pale, across * across);
    }
    if (body < 0.0F) {
        const float v = clamp01((y - (BODY_Y - BODY_HY)) / (2.0F * BODY_HY));
        Rgb glass = mix(hex(0x0F4356), hex(0x062230), v);
        glass = mix(glass, c, 0.12F);  // a little of the scene shows through
        glass = glass + cyan * (0.3F * std::exp(body / 7.0F));  // inner glow at the rim
        const float light = digit_light(x, y);
        if (light > 0.0F) {
            glass = mix(glass, hex(0x67E8F9), light);
        }
        c = glass;
        if (body > -3.2F) {
            const float stroke = 1.0F - std::abs(body + 1.6F) / 1.6F;
            c = mix(cyan, pale, clamp01(stroke));
        }
    }
    return c;
}

// ---- Frame: a rounded square with a rim -------------------------------------------------

constexpr float MARGIN = 4.0F;
constexpr float CORNER = 46.0F;

struct Sample {
    Rgb colour;
    float alpha;
};

Sample shade(float x, float y) {
    const float half = SIZE / 2.0F;
    const float frame = sd_round_box(x, y, half, half, half - MARGIN, half - MARGIN, CORNER);
    if (frame > 0.0F) {
        return {{}, 0.0F};
    }
    Rgb c = with_padlock(scene(x, y), x, y);
    // Vignette, then a faint light rim so the square reads on dark task bars too.
    const float vignette = std::hypot(x - half, y - half) / half;
    c = c * (1.0F - 0.22F * smoothstep(0.6F, 1.4F, vignette));
    if (frame > -2.0F) {
        c = mix(c, hex(0xC7D2FE), 0.35F * (1.0F - (frame + 2.0F) / 2.0F) + 0.1F);
    }
    return {c, 1.0F};
}

float to_linear(float v) {
    v = clamp01(v);
    return v <= 0.04045F ? v / 12.92F : std::pow((v + 0.055F) / 1.055F, 2.4F);
}

std::uint8_t to_srgb_byte(float v) {
    v = clamp01(v);
    const float s = v <= 0.0031308F ? v * 12.92F : 1.055F * std::pow(v, 1.0F / 2.4F) - 0.055F;
    return static_cast<std::uint8_t>(std::lround(s * 255.0F));
}

// The artwork at size x size pixels; at 256 exactly the embedded icon. Smaller sizes take
// samples half an artwork unit apart: many per pixel, at a quarter of the embedded icon's cost.
base::PixelBuffer render(int size) {
    base::PixelBuffer image;
    image.width = static_cast<std::uint32_t>(size);
    image.height = static_cast<std::uint32_t>(size);
    image.data.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    const int per_unit = size == SIZE ? SUPERSAMPLE : 2;
    const int samples = (per_unit * SIZE + size - 1) / size;
    const float step = 1.0F / static_cast<float>(samples);
    const float scale = static_cast<float>(SIZE) / static_cast<float>(size);
    const auto count = static_cast<float>(samples * samples);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            // Averaged in linear light with premultiplied alpha, so edges neither darken nor
            // fringe.
            Rgb sum;
            float alpha = 0.0F;
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const float x =
                        (static_cast<float>(px) + (static_cast<float>(sx) + 0.5F) * step) * scale;
                    const float y =
                        (static_cast<float>(py) + (static_cast<float>(sy) + 0.5F) * step) * scale;
                    const Sample s = shade(x, y);
                    sum = sum +
                          Rgb{to_linear(s.colour.r), to_linear(s.colour.g), to_linear(s.colour.b)} *
                              s.alpha;
                    alpha += s.alpha;
                }
            }
            const auto row = static_cast<std::size_t>(py) * static_cast<std::size_t>(size);
            const std::size_t at = (row + static_cast<std::size_t>(px)) * 4;
            const float inv = alpha > 0.0F ? 1.0F / alpha : 0.0F;
            image.data[at + 0] = to_srgb_byte(sum.r * inv);
            image.data[at + 1] = to_srgb_byte(sum.g * inv);
            image.data[at + 2] = to_srgb_byte(sum.b * inv);
            image.data[at + 3] = static_cast<std::uint8_t>(std::lround(alpha / count * 255.0F));
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "assets/icon.png";
    const int size = argc > 2 ? std::atoi(argv[2]) : SIZE;
    if (size < 1 || size > SIZE) {
        std::fprintf(stderr, "lumenquill-make-icon: size must be 1 to %d\n", SIZE);
        return 2;
    }
    const std::vector<std::uint8_t> png = files::encode_png(render(size));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (png.empty() || !out) {
        std::fprintf(stderr, "lumenquill-make-icon: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %d x %d, %zu bytes\n", path.c_str(), size, size, png.size());
    return 0;
}
