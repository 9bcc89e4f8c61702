// The output file's name beside the cover, and paths as texts for messages.
#include <string_view>

#include "files/disk/path_text.hpp"
#include "files/output/output_file.hpp"
#include "files/read/image_reader.hpp"

namespace files {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view OUTPUT_SUFFIX = "_lumenquill.png";
constexpr std::string_view NAMELESS_STEM = "obraz";

fs::path path_from_utf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

fs::path output_path_for(const fs::path& cover_path) {
    fs::path folder = cover_path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // The stem keeps its own bytes (UTF-16 units on Windows): a name that is not valid text
    // must neither be rewritten nor collide with another one rewritten the same way. Only
    // messages show it with U+FFFD. std::filesystem's stem keeps "..", ".name" and "name" whole.
    fs::path::string_type name = cover_path.has_filename() ? cover_path.stem().native()
                                                           : path_from_utf8(NAMELESS_STEM).native();
    name += path_from_utf8(OUTPUT_SUFFIX).native();
    return folder / name;
}

fs::path with_png_extension(const fs::path& chosen) {
    if (format_for_path(chosen) == ImageFormat::Png) {
        return chosen;
    }
    fs::path named = chosen;
    named += ".png";
    return named;
}

std::string file_display_name(const fs::path& path, const std::string& fallback) {
    if (!path.has_filename()) {
        return fallback;
    }
    return files::native_text(path.filename().native());
}

std::string path_display_text(const fs::path& path) {
    return files::path_text(path);
}

}  // namespace files
