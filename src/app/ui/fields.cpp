// Text fields on std::string, bullets in password fields, and the image preview frame.
#include "app/ui/fields.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/state/wiped_text.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/text_field.hpp"
#include "app/ui/theme.hpp"

namespace app {

namespace {

// A password field draws every character with the glyph of '*'; for as long as this lives,
// that glyph is the bullet.
class BulletForAsterisk {
  public:
    BulletForAsterisk() : font_(ImGui::GetFont()) {
        if (font_->IndexLookup.Size > BULLET &&
            font_->IndexLookup[BULLET] != static_cast<ImWchar>(-1)) {
            saved_ = font_->IndexLookup['*'];
            font_->IndexLookup['*'] = font_->IndexLookup[BULLET];
            swapped_ = true;
        }
    }
    ~BulletForAsterisk() {
        if (swapped_) {
            font_->IndexLookup['*'] = saved_;
        }
    }
    BulletForAsterisk(const BulletForAsterisk&) = delete;
    BulletForAsterisk& operator=(const BulletForAsterisk&) = delete;

  private:
    static constexpr int BULLET = 0x2022;
    ImFont* font_;
    ImWchar saved_ = 0;
    bool swapped_ = false;
};

// Grows the bound password without leaving its old buffer unwiped on the heap.
int resize_string(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* s = static_cast<std::string*>(data->UserData);
        wiped_reserve(*s, static_cast<std::size_t>(data->BufSize));
        s->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = s->data();
    }
    return 0;
}

template <class T>
void wipe_vector(ImVector<T>& v) {
    wipe_bytes(v.Data, static_cast<std::size_t>(v.Capacity) * sizeof(T));
    v.resize(0);
}

// The toolkit keeps copies of a field's text while and after it is edited: the edit buffers in
// both encodings, the text at activation, the undo record and the text it writes back after
// deactivation. None of them may outlive the editing of a password.
void wipe_toolkit_copies(ImGuiID id) {
    ImGuiContext& g = *GImGui;
    ImGuiInputTextState& s = g.InputTextState;
    if (s.ID == id) {
        wipe_vector(s.TextW);
        wipe_vector(s.TextA);
        wipe_vector(s.InitialTextA);
        wipe_bytes(&s.Stb, sizeof s.Stb);
        s.CurLenW = 0;
        s.CurLenA = 0;
        s.TextAIsValid = false;
        s.ID = 0;
    }
    if (g.InputTextDeactivatedState.ID == id) {
        wipe_vector(g.InputTextDeactivatedState.TextA);
        g.InputTextDeactivatedState.ID = 0;
    }
}

// While a field is edited the toolkit owns its text and writes it back every frame, also in the
// frame it loses the focus. A value that differs from that text was changed by an operation
// (emptied after use, or for a new image): it wins, and the edit ends.
void end_edit_changed_outside(ImGuiID id, const std::string& value) {
    ImGuiContext& g = *GImGui;
    const ImGuiInputTextState& s = g.InputTextState;
    bool stale = false;
    if (g.ActiveId == id && s.ID == id && s.TextAIsValid) {
        stale = std::string_view(s.TextA.Data, static_cast<std::size_t>(s.CurLenA)) != value;
    }
    const ImVector<char>& written_back = g.InputTextDeactivatedState.TextA;
    if (g.InputTextDeactivatedState.ID == id && written_back.Size > 0) {
        stale = stale || std::string_view(written_back.Data,
                                          static_cast<std::size_t>(written_back.Size - 1)) != value;
    }
    if (!stale) {
        return;
    }
    if (g.ActiveId == id) {
        ImGui::ClearActiveID();
    }
    wipe_toolkit_copies(id);
}

// A password field's node: its length, caret and selection, never its text, which the publisher
// leaves out of every snapshot for a protected node. The toolkit keeps no count of edits; the
// field counts its changes, and a new length tells of a text replaced from outside (emptied).
void describe_password_field(const Ui& ui, ImGuiID item, const char* hint, const std::string& value,
                             bool changed) {
    if (ui.access == nullptr) {
        return;
    }
    ImGuiStorage* storage = ImGui::GetStateStorage();
    int* revision = storage->GetIntRef(item ^ ImHashStr("revision"));
    int* length = storage->GetIntRef(item ^ ImHashStr("length"));
    if (changed || *length != static_cast<int>(value.size())) {
        ++*revision;
        *length = static_cast<int>(value.size());
    }
    a11y::TextView view{value, static_cast<std::uint64_t>(*revision), value.size(), value.size(),
                        value.size()};
    const ImGuiInputTextState* edit = ImGui::GetInputTextState(item);
    if (edit != nullptr && GImGui->ActiveId == item) {
        // The toolkit counts in characters: bullets stand for them one each, as bytes here
        // would not for letters outside ASCII.
        const auto byte_of = [&](int chars) {
            std::size_t at = 0;
            for (int c = 0; c < chars && at < value.size(); ++c) {
                do {
                    ++at;
                } while (at < value.size() &&
                         (static_cast<unsigned char>(value[at]) & 0xC0U) == 0x80U);
            }
            return at;
        };
        view.caret = byte_of(edit->Stb.cursor);
        view.selection_start = byte_of(edit->Stb.select_start);
        view.selection_end = byte_of(edit->Stb.select_end);
    }
    describe_last_item(ui, last_item_node(a11y::Role::PasswordField, hint,
                                          a11y::States(a11y::State::Protected), a11y::Action::Focus)
                               .text(view));
}

// The theme's outline around the last item, by its state.
void outline_last_item(const Ui& ui) {
    const WidgetOutline o = widget_outline(ImGui::IsItemHovered(), ImGui::IsItemActive());
    stroke_rect(ImGui::GetWindowDrawList(), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(),
                o.colour, ImGui::GetStyle().FrameRounding, ui.px(o.width));
}

}  // namespace

bool password_field(const Ui& ui, const char* id, const char* hint, std::string& value, ImVec2 size,
                    bool enabled, bool* enter) {
    const FontScope font(ui, text_style::BODY);
    const ImVec2 px = ui.px(size.x, size.y);
    // Taller inner margins give the field its height; the horizontal ones stay.
    const float pad_y =
        std::max((px.y - ImGui::GetFontSize()) * 0.5F, ImGui::GetStyle().FramePadding.y);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {ImGui::GetStyle().FramePadding.x, pad_y});
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, palette::HINT);
    ImGui::BeginDisabled(!enabled);
    bool changed = false;
    {
        const BulletForAsterisk bullets;
        ImGui::SetNextItemWidth(px.x);
        const ImGuiID item = ImGui::GetID(id);
        end_edit_changed_outside(item, value);
        before_single_line_field(item);
        changed = ImGui::InputTextWithHint(
            id, hint, value.data(), value.capacity() + 1,
            ImGuiInputTextFlags_Password | ImGuiInputTextFlags_CallbackResize, resize_string,
            &value);
        after_single_line_field(item, ui.scale);
        describe_password_field(ui, item, hint, value, changed);
        if (ImGui::GetActiveID() != item) {
            wipe_toolkit_copies(item);
        }
    }
    if (enter != nullptr) {
        *enter = ImGui::IsItemFocused() && (ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                                            ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false));
    }
    outline_last_item(ui);
    ImGui::EndDisabled();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    return changed;
}

TextFieldResult multiline_field(const Ui& ui, const char* id, const char* hint, std::string& value,
                                float height, OutsideChange outside) {
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, palette::HINT);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const TextFieldResult field =
        wrapping_text_field(id, hint, value, {available_width(), height}, ui.scale, outside);
    ImGui::PopStyleColor();
    want_glyphs(ui, field.shown);
    if (ui.access != nullptr) {
        const auto selection = text_field_selection(ImGui::GetItemID());
        a11y::TextView view{value, 0, value.size(), value.size(), value.size()};
        if (selection) {
            view = {value, selection->revision, selection->cursor, selection->anchor,
                    selection->cursor};
        }
        describe_last_item(
            ui, last_item_node(a11y::Role::TextArea, hint, a11y::States(a11y::State::MultiLine),
                               a11y::Action::Focus)
                    .text(view));
    }
    const WidgetOutline o = widget_outline(field.hovered, field.active);
    stroke_rect(ImGui::GetWindowDrawList(), min, ImGui::GetItemRectMax(), o.colour,
                ImGui::GetStyle().FrameRounding, ui.px(o.width));
    return field;
}

void row_label(const Ui& ui, Row& row, const TextStyle& style, std::string_view s) {
    const FontScope font(ui, style);
    want_glyphs(ui, s);
    row.next(ImGui::GetTextLineHeight());
    ImGui::PushStyleColor(ImGuiCol_Text, style.colour);
    ImGui::TextUnformatted(s.data(), s.data() + s.size());
    ImGui::PopStyleColor();
}

void preview_image(const Ui& ui, const TextStyle& caption_style, std::string_view caption,
                   platform::TextureHandle& texture, std::string_view texture_name,
                   const std::optional<stego_codec::PixelBuffer>& image,
                   const std::function<void()>& under_caption) {
    text(ui, caption_style, caption);
    if (under_caption) {
        under_caption();
    }
    space(ui, 6.0F);
    if (image && ui.textures != nullptr) {
        refresh_preview_texture(texture, *ui.textures, texture_name, *image, ui.scale);
        if (!texture) {
            return;
        }
    }
    const a11y::Id node_id =
        ImGui::GetID(texture_name.data(), texture_name.data() + texture_name.size());
    const PreviewSize size = image ? preview_size(image->width, image->height)
                                   : preview_size(texture->width(), texture->height());
    FrameStyle frame;
    frame.fill = palette::WIDGET_FILL;
    frame.stroke = palette::OUTLINE;
    frame.rounding = 6.0F;
    frame.margin = {8.0F, 8.0F};
    frame.full_width = false;
    framed(ui, frame, [&] {
        // Whole pixels, so a texture made at the drawn size is drawn texel for pixel.
        const ImVec2 cursor = ImGui::GetCursorScreenPos();
        const ImVec2 at{IM_ROUND(cursor.x), IM_ROUND(cursor.y)};
        const ImVec2 px{std::round(ui.px(size.width)), std::round(ui.px(size.height))};
        ImGui::SetCursorScreenPos(at);
        ImGui::Dummy(px);
        describe_last_item(ui, a11y::NodeDraft(node_id, a11y::Role::Image, caption)
                                   .rect(access_rect(at, {at.x + px.x, at.y + px.y})));
        ImGui::GetWindowDrawList()->AddImageRounded(
            reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture->id())), at,
            {at.x + px.x, at.y + px.y}, {0, 0}, {1, 1}, IM_COL32_WHITE, ui.px(4.0F));
    });
}

}  // namespace app
