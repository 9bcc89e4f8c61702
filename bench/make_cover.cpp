// Writes a 12-megapixel cover as PNG, BMP and JPEG for the side-by-side benchmark: a cut of a
// real photograph, or the synthetic photo-like image.
#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files/write/png_writer.hpp"
#include "photo.hpp"
#include "real_photo.hpp"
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
    const bool real = argc == 3 && std::string(argv[2]) == "real";
    if (argc != 2 && !(argc == 3 && (real || std::string(argv[2]) == "synthetic"))) {
        std::fprintf(stderr,
                     "usage: %s OUTPUT_PREFIX [synthetic|real]  (writes PREFIX.png, .bmp, .jpg)\n",
                     argv[0]);
        return 64;
    }
    const std::string prefix = argv[1];
    // Every file carries the pixels the JPEG decodes to, so each program starts from the same
    // image whichever format it takes.
    std::vector<unsigned char> jpeg;
    if (real) {
        auto cut = bench::real_photo_jpeg(4000, 3000);
        if (!cut) {
            std::fprintf(stderr, "%s is missing: run scripts/setup.sh --bench\n",
                         bench::REAL_PHOTO_PATH);
            return 1;
        }
        jpeg = std::move(*cut);
    } else {
        const PixelBuffer synthetic = bench::make_photo(4000, 3000);
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long out_size = 0;
        if (tj != nullptr && tjCompress2(tj, synthetic.data.data(), 4000, 0, 3000, TJPF_RGBA, &out,
                                         &out_size, TJSAMP_420, 90, 0) == 0) {
            jpeg.assign(out, out + out_size);
        }
        tjFree(out);
        if (tj != nullptr) {
            tjDestroy(tj);
        }
    }
    PixelBuffer photo{4000, 3000, base::PixelBytes(std::size_t{4} * 4000 * 3000)};
    tjhandle tj = tjInitDecompress();
    const bool decoded = !jpeg.empty() && tj != nullptr &&
                         tjDecompress2(tj, jpeg.data(), jpeg.size(), photo.data.data(), 4000, 0,
                                       3000, TJPF_RGBA, 0) == 0;
    if (tj != nullptr) {
        tjDestroy(tj);
    }
    if (!decoded) {
        return 1;
    }
    const auto png = files::encode_png(photo);
    const std::string bmp = test_support::bmp_of(photo, 24);
    const bool ok = !png.empty() && write(prefix + ".png", png.data(), png.size()) &&
                    write(prefix + ".bmp", bmp.data(), bmp.size()) &&
                    write(prefix + ".jpg", jpeg.data(), jpeg.size());
    return ok ? 0 : 1;
}
