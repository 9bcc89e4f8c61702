// Finds fonts through fontconfig: the system's own order of preference for sans-serif text,
// searched by each font's coverage.
#include <fontconfig/fontconfig.h>

#include "platform/font_finder.hpp"

namespace platform {

namespace {

class FontconfigFinder final : public FontFinder {
  public:
    FontconfigFinder() = default;
    ~FontconfigFinder() override {
        if (sorted_ != nullptr) {
            FcFontSetDestroy(sorted_);
        }
        if (config_ != nullptr) {
            FcConfigDestroy(config_);
        }
    }
    FontconfigFinder(const FontconfigFinder&) = delete;
    FontconfigFinder& operator=(const FontconfigFinder&) = delete;

    std::optional<FontFileFace> font_for(char32_t c) override {
        if (!load()) {
            return std::nullopt;
        }
        const bool colour = prefers_colour(c);
        std::optional<FontFileFace> monochrome;
        for (int i = 0; i < sorted_->nfont; ++i) {
            FcPattern* font = sorted_->fonts[i];
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch ||
                FcCharSetHasChar(charset, static_cast<FcChar32>(c)) == FcFalse) {
                continue;
            }
            FcBool scalable = FcTrue;
            FcBool has_colour = FcFalse;
            FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
            FcPatternGetBool(font, FC_COLOR, 0, &has_colour);
            if (scalable == FcFalse && has_colour == FcFalse) {
                continue;  // bitmap-only text fonts come in one size
            }
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
                continue;
            }
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FontFileFace where{reinterpret_cast<const char*>(file), index};
            if (!colour || has_colour == FcTrue) {
                return where;
            }
            if (!monochrome) {
                monochrome = std::move(where);
            }
        }
        return monochrome;
    }

  private:
    // Reading the configuration and font caches takes a while: only when a glyph is missing.
    bool load() {
        if (loaded_) {
            return sorted_ != nullptr;
        }
        loaded_ = true;
        config_ = FcInitLoadConfigAndFonts();
        if (config_ == nullptr) {
            return false;
        }
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (pattern == nullptr) {
            return false;
        }
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        sorted_ = FcFontSort(config_, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        return sorted_ != nullptr;
    }

    FcConfig* config_ = nullptr;
    FcFontSet* sorted_ = nullptr;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<FontFinder> system_font_finder() {
    return std::make_unique<FontconfigFinder>();
}

}  // namespace platform
