// Installed fonts that can draw what the built-in faces cannot: emoji, CJK, Indic and other
// scripts. Asked once per missing character; the answer is a font file and a face in it.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct FontFileFace {
    std::string path;
    int index = 0;  // the face in a collection (.ttc)

    bool operator==(const FontFileFace&) const = default;
};

class FontFinder {
  public:
    virtual ~FontFinder() = default;
    // An installed font with a glyph for c, preferring one in colour for emoji; none when no
    // installed font has it.
    [[nodiscard]] virtual std::optional<FontFileFace> font_for(char32_t c) = 0;
};

// Characters shown as emoji by default, for which a colour font is preferred.
[[nodiscard]] bool prefers_colour(char32_t c);

// The fonts of one folder: the named files first, in that order, then the others by name; the
// first whose coverage has the character wins. Files are opened one by one, as far as needed.
[[nodiscard]] std::unique_ptr<FontFinder> folder_font_finder(std::filesystem::path folder,
                                                             std::vector<std::string> first);

// The system's fonts: fontconfig's preference for sans-serif on Linux, the Windows fonts folder
// with the faces made for each script first on Windows.
[[nodiscard]] std::unique_ptr<FontFinder> system_font_finder();

}  // namespace platform
