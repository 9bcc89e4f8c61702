// The wrapping text field: item and focus handling as the toolkit's own multi-line field does
// it (an item in the page, a child window for scrolling), keys and the mouse mapped to the
// editor's commands, and drawing of the visible lines only, so a text of millions of characters
// costs no more per frame than a short one.
#include "app/ui/text_field.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string_view>
#include <unordered_map>

#include "app/state/text_editor.hpp"
#include "app/state/wiped_text.hpp"
#include "app/ui/text_layout.hpp"
#include "app/ui/theme.hpp"

namespace app {

namespace {

struct FieldState {
    EditorState edit;
    bool at_line_end = false;   // at a wrap point, the cursor shows at the end of the upper line
    float preferred_x = -1.0F;  // kept through Up and Down; < 0 when not moving vertically
    double input_time = 0.0;    // last key or click, for the blink
    bool dragging = false;
    bool follow = false;  // scroll the cursor into view
    bool drawn = false;   // laid out in an earlier frame
    std::uint64_t revision = 0;
    // The size of a text the lines could not be made for: reported once, not in every frame.
    std::size_t unlaid_size = std::string::npos;
    WrappedText layout;
};

struct FieldStore {
    std::unordered_map<ImGuiID, FieldState> fields;
    std::unordered_map<ImGuiID, double> single_line_input_time;
};

// The fields' states live as long as the toolkit context, like its own text-edit state: a
// shutdown hook owns them.
FieldStore& field_store() {
    ImGuiContext& g = *GImGui;
    const ImGuiID owner = ImHashStr("app::text_fields");
    for (ImGuiContextHook& hook : g.Hooks) {
        if (hook.Owner == owner) {
            return *static_cast<FieldStore*>(hook.UserData);
        }
    }
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Owner = owner;
    hook.UserData = new FieldStore();  // NOLINT(cppcoreguidelines-owning-memory): the hook owns it
    hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
        delete static_cast<FieldStore*>(h->UserData);  // NOLINT(cppcoreguidelines-owning-memory)
        h->UserData = nullptr;
    };
    ImGui::AddContextHook(&g, &hook);
    return *static_cast<FieldStore*>(hook.UserData);
}

// One frame's editing of one field: the editor, with the moves that go by visual lines and
// the lines kept in step with every edit.
class FieldEditor final : public EditorView {
  public:
    FieldEditor(FieldState& st, std::string& text, const TextMetrics& metrics, float width)
        : st_(st), text_(text), metrics_(metrics), width_(width), ed_(st.edit, text, this) {}
    ~FieldEditor() = default;
    FieldEditor(const FieldEditor&) = delete;
    FieldEditor& operator=(const FieldEditor&) = delete;
    FieldEditor(FieldEditor&&) = delete;
    FieldEditor& operator=(FieldEditor&&) = delete;

    TextEditor& editor() { return ed_; }
    [[nodiscard]] bool changed() const { return ed_.changed(); }

    void cursor_placed() override {
        st_.at_line_end = false;
        st_.preferred_x = -1.0F;
        st_.follow = true;
    }
    void text_changed() override { st_.layout.update(text_, metrics_, width_); }

    // at_line_end: at is where a line wraps, and the cursor shows at the upper line's end.
    void place(std::size_t at, bool extend, bool at_line_end) {
        ed_.place(at, extend);
        st_.at_line_end = at_line_end;
    }

    // By visual lines, keeping the column the cursor had before the first such move.
    void vertical(long lines, bool extend) {
        const WrappedText& l = st_.layout;
        const std::size_t line = l.line_of(st_.edit.cursor, st_.at_line_end);
        const float x = st_.preferred_x >= 0.0F ? st_.preferred_x : l.x_of(line, st_.edit.cursor);
        const long last = static_cast<long>(l.line_count()) - 1;
        const auto target =
            static_cast<std::size_t>(std::clamp(static_cast<long>(line) + lines, 0L, last));
        const std::size_t at = l.offset_at(target, x);
        place(at, extend, at == l.line_end(target) && l.wraps(target));
        st_.preferred_x = x;
    }

    void home(bool extend) {
        const WrappedText& l = st_.layout;
        place(l.line_start(l.line_of(st_.edit.cursor, st_.at_line_end)), extend, false);
    }
    void end(bool extend) {
        const WrappedText& l = st_.layout;
        const std::size_t line = l.line_of(st_.edit.cursor, st_.at_line_end);
        place(l.line_end(line), extend, l.wraps(line));
    }

  private:
    FieldState& st_;
    std::string& text_;
    TextMetrics metrics_;
    float width_;
    TextEditor ed_;
};

// Was a key pressed, a character typed or a mouse button pressed in this frame?
bool input_in_frame(const ImGuiContext& g) {
    for (const ImGuiInputEvent& e : g.InputEventsTrail) {
        if ((e.Type == ImGuiInputEventType_Key && e.Key.Down) ||
            e.Type == ImGuiInputEventType_Text ||
            (e.Type == ImGuiInputEventType_MouseButton && e.MouseButton.Down)) {
            return true;
        }
    }
    return false;
}

struct View {
    ImVec2 origin;      // screen position of the first line's top-left
    float line_height;  // from one line's top to the next
    float font_size;

    // Lines start on whole pixels, so the text on each is as crisp as the first.
    [[nodiscard]] float top(std::size_t line) const {
        return IM_ROUND(origin.y + static_cast<float>(line) * line_height);
    }
    // The glyphs sit in the middle of their line.
    [[nodiscard]] float text_top(std::size_t line) const {
        return top(line) + IM_ROUND((line_height - font_size) * 0.5F);
    }
};

// The character boundary under the pointer, and whether it is the end of a wrapped line.
std::pair<std::size_t, bool> hit(const WrappedText& l, const View& v, ImVec2 mouse) {
    const float row = std::floor((mouse.y - v.origin.y) / v.line_height);
    const auto last = static_cast<float>(l.line_count() - 1);
    const auto line = static_cast<std::size_t>(std::clamp(row, 0.0F, last));
    const std::size_t at = l.offset_at(line, mouse.x - v.origin.x);
    return {at, at == l.line_end(line) && l.wraps(line)};
}

void handle_keys(ImGuiID id, FieldEditor& ed, const FieldState& st, int page_lines,
                 ImGuiWindow* scroll_window, bool& leave) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool shift = io.KeyShift;
    const bool word = io.ConfigMacOSXBehaviors ? io.KeyAlt : io.KeyCtrl;
    const ImGuiInputFlags repeat = ImGuiInputFlags_Repeat;
    const bool cut = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_X, id, repeat) ||
                     ImGui::Shortcut(ImGuiMod_Shift | ImGuiKey_Delete, id, repeat);
    const bool copy = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_C, id) ||
                      ImGui::Shortcut(ImGuiMod_Ctrl | ImGuiKey_Insert, id);
    const bool paste = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_V, id, repeat) ||
                       ImGui::Shortcut(ImGuiMod_Shift | ImGuiKey_Insert, id, repeat);
    const bool undo = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_Z, id, repeat);
    const bool redo = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_Y, id, repeat) ||
                      ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiMod_Shift | ImGuiKey_Z, id, repeat);
    const bool select_all = ImGui::Shortcut(ImGuiMod_Shortcut | ImGuiKey_A, id);
    const float line_height = multiline_line_pitch(ImGui::GetFontSize());

    if (ImGui::IsKeyPressed(ImGuiKey_LeftArrow)) {
        ed.editor().left(word, shift);
    } else if (ImGui::IsKeyPressed(ImGuiKey_RightArrow)) {
        ed.editor().right(word, shift);
    } else if (ImGui::IsKeyPressed(ImGuiKey_UpArrow)) {
        if (io.KeyCtrl) {
            ImGui::SetScrollY(scroll_window, std::max(scroll_window->Scroll.y - line_height, 0.0F));
        } else {
            ed.vertical(-1, shift);
        }
    } else if (ImGui::IsKeyPressed(ImGuiKey_DownArrow)) {
        if (io.KeyCtrl) {
            ImGui::SetScrollY(scroll_window, scroll_window->Scroll.y + line_height);
        } else {
            ed.vertical(1, shift);
        }
    } else if (ImGui::IsKeyPressed(ImGuiKey_PageUp)) {
        ed.vertical(-page_lines, shift);
    } else if (ImGui::IsKeyPressed(ImGuiKey_PageDown)) {
        ed.vertical(page_lines, shift);
    } else if (ImGui::IsKeyPressed(ImGuiKey_Home)) {
        if (io.KeyCtrl) {
            ed.editor().place(0, shift);
        } else {
            ed.home(shift);
        }
    } else if (ImGui::IsKeyPressed(ImGuiKey_End)) {
        if (io.KeyCtrl) {
            ed.editor().place(ed.editor().text().size(), shift);
        } else {
            ed.end(shift);
        }
    } else if (cut || copy) {
        if (st.edit.has_selection()) {
            std::string selected = ed.editor().selected();
            ImGui::SetClipboardText(selected.c_str());
            wipe_text(selected);
            if (cut) {
                ed.editor().erase_selection();
            }
        }
    } else if (paste) {
        if (const char* clip = ImGui::GetClipboardText(); clip != nullptr) {
            ed.editor().paste(clip);
        }
    } else if (ImGui::IsKeyPressed(ImGuiKey_Delete)) {
        ed.editor().forward_delete(word);
    } else if (ImGui::IsKeyPressed(ImGuiKey_Backspace)) {
        ed.editor().backspace(word);
    } else if (ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter)) {
        ed.editor().type("\n");
    } else if (ImGui::Shortcut(ImGuiKey_Escape, id)) {
        leave = true;
    } else if (undo) {
        ed.editor().undo();
    } else if (redo) {
        ed.editor().redo();
    } else if (select_all) {
        ed.editor().select_all();
    }
}

// Scrolls so the cursor's line and the inner margins around it show.
void follow_cursor(const FieldState& st, ImGuiWindow* w, float line_height, float pad_y) {
    const auto line = static_cast<float>(st.layout.line_of(st.edit.cursor, st.at_line_end));
    const float top = line * line_height;  // the line's top above the inner margin
    const float bottom = top + line_height + 2.0F * pad_y;
    const float view = w->InnerRect.GetHeight();
    if (top < w->Scroll.y) {
        ImGui::SetScrollY(w, top);
    } else if (bottom > w->Scroll.y + view) {
        ImGui::SetScrollY(w, bottom - view);
    }
}

// Returns the bytes of value on the lines drawn.
std::string_view draw(const FieldState& st, const std::string& value, const char* hint,
                      const View& v, bool active, bool cursor_on, float scale) {
    std::string_view shown;
    ImGuiContext& g = *GImGui;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const WrappedText& l = st.layout;
    const float h = v.line_height;
    if (value.empty()) {
        if (hint != nullptr) {
            dl->AddText(g.Font, g.FontSize, {v.origin.x, v.text_top(0)},
                        ImGui::GetColorU32(ImGuiCol_TextDisabled), hint);
        }
    } else {
        const ImRect clip(dl->GetClipRectMin(), dl->GetClipRectMax());
        const float last = static_cast<float>(l.line_count());
        const auto first = static_cast<std::size_t>(
            std::clamp(std::floor((clip.Min.y - v.origin.y) / h), 0.0F, last));
        const auto end = static_cast<std::size_t>(
            std::clamp(std::ceil((clip.Max.y - v.origin.y) / h), 0.0F, last));
        const ImU32 text_colour = ImGui::GetColorU32(ImGuiCol_Text);
        const ImU32 selection_colour = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
        const std::size_t sel_min = st.edit.sel_min();
        const std::size_t sel_max = st.edit.sel_max();
        const bool selection = active && st.edit.has_selection();
        const float half_space = g.Font->GetCharAdvance(' ') * g.FontSize / g.Font->FontSize * 0.5F;
        if (first < end) {
            shown = std::string_view(value).substr(l.line_start(first),
                                                   l.line_end(end - 1) - l.line_start(first));
        }
        for (std::size_t i = first; i < end; ++i) {
            const ImVec2 at(v.origin.x, v.top(i));
            const std::size_t start = l.line_start(i);
            const std::size_t stop = l.line_end(i);
            const std::size_t next =
                i + 1 < l.line_count() ? l.line_start(i + 1) : value.size() + 1;
            if (selection && sel_min < next && sel_max > start) {
                const float x0 = l.x_of(i, std::max(sel_min, start));
                float x1 = l.x_of(i, std::min(sel_max, stop));
                if (sel_max > stop && i + 1 < l.line_count() && !l.wraps(i)) {
                    x1 += half_space;  // the selected line feed, so selected empty lines show
                }
                // To the next line's top: the lines of a selection join without a gap.
                dl->AddRectFilled({at.x + x0, at.y}, {at.x + x1, v.top(i + 1)}, selection_colour);
            }
            dl->AddText(g.Font, g.FontSize, {at.x, v.text_top(i)}, text_colour,
                        value.data() + start, value.data() + stop);
        }
    }
    if (active) {
        const std::size_t line = l.line_of(st.edit.cursor, st.at_line_end);
        const float x = v.origin.x + l.x_of(line, st.edit.cursor);
        const float top = v.text_top(line);
        if (cursor_on) {
            draw_text_cursor(dl, x, top, v.font_size, scale);
        }
        // Where the system's input method shows what is being composed.
        g.PlatformImeData.WantVisible = true;
        g.PlatformImeData.InputPos = ImVec2(x - 1.0F, top);
        g.PlatformImeData.InputLineHeight = v.font_size;
    }
    return shown;
}

// Ends a field whose lines could not be brought in step with its text for want of memory:
// nothing can be shown or edited on lines that belong to another text.
TextFieldResult out_of_step(ImGuiID id, TextFieldResult result, float width, float height) {
    ImGuiContext& g = *GImGui;
    ImGui::Dummy(ImVec2(width, height));
    g.NextItemData.ItemFlags |= ImGuiItemFlags_Inputable | ImGuiItemFlags_NoTabStop;
    ImGui::EndChild();
    ImGui::EndGroup();
    if (g.ActiveId == id) {
        ImGui::ClearActiveID();
    }
    result.active = false;
    result.shown = {};
    return result;
}

}  // namespace

TextFieldResult wrapping_text_field(const char* label, const char* hint, std::string& value,
                                    ImVec2 size, float scale, OutsideChange outside) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) {
        return {};
    }
    ImGuiContext& g = *GImGui;
    ImGuiIO& io = g.IO;
    const ImGuiStyle& style = g.Style;

    // The field is an item of the page (focus, Tab, the item hooks) and a child window (the
    // scroll bar, the mouse wheel, clipping), as the toolkit's multi-line field is.
    ImGui::BeginGroup();
    const ImGuiID id = window->GetID(label);
    const ImVec2 at = window->DC.CursorPos;
    const ImRect frame_bb(at, {at.x + size.x, at.y + size.y});
    const ImVec2 backup_pos = window->DC.CursorPos;
    ImGui::ItemSize(frame_bb, style.FramePadding.y);
    if (!ImGui::ItemAdd(frame_bb, id, &frame_bb, ImGuiItemFlags_Inputable)) {
        ImGui::EndGroup();
        return {};
    }
    ImGuiLastItemData item_data = g.LastItemData;
    window->DC.CursorPos = backup_pos;
    const ImGuiID backup_activate_id = g.NavActivateId;
    if (g.ActiveId == id) {
        g.NavActivateId = 0;  // no reactivation while active
    }
    ImGui::PushStyleColor(ImGuiCol_ChildBg, style.Colors[ImGuiCol_FrameBg]);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, style.FrameRounding);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0F);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool visible = ImGui::BeginChildEx(label, id, frame_bb.GetSize(), ImGuiChildFlags_None,
                                             ImGuiWindowFlags_NoMove);
    g.NavActivateId = backup_activate_id;
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    if (!visible) {
        ImGui::EndChild();
        ImGui::EndGroup();
        return {};
    }
    ImGuiWindow* child = g.CurrentWindow;
    child->DC.NavLayersActiveMaskNext |= (1 << child->DC.NavLayerCurrent);

    TextFieldResult result;
    result.hovered = ImGui::ItemHoverable(frame_bb, id, g.LastItemData.InFlags);
    if (result.hovered) {
        g.MouseCursor = ImGuiMouseCursor_TextInput;
    }

    FieldState& st = field_store().fields[id];
    const ImVec2 pad = style.FramePadding;
    // The scroll bar's width is always kept free, so the text never re-wraps when it appears.
    const float wrap_width = std::max(size.x - 2.0F * pad.x - style.ScrollbarSize, 1.0F);
    const TextMetrics metrics{g.Font, g.FontSize, g.Font->Glyphs.Size};
    bool in_step = true;  // the lines are those of value
    try {
        const bool keep = outside == OutsideChange::Undoable && st.drawn;
        std::string previous;
        in_step = false;
        const bool replaced =
            st.layout.update(value, metrics, wrap_width, keep ? &previous : nullptr).text_changed;
        in_step = true;
        if (replaced) {
            ++st.revision;
            // Replaced from outside (an import, a decode, clearing).
            TextEditor ed(st.edit, value);
            if (keep) {
                ed.replaced_from_outside(std::move(previous));
            } else {
                st.edit.forget_history();
            }
            ed.fit_selection();
            st.at_line_end = false;
        }
        st.unlaid_size = std::string::npos;
    } catch (const std::bad_alloc&) {
        // The lines stay those of the text before; the page says why, once for this text.
        result.out_of_memory = in_step || st.unlaid_size != value.size();
        if (!in_step) {
            st.unlaid_size = value.size();
        }
    }
    st.drawn = true;
    if (!in_step) {
        return out_of_step(id, result, wrap_width, size.y);
    }
    const float pitch = multiline_line_pitch(g.FontSize);
    const View view{
        {child->DC.CursorPos.x + pad.x, child->DC.CursorPos.y + pad.y}, pitch, g.FontSize};

    const bool by_nav = g.ActiveId != id && g.NavActivateId == id &&
                        ((g.NavActivateFlags & ImGuiActivateFlags_PreferInput) != 0 ||
                         g.NavInputSource == ImGuiInputSource_Keyboard);
    const bool clicked = result.hovered && io.MouseClicked[0];
    if (g.ActiveId != id && (clicked || by_nav)) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
        st.input_time = g.Time;
    }

    FieldEditor ed(st, value, metrics, wrap_width);
    bool leave = false;
    try {
        if (g.ActiveId == id) {
            if (clicked) {
                ImGui::SetKeyOwner(ImGuiKey_MouseLeft, id);
            }
            g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right) |
                                         (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
            ImGui::SetKeyOwner(ImGuiKey_Home, id);
            ImGui::SetKeyOwner(ImGuiKey_End, id);
            ImGui::SetKeyOwner(ImGuiKey_PageUp, id);
            ImGui::SetKeyOwner(ImGuiKey_PageDown, id);
            g.ActiveIdAllowOverlap = !io.MouseDown[0];
            if (io.MouseClicked[0] && !result.hovered) {
                leave = true;  // a click elsewhere
            }

            if (result.hovered && io.MouseClickedCount[0] == 2 && !io.KeyShift) {
                ed.editor().select_word_at(hit(st.layout, view, io.MousePos).first);
                st.dragging = false;
            } else if (clicked) {
                const auto [at, line_end] = hit(st.layout, view, io.MousePos);
                ed.place(at, io.KeyShift, line_end);
                st.dragging = true;
            } else if (io.MouseDown[0] && st.dragging &&
                       (io.MouseDelta.x != 0.0F || io.MouseDelta.y != 0.0F)) {
                const auto [at, line_end] = hit(st.layout, view, io.MousePos);
                ed.place(at, true, line_end);
            }
            if (!io.MouseDown[0]) {
                st.dragging = false;
            }

            // Characters come before keys, as some input methods send a Return after a word.
            const bool ctrl_only = io.KeyCtrl && !io.KeyAlt;  // AltGr is Ctrl+Alt on some keyboards
            if (io.InputQueueCharacters.Size > 0) {
                if (!ctrl_only && !by_nav) {
                    std::string typed;
                    for (const ImWchar c : io.InputQueueCharacters) {
                        if (typeable(static_cast<char32_t>(c))) {
                            append_utf8(typed, static_cast<char32_t>(c));
                        }
                    }
                    if (!typed.empty()) {
                        ed.editor().type(typed);
                    }
                }
                io.InputQueueCharacters.resize(0);
            }
            if (!g.ActiveIdIsJustActivated && !leave) {
                const int page_lines =
                    std::max(static_cast<int>((size.y - 2.0F * pad.y) / pitch), 1);
                handle_keys(id, ed, st, page_lines, child, leave);
            }
            if (input_in_frame(g)) {
                st.input_time = g.Time;
            }
            if (st.follow) {
                follow_cursor(st, child, pitch, pad.y);
                st.follow = false;
            }
        }
    } catch (const std::bad_alloc&) {
        // An edit too large for the memory left (a huge paste) is not made; the text may have
        // changed before the failure, so the lines are brought in step next frame.
        result.out_of_memory = true;
        io.InputQueueCharacters.resize(0);
        try {
            st.layout.update(value, metrics, wrap_width);
        } catch (const std::bad_alloc&) {
            return out_of_step(id, result, wrap_width, size.y);
        }
    }
    if (g.ActiveId == id && leave) {
        ImGui::ClearActiveID();
    } else if (g.ActiveId == id) {
        g.WantTextInputNextFrame = 1;
    }
    result.active = g.ActiveId == id;
    result.changed = ed.changed() || result.out_of_memory;
    if (result.changed) {
        ++st.revision;
    }

    result.shown =
        draw(st, value, hint, view, result.active, text_cursor_on(g.Time - st.input_time), scale);

    // The content's height, for the scroll bar.
    ImGui::Dummy(
        ImVec2(wrap_width, static_cast<float>(st.layout.line_count()) * pitch + 2.0F * pad.y));
    g.NextItemData.ItemFlags |= ImGuiItemFlags_Inputable | ImGuiItemFlags_NoTabStop;
    ImGui::EndChild();
    item_data.StatusFlags |= (g.LastItemData.StatusFlags & ImGuiItemStatusFlags_HoveredWindow);
    ImGui::EndGroup();
    // The page sees the field as its last item, not the child window.
    g.LastItemData.ID = id;
    g.LastItemData.InFlags = item_data.InFlags;
    g.LastItemData.StatusFlags = item_data.StatusFlags;
    IMGUI_TEST_ENGINE_ITEM_INFO(id, label, g.LastItemData.StatusFlags);
    return result;
}

std::optional<TextFieldSelection> text_field_selection(ImGuiID id) {
    const FieldStore& store = field_store();
    const auto it = store.fields.find(id);
    if (it == store.fields.end()) {
        return std::nullopt;
    }
    return TextFieldSelection{it->second.edit.cursor, it->second.edit.anchor, it->second.revision};
}

// The toolkit draws its cursor while fmod(CursorAnim, 1.2) <= 0.8 and restarts CursorAnim below
// zero at every key or click; it adds the frame's time step before drawing.
constexpr float TOOLKIT_CURSOR_OFF = 1.0F;

void before_single_line_field(ImGuiID id) {
    ImGuiContext& g = *GImGui;
    if (g.ActiveId == id && g.InputTextState.ID == id) {
        g.InputTextState.CursorAnim = TOOLKIT_CURSOR_OFF - g.IO.DeltaTime;
    }
}

void after_single_line_field(ImGuiID id, float scale) {
    ImGuiContext& g = *GImGui;
    const ImGuiInputTextState& s = g.InputTextState;
    if (g.ActiveId != id || s.ID != id) {
        return;
    }
    double& input_time = field_store().single_line_input_time[id];
    if (std::abs(s.CursorAnim - TOOLKIT_CURSOR_OFF) > 1e-3F) {
        input_time = g.Time;  // the toolkit restarted its blink: a key or a click
    }
    if (!text_cursor_on(g.Time - input_time)) {
        return;
    }
    // Every character is drawn with the glyph of '*' (the bullet, while the field is drawn).
    const ImFontGlyph* glyph = g.Font->FindGlyph('*');
    const float advance = glyph != nullptr ? glyph->AdvanceX * g.FontSize / g.Font->FontSize : 0.0F;
    const ImVec2 min = g.LastItemData.Rect.Min;
    const ImVec2 pad = g.Style.FramePadding;
    const float x = min.x + pad.x + static_cast<float>(s.Stb.cursor) * advance - s.ScrollX;
    ImGui::PushClipRect(g.LastItemData.Rect.Min, g.LastItemData.Rect.Max, true);
    draw_text_cursor(ImGui::GetWindowDrawList(), x, min.y + pad.y, g.FontSize, scale);
    ImGui::PopClipRect();
}

}  // namespace app
