// Writes a photo-like 12-megapixel cover image as PNG, BMP and JPEG for the side-by-side
// benchmark.
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "photo.hpp"
#include "platform/png_writer.hpp"
#include "stego_codec/carrier.hpp"

namespace {

using stego_codec::PixelBuffer;

bool write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

std::string bmp24(const PixelBuffer& p) {
    const std::uint32_t row = (p.width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + row * p.height;
    std::string b(size, '\0');
    auto le = [&](std::size_t at, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        }
    };
    b[0] = 'B';
    b[1] = 'M';
    le(2, size, 4);
    le(10, 54, 4);
    le(14, 40, 4);
    le(18, p.width, 4);
    le(22, p.height, 4);
    le(26, 1, 2);
    le(28, 24, 2);
    le(34, row * p.height, 4);
    for (std::uint32_t y = 0; y < p.height; ++y) {
        for (std::uint32_t x = 0; x < p.width; ++x) {
            const std::uint8_t* px = &p.data[4 * (std::size_t{p.height - 1 - y} * p.width + x)];
            char* dst = &b[54 + std::size_t{y} * row + std::size_t{x} * 3];
            dst[0] = static_cast<char>(px[2]);
            dst[1] = static_cast<char>(px[1]);
            dst[2] = static_cast<char>(px[0]);
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PREFIX  (writes PREFIX.png, .bmp, .jpg)\n", argv[0]);
        return 64;
    }
    const std::string prefix = argv[1];
    const PixelBuffer photo = bench::make_photo(4000, 3000);

    const auto png = platform::encode_png(photo);
    const std::string bmp = bmp24(photo);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpeg_size = 0;
    const bool jpeg_ok =
        tj != nullptr && tjCompress2(tj, photo.data.data(), 4000, 0, 3000, TJPF_RGBA, &jpeg,
                                     &jpeg_size, TJSAMP_420, 90, 0) == 0;
    const bool ok = !png.empty() && write(prefix + ".png", png.data(), png.size()) &&
                    write(prefix + ".bmp", bmp.data(), bmp.size()) && jpeg_ok &&
                    write(prefix + ".jpg", jpeg, jpeg_size);
    tjFree(jpeg);
    tjDestroy(tj);
    return ok ? 0 : 1;
}
