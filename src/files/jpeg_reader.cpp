// JPEG through TurboJPEG into RGBA8; CMYK and YCCK come out as RGB without a colour profile.
#include <turbojpeg.h>

#include <climits>
#include <memory>
#include <string>

#include "files/image_decoders.hpp"

namespace files::decoders {

namespace {

using stego_codec::PixelBuffer;
using stego_codec::PixelBytes;

// The sample precision from the frame header, or 0 when it cannot be found.
int jpeg_precision(Bytes b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) {
        return 0;
    }
    std::size_t i = 2;
    while (i + 4 < b.size()) {
        if (b[i] != 0xFF) {
            return 0;
        }
        const std::uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
            i += 2;
            continue;
        }
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            return b[i + 4];
        }
        if (marker == 0xDA || marker == 0xD9) {  // scan or end before any frame
            return 0;
        }
        i += 2 + (std::size_t{b[i + 2]} << 8 | b[i + 3]);
    }
    return 0;
}

ImageError jpeg_error(tjhandle handle, Bytes bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return "To nie jest plik JPEG (brak znacznika początku obrazu JPEG).";
    }
    if (const int precision = jpeg_precision(bytes); precision != 0 && precision != 8) {
        return "Nieobsługiwany plik JPEG: ma " + std::to_string(precision) +
               "-bitowe próbki, a odczytywane są tylko pliki 8-bitowe.";
    }
    return std::string("Plik JPEG jest uszkodzony lub niekompletny (") + tjGetErrorStr2(handle) +
           ").";
}

// Adobe-style CMYK, as nearly every CMYK JPEG is stored: 255 means no ink. The naive formula
// is the best that can be done without a colour profile, which is never applied here.
void cmyk_to_rgba(PixelBytes& data) {
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        const unsigned k = data[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            data[i + c] = static_cast<std::uint8_t>((data[i + c] * k + 127) / 255);
        }
        data[i + 3] = 255;
    }
}

}  // namespace

ImageResult decode_jpeg(Bytes bytes, const DecodeOptions& options) {
    struct Free {
        void operator()(void* handle) const { tjDestroy(handle); }
    };
    const std::unique_ptr<void, Free> owner(tjInitDecompress());
    tjhandle const handle = owner.get();
    if (handle == nullptr) {
        return ImageError(OUT_OF_MEMORY);
    }
    if (bytes.size() > ULONG_MAX) {
        return ImageError("Plik JPEG jest za duży.");
    }
    const auto size_arg = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle, bytes.data(), size_arg, &width, &height, &subsampling,
                            &colorspace) != 0) {
        return jpeg_error(handle, bytes);
    }
    if (width <= 0 || height <= 0) {  // only tables, no frame: the file ends too early
        return ImageError("Plik JPEG jest uszkodzony lub niekompletny (brak nagłówka obrazu).");
    }
    const auto size = rgba_size(static_cast<std::uint64_t>(width),
                                static_cast<std::uint64_t>(height), options.limit_bytes);
    if (!size) {
        return size.error();
    }
    PixelBuffer out{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                    PixelBytes(size.value())};
    // TurboJPEG gives CMYK and YCCK images only as CMYK, also four bytes a pixel.
    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // A warning means corrupt or missing data that libjpeg would paper over with grey.
    constexpr int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(handle, bytes.data(), size_arg, out.data.data(), width, 0, height,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, flags) != 0) {
        return jpeg_error(handle, bytes);
    }
    if (cmyk) {
        cmyk_to_rgba(out.data);
    }
    return out;
}

}  // namespace files::decoders
