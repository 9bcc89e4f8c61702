// Finds fonts by coverage in one folder, through FreeType: the way on Windows, where the fonts
// folder holds a face made for each script.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/font_finder.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

bool prefers_colour(char32_t c) {
    // Characters with emoji presentation by default: the pictographic planes and the few of
    // the older symbol blocks that Unicode shows as emoji.
    struct Range {
        char32_t first;
        char32_t last;
    };
    static constexpr Range EMOJI[] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0},   {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F},   {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5},   {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5},   {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728},   {0x274E, 0x274E}, {0x2753, 0x2755},
        {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0},   {0x27BF, 0x27BF}, {0x2B1B, 0x2B1C},
        {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x1F000, 0x1FAFF},
    };
    return std::any_of(std::begin(EMOJI), std::end(EMOJI),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return s;
}

bool is_font_file(const std::filesystem::path& p) {
    const std::string ext = lower(p.extension().string());
    return ext == ".ttf" || ext == ".ttc" || ext == ".otf" || ext == ".otc";
}

class FolderFontFinder final : public FontFinder {
  public:
    FolderFontFinder(std::filesystem::path folder, std::vector<std::string> first)
        : folder_(std::move(folder)), first_(std::move(first)) {}
    ~FolderFontFinder() override {
        for (Face& f : faces_) {
            FT_Done_Face(f.face);
        }
        if (library_ != nullptr) {
            FT_Done_FreeType(library_);
        }
    }
    FolderFontFinder(const FolderFontFinder&) = delete;
    FolderFontFinder& operator=(const FolderFontFinder&) = delete;

    std::optional<FontFileFace> font_for(char32_t c) override {
        list_files();
        const bool colour = prefers_colour(c);
        std::optional<FontFileFace> monochrome;
        // The faces opened so far, then more files, one at a time, until one has c.
        for (std::size_t i = 0;;) {
            if (i == faces_.size()) {
                if (!open_next()) {
                    break;
                }
                continue;  // the file may have had no usable face
            }
            const Face& f = faces_[i++];
            if (FT_Get_Char_Index(f.face, c) == 0) {
                continue;
            }
            if (!colour || FT_HAS_COLOR(f.face)) {
                return f.where;
            }
            if (!monochrome) {
                monochrome = f.where;  // unless a colour one comes later
            }
        }
        return monochrome;
    }

  private:
    struct Face {
        FT_Face face;
        FontFileFace where;
    };

    // The folder's font files in the order they are tried; read once.
    void list_files() {
        if (listed_) {
            return;
        }
        listed_ = true;
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (is_font_file(it->path())) {
                files_.push_back(it->path());
            }
        }
        const auto rank = [&](const std::filesystem::path& p) {
            const std::string name = lower(p.filename().string());
            for (std::size_t i = 0; i < first_.size(); ++i) {
                if (lower(first_[i]) == name) {
                    return i;
                }
            }
            return first_.size();
        };
        std::sort(files_.begin(), files_.end(), [&](const auto& a, const auto& b) {
            const std::size_t ra = rank(a);
            const std::size_t rb = rank(b);
            return ra != rb ? ra < rb : a.filename() < b.filename();
        });
    }

    // Opens every face of the next file not yet opened; false when none is left.
    bool open_next() {
        if (library_ == nullptr || next_file_ == files_.size()) {
            return false;
        }
        const std::string path = files_[next_file_++].string();
        FT_Long count = 1;
        for (FT_Long i = 0; i < count; ++i) {
            FT_Face face = nullptr;
            if (FT_New_Face(library_, path.c_str(), i, &face) != 0) {
                break;
            }
            count = face->num_faces;
            if (!FT_IS_SCALABLE(face) && !FT_HAS_COLOR(face)) {
                FT_Done_Face(face);  // bitmap-only text fonts come in one size
                continue;
            }
            faces_.push_back({face, {path, static_cast<int>(i)}});
        }
        return true;
    }

    std::filesystem::path folder_;
    std::vector<std::string> first_;
    FT_Library library_ = nullptr;
    std::vector<std::filesystem::path> files_;
    std::size_t next_file_ = 0;
    std::vector<Face> faces_;
    bool listed_ = false;
};

}  // namespace

std::unique_ptr<FontFinder> folder_font_finder(std::filesystem::path folder,
                                               std::vector<std::string> first) {
    return std::make_unique<FolderFontFinder>(std::move(folder), std::move(first));
}

#ifdef _WIN32
std::unique_ptr<FontFinder> system_font_finder() {
    wchar_t windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::filesystem::path folder = n > 0 && n < MAX_PATH
                                             ? std::filesystem::path(windows) / "Fonts"
                                             : std::filesystem::path(LR"(C:\Windows\Fonts)");
    // Emoji and symbols, then the faces made for Chinese, Japanese, Korean and the scripts of
    // India, then the broad ones.
    return folder_font_finder(folder, {"seguiemj.ttf", "seguisym.ttf", "msyh.ttc", "YuGothM.ttc",
                                       "malgun.ttf", "Nirmala.ttf", "LeelawUI.ttf", "ebrima.ttf",
                                       "gadugi.ttf", "himalaya.ttf", "mmrtext.ttf", "msjh.ttc",
                                       "segoeui.ttf", "seguihis.ttf", "arial.ttf", "simsun.ttc"});
}
#endif

}  // namespace platform
