// The atlas's font files in FreeType: which glyphs they have, and installed fonts opened on the
// plan's demand.
#include "app/fonts/font_files.hpp"

#include <algorithm>
#include <utility>

#include "app/fonts/embedded_fonts.hpp"

namespace app {

namespace {

// Narrows the embedded size to int for FontBytes; the face index stays 0.
FontBytes embedded(EmbeddedFile file, const char* name) {
    return {file.data, static_cast<int>(file.size), name};
}

// The result points into the vector, so it is valid only while that vector is neither moved nor
// resized.
FontBytes in_memory(const std::vector<char>& bytes, const char* name) {
    return {bytes.data(), static_cast<int>(bytes.size()), name};
}

}  // namespace

// The name pointer refers to this face's own string, and the collection index comes from where the
// finder located the font.
FontBytes InstalledFace::font_bytes() const {
    return {bytes.data(), static_cast<int>(bytes.size()), name.c_str(), where.index};
}

const ColourBitmap* InstalledFace::colour_bitmap(char32_t c) {
    // A cached entry answers at once, with null for one of width 0.
    if (const auto it = bitmaps.find(c); it != bitmaps.end()) {
        return it->second.width > 0 ? &it->second : nullptr;
    }
    ColourBitmap& out = bitmaps[c];  // kept empty when there is none: not tried again
    if (auto rendered = face.render_colour(c)) {
        out = std::move(*rendered);
        return &out;
    }
    return nullptr;
}

FontFiles::FontFiles(std::vector<char> system_proportional, std::vector<char> system_monospace)
    : proportional_(std::move(system_proportional)), monospace_(std::move(system_monospace)) {}

std::vector<ChainFile> FontFiles::chain(FontFace face) const {
    // A system file joins the chain only while system files are usable and its bytes are
    // non-empty.
    return face_chain(face, system_usable_ && !proportional_.empty(),
                      system_usable_ && !monospace_.empty());
}

FontBytes FontFiles::bytes(FontFile file) const {
    switch (file) {
        case FontFile::SystemProportional:
            // After drop_system_files both system cases give an empty FontBytes: null data and
            // size 0.
            return system_usable_ ? in_memory(proportional_, "system proportional") : FontBytes{};
        case FontFile::SystemMonospace:
            return system_usable_ ? in_memory(monospace_, "system monospace") : FontBytes{};
        case FontFile::DejaVuSans:
            return embedded(dejavu_sans(), "DejaVu Sans");
        case FontFile::DejaVuSansBold:
            return embedded(dejavu_sans_bold(), "DejaVu Sans Bold");
        case FontFile::DejaVuSansMono:
            return embedded(dejavu_sans_mono(), "DejaVu Sans Mono");
        case FontFile::Symbols:
            return embedded(symbols(), "symbols");
    }
    return {};
}

bool FontFiles::uses_system_files() const {
    return system_usable_ && (!proportional_.empty() || !monospace_.empty());
}

void FontFiles::drop_system_files() {
    // Clearing faces_open_ makes the next face_has reopen each chain, now without the system
    // files.
    system_usable_ = false;
    faces_open_ = false;
}

std::optional<GrayGlyph> FontFiles::render_replacement(FontFace face, long height) {
    // Each face opens its replacement font on first use and keeps it, Regular using DejaVu Sans;
    // when opening fails nothing is kept, so the next call tries again.
    FreeTypeFace& f = replacement_faces_.at(static_cast<std::size_t>(face));
    if (!f) {
        const EmbeddedFile file = face == FontFace::Bold   ? dejavu_sans_bold()
                                  : face == FontFace::Mono ? dejavu_sans_mono()
                                                           : dejavu_sans();
        f = FreeTypeFace::open(library_, file.data, file.size, 0);
        if (!f) {
            return std::nullopt;
        }
    }
    return f.render_gray(0xFFFD, height);
}

bool FontFiles::face_has(FontFace face, char32_t c) {
    // When FreeType cannot start, the chains stay empty and every face reports the character
    // missing.
    open_faces();
    const auto& files = face_files_.at(static_cast<std::size_t>(face));
    return std::any_of(files.begin(), files.end(),
                       [&](const FreeTypeFace& f) { return f.has_glyph(c); });
}

bool FontFiles::installed_has(std::size_t i, char32_t c) {
    // i counts installed fonts in the order open_installed accepted them, which is the order
    // FontPlan appends to its own list, so both lists share indices.
    return installed_.at(i)->face.has_glyph(c);
}

std::optional<InstalledFont> FontFiles::open_installed(const platform::FontFileFace& where,
                                                       char32_t c) {
    auto f = std::make_unique<InstalledFace>();
    f->where = where;
    // Nothing is kept for a file that is empty, unreadable, rejected by FreeType or unfit: the
    // unique_ptr frees it on return.
    f->bytes = read_font_file(where.path);
    if (f->bytes.empty()) {
        return std::nullopt;
    }
    f->face = FreeTypeFace::open(library_, f->bytes.data(), f->bytes.size(), where.index);
    if (!f->face) {
        return std::nullopt;
    }
    f->colour = f->face.colour();
    f->bitmap_colour = f->face.bitmap_colour();
    // find_last_of gives npos when the path has no separator, and npos + 1 wraps to 0, keeping the
    // whole path; for /usr/share/fonts/a.ttf the name is a.ttf.
    f->name = where.path.substr(where.path.find_last_of("/\\") + 1);
    // A face without outlines is kept only as a colour bitmap font, which the atlas scales itself;
    // a font lacking c is not kept either.
    if ((!f->face.scalable() && !f->bitmap_colour) || !f->face.has_glyph(c)) {
        return std::nullopt;
    }
    const InstalledFont opened{where, f->colour};
    installed_.push_back(std::move(f));
    return opened;
}

// Each face's files, opened for asking which characters they have.
void FontFiles::open_faces() {
    // When FreeType cannot start, faces_open_ stays false, so a later call tries again.
    if (faces_open_ || library_.get() == nullptr) {
        return;
    }
    faces_open_ = true;
    for (std::size_t face = 0; face < FONT_FACE_COUNT; ++face) {
        std::vector<FreeTypeFace>& files = face_files_[face];
        // Drops the faces opened from an earlier chain, such as one that still held the system
        // files.
        files.clear();
        for (const ChainFile& link : chain(static_cast<FontFace>(face))) {
            const FontBytes b = bytes(link.file);
            // A file FreeType rejects is skipped, so the rest of the chain answers for the face.
            if (FreeTypeFace opened = FreeTypeFace::open(
                    library_, b.data, static_cast<std::size_t>(b.size), b.index)) {
                files.push_back(std::move(opened));
            }
        }
    }
}

}  // namespace app
