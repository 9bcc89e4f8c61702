// The wrapping message field in headless frames of the real update: the line breaks drawn,
// the cursor's byte offset after clicks and keys, selection, the clipboard, undo and the
// cursor's blink. The default font draws every character 7 pixels wide.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>
#include <random>

#include "app/pages/pages.hpp"
#include "app/ui/text_field.hpp"
#include "app/ui/text_layout.hpp"
#include "app/ui/theme.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;

namespace {

const ImU32 TEXT = IM_COL32(15, 23, 42, 255);

std::optional<ImRect> cursor_box() {
    std::optional<ImRect> box;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == app::palette::TEXT_CURSOR) {
                box = box ? *box : ImRect(v.pos, v.pos);
                box->Add(v.pos);
            }
        }
    }
    return box;
}

class MessageField : public ::testing::Test {
  protected:
    MessageField() {
        h.state.current_tab = Tab::MessageText;
        h.frame();
        h.frame();  // the page's own scroll bar shows from the second frame on
    }

    [[nodiscard]] ImRect field() const {
        const auto item = h.find("###message");
        EXPECT_TRUE(item);
        return item ? item->rect : ImRect();
    }
    [[nodiscard]] static float advance() { return ImGui::GetFont()->GetCharAdvance('a'); }
    [[nodiscard]] static ImVec2 pad() { return ImGui::GetStyle().FramePadding; }
    [[nodiscard]] static float pitch() { return app::multiline_line_pitch(ImGui::GetFontSize()); }
    // Characters that fit on one visual line.
    [[nodiscard]] int columns() const {
        const float inner = field().GetWidth() - 2.0F * pad().x - ImGui::GetStyle().ScrollbarSize;
        return static_cast<int>(inner / advance());
    }
    // Screen point inside character col of visual line row, left half.
    [[nodiscard]] ImVec2 at(int row, int col) const {
        const ImRect f = field();
        return {f.Min.x + pad().x + (static_cast<float>(col) + 0.25F) * advance(),
                f.Min.y + pad().y + (static_cast<float>(row) + 0.5F) * pitch()};
    }

    // Glyphs drawn in the text colour inside the field, counted per visual line.
    [[nodiscard]] std::map<int, int> drawn_rows() const {
        const ImRect f = field();
        std::map<int, int> rows;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
            for (int i = 0; i + 3 < v.Size; i += 4) {  // a glyph is one quad of four vertices
                if (v[i].col != TEXT || v[i + 2].col != TEXT) {
                    continue;
                }
                const float mid_y = (v[i].pos.y + v[i + 2].pos.y) * 0.5F;
                if (!f.Contains(ImVec2(v[i].pos.x, mid_y))) {
                    continue;
                }
                ++rows[static_cast<int>((mid_y - f.Min.y - pad().y) / pitch())];
            }
        }
        return rows;
    }

    [[nodiscard]] app::TextFieldSelection selection() const {
        const auto item = h.find("###message");
        const auto s = item ? app::text_field_selection(item->id) : std::nullopt;
        EXPECT_TRUE(s);
        return s.value_or(app::TextFieldSelection{});
    }
    [[nodiscard]] std::size_t cursor() const { return selection().cursor; }

    void chord(ImGuiKey mod, ImGuiKey key) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(mod, true);
        h.key(key);
        io.AddKeyEvent(mod, false);
        h.frame();
    }
    void drag(ImVec2 from, ImVec2 to) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(from.x, from.y);
        h.frame();
        io.AddMouseButtonEvent(0, true);
        h.frame();
        io.AddMousePosEvent(to.x, to.y);
        h.frame();
        io.AddMouseButtonEvent(0, false);
        h.frame();
    }

    Harness h;
};

TEST_F(MessageField, WrapsAtSpacesInsideLongWordsAndAtLineFeedsWithoutChangingTheText) {
    const int n = columns();
    ASSERT_GT(n, 20);
    const std::string a(n - 3, 'a');
    const std::string b(2 * n + 3, 'b');
    struct Case {
        std::string text;
        std::map<int, int> rows;  // glyphs per visual line; spaces draw none
    };
    const Case cases[] = {
        {a + " cdefg", {{0, n - 3}, {1, 5}}},                        // the next word does not fit
        {a + " cd", {{0, n - 1}}},                                   // it does
        {b, {{0, n}, {1, n}, {2, 3}}},                               // a word wider than the field
        {"x " + b, {{0, 1}, {1, n}, {2, n}, {3, 3}}},                // starts on a line of its own
        {std::string(n, 'a') + " z", {{0, n}, {1, 1}}},              // the space hangs at the end
        {"ab\n\ncd\n", {{0, 2}, {2, 2}}},                            // line feeds break, even empty
        {"ą " + std::string(n - 1, 'z'), {{0, 1}, {1, n - 1}}},      // fallback glyph, 2 bytes
        {std::string(n - 4, 'a') + " 7 500", {{0, n - 4}, {1, 4}}},  // a number stays whole
    };
    for (const Case& c : cases) {
        h.state.message_text = c.text;
        h.frame();
        EXPECT_EQ(drawn_rows(), c.rows) << c.text;
        EXPECT_EQ(h.state.message_text, c.text);
    }

    // Typed, the same: the stored bytes are what was typed, no line feed added.
    h.state.message_text.clear();
    h.frame();
    h.click("###message");
    h.type(a + " cdefg");
    EXPECT_EQ(h.state.message_text, a + " cdefg");
    EXPECT_EQ(drawn_rows(), (std::map<int, int>{{0, n - 3}, {1, 5}}));

    // Narrowing the window re-wraps; nothing scrolls sideways.
    ImGui::GetIO().DisplaySize.x -= 10.0F * advance();
    h.frame();
    h.frame();
    const int narrow = columns();
    ASSERT_LT(narrow, n - 3);
    EXPECT_EQ(drawn_rows(), (std::map<int, int>{{0, narrow}, {1, n - 3 - narrow + 5}}));
}

TEST_F(MessageField, LinesAreAThirdTallerThanTheTextWithCursorAndSelectionOnThem) {
    h.state.message_text = "ab\ncd\nef";
    h.frame();
    h.click_at(at(2, 1));
    // The glyphs' tops, line by line: a whole number of pixels near 1.35 × the size apart.
    std::map<int, float> tops;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
        for (int i = 0; i + 3 < v.Size; i += 4) {
            if (v[i].col == TEXT && field().Contains(v[i].pos)) {
                const int row = static_cast<int>((v[i].pos.y - field().Min.y - pad().y) / pitch());
                tops[row] = tops.contains(row) ? std::min(tops[row], v[i].pos.y) : v[i].pos.y;
            }
        }
    }
    ASSERT_EQ(tops.size(), 3U);
    for (int row = 1; row < 3; ++row) {
        EXPECT_NEAR(tops[row] - tops[row - 1], 1.35F * ImGui::GetFontSize(), 1.0F) << row;
    }
    // The cursor spans the text of its line, in the middle of the line's room.
    const auto box = cursor_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->GetHeight(), ImGui::GetFontSize(), ui_test::DRAWN_EDGE_TOLERANCE);
    const float line_top = field().Min.y + pad().y + 2.0F * pitch();
    EXPECT_NEAR(box->GetCenter().y, line_top + pitch() * 0.5F, 1.0F);
    // A selection over all three lines is one band from the first line's top to the last's end.
    chord(ImGuiMod_Ctrl, ImGuiKey_A);
    std::optional<ImRect> band;
    const ImU32 selected = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
    for (int l = 0; l < ImGui::GetDrawData()->CmdListsCount; ++l) {
        for (const ImDrawVert& v : ImGui::GetDrawData()->CmdLists[l]->VtxBuffer) {
            if (v.col == selected && field().Contains(v.pos)) {
                band = band ? *band : ImRect(v.pos, v.pos);
                band->Add(v.pos);
            }
        }
    }
    ASSERT_TRUE(band);
    EXPECT_NEAR(band->GetHeight(), 3.0F * pitch(), 1.0F);
    EXPECT_EQ(h.state.message_text, "ab\ncd\nef");
}

TEST_F(MessageField, ClicksAndKeysMoveByVisualLinesKeepingTheColumn) {
    const int n = columns();
    const std::size_t line1 = n - 1;  // "a…a " / "ż…ż " / "cc": ż takes two bytes
    const std::size_t line2 = line1 + 2 * (n - 2) + 1;
    h.state.message_text = std::string(n - 2, 'a') + " " + [&] {
        std::string s;
        for (int i = 0; i < n - 2; ++i) {
            s += "ż";
        }
        return s;
    }() + " cc";
    h.frame();
    ASSERT_EQ(drawn_rows(), (std::map<int, int>{{0, n - 2}, {1, n - 2}, {2, 2}}));

    h.click_at(at(0, 3));
    EXPECT_EQ(cursor(), 3U);
    struct Step {
        ImGuiKey key;
        std::size_t offset;
    };
    const Step steps[] = {
        {ImGuiKey_DownArrow, line1 + 6},   // column 3 of the ż line
        {ImGuiKey_DownArrow, line2 + 2},   // "cc" is shorter: its end
        {ImGuiKey_UpArrow, line1 + 6},     // the column was kept
        {ImGuiKey_Home, line1},            // the visual line's start, not the text's
        {ImGuiKey_End, line2},             // after the line's space, where it wraps
        {ImGuiKey_UpArrow, line1},         // from that line's end to line 0's end
        {ImGuiKey_DownArrow, line2},       // from the end of line 0 to the end of line 1
        {ImGuiKey_RightArrow, line2 + 1},  // by characters, not bytes
        {ImGuiKey_LeftArrow, line2},
        {ImGuiKey_LeftArrow, line2 - 1},
        {ImGuiKey_LeftArrow, line2 - 3},  // over a whole ż
    };
    for (const Step& s : steps) {
        h.key(s.key);
        EXPECT_EQ(cursor(), s.offset) << ImGui::GetKeyName(s.key);
    }

    // A click lands on the character under the pointer, on any visual line.
    h.click_at(at(1, 4));
    EXPECT_EQ(cursor(), line1 + 8);
    h.click_at(at(2, 40));  // past the end of the last line
    EXPECT_EQ(cursor(), h.state.message_text.size());

    // Tab is not typed: the focus moves on.
    h.key(ImGuiKey_Tab);
    ASSERT_TRUE(h.focused());
    EXPECT_NE(h.focused()->own_id(), "message");
    EXPECT_EQ(h.state.message_text.find('\t'), std::string::npos);
}

TEST_F(MessageField, TheViewFollowsTheCursor) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "wiersz " + std::to_string(i) + "\n";
    }
    h.state.message_text = text;
    h.frame();
    h.click_at(at(0, 0));
    for (const ImGuiKey key : {ImGuiKey_End, ImGuiKey_Home}) {
        chord(ImGuiMod_Ctrl, key);
        h.frame();
        EXPECT_EQ(cursor(), key == ImGuiKey_End ? text.size() : 0U);
        h.type("x");  // the cursor shows in the frame of a key
        const auto box = cursor_box();
        ASSERT_TRUE(box) << ImGui::GetKeyName(key);
        EXPECT_TRUE(field().Contains(*box)) << ImGui::GetKeyName(key);
    }
}

TEST_F(MessageField, SelectionClipboardAndUndo) {
    const int n = columns();
    const std::string first(n - 2, 'a');
    h.state.message_text = first + " bbbb";
    h.frame();
    ImGuiIO& io = ImGui::GetIO();

    // A drag selects from the press to the release, across visual lines.
    drag(at(0, 2), at(1, 2));
    EXPECT_EQ(selection().anchor, 2U);
    EXPECT_EQ(cursor(), first.size() + 3);
    chord(ImGuiMod_Ctrl, ImGuiKey_X);
    EXPECT_STREQ(ImGui::GetClipboardText(), (std::string(n - 4, 'a') + " bb").c_str());
    EXPECT_EQ(h.state.message_text, "aabb");
    EXPECT_EQ(h.state.message_counter, "Znaków: 4 | Rozmiar UTF-8: 4 B");

    // Shift extends from the cursor; paste replaces the selection, without the '\r' of
    // Windows line ends.
    h.key(ImGuiKey_Home);
    io.AddKeyEvent(ImGuiMod_Shift, true);
    h.key(ImGuiKey_RightArrow);
    h.key(ImGuiKey_RightArrow);
    io.AddKeyEvent(ImGuiMod_Shift, false);
    EXPECT_EQ(selection().anchor, 0U);
    EXPECT_EQ(cursor(), 2U);
    ImGui::SetClipboardText("łoś\r\nkot\t");
    chord(ImGuiMod_Ctrl, ImGuiKey_V);
    EXPECT_EQ(h.state.message_text, "łoś\nkot\tbb");
    EXPECT_EQ(cursor(), 10U);

    // Undo takes back the paste, then the cut; redo brings the cut again.
    h.type("xy");
    EXPECT_EQ(h.state.message_text, "łoś\nkot\txybb");
    for (const std::string& expected :
         {std::string("łoś\nkot\tbb"), std::string("aabb"), first + " bbbb"}) {
        chord(ImGuiMod_Ctrl, ImGuiKey_Z);
        EXPECT_EQ(h.state.message_text, expected);
    }
    chord(ImGuiMod_Ctrl, ImGuiKey_Y);
    EXPECT_EQ(h.state.message_text, "aabb");

    // Ctrl+A, Delete, and a text replaced from outside (an import) is one more step back.
    chord(ImGuiMod_Ctrl, ImGuiKey_A);
    h.key(ImGuiKey_Delete);
    EXPECT_EQ(h.state.message_text, "");
    h.state.message_text = "nowy";
    h.frame();
    chord(ImGuiMod_Ctrl, ImGuiKey_Z);
    EXPECT_EQ(h.state.message_text, "");
    chord(ImGuiMod_Ctrl, ImGuiKey_Z);
    EXPECT_EQ(h.state.message_text, "aabb");
    chord(ImGuiMod_Ctrl, ImGuiKey_Y);
    chord(ImGuiMod_Ctrl, ImGuiKey_Y);
    EXPECT_EQ(h.state.message_text, "nowy");
}

TEST_F(MessageField, CursorBlinksHalfASecondOnAndOffRestartingAtEveryKey) {
    h.state.message_text = "abc";
    h.frame();
    h.click_at(at(0, 1));
    ImGuiIO& io = ImGui::GetIO();
    // Frames 0.3 s apart; every key starts the cursor on again, also in its off phase.
    io.DeltaTime = 0.3F;
    for (int round = 0; round < 2; ++round) {
        h.type("x");
        const auto box = cursor_box();
        ASSERT_TRUE(box) << round;
        EXPECT_NEAR(box->GetWidth(), 2.0F, ui_test::DRAWN_EDGE_TOLERANCE);
        EXPECT_NEAR(box->GetHeight(), ImGui::GetFontSize(), ui_test::DRAWN_EDGE_TOLERANCE);
        const float x = field().Min.x + pad().x + static_cast<float>(2 + round) * advance();
        EXPECT_NEAR(box->GetCenter().x, x, 1.0F);                       // after the typed character
        const bool phases[] = {true, true, false, false, true, false};  // every 0.3 s
        for (std::size_t i = 1; i < std::size(phases); ++i) {
            h.frame();
            EXPECT_EQ(cursor_box().has_value(), phases[i]) << round << " " << i;
        }
    }
    h.click("Kodowanie");  // another page: no cursor anywhere
    EXPECT_FALSE(cursor_box());
}

TEST(PasswordField, DrawsTheThemeCursorInsteadOfTheToolkitOne) {
    Harness h;
    h.frame();
    h.click("użyj hasła");
    h.click("###encode_password");
    ImGui::GetIO().DeltaTime = 0.3F;
    h.type("ab");
    const auto field = h.find("###encode_password");
    ASSERT_TRUE(field);
    auto box = cursor_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->GetWidth(), 2.0F, ui_test::DRAWN_EDGE_TOLERANCE);
    // After two characters drawn as '*' (the default font has no bullet).
    const float x = field->rect.Min.x + ImGui::GetStyle().FramePadding.x +
                    2.0F * ImGui::GetFont()->FindGlyph('*')->AdvanceX;
    EXPECT_NEAR(box->GetCenter().x, x, 1.0F);
    // Vertices in the text colour inside the field: the two characters' quads, and the
    // toolkit's own cursor if it were drawn.
    const auto text_vertices = [&] {
        int n = 0;
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                n += v.col == TEXT && field->rect.Contains(v.pos) ? 1 : 0;
            }
        }
        return n;
    };
    for (const bool on : {true, false, false, true}) {  // 0.3 s apart
        h.frame();
        EXPECT_EQ(cursor_box().has_value(), on);
        EXPECT_EQ(text_vertices(), 8);
    }
    h.frame();  // off
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_LeftArrow, true);
    h.frame();  // the key's frame draws it on, one character back
    box = cursor_box();
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->GetCenter().x, x - ImGui::GetFont()->FindGlyph('*')->AdvanceX, 1.0F);
    io.AddKeyEvent(ImGuiKey_LeftArrow, false);
    h.frame();
}

// Re-wrapping only around a change gives the lines wrapping everything again would give.
TEST(WrappedText, EditsKeepTheLinesOfAFullWrap) {
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().Fonts->Build();
    const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    const app::TextMetrics metrics{font, font->FontSize};
    const float width = 20.0F * font->GetCharAdvance('a');

    std::mt19937 random(7);
    const std::string pieces[] = {"a",    "słowo", " ", "  ", "\n", "ż", std::string(45, 'q'),
                                  "ab cd"};
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += pieces[random() % std::size(pieces)];
    }
    app::WrappedText incremental;
    incremental.update(text, metrics, width);
    for (int edit = 0; edit < 400; ++edit) {
        std::size_t at = random() % (text.size() + 1);
        while (at > 0 && at < text.size() && (text[at] & 0xC0) == 0x80) {
            --at;
        }
        if (random() % 2 == 0 || text.empty()) {
            text.insert(at, pieces[random() % std::size(pieces)]);
        } else {
            std::size_t end = std::min(text.size(), at + 1 + random() % 8);
            while (end < text.size() && (text[end] & 0xC0) == 0x80) {
                ++end;
            }
            text.erase(at, end - at);
        }
        incremental.update(text, metrics, width);
        app::WrappedText full;
        full.update(text, metrics, width);
        ASSERT_EQ(incremental.line_count(), full.line_count()) << edit;
        for (std::size_t l = 0; l < full.line_count(); ++l) {
            ASSERT_EQ(incremental.line_start(l), full.line_start(l)) << edit << " line " << l;
        }
    }
    ImGui::DestroyContext(context);
}

}  // namespace
