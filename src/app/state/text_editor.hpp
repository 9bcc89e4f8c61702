// The editing behind the wrapping text field, without any toolkit: a cursor and selection as
// UTF-8 byte offsets into a std::string, word moves, and an undo history that wipes what it held.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace app {

// The boundary after (before) the character at i; s.size() (0) at the ends.
[[nodiscard]] std::size_t next_char(std::string_view s, std::size_t i);
[[nodiscard]] std::size_t prev_char(std::string_view s, std::size_t i);
// i moved back to the start of the character it falls in.
[[nodiscard]] std::size_t char_boundary(std::string_view s, std::size_t i);

// Letters and digits of any script, marks and '_' make words; spaces, punctuation and symbols
// of ASCII, Latin-1, the General and Supplemental Punctuation blocks, currency signs and
// CJK and full-width punctuation part them. Any other character counts as a letter.
[[nodiscard]] bool is_word_char(char32_t c);
// Back over the separators before i, then over the word before them.
[[nodiscard]] std::size_t word_left(std::string_view s, std::size_t i);
// Over the word at i, then over the separators after it: to the next word's start.
[[nodiscard]] std::size_t word_right(std::string_view s, std::size_t i);

// Appends c as UTF-8; nothing for a value past the last code point.
void append_utf8(std::string& out, char32_t c);
// A typed character is kept unless it is a control or private-use one (some systems send
// function keys as such).
[[nodiscard]] bool typeable(char32_t c);
// Pasted text as valid UTF-8, line feeds and tabs kept, other control characters (the '\r' of
// Windows line ends among them) dropped.
[[nodiscard]] std::string clean_paste(std::string_view in);

// One change of the text, for undo and redo. The text may be a revealed message: what an edit
// held is wiped when it goes.
struct Edit {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    std::size_t cursor_before = 0;
    std::size_t anchor_before = 0;
    bool typing = false;  // typed characters: runs of them undo a word at a time

    Edit(std::size_t at_, std::string removed_, std::string inserted_, std::size_t cursor,
         std::size_t anchor, bool typing_);
    ~Edit();
    Edit(const Edit&) = delete;
    Edit& operator=(const Edit&) = delete;
    Edit(Edit&&) noexcept = default;
    Edit& operator=(Edit&&) noexcept = default;
};

// What an editor keeps between the frames it is used in.
struct EditorState {
    std::size_t cursor = 0;
    std::size_t anchor = 0;  // the selection's other end; equal to cursor when none
    std::deque<Edit> undo;
    std::deque<Edit> redo;
    std::size_t undo_bytes = 0;

    [[nodiscard]] std::size_t sel_min() const { return cursor < anchor ? cursor : anchor; }
    [[nodiscard]] std::size_t sel_max() const { return cursor < anchor ? anchor : cursor; }
    [[nodiscard]] bool has_selection() const { return cursor != anchor; }
    // Drops (and wipes) the undo and redo steps.
    void forget_history() noexcept;
};

// What shows the text, told of every placing of the cursor and every change of the text as it
// happens, to keep its lines and scrolling in step.
class EditorView {
  public:
    virtual void cursor_placed() = 0;
    virtual void text_changed() = 0;  // may throw std::bad_alloc

  protected:
    EditorView() = default;
    ~EditorView() = default;
    EditorView(const EditorView&) = default;
    EditorView& operator=(const EditorView&) = default;
};

// Edits text in place, with the cursor, selection and history of st. An edit too large for the
// memory left throws std::bad_alloc; the text may then have changed without a history step.
class TextEditor {
  public:
    TextEditor(EditorState& st, std::string& text, EditorView* view = nullptr)
        : st_(st), text_(text), view_(view) {}

    [[nodiscard]] bool changed() const { return changed_; }
    [[nodiscard]] const std::string& text() const { return text_; }
    [[nodiscard]] std::string selected() const;

    // Moves the cursor to at; extend keeps the selection's other end where it is.
    void place(std::size_t at, bool extend);
    void select_all();
    void select_word_at(std::size_t at);
    void left(bool word, bool extend);
    void right(bool word, bool extend);

    // Replaces [from, to) with `with`, leaving the cursor after it. typing joins the edit to
    // the typed run before it in the history.
    void replace(std::size_t from, std::size_t to, std::string_view with, bool typing);
    void type(std::string_view s);
    void paste(std::string_view clipboard);
    void erase_selection();
    void backspace(bool word);
    void forward_delete(bool word);
    void undo();
    void redo();

    // The text was replaced as a whole from outside, by an import: one undo brings back the
    // text before.
    void replaced_from_outside(std::string previous);
    // After a change from outside: the cursor and the selection's end on character boundaries.
    void fit_selection();

  private:
    void record(Edit e);
    void trim();
    void step(std::deque<Edit>& from, std::deque<Edit>& to, bool undoing);
    void text_changed();

    EditorState& st_;
    std::string& text_;
    EditorView* view_;
    bool changed_ = false;
};

}  // namespace app
