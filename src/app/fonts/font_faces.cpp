// FreeType handles: faces opened from bytes in memory, asked for glyphs and rendered.
#include "app/fonts/font_faces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace app {

namespace {

// The bitmap's rows without their padding: pitch may exceed the row's bytes.
std::vector<unsigned char> packed_rows(const FT_Bitmap& bm, std::size_t bytes_per_pixel) {
    // Only width times bytes_per_pixel bytes of each row are pixels; for a 10-pixel-wide gray
    // glyph with a pitch of 12, each row copies 10 bytes and the 2 padding bytes are dropped.
    const std::size_t row_bytes = std::size_t{bm.width} * bytes_per_pixel;
    std::vector<unsigned char> out(row_bytes * bm.rows);
    for (unsigned y = 0; y < bm.rows; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        std::copy(row, row + row_bytes, out.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
    }
    return out;
}

}  // namespace

void FreeTypeLibrary::Done::operator()(FT_LibraryRec_* library) const {
    FT_Done_FreeType(library);
}

// Starts FreeType on the first call; when FT_Init_FreeType fails, library_ stays null, so the next
// call tries again rather than remembering the failure.
FT_LibraryRec_* FreeTypeLibrary::get() {
    if (library_ == nullptr) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) == 0) {
            library_.reset(library);
        }
    }
    return library_.get();
}

void FreeTypeFace::Done::operator()(FT_FaceRec_* face) const {
    FT_Done_Face(face);
}

// The returned face stays empty when the library could not start or FreeType rejects the bytes, so
// callers test it with operator bool.
FreeTypeFace FreeTypeFace::open(FreeTypeLibrary& library, const void* bytes, std::size_t size,
                                int index) {
    FreeTypeFace out;
    FT_Library lib = library.get();
    FT_Face face = nullptr;
    if (lib != nullptr && FT_New_Memory_Face(lib, static_cast<const FT_Byte*>(bytes),
                                             static_cast<FT_Long>(size), index, &face) == 0) {
        out.face_.reset(face);
    }
    return out;
}

bool FreeTypeFace::has_glyph(char32_t c) const {
    return FT_Get_Char_Index(face_.get(), c) != 0;
}

bool FreeTypeFace::scalable() const {
    return FT_IS_SCALABLE(face_.get());
}

bool FreeTypeFace::colour() const {
    return FT_HAS_COLOR(face_.get());
}

bool FreeTypeFace::bitmap_colour() const {
    // True only for a face without outlines that has colour glyphs and at least one stored strike,
    // the kind render_colour draws.
    return !scalable() && colour() && face_->num_fixed_sizes > 0;
}

std::optional<GrayGlyph> FreeTypeFace::render_gray(char32_t c, long height) {
    FT_Face f = face_.get();
    FT_Size_RequestRec request{};
    // A zero width makes FreeType use the requested height for both dimensions.
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = height;
    if (FT_Request_Size(f, &request) != 0 ||
        FT_Load_Char(f, c, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER) != 0) {
        return std::nullopt;
    }
    const FT_Bitmap& bm = f->glyph->bitmap;
    // A glyph with no ink, such as a space, renders as an empty bitmap and is reported as none.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) {
        return std::nullopt;
    }
    GrayGlyph g;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = f->glyph->bitmap_left;
    g.top = f->glyph->bitmap_top;
    // The advance is in 26.6 units; adding 63 before dividing rounds up, so 600 units (9.375 px)
    // become 10 px.
    g.advance = static_cast<float>((f->glyph->advance.x + 63) / 64);
    g.alpha = packed_rows(bm, 1);
    return g;
}

std::optional<ColourBitmap> FreeTypeFace::render_colour(char32_t c) {
    FT_Face f = face_.get();
    // Keeps the tallest stored strike: with heights 64 and 136 at indices 0 and 1, best ends at 1.
    int best = 0;
    for (int i = 1; i < f->num_fixed_sizes; ++i) {
        if (f->available_sizes[i].height > f->available_sizes[best].height) {
            best = i;
        }
    }
    if (FT_Select_Size(f, best) != 0 || FT_Load_Char(f, c, FT_LOAD_COLOR | FT_LOAD_RENDER) != 0) {
        return std::nullopt;
    }
    const FT_Bitmap& bm = f->glyph->bitmap;
    // Only a BGRA rendering counts, so a glyph the face holds only in monochrome gives none.
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA || bm.width == 0 || bm.rows == 0) {
        return std::nullopt;
    }
    ColourBitmap out;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.bgra = packed_rows(bm, 4);
    return out;
}

std::vector<char> read_font_file(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return {};
    }
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // FontBytes carries its size as an int, so a file above INT_MAX bytes is refused like an
    // unreadable one.
    if (in.bad() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return {};
    }
    return bytes;
}

}  // namespace app
