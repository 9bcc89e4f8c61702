// Writes a photo-like 12-megapixel cover image as PNG, BMP and JPEG for the side-by-side
// benchmark.
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "files/png_writer.hpp"
#include "photo.hpp"
#include "stego_codec/carrier.hpp"
#include "support/bmp_writer.hpp"

namespace {

using base::PixelBuffer;

bool write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_PREFIX  (writes PREFIX.png, .bmp, .jpg)\n", argv[0]);
        return 64;
    }
    const std::string prefix = argv[1];
    const PixelBuffer photo = bench::make_photo(4000, 3000);

    const auto png = files::encode_png(photo);
    const std::string bmp = test_support::bmp_of(photo, 24);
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
