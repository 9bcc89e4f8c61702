// Reads PNG, BMP and JPEG files into RGBA8 pixel buffers, refusing anything that would need
// more than the decoding limit before allocating it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <utility>

#include "base/pixel_buffer.hpp"
#include "base/result.hpp"

namespace files {

enum class ImageFormat : std::uint8_t { Png, Bmp, Jpeg };

inline constexpr std::uint64_t IMAGE_DECODE_LIMIT = std::uint64_t{512} << 20;  // 536 870 912 bytes

// Why an image was not read, with the facts its words need; the catalogue words it.
struct ImageError {
    enum class Kind : std::uint8_t {
        Missing,               // path
        Unreadable,            // path, system: the system refused to open or read it
        ChangedWhileRead,      // path: shorter than it was a moment ago
        Folder,                // path
        NotRegular,            // path: a FIFO, socket or device
        NoExtension,           // and no image signature to go by
        UnsupportedExtension,  // detail: the extension, without its dot
        Empty,                 // path, or none for bytes given without a file
        FileTooLarge,          // size: the file's bytes
        UnknownFormat,         // no decoder for the format asked for
        TooLarge,              // width × height needs need_mib MiB of pixels; limit_mib allowed
        TooLargeJpegScans,     // the same for a JPEG in several scans; progressive says how,
                               // more_than that need_mib is a floor
        OutOfMemory,
        NotFormat,              // format: its signature is not at the start
        Damaged,                // format, damage: which fault the decoder found
        PngChunksTooLarge,      // ancillary chunks past the reader's bounds
        JpegFileTooLarge,       // more bytes than the decoder takes
        JpegUnsupportedCoding,  // a coding process the decoder does not read
        JpegPrecision,          // size: bits per sample, not 8
        BmpOs2Compressed,       // a compressed OS/2 bitmap
        BmpCompression,         // detail: the compression's name
        BmpBitsPerPixel,        // size: bits per pixel
    };
    // What is wrong with a damaged file, as far as its decoder can tell.
    enum class Damage : std::uint8_t {
        Data,                      // nothing more precise
        EndsEarly,                 // the file ends before the image does
        EndsInHeader,              // BMP
        UnknownHeaderSize,         // BMP; size: the header's length
        BadDimensions,             // BMP
        MissingPixels,             // BMP
        PaletteOutsideFile,        // BMP
        BadChannelMask,            // BMP
        EndsBeforeIend,            // PNG
        BadChunkType,              // PNG
        EndsInChunk,               // PNG; detail: the chunk's type
        BadChunkCrc,               // PNG; detail: the chunk's type, when known
        IdatTooShort,              // PNG: the compressed rows end before the last one
        BadCompressedData,         // PNG: the compressed rows do not inflate
        BadRowFilter,              // PNG
        BadImageHeader,            // PNG
        BadChunkOrder,             // PNG: chunks misplaced, duplicated or the wrong size
        UnknownCriticalChunk,      // PNG
        BadPaletteOrTransparency,  // PNG
        BadAncillaryChunk,         // PNG
        ScanCutShort,              // JPEG: the data stops before the end of a scan
        BadScanData,               // JPEG
        BadTables,                 // JPEG: coding tables missing or wrong
        BadStructure,              // JPEG: markers out of place
        BadGeometry,               // JPEG: dimensions, components or sampling
        TooManyScans,              // JPEG; size: the most progressive scans read
        MissingComponentScan,      // JPEG; size: the component, from 1
        NoImageHeader,             // JPEG
    };
    Kind kind = Kind::Damaged;
    Damage damage = Damage::Data;
    ImageFormat format = ImageFormat::Png;
    std::filesystem::path path{};
    std::error_code system{};
    std::uint64_t size = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t need_mib = 0;
    std::uint64_t limit_mib = 0;
    bool progressive = false;
    bool more_than = false;  // need_mib is a floor: more is needed
    std::string detail{};

    [[nodiscard]] static ImageError of(Kind kind) { return ImageError{.kind = kind}; }
    [[nodiscard]] static ImageError out_of_memory() { return of(Kind::OutOfMemory); }
    [[nodiscard]] static ImageError at(Kind kind, std::filesystem::path path,
                                       std::error_code system = {}) {
        return ImageError{.kind = kind, .path = std::move(path), .system = system};
    }
    [[nodiscard]] static ImageError damaged(ImageFormat format, Damage damage,
                                            std::uint64_t size = 0, std::string detail = {}) {
        return ImageError{.kind = Kind::Damaged,
                          .damage = damage,
                          .format = format,
                          .size = size,
                          .detail = std::move(detail)};
    }

    friend bool operator==(const ImageError&, const ImageError&) = default;
};
using ImageResult = base::Result<base::PixelBuffer, ImageError>;

// By the extension, compared without regard to case: png; bmp; jpg, jpeg (and jpe, jfif).
[[nodiscard]] std::optional<ImageFormat> format_for_path(const std::filesystem::path& path);

// By the first bytes: the PNG signature, FF D8 FF for JPEG, "BM" and a BMP header for BMP.
[[nodiscard]] std::optional<ImageFormat> format_for_signature(std::span<const std::uint8_t> bytes);

// Covers are hidden in as a viewer shows them, turned by a JPEG's EXIF Orientation tag; images
// read for a message keep the pixel order the message was written in.
enum class Orientation : std::uint8_t { AsStored, Upright };

struct DecodeOptions {
    std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT;
    // When set, only the first rows (at least this many) need to be decoded; the buffer then
    // holds those rows only (height says how many). Readers that cannot stop early decode all.
    std::optional<std::uint32_t> rows_needed{};
    // Only JPEG carries the tag, and JPEG is always decoded whole.
    Orientation orientation = Orientation::AsStored;
};

// Samples come out exactly as stored: alpha 255 where the source has none, 16-bit samples
// reduced to 8 bits, palette, grey, tRNS and CMYK expanded; never gamma or colour profiles.
[[nodiscard]] ImageResult decode_image(std::span<const std::uint8_t> bytes, ImageFormat format,
                                       const DecodeOptions& options = {});

// An image file's bytes and its format (by signature, else by extension), after every check
// on the file itself.
// Decoding it with decode_image gives what read_image_file gives; callers that decode the
// same file more than once read it only once.
struct EncodedImage {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    ImageFormat format = ImageFormat::Png;

    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};
using EncodedResult = base::Result<EncodedImage, ImageError>;

[[nodiscard]] EncodedResult read_encoded_image(const std::filesystem::path& path,
                                               std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT);

// Judges the first rows decoded so far: nullopt when they are enough, otherwise how many rows
// are needed in all, as far as can be told.
using RowsWanted = std::function<std::optional<std::uint64_t>(const base::PixelBuffer&)>;

// Decodes first_rows rows, then as many as `wanted` asks for (at least twice as many each
// time), until `wanted` is content or the image is whole. Formats that always decode whole
// (interlaced PNG, JPEG, RLE BMP) are decoded once.
[[nodiscard]] ImageResult decode_first_rows(const EncodedImage& file, const RowsWanted& wanted,
                                            std::uint32_t first_rows = 16,
                                            std::uint64_t limit_bytes = IMAGE_DECODE_LIMIT);

// Refuses names without an accepted extension; chooses the decoder by the content's
// signature, or by the extension when the content has none of them; reads and decodes.
[[nodiscard]] ImageResult read_image_file(const std::filesystem::path& path,
                                          const DecodeOptions& options = {});

}  // namespace files
