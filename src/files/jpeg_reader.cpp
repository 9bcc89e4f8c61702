// JPEG through libjpeg(-turbo) into RGBA8; CMYK and YCCK come out as RGB without a colour
// profile. Warnings that mean lost or invented pixels refuse the file; the ones every viewer
// shrugs off, which leave the decoded samples untouched, do not.
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "files/exif_orientation.hpp"
#include "files/image_decoders.hpp"
#include "files/turn_upright.hpp"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace files::decoders {

namespace {

using base::PixelBuffer;
using base::PixelBytes;

// A hostile progressive file can hold thousands of tiny scans, each a pass over the image.
constexpr int MAX_SCANS = 500;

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

// Where libjpeg's errors and warnings land. Only plain data lives here: it is crossed by
// longjmp, which C++ destructors would not survive.
struct ErrorSink {
    jpeg_error_mgr pub;  // first, so libjpeg's pointer to it is a pointer to the sink
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char detail[JMSG_LENGTH_MAX];
    // Decoding rows of a single Huffman-coded scan: running out of bytes there is harmless
    // unless the decoder then needs bits that are not there, which it reports on its own.
    bool end_may_be_missing;
    bool ended_early;  // detail already says so, the root cause of whatever follows
    bool out_of_memory;
};

ErrorSink& sink_of(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorSink*>(cinfo->err);
}

[[noreturn]] void fail(j_common_ptr cinfo) {
    ErrorSink& sink = sink_of(cinfo);
    if (!sink.ended_early) {
        (*cinfo->err->format_message)(cinfo, sink.detail);
    }
    sink.out_of_memory = cinfo->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(sink.jump, 1);
}

// Warnings after which the decoded samples are exactly what a clean file would give.
bool harmless(int code) {
    switch (code) {
        case JWRN_EXTRANEOUS_DATA:  // stray bytes between segments, skipped
        case JWRN_JFIF_MAJOR:       // a JFIF version from the future
        case JWRN_NOT_SEQUENTIAL:   // spectral fields of a baseline scan, ignored anyway
        case JWRN_BOGUS_ICC:        // colour profiles are never applied here
            return true;
        default:
            return false;
    }
}

void on_message(j_common_ptr cinfo, int level) {
    if (level >= 0) {  // trace output
        return;
    }
    ErrorSink& sink = sink_of(cinfo);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF && sink.end_may_be_missing) {
        // The Huffman decoder reads ahead, so a file that lacks only its end marker gets here
        // while the last rows are still being decoded.
        (*cinfo->err->format_message)(cinfo, sink.detail);
        sink.ended_early = true;
    } else if (!harmless(code)) {
        fail(cinfo);
    }
    ++cinfo->err->num_warnings;
}

void on_progress(j_common_ptr cinfo) {
    const auto dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->progressive_mode != FALSE && dinfo->input_scan_number > MAX_SCANS) {
        ErrorSink& sink = sink_of(cinfo);
        std::snprintf(sink.detail, sizeof sink.detail, "ponad %d skanów progresywnych", MAX_SCANS);
        std::longjmp(sink.jump, 1);
    }
}

enum class Stage : std::uint8_t { Ok, Failed, NoFrame };

// The setjmp stages hold nothing with a destructor.
Stage read_header(j_decompress_ptr cinfo, Bytes bytes, bool keep_app1) {
    if (setjmp(sink_of(reinterpret_cast<j_common_ptr>(cinfo)).jump) != 0) {
        return Stage::Failed;
    }
    if (keep_app1) {
        jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    }
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(cinfo, FALSE) != JPEG_HEADER_OK) {
        return Stage::NoFrame;  // only tables: the file ends too early
    }
    return Stage::Ok;
}

Stage start(j_decompress_ptr cinfo) {
    ErrorSink& sink = sink_of(reinterpret_cast<j_common_ptr>(cinfo));
    if (setjmp(sink.jump) != 0) {
        return Stage::Failed;
    }
    jpeg_start_decompress(cinfo);
    // A component whose first scan never came would be painted mid-grey.
    if (cinfo->progressive_mode != FALSE) {
        for (int c = 0; c < cinfo->num_components; ++c) {
            if (cinfo->coef_bits[c][0] < 0) {
                std::snprintf(sink.detail, sizeof sink.detail, "brak skanu składowej %d obrazu",
                              c + 1);
                return Stage::Failed;
            }
        }
    }
    // Arithmetic decoding pads a short scan without a word, so there every byte must be there.
    sink.end_may_be_missing = jpeg_has_multiple_scans(cinfo) == FALSE && cinfo->arith_code == FALSE;
    return Stage::Ok;
}

// The next count rows into out; the decompression is finished with the last row.
Stage read_rows(j_decompress_ptr cinfo, std::uint8_t* out, std::size_t stride, JDIMENSION count) {
    if (setjmp(sink_of(reinterpret_cast<j_common_ptr>(cinfo)).jump) != 0) {
        return Stage::Failed;
    }
    constexpr JDIMENSION BATCH = 16;
    JSAMPROW rows[BATCH];
    const JDIMENSION end = std::min(cinfo->output_height, cinfo->output_scanline + count);
    const JDIMENSION origin = cinfo->output_scanline;
    while (cinfo->output_scanline < end) {
        const JDIMENSION first = cinfo->output_scanline;
        const JDIMENSION batch = std::min(BATCH, end - first);
        for (JDIMENSION i = 0; i < batch; ++i) {
            rows[i] = out + stride * (first - origin + i);
        }
        jpeg_read_scanlines(cinfo, rows, batch);
    }
    if (cinfo->output_scanline == cinfo->output_height) {
        jpeg_finish_decompress(cinfo);
    }
    return Stage::Ok;
}

ImageError jpeg_error(Bytes bytes, const char* detail) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return "To nie jest plik JPEG (brak znacznika początku obrazu JPEG).";
    }
    if (const int precision = jpeg_precision(bytes); precision != 0 && precision != 8) {
        return "Nieobsługiwany plik JPEG: ma " + std::to_string(precision) +
               "-bitowe próbki, a odczytywane są tylko pliki 8-bitowe.";
    }
    return std::string("Plik JPEG jest uszkodzony lub niekompletny (") + detail + ").";
}

// From the first Exif APP1 segment kept by read_header; 1 (as stored) when there is none.
std::uint8_t exif_orientation_of(j_decompress_ptr cinfo) {
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m != nullptr; m = m->next) {
        const std::span<const std::uint8_t> payload(m->data, m->data_length);
        if (m->marker == JPEG_APP0 + 1 && is_exif_block(payload)) {
            return exif_orientation(payload);
        }
    }
    return 1;
}

// Adobe-style CMYK, as nearly every CMYK JPEG is stored: 255 means no ink. The naive formula
// is the best that can be done without a colour profile, which is never applied here.
void cmyk_to_rgba(std::span<std::uint8_t> data) {
    for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
        const unsigned k = data[i + 3];
        for (std::size_t c = 0; c < 3; ++c) {
            data[i + c] = static_cast<std::uint8_t>((data[i + c] * k + 127) / 255);
        }
        data[i + 3] = 255;
    }
}

// Owns the decompressor, so every way out of decode_jpeg releases libjpeg's memory.
class Decompressor {
  public:
    Decompressor() {
        cinfo_.err = jpeg_std_error(&sink_.pub);
        sink_.pub.error_exit = fail;
        sink_.pub.emit_message = on_message;
        sink_.progress.progress_monitor = on_progress;
        sink_.detail[0] = '\0';
        sink_.end_may_be_missing = false;
        sink_.ended_early = false;
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() {
        if (created_) {
            jpeg_destroy_decompress(&cinfo_);
        }
    }

    // False when libjpeg could not even set itself up (out of memory).
    bool create() {
        if (setjmp(sink_.jump) != 0) {
            return false;
        }
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.progress = &sink_.progress;
        return true;
    }

    jpeg_decompress_struct* get() { return &cinfo_; }
    [[nodiscard]] const char* detail() const { return sink_.detail; }
    [[nodiscard]] bool out_of_memory() const { return sink_.out_of_memory; }

  private:
    ErrorSink sink_{};
    jpeg_decompress_struct cinfo_{};
    bool created_ = false;
};

// Decodes rows as they are asked for; libjpeg holds only its row buffers meanwhile (a
// progressive file keeps its coefficients, as it must).
class JpegRows final : public RowDecoder {
  public:
    JpegRows(Bytes bytes, std::unique_ptr<Decompressor> jpeg, bool cmyk)
        : RowDecoder(jpeg->get()->image_width, jpeg->get()->image_height),
          bytes_(bytes),
          jpeg_(std::move(jpeg)),
          cmyk_(cmyk) {}

    [[nodiscard]] bool may_be_translucent() const override { return false; }

    [[nodiscard]] std::optional<ImageError> start() {
        if (decoders::start(jpeg_->get()) != Stage::Ok) {
            return failure();
        }
        return std::nullopt;
    }

    std::optional<ImageError> read(std::uint8_t* out, std::uint32_t count) override {
        const std::size_t stride = std::size_t{4} * width();
        if (read_rows(jpeg_->get(), out, stride, count) != Stage::Ok) {
            return failure();
        }
        if (cmyk_) {
            cmyk_to_rgba({out, stride * count});
        }
        return std::nullopt;
    }

  private:
    [[nodiscard]] ImageError failure() const {
        return jpeg_->out_of_memory() ? ImageError(OUT_OF_MEMORY)
                                      : jpeg_error(bytes_, jpeg_->detail());
    }

    Bytes bytes_;
    std::unique_ptr<Decompressor> jpeg_;
    bool cmyk_;
};

// The header read and the output set up, not yet started; the Exif orientation when it is
// asked for.
base::Result<std::unique_ptr<JpegRows>, ImageError> open_stored(Bytes bytes,
                                                                const DecodeOptions& options,
                                                                std::uint8_t& orientation) {
    if (bytes.size() > ULONG_MAX) {
        return ImageError("Plik JPEG jest za duży.");
    }
    auto jpeg = std::make_unique<Decompressor>();
    if (!jpeg->create()) {
        return ImageError(OUT_OF_MEMORY);
    }
    jpeg_decompress_struct* const cinfo = jpeg->get();
    const bool upright = options.orientation == Orientation::Upright;
    switch (read_header(cinfo, bytes, upright)) {
        case Stage::Failed:
            return jpeg->out_of_memory() ? ImageError(OUT_OF_MEMORY)
                                         : jpeg_error(bytes, jpeg->detail());
        case Stage::NoFrame:
            return ImageError("Plik JPEG jest uszkodzony lub niekompletny (brak nagłówka obrazu).");
        case Stage::Ok:
            break;
    }
    if (upright) {
        orientation = exif_orientation_of(cinfo);
    }
    if (const auto size = rgba_size(cinfo->image_width, cinfo->image_height, options.limit_bytes);
        !size) {
        return size.error();
    }
    // libjpeg gives CMYK and YCCK images only as CMYK, also four bytes a pixel.
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    return std::make_unique<JpegRows>(bytes, std::move(jpeg), cmyk);
}

// The pixels as stored, and the Exif orientation when it is asked for.
ImageResult decode_stored(Bytes bytes, const DecodeOptions& options, std::uint8_t& orientation) {
    auto opened = open_stored(bytes, options, orientation);
    if (!opened) {
        return opened.error();
    }
    JpegRows& rows = *opened.value();
    PixelBuffer out{rows.width(), rows.height(),
                    PixelBytes(std::size_t{4} * rows.width() * rows.height())};
    if (auto error = rows.start()) {
        return *error;
    }
    if (auto error = rows.read(out.data.data(), out.height)) {
        return *error;
    }
    return out;
}

}  // namespace

RowDecoderResult open_jpeg_rows(Bytes bytes, const DecodeOptions& options) {
    std::uint8_t orientation = 1;
    auto opened = open_stored(bytes, options, orientation);
    if (!opened) {
        return opened.error();
    }
    // A turn needs the whole image.
    if (orientation != 1) {
        return std::unique_ptr<RowDecoder>();
    }
    if (auto error = opened.value()->start()) {
        return *error;
    }
    return std::unique_ptr<RowDecoder>(std::move(opened).value());
}

ImageResult decode_jpeg(Bytes bytes, const DecodeOptions& options) {
    std::uint8_t orientation = 1;
    auto image = decode_stored(bytes, options, orientation);
    // libjpeg's memory is released by now, so the turn adds only its second buffer.
    if (image && orientation != 1) {
        if (auto turned = turn_upright(image.value(), orientation); !turned) {
            return turned.error();
        }
    }
    return image;
}

}  // namespace files::decoders
