// The font plan: bake sizes, the faces' file chains and where each wanted character comes from.
#include "app/fonts/font_plan.hpp"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// The faces and sizes the window's pages draw with, baked at start. Any other is baked when
// first asked for, the nearest size standing in for one frame; a test keeps this list whole.
struct FaceSize {
    FontFace face;
    float points;
};
// The constructor marks each entry's slot baked, so these sizes go into the first atlas without
// being asked for.
constexpr FaceSize BAKED_AT_START[] = {
    {FontFace::Regular, 24.0F}, {FontFace::Regular, 14.0F}, {FontFace::Regular, 13.5F},
    {FontFace::Regular, 13.0F}, {FontFace::Regular, 12.5F}, {FontFace::Regular, 12.0F},
    {FontFace::Regular, 11.5F}, {FontFace::Regular, 11.0F}, {FontFace::Bold, 24.0F},
    {FontFace::Bold, 22.0F},    {FontFace::Bold, 17.0F},    {FontFace::Bold, 16.0F},
    {FontFace::Bold, 14.0F},    {FontFace::Bold, 13.5F},    {FontFace::Bold, 13.0F},
    {FontFace::Bold, 12.0F},    {FontFace::Bold, 11.5F},    {FontFace::Bold, 11.0F},
    {FontFace::Mono, 12.0F},
};

}  // namespace

// Keeps the available size whose points differ least from size's; the strict less-than gives a tie
// to the earlier index, and the result is none when no size is available.
std::optional<std::size_t> nearest_available(const std::array<bool, TYPE_SCALE.size()>& available,
                                             std::size_t size) {
    std::optional<std::size_t> nearest;
    float distance = 0.0F;
    for (std::size_t i = 0; i < TYPE_SCALE.size(); ++i) {
        const float d = std::abs(TYPE_SCALE[i] - TYPE_SCALE[size]);
        if (available[i] && (!nearest || d < distance)) {
            nearest = i;
            distance = d;
        }
    }
    return nearest;
}

BakeSize bake_size(float target) {
    // Bakes at the whole pixels at or below target, at least 1; the remainder goes into the
    // density passed to FreeType and into the third value, target divided by pixels.
    const float pixels = std::max(1.0F, std::floor(target));
    // FreeType gets the height in 1/64 px, truncated: aim a quarter unit above it.
    const float units = std::round(target * 64.0F);
    // A target of 12.0 gives 768 units, equal to 12 * 64, so it bakes as {12, 1, 1}.
    if (units == pixels * 64.0F) {
        return {pixels, 1.0F, 1.0F};
    }
    // For 13.5: pixels 13, units 864, density 864.25 / 832 (about 1.0388) and target / pixels
    // about 1.0385.
    return {pixels, (units + 0.25F) / (pixels * 64.0F), target / pixels};
}

long freetype_height(const BakeSize& size) {
    // For 13.5 this is 13 * 64 * 864.25 / 832 = 864.25, truncated to 864 units, the rounded
    // target.
    return static_cast<long>(size.pixels * 64.0F * size.density);
}

std::vector<ChainFile> face_chain(FontFace face, bool system_proportional, bool system_monospace) {
    // Each chain starts with the system file while it is in use, then the built-in files, and ends
    // with Symbols; Mono falls back to DejaVu Sans after DejaVu Sans Mono.
    std::vector<ChainFile> chain;
    switch (face) {
        case FontFace::Regular:
            if (system_proportional) {
                chain.push_back({FontFile::SystemProportional});
            }
            chain.push_back({FontFile::DejaVuSans});
            break;
        case FontFace::Bold:
            if (system_proportional) {
                // Bold reuses the system proportional file, flagged true, since SystemFonts holds
                // no bold file.
                chain.push_back({FontFile::SystemProportional, true});
            }
            chain.push_back({FontFile::DejaVuSansBold});
            break;
        case FontFace::Mono:
            if (system_monospace) {
                chain.push_back({FontFile::SystemMonospace});
            }
            chain.push_back({FontFile::DejaVuSansMono});
            chain.push_back({FontFile::DejaVuSans});
            break;
    }
    chain.push_back({FontFile::Symbols});
    return chain;
}

// Turns the sorted set into inclusive runs of consecutive code points: {65, 66, 67, 70} gives (65,
// 67) and (70, 70); an empty set gives no runs.
std::vector<std::pair<char32_t, char32_t>> runs_of(const std::set<char32_t>& chars) {
    std::vector<std::pair<char32_t, char32_t>> runs;
    for (auto it = chars.begin(); it != chars.end();) {
        const char32_t first = *it;
        char32_t last = first;
        while (++it != chars.end() && *it == last + 1) {
            last = *it;
        }
        runs.emplace_back(first, last);
    }
    return runs;
}

FontPlan::FontPlan(platform::FontFinder* finder) : finder_(finder) {
    // Marks the start sizes baked without flagging a bake, unlike ask().
    for (const FaceSize& f : BAKED_AT_START) {
        baked_[slot_of(f.face, size_index(f.points))] = true;
    }
}

void FontPlan::ask(std::size_t slot) {
    // Only the first ask for a slot flags a bake; later asks change nothing.
    if (!baked_.at(slot)) {
        baked_[slot] = true;
        pending_ = true;
        sizes_added_ = true;
    }
}

void FontPlan::want(std::size_t slot, char32_t c) {
    Slot& s = slots_.at(slot);
    // A character is queued once per slot; a repeat finds it in wanted and is ignored, even when
    // it was never placed.
    if (s.wanted.insert(c).second) {
        s.waiting.insert(c);
        pending_ = true;
    }
}

bool FontPlan::place_wanted(GlyphCoverage& coverage) {
    // Every waiting character leaves its queue; one that no source has stays only in wanted, so it
    // is never tried again.
    pending_ = false;
    const bool sizes_added = std::exchange(sizes_added_, false);
    bool placed = false;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        Slot& s = slots_[slot];
        for (const char32_t c : std::exchange(s.waiting, {})) {
            // place comes before the ||, so it runs for every character even after placed turns
            // true.
            placed = place(s, face_of(slot), c, coverage) || placed;
        }
    }
    // True when some character got a source or a size was asked for since the last call.
    return placed || sizes_added;
}

bool FontPlan::place(Slot& slot, FontFace face, char32_t c, GlyphCoverage& coverage) {
    // Emoji in colour where an installed font has them, before the faces' own monochrome ones.
    if (platform::prefers_colour(c)) {
        if (const auto index = installed_for(c, coverage); index && installed_[*index].colour) {
            slot.sources.from_installed[*index].insert(c);
            return true;
        }
    }
    // An emoji whose only installed font is monochrome falls through to the faces, and takes that
    // installed font below only if they lack it.
    if (coverage.face_has(face, c)) {
        slot.sources.from_faces.insert(c);
        return true;
    }
    if (const auto index = installed_for(c, coverage)) {
        slot.sources.from_installed[*index].insert(c);
        return true;
    }
    return false;
}

std::optional<std::size_t> FontPlan::installed_for(char32_t c, GlyphCoverage& coverage) {
    // Answers from found_, misses included, so the finder is asked at most once per character
    // across all slots.
    if (const auto it = found_.find(c); it != found_.end()) {
        return it->second;
    }
    // An emoji takes only a colour font already open; the finder may know a better one.
    const bool colour = platform::prefers_colour(c);
    std::optional<std::size_t> result;
    for (std::size_t i = 0; i < installed_.size() && !result; ++i) {
        if (coverage.installed_has(i, c) && (!colour || installed_[i].colour)) {
            result = i;
        }
    }
    if (!result && finder_ != nullptr) {
        if (const auto where = finder_->font_for(c)) {
            // The finder's font is not checked for colour here; place tests the colour flag
            // itself.
            result = open(*where, c, coverage);
        }
    }
    found_.emplace(c, result);
    return result;
}

std::optional<std::size_t> FontPlan::open(const platform::FontFileFace& where, char32_t c,
                                          GlyphCoverage& coverage) {
    // A font already open is not opened again; if it lacks c the answer is none.
    for (std::size_t i = 0; i < installed_.size(); ++i) {
        if (installed_[i].where == where) {
            if (!coverage.installed_has(i, c)) {
                return std::nullopt;
            }
            return i;
        }
    }
    auto font = coverage.open_installed(where, c);
    if (!font) {
        return std::nullopt;
    }
    installed_.push_back(std::move(*font));
    // The new font takes the next index, the same one the coverage gave it when appending it
    // there.
    return installed_.size() - 1;
}

}  // namespace app
