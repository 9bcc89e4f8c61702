// Writes the Windows icon group: the icon artwork reduced by area averaging to each size the
// shell asks for, every image stored as PNG inside one .ico file.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "catalogue/outcomes.hpp"
#include "files/read/image_reader.hpp"
#include "files/read/resample.hpp"
#include "files/write/png_writer.hpp"

namespace {

constexpr std::array<std::uint32_t, 6> SIZES{16, 32, 48, 64, 128, 256};

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFFU);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: lumenquill-make-ico ICON.png OUT.ico\n", stderr);
        return 2;
    }
    auto artwork = files::read_image_file(argv[1]);
    if (!artwork) {
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     catalogue::image_error_text(artwork.error()).c_str());
        return 1;
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (const std::uint32_t side : SIZES) {
        const auto reduced = side == artwork.value().width && side == artwork.value().height
                                 ? artwork.value()
                                 : files::reduce_area_average(artwork.value(), side, side);
        images.push_back(files::encode_png(reduced));
        if (images.back().empty()) {
            std::fprintf(stderr, "cannot encode the %u px image\n", side);
            return 1;
        }
    }
    // ICONDIR, one ICONDIRENTRY per image (a side of 256 is written as 0), then the PNGs.
    std::vector<std::uint8_t> ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, SIZES.size());
    std::uint32_t offset = 6 + 16 * SIZES.size();
    for (std::size_t i = 0; i < SIZES.size(); ++i) {
        ico.push_back(static_cast<std::uint8_t>(SIZES[i] & 0xFFU));
        ico.push_back(static_cast<std::uint8_t>(SIZES[i] & 0xFFU));
        ico.push_back(0);  // no palette
        ico.push_back(0);
        put16(ico, 1);   // colour planes
        put16(ico, 32);  // bits per pixel
        put32(ico, static_cast<std::uint32_t>(images[i].size()));
        put32(ico, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& png : images) {
        ico.insert(ico.end(), png.begin(), png.end());
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
    return out.good() ? 0 : 1;
}
