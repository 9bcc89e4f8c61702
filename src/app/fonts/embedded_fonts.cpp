// Accessors over the arrays that cmake/embed.cmake generates at build time.
#include "app/fonts/embedded_fonts.hpp"

#include "lq_fonts_data.hpp"

namespace app {

// Each accessor pairs a generated array with its matching size constant, so the two names must
// match or callers would read the wrong length.
EmbeddedFile dejavu_sans() {
    return {lq_fonts_data::dejavu_sans, lq_fonts_data::dejavu_sans_size};
}
EmbeddedFile dejavu_sans_bold() {
    return {lq_fonts_data::dejavu_sans_bold, lq_fonts_data::dejavu_sans_bold_size};
}
EmbeddedFile dejavu_sans_mono() {
    return {lq_fonts_data::dejavu_sans_mono, lq_fonts_data::dejavu_sans_mono_size};
}
EmbeddedFile symbols() {
    return {lq_fonts_data::symbols, lq_fonts_data::symbols_size};
}
// Returns the PNG file's encoded bytes, not decoded pixels; the caller must decode them.
EmbeddedFile icon_png() {
    return {lq_fonts_data::icon_png, lq_fonts_data::icon_png_size};
}

}  // namespace app
