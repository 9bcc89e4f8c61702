// A real photograph as a 12-megapixel cover: a 4000 x 3000 cut from the largest photo in
// Debian's mate-backgrounds (scripts/setup.sh --bench installs it), through JPEG at quality 90
// as a camera would give it, decoded to RGBA. Empty when the package is not installed.
#pragma once

#include <turbojpeg.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "base/pixel_buffer.hpp"

namespace bench {

inline constexpr const char* REAL_PHOTO_PATH =
    "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg";

// The centre cut as a camera JPEG (4:2:0, quality 90); empty when the package is missing.
inline std::optional<std::vector<unsigned char>> real_photo_jpeg(std::uint32_t width = 4000,
                                                                 std::uint32_t height = 3000) {
    std::ifstream in(REAL_PHOTO_PATH, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (file.empty()) {
        return std::nullopt;
    }
    tjhandle tj = tjInitDecompress();
    tjhandle enc = tjInitCompress();
    int w = 0;
    int h = 0;
    int sub = 0;
    int space = 0;
    std::optional<std::vector<unsigned char>> out;
    if (tj != nullptr && enc != nullptr &&
        tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &sub, &space) == 0 &&
        static_cast<std::uint32_t>(w) >= width && static_cast<std::uint32_t>(h) >= height) {
        std::vector<unsigned char> full(std::size_t{4} * static_cast<std::size_t>(w) *
                                        static_cast<std::size_t>(h));
        if (tjDecompress2(tj, file.data(), file.size(), full.data(), w, 0, h, TJPF_RGBA, 0) == 0) {
            const std::size_t x0 = (static_cast<std::size_t>(w) - width) / 2;
            const std::size_t y0 = (static_cast<std::size_t>(h) - height) / 2;
            const unsigned char* origin = full.data() + (y0 * static_cast<std::size_t>(w) + x0) * 4;
            unsigned char* jpeg = nullptr;
            unsigned long jpeg_size = 0;
            if (tjCompress2(enc, origin, static_cast<int>(width), w * 4, static_cast<int>(height),
                            TJPF_RGBA, &jpeg, &jpeg_size, TJSAMP_420, 90, 0) == 0) {
                out.emplace(jpeg, jpeg + jpeg_size);
            }
            tjFree(jpeg);
        }
    }
    if (enc != nullptr) {
        tjDestroy(enc);
    }
    if (tj != nullptr) {
        tjDestroy(tj);
    }
    return out;
}

// That JPEG decoded to RGBA: the pixels every program under test starts from.
inline std::optional<base::PixelBuffer> load_real_photo(std::uint32_t width = 4000,
                                                        std::uint32_t height = 3000) {
    const auto jpeg = real_photo_jpeg(width, height);
    if (!jpeg) {
        return std::nullopt;
    }
    tjhandle tj = tjInitDecompress();
    std::optional<base::PixelBuffer> out;
    base::PixelBuffer p{width, height, base::PixelBytes(std::size_t{4} * width * height)};
    if (tj != nullptr &&
        tjDecompress2(tj, jpeg->data(), jpeg->size(), p.data.data(), static_cast<int>(width), 0,
                      static_cast<int>(height), TJPF_RGBA, 0) == 0) {
        out = std::move(p);
    }
    if (tj != nullptr) {
        tjDestroy(tj);
    }
    return out;
}

}  // namespace bench
