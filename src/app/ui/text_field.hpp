// A multi-line text field of our own on Dear ImGui's drawing and input: wrapped at the field's
// width for display only, edited in place in a std::string of any length.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

struct TextFieldResult {
    bool changed = false;        // the field edited the text in this frame
    bool out_of_memory = false;  // an edit or the layout could not get the memory it needed
    bool hovered = false;
    bool active = false;
    std::string_view shown;  // the part of the text on the lines drawn, valid until it changes
};

// What becomes of the field's history when value is replaced from outside.
enum class OutsideChange : std::uint8_t {
    Forget,    // cleared and wiped: the text may be a revealed message
    Undoable,  // one more step: an imported text can be taken back with Ctrl+Z
};

// The field `size` pixels large at the layout cursor, in the current font, bound to value;
// hint is drawn in the disabled-text colour while value is empty. Tab is not typed: it moves
// the keyboard focus on. scale is pixels per point, for the cursor's width.
TextFieldResult wrapping_text_field(const char* label, const char* hint, std::string& value,
                                    ImVec2 size, float scale,
                                    OutsideChange outside = OutsideChange::Forget);

// From one line's top to the next in a multi-line field in a font of that size, pixels: room
// between the lines makes a long text readable.
[[nodiscard]] inline float multiline_line_pitch(float font_size) {
    return font_size * 1.35F;
}

// The cursor and the other end of the selection, as byte offsets, of the field with that
// item id, once it has been drawn.
struct TextFieldSelection {
    std::size_t cursor = 0;
    std::size_t anchor = 0;
    std::uint64_t revision = 0;  // counts the field's edits and the texts put in from outside
};
[[nodiscard]] std::optional<TextFieldSelection> text_field_selection(ImGuiID id);

// The theme's cursor on the toolkit's own single-line field with that id: call the first
// right before the field, the second right after it, in the field's font. The toolkit's cursor
// is kept in its off phase and the theme's drawn in its place.
void before_single_line_field(ImGuiID id);
void after_single_line_field(ImGuiID id, float scale);

}  // namespace app
