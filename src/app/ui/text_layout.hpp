// Where a text breaks into visual lines in a field of a given width: a cache of line starts,
// kept in step with the text by re-wrapping only around what changed. Display only: the text
// itself is never touched.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <string>
#include <vector>

namespace app {

// Advances of one font at one size, as the toolkit draws them ('\r' takes no room).
struct TextMetrics {
    const ImFont* font = nullptr;
    float size = 0.0F;
    int glyphs = 0;  // glyphs baked: more characters may since have real advances

    [[nodiscard]] float advance(unsigned int c) const {
        if (c == '\r') {
            return 0.0F;
        }
        return font->GetCharAdvance(static_cast<ImWchar>(c)) * size / font->FontSize;
    }
    bool operator==(const TextMetrics&) const = default;
};

// Lines break at spaces where possible (not at one between two digits, which groups a number)
// and inside a word only when the word alone is wider than the field; spaces at a break stay at the
// end of the line they follow (they take no room there). A line feed always breaks and belongs to
// the line it ends.
class WrappedText {
  public:
    WrappedText() = default;
    // Its copy of the text may be a revealed message: wiped when it goes.
    ~WrappedText();
    WrappedText(const WrappedText&) = default;
    WrappedText& operator=(const WrappedText&) = default;
    WrappedText(WrappedText&&) noexcept = default;
    WrappedText& operator=(WrappedText&&) noexcept = default;

    struct Update {
        bool text_changed = false;  // the text differs from the one laid out last time
        bool relaid = false;        // any line was re-wrapped
    };
    // Brings the lines in step with text laid out `width` pixels wide. Only the lines around
    // a change are re-wrapped; everything is when the metrics or the width changed. The text
    // laid out before goes to *previous when given, and is wiped otherwise. Throws
    // std::bad_alloc with nothing changed.
    Update update(const std::string& text, const TextMetrics& metrics, float width,
                  std::string* previous = nullptr);

    [[nodiscard]] std::size_t line_count() const { return starts_.size(); }
    [[nodiscard]] std::size_t line_start(std::size_t line) const { return starts_[line]; }
    // Where the line's text ends: before its line feed, or where the next line starts.
    [[nodiscard]] std::size_t line_end(std::size_t line) const;
    // True when the line goes on in the next one without a line feed between them.
    [[nodiscard]] bool wraps(std::size_t line) const;
    // The visual line holding byte offset at. An offset where a line wraps is both the end of
    // one line and the start of the next: at_line_end picks the earlier.
    [[nodiscard]] std::size_t line_of(std::size_t at, bool at_line_end = false) const;
    // Pixels from the line's left edge to byte offset at on it.
    [[nodiscard]] float x_of(std::size_t line, std::size_t at) const;
    // The character boundary on line nearest to x pixels from its left edge.
    [[nodiscard]] std::size_t offset_at(std::size_t line, float x) const;
    // The text the lines were made for.
    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    void take_text(std::string next, std::string* previous);

    std::string text_;
    std::vector<std::size_t> starts_{0};
    TextMetrics metrics_;
    float width_ = -1.0F;
};

}  // namespace app
