// JPEG through libjpeg(-turbo) into RGBA8; CMYK and YCCK come out as RGB without a colour
// profile. Warnings that mean lost or invented pixels refuse the file; the ones every viewer
// shrugs off, which leave the decoded samples untouched, do not.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "base/number_format.hpp"
#include "files/read/exif_orientation.hpp"
#include "files/read/image_decoders.hpp"
#include "files/read/turn_upright.hpp"

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// The message codes follow jpeglib.h's configuration (arithmetic coding among them).
#include <jerror.h>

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
    int cause;  // libjpeg's message code for what stopped the decode
    // Or ours, when we stopped it: which fault, and its number (a count or a component).
    bool own_fault;
    ImageError::Damage own_damage;
    int own_number;
    // Decoding rows of a single Huffman-coded scan: running out of bytes there is harmless
    // unless the decoder then needs bits that are not there, which it reports on its own.
    bool end_may_be_missing;
    bool ended_early;  // cause already says so, the root cause of whatever follows
    // The first Exif block, in the caller's bytes.
    const JOCTET* exif;
    std::size_t exif_size;
};

ErrorSink& sink_of(j_common_ptr cinfo) {
    return *reinterpret_cast<ErrorSink*>(cinfo->err);
}

[[noreturn]] void fail(j_common_ptr cinfo) {
    ErrorSink& sink = sink_of(cinfo);
    if (!sink.ended_early) {
        sink.cause = cinfo->err->msg_code;
    }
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
        sink.cause = code;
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
        sink.own_fault = true;
        sink.own_damage = ImageError::Damage::TooManyScans;
        sink.own_number = MAX_SCANS;
        std::longjmp(sink.jump, 1);
    }
}

// Notes where the first Exif block lies in the caller's bytes rather than have libjpeg copy
// every APP1 segment: a file may hold thousands of them. jpeg_mem_src holds the whole file,
// so a segment that is not in the buffer runs past its end, which skipping reports.
boolean note_app1(j_decompress_ptr cinfo) {
    jpeg_source_mgr* const src = cinfo->src;
    if (src->bytes_in_buffer < 2) {
        (*src->skip_input_data)(cinfo, static_cast<long>(src->bytes_in_buffer) + 2);
        return TRUE;
    }
    const std::size_t length = std::size_t{src->next_input_byte[0]} << 8 | src->next_input_byte[1];
    if (length < 2) {
        // A bogus length, taken as libjpeg takes it for every other marker: the length field
        // and nothing more, so that a decode with or without this handler gives one answer.
        (*src->skip_input_data)(cinfo, 2);
        return TRUE;
    }
    ErrorSink& sink = sink_of(reinterpret_cast<j_common_ptr>(cinfo));
    if (sink.exif == nullptr && length <= src->bytes_in_buffer &&
        is_exif_block({src->next_input_byte + 2, length - 2})) {
        sink.exif = src->next_input_byte + 2;
        sink.exif_size = length - 2;
    }
    (*src->skip_input_data)(cinfo, static_cast<long>(length));
    return TRUE;
}

enum class Stage : std::uint8_t { Ok, Failed, NoFrame };

// The setjmp stages hold nothing with a destructor.
Stage read_header(j_decompress_ptr cinfo, Bytes bytes, bool keep_app1) {
    if (setjmp(sink_of(reinterpret_cast<j_common_ptr>(cinfo)).jump) != 0) {
        return Stage::Failed;
    }
    if (keep_app1) {
        jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, note_app1);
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
                sink.own_fault = true;
                sink.own_damage = ImageError::Damage::MissingComponentScan;
                sink.own_number = c + 1;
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

// libjpeg's message codes as a few kinds of damage a person can act on, never the library's
// English.
ImageError libjpeg_failure(int code) {
    ImageError::Damage damage = ImageError::Damage::Data;
    switch (code) {
        case JWRN_JPEG_EOF:
        case JERR_INPUT_EOF:
        case JERR_INPUT_EMPTY:
            damage = ImageError::Damage::EndsEarly;
            break;
        case JWRN_HIT_MARKER:
            damage = ImageError::Damage::ScanCutShort;
            break;
        case JWRN_HUFF_BAD_CODE:
#ifdef D_ARITH_CODING_SUPPORTED
        case JWRN_ARITH_BAD_CODE:
#endif
        case JWRN_MUST_RESYNC:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_EXTRANEOUS_DATA:
        case JERR_BAD_DCT_COEF:
        case JERR_MISSING_DATA:
            damage = ImageError::Damage::BadScanData;
            break;
        case JERR_BAD_HUFF_TABLE:
        case JERR_HUFF_CLEN_OVERFLOW:
        case JERR_HUFF_MISSING_CODE:
        case JERR_NO_HUFF_TABLE:
#ifdef D_ARITH_CODING_SUPPORTED
        case JERR_NO_ARITH_TABLE:
#endif
        case JERR_NO_QUANT_TABLE:
        case JERR_DHT_INDEX:
        case JERR_DQT_INDEX:
        case JERR_DAC_INDEX:
        case JERR_DAC_VALUE:
            damage = ImageError::Damage::BadTables;
            break;
        case JERR_BAD_LENGTH:
        case JERR_BAD_COMPONENT_ID:
        case JERR_BAD_PROGRESSION:
        case JERR_SOF_DUPLICATE:
        case JERR_SOF_NO_SOS:
        case JERR_SOI_DUPLICATE:
        case JERR_SOS_NO_SOF:
        case JERR_NO_IMAGE:
        case JERR_NO_SOI:
        case JERR_EOI_EXPECTED:
        case JERR_UNKNOWN_MARKER:
            damage = ImageError::Damage::BadStructure;
            break;
        case JERR_EMPTY_IMAGE:
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
        case JERR_BAD_SAMPLING:
        case JERR_BAD_MCU_SIZE:
        case JERR_COMPONENT_COUNT:
        case JERR_BAD_J_COLORSPACE:
            damage = ImageError::Damage::BadGeometry;
            break;
        case JERR_SOF_UNSUPPORTED:
        case JERR_ARITH_NOTIMPL:
        case JERR_NOTIMPL:
        case JERR_NOT_COMPILED:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_CCIR601_NOTIMPL:
        case JERR_FRACT_SAMPLE_NOTIMPL:
        case JERR_BAD_PRECISION:
            return ImageError::of(ImageError::Kind::JpegUnsupportedCoding);
        default:
            break;
    }
    return ImageError::damaged(ImageFormat::Jpeg, damage);
}

ImageError jpeg_error(Bytes bytes, const ErrorSink& sink) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return ImageError{.kind = ImageError::Kind::NotFormat, .format = ImageFormat::Jpeg};
    }
    if (const int precision = jpeg_precision(bytes); precision != 0 && precision != 8) {
        return ImageError{.kind = ImageError::Kind::JpegPrecision,
                          .size = static_cast<std::uint64_t>(precision)};
    }
    if (sink.own_fault) {
        return ImageError::damaged(ImageFormat::Jpeg, sink.own_damage,
                                   static_cast<std::uint64_t>(sink.own_number));
    }
    return libjpeg_failure(sink.cause);
}

// A file stored in several scans (progressive, or one component a scan) keeps the coefficients
// of the whole image while it is decoded; libjpeg sizes each component's array so.
std::uint64_t coefficient_bytes(j_decompress_ptr cinfo) {
    if (jpeg_has_multiple_scans(cinfo) == FALSE) {
        return 0;
    }
    const auto round_up = [](std::uint64_t n, std::uint64_t step) {
        return (n + step - 1) / step * step;
    };
    std::uint64_t bytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        bytes += round_up(comp.width_in_blocks, static_cast<std::uint64_t>(comp.h_samp_factor)) *
                 round_up(comp.height_in_blocks, static_cast<std::uint64_t>(comp.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return bytes;
}

// Bytes for the pixels and the decoder's own memory together: the limit on the pixels plus what
// the decoder may hold besides.
std::uint64_t decode_budget(std::uint64_t pixel_limit) {
    return pixel_limit > UINT64_MAX - DECODER_WORK_LIMIT ? UINT64_MAX
                                                         : pixel_limit + DECODER_WORK_LIMIT;
}

ImageError too_big_to_decode(j_decompress_ptr cinfo, std::uint64_t need_mib, bool more_than,
                             std::uint64_t budget) {
    return ImageError{.kind = ImageError::Kind::TooLargeJpegScans,
                      .width = cinfo->image_width,
                      .height = cinfo->image_height,
                      .need_mib = need_mib,
                      .limit_mib = budget / MIB,
                      .progressive = cinfo->progressive_mode != FALSE,
                      .more_than = more_than};
}

// Refuses, before libjpeg allocates anything large, a file whose coefficients would not fit
// beside its pixels; then has libjpeg itself keep to what is left, which it checks when it
// lays out those arrays, counting the rows it holds as well.
std::optional<ImageError> limit_decoder_memory(j_decompress_ptr cinfo, std::uint64_t pixel_bytes,
                                               std::uint64_t pixel_limit) {
    const std::uint64_t budget = decode_budget(pixel_limit);
    const std::uint64_t need = pixel_bytes + coefficient_bytes(cinfo);
    if (need > budget) {
        return too_big_to_decode(cinfo, (need + MIB - 1) / MIB, false, budget);
    }
    cinfo->mem->max_memory_to_use =
        static_cast<long>(std::min<std::uint64_t>(budget - pixel_bytes, LONG_MAX));
    return std::nullopt;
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
    [[nodiscard]] std::span<const std::uint8_t> exif() const {
        return {sink_.exif, sink_.exif_size};
    }

    // Why the last stage failed, in the reader's words.
    [[nodiscard]] ImageError failure(Bytes bytes, std::uint64_t pixel_limit) {
        switch (sink_.cause) {
            case JERR_OUT_OF_MEMORY:
                return ImageError::out_of_memory();
            case JERR_NO_BACKING_STORE:  // over max_memory_to_use
                return too_big_to_decode(&cinfo_, decode_budget(pixel_limit) / MIB, true,
                                         decode_budget(pixel_limit));
            default:
                return jpeg_error(bytes, sink_);
        }
    }

  private:
    ErrorSink sink_{};
    jpeg_decompress_struct cinfo_{};
    bool created_ = false;
};

// Decodes rows as they are asked for; libjpeg holds only its row buffers meanwhile (a file
// stored in several scans keeps its coefficients, as it must, within the decoder's limit).
class JpegRows final : public RowDecoder {
  public:
    JpegRows(Bytes bytes, std::unique_ptr<Decompressor> jpeg, bool cmyk, std::uint64_t limit)
        : RowDecoder(jpeg->get()->image_width, jpeg->get()->image_height),
          bytes_(bytes),
          jpeg_(std::move(jpeg)),
          cmyk_(cmyk),
          limit_(limit) {}

    [[nodiscard]] bool may_be_translucent() const override { return false; }

    [[nodiscard]] std::optional<ImageError> start() {
        if (decoders::start(jpeg_->get()) != Stage::Ok) {
            return jpeg_->failure(bytes_, limit_);
        }
        return std::nullopt;
    }

    std::optional<ImageError> read(std::uint8_t* out, std::uint32_t count) override {
        const std::size_t stride = std::size_t{4} * width();
        if (read_rows(jpeg_->get(), out, stride, count) != Stage::Ok) {
            return jpeg_->failure(bytes_, limit_);
        }
        if (cmyk_) {
            cmyk_to_rgba({out, stride * count});
        }
        return std::nullopt;
    }

  private:
    Bytes bytes_;
    std::unique_ptr<Decompressor> jpeg_;
    bool cmyk_;
    std::uint64_t limit_;
};

// The header read, the output set up and the decoder's memory bounded, not yet started; the
// Exif orientation when it is asked for.
base::Result<std::unique_ptr<JpegRows>, ImageError> open_stored(Bytes bytes,
                                                                const DecodeOptions& options,
                                                                std::uint8_t& orientation) {
    if (bytes.size() > ULONG_MAX) {
        return ImageError::of(ImageError::Kind::JpegFileTooLarge);
    }
    auto jpeg = std::make_unique<Decompressor>();
    if (!jpeg->create()) {
        return ImageError::out_of_memory();
    }
    jpeg_decompress_struct* const cinfo = jpeg->get();
    const bool upright = options.orientation == Orientation::Upright;
    switch (read_header(cinfo, bytes, upright)) {
        case Stage::Failed:
            return jpeg->failure(bytes, options.limit_bytes);
        case Stage::NoFrame:
            return ImageError::damaged(ImageFormat::Jpeg, ImageError::Damage::NoImageHeader);
        case Stage::Ok:
            break;
    }
    if (upright && !jpeg->exif().empty()) {
        orientation = exif_orientation(jpeg->exif());
    }
    const auto size = rgba_size(cinfo->image_width, cinfo->image_height, options.limit_bytes);
    if (!size) {
        return size.error();
    }
    if (auto refused = limit_decoder_memory(cinfo, size.value(), options.limit_bytes)) {
        return *refused;
    }
    // libjpeg gives CMYK and YCCK images only as CMYK, also four bytes a pixel.
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    return std::make_unique<JpegRows>(bytes, std::move(jpeg), cmyk, options.limit_bytes);
}

// The pixels as stored, and the Exif orientation when it is asked for. The decoder starts
// before the pixels are allocated, so a file it refuses never costs them.
ImageResult decode_stored(Bytes bytes, const DecodeOptions& options, std::uint8_t& orientation) {
    auto opened = open_stored(bytes, options, orientation);
    if (!opened) {
        return opened.error();
    }
    JpegRows& rows = *opened.value();
    if (auto error = rows.start()) {
        return *error;
    }
    PixelBuffer out{rows.width(), rows.height(),
                    PixelBytes(std::size_t{4} * rows.width() * rows.height())};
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
