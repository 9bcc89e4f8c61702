// The text field's editing on UTF-8 byte offsets: character and word moves, edits, and the
// history that undoes them a typed word at a time.
#include "app/state/text_editor.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "app/state/wiped_text.hpp"

namespace app {

namespace {

constexpr std::size_t UNDO_DEPTH = 256;
constexpr std::size_t UNDO_BYTES = std::size_t{64} << 20;

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

struct Decoded {
    char32_t c;
    std::size_t size;
};

// The character at the start of s (not empty). A malformed one reads as U+FFFD and takes its
// lead byte plus as many of the bytes it announced as are there and not zero, valid or not:
// the toolkit reads text that way, and pasting always has.
Decoded decode_first(std::string_view s) {
    const auto byte = [&](std::size_t k) -> char32_t {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0U;
    };
    const char32_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t size = 0;
    char32_t c = 0;
    char32_t least = 0;  // below it the encoding is overlong
    if (lead >= 0xC0 && lead < 0xE0) {
        size = 2;
        c = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3;
        c = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        size = 4;
        c = lead & 0x07U;
        least = 0x10000;
    } else {
        return {REPLACEMENT, 1};
    }
    bool valid = true;
    for (std::size_t k = 1; k < size; ++k) {
        valid = valid && (byte(k) & 0xC0U) == 0x80U;
        c = (c << 6U) | (byte(k) & 0x3FU);
    }
    if (valid && c >= least && c <= LAST_CODE_POINT && (c < 0xD800 || c > 0xDFFF)) {
        return {c, size};
    }
    std::size_t present = 1;
    for (std::size_t k = 1; k < 4; ++k) {
        present += byte(k) != 0 ? 1 : 0;
    }
    return {REPLACEMENT, std::min(size, present)};
}

struct Range {
    char32_t first;
    char32_t last;
};

// Characters past ASCII that part words: spaces, punctuation and the symbols of the blocks
// text is written with. Connector punctuation stays in words, as '_' does.
constexpr std::array NON_WORD = {
    Range{0x0080, 0x00A9},  // C1 controls, no-break space, ¡ ¢ £ ¤ ¥ ¦ § ¨ ©
    Range{0x00AB, 0x00AC},  // « ¬
    Range{0x00AE, 0x00B1},  // ® ¯ ° ±
    Range{0x00B4, 0x00B4},  // ´
    Range{0x00B6, 0x00B8},  // ¶ · ¸
    Range{0x00BB, 0x00BB},  // »
    Range{0x00BF, 0x00BF},  // ¿
    Range{0x00D7, 0x00D7},  // ×
    Range{0x00F7, 0x00F7},  // ÷
    Range{0x037E, 0x037E},  // Greek question mark
    Range{0x0387, 0x0387},  // Greek ano teleia
    Range{0x055A, 0x055F},  // Armenian punctuation
    Range{0x0589, 0x058A},
    Range{0x05BE, 0x05BE},  // Hebrew maqaf, paseq, sof pasuq, nun hafukha, geresh, gershayim
    Range{0x05C0, 0x05C0},
    Range{0x05C3, 0x05C3},
    Range{0x05C6, 0x05C6},
    Range{0x05F3, 0x05F4},
    Range{0x060C, 0x060D},  // Arabic comma, semicolon, question mark, percent, full stop
    Range{0x061B, 0x061B},
    Range{0x061D, 0x061F},
    Range{0x066A, 0x066D},
    Range{0x06D4, 0x06D4},
    Range{0x0964, 0x0965},  // danda
    Range{0x0E4F, 0x0E4F},  // Thai
    Range{0x0E5A, 0x0E5B},
    Range{0x1680, 0x1680},  // Ogham space
    Range{0x2000, 0x200B},  // spaces of set widths, zero-width space
    Range{0x2010, 0x2029},  // dashes, quotes, bullets, ellipsis, line and paragraph separators
    Range{0x202F, 0x205F},  // narrow no-break space, ‰ ′ ‹ › ‼ ⁄ …, medium mathematical space
    Range{0x20A0, 0x20C0},  // currency signs
    Range{0x2E00, 0x2E2E},  // supplemental punctuation, less the vertical tilde (a letter)
    Range{0x2E30, 0x2E5D},
    Range{0x3000, 0x3004},  // ideographic space, 、 。 〃 〄
    Range{0x3008, 0x3020},  // CJK brackets, 〒 〓 〜 〝 〞 〟 〠
    Range{0x3030, 0x3030},  // 〰
    Range{0x3036, 0x3037},
    Range{0x303D, 0x303F},
    Range{0x30FB, 0x30FB},  // katakana middle dot
    Range{0xFE10, 0xFE19},  // vertical forms
    Range{0xFE30, 0xFE32},  // CJK compatibility forms, less the low lines
    Range{0xFE35, 0xFE4C},
    Range{0xFE50, 0xFE52},  // small forms
    Range{0xFE54, 0xFE66},
    Range{0xFE68, 0xFE6B},
    Range{0xFF01, 0xFF0F},  // full-width ASCII punctuation, less the low line
    Range{0xFF1A, 0xFF20},
    Range{0xFF3B, 0xFF3E},
    Range{0xFF40, 0xFF40},
    Range{0xFF5B, 0xFF65},  // full-width brackets, half-width CJK punctuation
    Range{0xFFE0, 0xFFE6},  // full-width signs
    Range{0xFFE8, 0xFFEE},
};

consteval bool sorted_apart(const auto& ranges) {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first)) {
            return false;
        }
    }
    return true;
}
static_assert(sorted_apart(NON_WORD), "the ranges must be sorted and apart for the search");

// Is the character starting at i (before s's end) a word character?
bool word_at(std::string_view s, std::size_t i) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        return is_word_char(lead);
    }
    return is_word_char(decode_first(s.substr(i, next_char(s, i) - i)).c);
}

}  // namespace

std::size_t next_char(std::string_view s, std::size_t i) {
    if (i >= s.size()) {
        return s.size();
    }
    ++i;
    while (i < s.size() && is_continuation(s[i])) {
        ++i;
    }
    return i;
}

std::size_t prev_char(std::string_view s, std::size_t i) {
    if (i == 0) {
        return 0;
    }
    --i;
    while (i > 0 && is_continuation(s[i])) {
        --i;
    }
    return i;
}

std::size_t char_boundary(std::string_view s, std::size_t i) {
    i = std::min(i, s.size());
    while (i > 0 && i < s.size() && is_continuation(s[i])) {
        --i;
    }
    return i;
}

bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '_';
    }
    const auto* it = std::ranges::lower_bound(NON_WORD, c, {}, &Range::last);
    return it == NON_WORD.end() || c < it->first;
}

std::size_t word_left(std::string_view s, std::size_t i) {
    while (i > 0 && !word_at(s, prev_char(s, i))) {
        i = prev_char(s, i);
    }
    while (i > 0 && word_at(s, prev_char(s, i))) {
        i = prev_char(s, i);
    }
    return i;
}

std::size_t word_right(std::string_view s, std::size_t i) {
    while (i < s.size() && word_at(s, i)) {
        i = next_char(s, i);
    }
    while (i < s.size() && !word_at(s, i)) {
        i = next_char(s, i);
    }
    return i;
}

void append_utf8(std::string& out, char32_t c) {
    const auto unit = [](char32_t bits) { return static_cast<char>(bits); };
    if (c < 0x80) {
        out += unit(c);
    } else if (c < 0x800) {
        out += unit(0xC0U | (c >> 6U));
        out += unit(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        out += unit(0xE0U | (c >> 12U));
        out += unit(0x80U | ((c >> 6U) & 0x3FU));
        out += unit(0x80U | (c & 0x3FU));
    } else if (c <= LAST_CODE_POINT) {
        out += unit(0xF0U | (c >> 18U));
        out += unit(0x80U | ((c >> 12U) & 0x3FU));
        out += unit(0x80U | ((c >> 6U) & 0x3FU));
        out += unit(0x80U | (c & 0x3FU));
    }
}

bool typeable(char32_t c) {
    if (c == '\n') {
        return true;
    }
    return c >= 0x20 && c != 0x7F && !(c >= 0xE000 && c <= 0xF8FF);
}

std::string clean_paste(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    while (!in.empty()) {
        const Decoded d = decode_first(in);
        in.remove_prefix(d.size);
        if ((d.c < 0x20 && d.c != '\n' && d.c != '\t') || d.c == 0x7F) {
            continue;
        }
        append_utf8(out, d.c);
    }
    return out;
}

Edit::Edit(std::size_t at_, std::string removed_, std::string inserted_, std::size_t cursor,
           std::size_t anchor, bool typing_)
    : at(at_),
      removed(std::move(removed_)),
      inserted(std::move(inserted_)),
      cursor_before(cursor),
      anchor_before(anchor),
      typing(typing_) {}

Edit::~Edit() {
    wipe_text(removed);
    wipe_text(inserted);
}

void EditorState::forget_history() noexcept {
    undo.clear();
    redo.clear();
    undo_bytes = 0;
}

std::string TextEditor::selected() const {
    return text_.substr(st_.sel_min(), st_.sel_max() - st_.sel_min());
}

void TextEditor::place(std::size_t at, bool extend) {
    st_.cursor = at;
    if (!extend) {
        st_.anchor = at;
    }
    if (view_ != nullptr) {
        view_->cursor_placed();
    }
}

void TextEditor::select_all() {
    place(0, false);
    place(text_.size(), true);
}

void TextEditor::select_word_at(std::size_t at) {
    std::size_t from = at;
    std::size_t to = at;
    if (at < text_.size() && word_at(text_, at)) {
        while (from > 0 && word_at(text_, prev_char(text_, from))) {
            from = prev_char(text_, from);
        }
        while (to < text_.size() && word_at(text_, to)) {
            to = next_char(text_, to);
        }
    } else {
        to = next_char(text_, at);
    }
    place(from, false);
    place(to, true);
}

void TextEditor::left(bool word, bool extend) {
    if (st_.has_selection() && !extend) {
        place(st_.sel_min(), false);
    } else {
        place(word ? word_left(text_, st_.cursor) : prev_char(text_, st_.cursor), extend);
    }
}

void TextEditor::right(bool word, bool extend) {
    if (st_.has_selection() && !extend) {
        place(st_.sel_max(), false);
    } else {
        place(word ? word_right(text_, st_.cursor) : next_char(text_, st_.cursor), extend);
    }
}

void TextEditor::replace(std::size_t from, std::size_t to, std::string_view with, bool typing) {
    if (from == to && with.empty()) {
        return;
    }
    Edit e{from, text_.substr(from, to - from), std::string(with), st_.cursor, st_.anchor, typing};
    wiped_replace(text_, from, to - from, with);
    record(std::move(e));
    place(from + with.size(), false);
    changed_ = true;
    text_changed();
}

void TextEditor::type(std::string_view s) {
    replace(st_.sel_min(), st_.sel_max(), s, true);
}

void TextEditor::paste(std::string_view clipboard) {
    const std::string text = clean_paste(clipboard);
    if (!text.empty()) {
        replace(st_.sel_min(), st_.sel_max(), text, false);
    }
}

void TextEditor::erase_selection() {
    replace(st_.sel_min(), st_.sel_max(), {}, false);
}

void TextEditor::backspace(bool word) {
    if (!st_.has_selection()) {
        st_.anchor = word ? word_left(text_, st_.cursor) : prev_char(text_, st_.cursor);
    }
    erase_selection();
}

void TextEditor::forward_delete(bool word) {
    if (!st_.has_selection()) {
        st_.anchor = word ? word_right(text_, st_.cursor) : next_char(text_, st_.cursor);
    }
    erase_selection();
}

void TextEditor::undo() {
    step(st_.undo, st_.redo, true);
}

void TextEditor::redo() {
    step(st_.redo, st_.undo, false);
}

void TextEditor::replaced_from_outside(std::string previous) {
    record(Edit{0, std::move(previous), text_, st_.cursor, st_.anchor, false});
}

void TextEditor::fit_selection() {
    st_.cursor = char_boundary(text_, st_.cursor);
    st_.anchor = char_boundary(text_, st_.anchor);
}

void TextEditor::record(Edit e) {
    st_.redo.clear();
    if (e.typing && !st_.undo.empty()) {
        Edit& last = st_.undo.back();
        const bool contiguous = last.typing && last.removed.empty() && e.removed.empty() &&
                                last.at + last.inserted.size() == e.at;
        const bool new_word = !last.inserted.empty() &&
                              (last.inserted.back() == ' ' || last.inserted.back() == '\n') &&
                              e.inserted.front() != ' ' && e.inserted.front() != '\n';
        if (contiguous && !new_word) {
            wiped_replace(last.inserted, last.inserted.size(), 0, e.inserted);
            st_.undo_bytes += e.inserted.size();
            trim();
            return;
        }
    }
    st_.undo_bytes += e.removed.size() + e.inserted.size();
    st_.undo.push_back(std::move(e));
    trim();
}

void TextEditor::trim() {
    while (st_.undo.size() > 1 && (st_.undo.size() > UNDO_DEPTH || st_.undo_bytes > UNDO_BYTES)) {
        st_.undo_bytes -= st_.undo.front().removed.size() + st_.undo.front().inserted.size();
        st_.undo.pop_front();
    }
}

// Undoes (or redoes) the newest edit of from and files it in to.
void TextEditor::step(std::deque<Edit>& from, std::deque<Edit>& to, bool undoing) {
    if (from.empty()) {
        return;
    }
    Edit e = std::move(from.back());
    from.pop_back();
    if (undoing) {
        wiped_replace(text_, e.at, e.inserted.size(), e.removed);
        st_.undo_bytes -= e.removed.size() + e.inserted.size();
        place(char_boundary(text_, e.anchor_before), false);
        place(char_boundary(text_, e.cursor_before), true);
    } else {
        wiped_replace(text_, e.at, e.removed.size(), e.inserted);
        st_.undo_bytes += e.removed.size() + e.inserted.size();
        place(e.at + e.inserted.size(), false);
    }
    to.push_back(std::move(e));
    changed_ = true;
    text_changed();
}

void TextEditor::text_changed() {
    if (view_ != nullptr) {
        view_->text_changed();
    }
}

}  // namespace app
