// The text field's editor without a toolkit: each row gives the text with the cursor as '|' (and
// the selection's other end as '^'), the commands, and the text and selection they leave.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/state/text_editor.hpp"

namespace {

enum class Cmd {
    Backspace,
    Delete,
    WordBackspace,  // Ctrl+Backspace
    WordDelete,     // Ctrl+Delete
    Left,
    Right,
    WordLeft,
    WordRight,
    ShiftWordLeft,
    ShiftWordRight,
    SelectWord,  // a double click at the cursor
    Type,
    Paste,
    Undo,
    Redo,
    Outside,  // the text replaced by an import, which undo can take back
};

struct Step {
    Step(Cmd c, std::string_view a = {}) : cmd(c), arg(a) {}  // implicit: rows list bare commands
    Cmd cmd;
    std::string_view arg;
};

struct Row {
    std::string_view before;
    std::vector<Step> steps;
    std::string_view after;
};

struct Marked {
    std::string text;
    app::EditorState st;
};

Marked parse(std::string_view marked) {
    Marked m;
    bool anchored = false;
    for (const char c : marked) {
        if (c == '|') {
            m.st.cursor = m.text.size();
        } else if (c == '^') {
            m.st.anchor = m.text.size();
            anchored = true;
        } else {
            m.text += c;
        }
    }
    if (!anchored) {
        m.st.anchor = m.st.cursor;
    }
    return m;
}

std::string shown(const std::string& text, const app::EditorState& st) {
    std::string out;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == st.anchor && st.has_selection()) {
            out += '^';
        }
        if (i == st.cursor) {
            out += '|';
        }
        if (i < text.size()) {
            out += text[i];
        }
    }
    return out;
}

void run(app::TextEditor& ed, std::string& text, const app::EditorState& st, const Step& s) {
    switch (s.cmd) {
        case Cmd::Backspace:
            return ed.backspace(false);
        case Cmd::Delete:
            return ed.forward_delete(false);
        case Cmd::WordBackspace:
            return ed.backspace(true);
        case Cmd::WordDelete:
            return ed.forward_delete(true);
        case Cmd::Left:
            return ed.left(false, false);
        case Cmd::Right:
            return ed.right(false, false);
        case Cmd::WordLeft:
            return ed.left(true, false);
        case Cmd::WordRight:
            return ed.right(true, false);
        case Cmd::ShiftWordLeft:
            return ed.left(true, true);
        case Cmd::ShiftWordRight:
            return ed.right(true, true);
        case Cmd::SelectWord:
            return ed.select_word_at(st.cursor);
        case Cmd::Type:
            return ed.type(s.arg);
        case Cmd::Paste:
            return ed.paste(s.arg);
        case Cmd::Undo:
            return ed.undo();
        case Cmd::Redo:
            return ed.redo();
        case Cmd::Outside: {
            std::string previous = text;
            text = s.arg;
            ed.replaced_from_outside(std::move(previous));
            return ed.fit_selection();
        }
    }
}

::testing::AssertionResult after_steps(const Row& row) {
    Marked m = parse(row.before);
    app::TextEditor ed(m.st, m.text);
    for (const Step& s : row.steps) {
        run(ed, m.text, m.st, s);
    }
    if (shown(m.text, m.st) != row.after) {
        return ::testing::AssertionFailure()
               << "\"" << row.before << "\" gave \"" << shown(m.text, m.st) << "\", expected \""
               << row.after << "\"";
    }
    return ::testing::AssertionSuccess();
}

using enum Cmd;

TEST(TextEditor, DeletesByCharacterOrSelection) {
    const Row rows[] = {
        {"ab|c", {Backspace}, "a|c"},
        {"aż|", {Backspace}, "a|"},  // a whole character, not a byte
        {"|abc", {Backspace}, "|abc"},
        {"a|żb", {Delete}, "a|b"},
        {"abc|", {Delete}, "abc|"},
        {"a^bc|d", {Backspace}, "a|d"},
        {"a|bc^d", {Delete}, "a|d"},
        {"a^bc|d", {WordBackspace}, "a|d"},  // a selection goes before any word
        {"a^bc|d", {{Type, "Ż"}}, "aŻ|d"},
        {"a|bc^d", {{Paste, "x\r\ny\x01\xFFz"}}, "ax\ny\uFFFDz|d"},  // no controls, valid UTF-8
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(after_steps(row));
    }
}

// Spaces, punctuation and symbols part words, in any script; other characters make them.
TEST(TextEditor, WordCharacters) {
    for (const char32_t c : {U'a', U'Z', U'5', U'_', U'ą', U'ß', U'Ω', U'я', U'你', U'\u0301',
                             U'\u00B5', U'\u00AD', U'\u200D', U'😀'}) {
        EXPECT_TRUE(app::is_word_char(c)) << static_cast<unsigned>(c);
    }
    for (const char32_t c :
         {U' ',      U'\t',     U'\n', U'.',      U'-',  U'\'', U'$',  U'\u00A0', U'¡',
          U'¿',      U'«',      U'»',  U'„',      U'”',  U'’',  U'–',  U'—',      U'…',
          U'\u2009', U'\u202F', U'€',  U'\u3000', U'、', U'。', U'「', U'！',     U'，'}) {
        EXPECT_FALSE(app::is_word_char(c)) << static_cast<unsigned>(c);
    }
}

TEST(TextEditor, WordMovesAndDeletes) {
    const Row rows[] = {
        // Ctrl+Backspace: back over separators, then over the word before them.
        {"foo bar|", {WordBackspace}, "foo |"},
        {"foo bar  |", {WordBackspace}, "foo |"},
        {"foo, bar.|", {WordBackspace}, "foo, |"},
        {"foo|", {WordBackspace}, "|"},
        {"Powiedział „tak”|", {WordBackspace}, "Powiedział „|"},
        {"tak — nie|", {WordBackspace}, "tak — |"},
        {"tak —|", {WordBackspace}, "|"},
        {"¿Qué?|", {WordBackspace}, "¿|"},
        {"«Oui»|", {WordBackspace}, "«|"},
        {"zażółć gęślą|", {WordBackspace}, "zażółć |"},
        {"a\u00A0b|", {WordBackspace}, "a\u00A0|"},
        {"你好。世界|", {WordBackspace}, "你好。|"},
        // Ctrl+Delete: over the word, then over the separators after it.
        {"|foo bar", {WordDelete}, "|bar"},
        {"foo| bar", {WordDelete}, "foo|bar"},
        {"|„tak” nie", {WordDelete}, "|tak” nie"},
        {"|tak – nie", {WordDelete}, "|nie"},
        {"|x", {WordDelete}, "|"},
        // Ctrl+Right to the next word's start, Ctrl+Left to this or the previous word's start.
        {"|foo, bar", {WordRight}, "foo, |bar"},
        {"|tak – nie", {WordRight}, "tak – |nie"},
        {"|słowo…słowo", {WordRight}, "słowo…|słowo"},
        {"|¡Hola! ¿Qué", {WordRight, WordRight}, "¡Hola! ¿|Qué"},
        {"x|", {WordRight}, "x|"},
        {"foo bar|", {WordLeft}, "foo |bar"},
        {"fo|o bar", {WordLeft}, "|foo bar"},
        {"„tak”|", {WordLeft}, "„|tak”"},
        {"a\u3000b|", {WordLeft, WordLeft}, "|a\u3000b"},
        {"|x", {WordLeft}, "|x"},
        // Shift extends; without it a selection collapses to its end first.
        {"|ab cd", {ShiftWordRight}, "^ab |cd"},
        {"ab cd|", {ShiftWordLeft, ShiftWordLeft}, "|ab cd^"},
        {"a^bc|d", {WordRight}, "abc|d"},
        {"a^bc|d", {Left}, "a|bcd"},
        {"a|bc^d", {Right}, "abc|d"},
        // A double click selects the word under it, or the one separator.
        {"foo „t|ak” bar", {SelectWord}, "foo „^tak|” bar"},
        {"foo „tak|” bar", {SelectWord}, "foo „tak^”| bar"},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(after_steps(row));
    }
}

TEST(TextEditor, UndoAndRedo) {
    const Row rows[] = {
        // Typing undoes a word at a time; other edits one by one.
        {"", {{Type, "ab"}, {Type, " "}, {Type, "cd"}, Undo}, "ab |"},
        {"", {{Type, "ab"}, {Type, " "}, {Type, "cd"}, Undo, Undo}, "|"},
        {"ab|", {{Type, "c"}, {Paste, "de"}, Undo}, "abc|"},
        {"abc|", {Backspace, Backspace, Undo}, "a^b|"},  // what was deleted comes back selected
        {"a^bc|d", {{Type, "X"}, Undo}, "a^bc|d"},
        {"a^bc|d", {{Type, "X"}, Undo, Redo}, "aX|d"},
        {"ab|", {Undo, Redo}, "ab|"},
        // A new edit drops what could be redone.
        {"ab|", {{Type, "c"}, Undo, {Type, "d"}, Redo}, "abd|"},
        // An import is one step back, and forward again.
        {"ab|", {{Outside, "nowy"}, Undo}, "ab|"},
        {"ab|", {{Outside, "nowy"}, Undo, Redo}, "nowy|"},
        // The cursor stays inside the new text, on a character boundary.
        {"abc|", {{Outside, "ż"}}, "ż|"},
        {"a|bc", {{Outside, "żż"}}, "|żż"},
    };
    for (const Row& row : rows) {
        EXPECT_TRUE(after_steps(row));
    }
}

}  // namespace
