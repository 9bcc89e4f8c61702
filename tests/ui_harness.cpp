// The recording item hooks and the headless frame loop.
#include "ui_harness.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/ui/toolkit_memory.hpp"

namespace ui_test {

namespace {

std::map<ImGuiID, ImRect>& rects() {
    static std::map<ImGuiID, ImRect> r;
    return r;
}

class FakeTexture : public platform::Texture {
  public:
    // Keeps the referenced counter equal to the number of live instances: each construction raises
    // it by one and each destruction lowers it by one.
    FakeTexture(std::uint64_t id, std::uint32_t w, std::uint32_t h, int& alive)
        : id_(id), w_(w), h_(h), alive_(alive) {
        ++alive_;
    }
    ~FakeTexture() override { --alive_; }
    std::uint64_t id() const override { return id_; }
    std::uint32_t width() const override { return w_; }
    std::uint32_t height() const override { return h_; }

  private:
    std::uint64_t id_;
    std::uint32_t w_;
    std::uint32_t h_;
    // Refers to the counter in the creating FakeTextures, so that counter must outlive every
    // texture handed out.
    int& alive_;
};

}  // namespace

// Items reported by the ItemInfo hook during the last frame, in submission order; find() returns
// the first match, so an earlier item wins over a later one.
std::vector<Item>& recorded_items() {
    static std::vector<Item> items;
    return items;
}

namespace {

// Bounding boxes of a shape's vertices split by alpha: an anti-aliased fill has opaque vertices on
// its outline and a ring of fully transparent ones just outside.
struct Outline {
    std::optional<ImRect> opaque;
    std::optional<ImRect> fringe;

    void add(std::optional<ImRect>& box, ImVec2 p) {
        if (!box) {
            box = ImRect(p, p);
        }
        box->Add(p);
    }
    // A vertex with zero alpha goes to the fringe box, any other to the opaque box.
    void add(const ImDrawVert& v) { add((v.col & IM_COL32_A_MASK) == 0 ? fringe : opaque, v.pos); }
    // With both boxes, the edge lies halfway between them: an opaque box from 10.5 to 19.5 and a
    // fringe from 9.5 to 20.5 give 10 to 20.
    [[nodiscard]] std::optional<ImRect> shape() const {
        if (!opaque || !fringe) {
            return opaque;  // drawn without a fringe: the vertices are the outline
        }
        const auto mid = [](ImVec2 a, ImVec2 b) {
            return ImVec2{(a.x + b.x) * 0.5F, (a.y + b.y) * 0.5F};
        };
        return ImRect{mid(opaque->Min, fringe->Min), mid(opaque->Max, fringe->Max)};
    }
};

}  // namespace

// Walks each command's index list so that only vertices drawn with the given texture count;
// indices are relative to the command's VtxOffset, hence the addition.
std::optional<ImRect> drawn_with(std::uint64_t texture) {
    Outline outline;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (reinterpret_cast<std::uintptr_t>(cmd.TextureId) != texture) {
                continue;
            }
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                outline.add(list->VtxBuffer[list->IdxBuffer[cmd.IdxOffset + i] + cmd.VtxOffset]);
            }
        }
    }
    return outline.shape();
}

// Outlines a fill of exactly this colour inside area, taking its zero-alpha copy as the fringe
// within area grown by one pixel on each side.
std::optional<ImRect> filled_in(ImU32 colour, const ImRect& area) {
    // The fringe lies half a pixel outside the outline, so outside area by as much.
    ImRect around = area;
    around.Expand(1.0F);
    const ImU32 transparent = colour & ~IM_COL32_A_MASK;
    Outline outline;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if ((v.col == colour && area.Contains(v.pos)) ||
                (v.col == transparent && around.Contains(v.pos))) {
                outline.add(v);
            }
        }
    }
    return outline.shape();
}

// Every vertex of exactly this colour inside area goes into one plain box, with no fringe
// correction.
std::optional<ImRect> painted_in(ImU32 colour, const ImRect& area) {
    Outline outline;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
            if (v.col == colour && area.Contains(v.pos)) {
                outline.add(outline.opaque, v.pos);
            }
        }
    }
    return outline.opaque;
}

// The ID is the count created so far after this one, so the first texture gets 1 and no texture
// gets 0.
platform::TextureHandle FakeTextures::create(std::string_view name,
                                             const base::PixelBuffer& pixels) {
    created.emplace_back(name);
    last_pixels = pixels;
    return std::make_unique<FakeTexture>(created.size(), pixels.width, pixels.height, alive);
}

namespace {

// As the window does, before its context exists.
ImGuiContext* create_context() {
    // Installed before CreateContext so the context's own allocations already go through it.
    app::use_wiping_toolkit_allocator();
    return ImGui::CreateContext();
}

}  // namespace

// A fixed 60 fps step, no ini file and a font atlas built before the first NewFrame;
// TestEngineHookItems makes the toolkit call the hook functions at the end of this file, and the
// ui pointers refer to this harness's own members.
Harness::Harness(ImVec2 display) : context_(create_context()) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = display;
    io.DeltaTime = 1.0F / 60.0F;
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.Fonts->Build();
    context_->TestEngineHookItems = true;
    ui.scale = 1.0F;
    ui.clipboard = &clipboard;
    ui.textures = &textures;
    ui.file_dialog = &file_dialog;
    ui.dropped_files = &dropped;
}

Harness::~Harness() {
    ImGui::DestroyContext(context_);
}

// On failure ui.fonts is left unchanged, so frame() bakes nothing if it was null.
bool Harness::use_fonts(platform::FontFinder* finder) {
    if (!app::load_fonts(ImGui::GetIO(), ui.scale, fonts, app::SystemFonts{}, finder)) {
        return false;
    }
    ui.fonts = &fonts;
    return true;
}

// Records are cleared first so queries see only this frame; fonts are baked before NewFrame,
// access requests taken before the update and published after it, and Render produces the draw
// data the query functions read.
void Harness::frame() {
    recorded_items().clear();
    rects().clear();
    if (ui.fonts != nullptr) {
        ui.fonts->bake_wanted(ImGui::GetIO());
    }
    ImGui::NewFrame();
    if (access) {
        access->take_requests(window_was_held);
    }
    app::update(state, ui);
    if (access) {
        access->publish(/*screen_reader_running=*/true);
    }
    ImGui::Render();
}

void Harness::enable_access() {
    access = std::make_unique<app::AccessFrame>();
    ui.access = access.get();
}

// Text before the first "##": "Save###save" shows "Save", and a label without "##" shows whole.
std::string_view Item::shown() const {
    const std::string_view s = label;
    return s.substr(0, s.find("##"));
}

// Text after the last "###", so "a###b###c" gives "c"; empty when there is none.
std::string_view Item::own_id() const {
    const std::string_view s = label;
    const std::size_t at = s.rfind("###");
    return at == std::string_view::npos ? std::string_view() : s.substr(at + 3);
}

// A "###" name matches only a non-empty own ID, any other name the shown text.
bool Item::named(std::string_view name) const {
    if (name.starts_with("###")) {
        return !own_id().empty() && own_id() == name.substr(3);
    }
    return shown() == name;
}

std::optional<Item> Harness::find(const std::string& name) const {
    for (const Item& item : recorded_items()) {
        if (item.named(name)) {
            return item;
        }
    }
    return std::nullopt;
}

// Move, press and release each get their own frame, so the pointer is over the item before the
// button goes down.
void Harness::click_at(ImVec2 pos) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(pos.x, pos.y);
    frame();
    io.AddMouseButtonEvent(0, true);
    frame();
    io.AddMouseButtonEvent(0, false);
    frame();
}

// Runs frames until the double-click time since the dialog's shown_at has passed, or the dialog
// closes.
void Harness::let_dialog_stand() {
    if (!state.pending_dialog) {
        return;
    }
    frame();  // drawn at least once, so it knows since when
    while (state.pending_dialog && ImGui::GetTime() < state.pending_dialog->shown_at +
                                                          ImGui::GetIO().MouseDoubleClickTime) {
        frame();
    }
}

// Press and release fall in separate frames.
void Harness::key(ImGuiKey key) {
    let_dialog_stand();
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(key, true);
    frame();
    io.AddKeyEvent(key, false);
    frame();
    frame();  // a focus move found in one frame is applied at the start of the next
}

// All the characters arrive together in one frame.
void Harness::type(const std::string& utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
    frame();
}

// A focus ID of 0 matches no item, so nothing is returned when nothing has focus.
std::optional<Item> Harness::focused() const {
    const ImGuiID id = ImGui::GetFocusID();
    for (const Item& item : recorded_items()) {
        if (id != 0 && item.id == id) {
            return item;
        }
    }
    return std::nullopt;
}

// Fails the test when the name matches no item, or also matches an item with a different ID; the
// click goes to the centre of the item's rectangle as recorded in the fresh frame.
void Harness::click(const std::string& name) {
    frame();  // where the item is now: a dialog raised by the last frame appears in this one
    let_dialog_stand();
    const auto item = find(name);
    ASSERT_TRUE(item.has_value()) << "no item named \"" << name << "\" in the last frame";
    for (const Item& other : recorded_items()) {
        ASSERT_FALSE(other.id != item->id && other.named(name))
            << "\"" << name << "\" names both \"" << item->label << "\" and \"" << other.label
            << "\"";
    }
    click_at(item->rect.GetCenter());
}

}  // namespace ui_test

// Keeps the bounding box for ItemInfo, which receives the same ID later without one.
void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID id, const ImRect& bb,
                                 const ImGuiLastItemData*) {
    ui_test::rects()[id] = bb;
}

// The seed is the top of the current window's ID stack, or 0 when there is no window or the stack
// is empty; the shown width is measured in the font current at this moment.
void ImGuiTestEngineHook_ItemInfo(ImGuiContext* context, ImGuiID id, const char* label,
                                  ImGuiItemStatusFlags flags) {
    const auto it = ui_test::rects().find(id);
    // A window being begun is recorded with its ID stack emptied for the moment.
    const ImGuiWindow* window = context->CurrentWindow;
    const ImGuiID seed = window != nullptr && !window->IDStack.empty() ? window->IDStack.back() : 0;
    ui_test::Item item{id, label != nullptr ? label : "",
                       it != ui_test::rects().end() ? it->second : ImRect(), seed};
    const std::string_view shown = item.shown();
    item.shown_width = ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x;
    item.frame_padding = context->Style.FramePadding.x;
    item.flags = flags;
    ui_test::recorded_items().push_back(std::move(item));
}

// Log messages are discarded.
void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}

// No debug label is given for any item.
const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) {
    return nullptr;
}
