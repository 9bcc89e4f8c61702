// Headless frames of the real update: a Dear ImGui context with no renderer, fixed display
// size and time step, input fed as events, widgets found through the item hooks by the text they
// show or by their own ID.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/main_window.hpp"
#include "app/state/app_state.hpp"
#include "app/ui/access_nodes.hpp"
#include "app/ui/ui.hpp"
#include "support/scripted_file_dialog.hpp"

namespace ui_test {

class RecordingClipboard : public platform::Clipboard {
  public:
    void set_text(std::string_view utf8) override { texts.emplace_back(utf8); }
    std::vector<std::string> texts;
};

class FakeTextures : public platform::TextureFactory {
  public:
    platform::TextureHandle create(std::string_view name, const base::PixelBuffer& pixels) override;
    std::uint32_t max_size() const override { return max; }
    std::vector<std::string> created;
    base::PixelBuffer last_pixels;  // of the texture made last
    std::uint32_t max = 16384;
    int alive = 0;
};

struct Item {
    ImGuiID id = 0;
    std::string label;  // as the toolkit got it: the text shown, then "###" and the own ID
    ImRect rect;
    ImGuiID seed = 0;  // the ID stack's top the label was hashed with
    // Measured when the item was added, in the font and style it was drawn with.
    float shown_width = 0.0F;  // of the text it shows
    float frame_padding = 0.0F;
    ImGuiItemStatusFlags flags = 0;

    // The text the item shows: its label up to any "##".
    [[nodiscard]] std::string_view shown() const;
    // The item's own ID, after the last "###" of its label; empty when the label is its ID.
    [[nodiscard]] std::string_view own_id() const;
    // name is "###" and the item's own ID, or else the text it shows.
    [[nodiscard]] bool named(std::string_view name) const;
};

class Harness {
  public:
    explicit Harness(ImVec2 display = {1200, 760});
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void frame();
    // Builds and publishes the accessibility tree in every frame from here on, and performs the
    // requests queued in access->queue as the window does.
    void enable_access();
    // Draws with the program's real fonts from here on, baking wanted glyphs between frames as
    // the window does; finder may be null.
    bool use_fonts(platform::FontFinder* finder);
    // Draws a frame, then moves the mouse to the centre of the item named (Item::named), presses
    // and releases over three frames. Fails the test when no item, or more than one, of that
    // name was drawn in the last frame.
    void click(const std::string& name);
    void click_at(ImVec2 pos);
    // Presses and releases a key, then draws until its effect shows.
    void key(ImGuiKey key);
    // While a dialog is pending, draws frames until it has stood long enough to take an answer,
    // as a person reads it first. click and key do this; click_at and raw events do not.
    void let_dialog_stand();
    // Types text into the focused field, one frame.
    void type(const std::string& utf8);
    // The item the keyboard focus is on, if any was drawn in the last frame.
    [[nodiscard]] std::optional<Item> focused() const;
    // The first item of the last frame with that name (Item::named).
    [[nodiscard]] std::optional<Item> find(const std::string& name) const;

    app::AppState state = app::new_app_state();
    app::FontSet fonts;
    app::Ui ui;
    RecordingClipboard clipboard;
    FakeTextures textures;
    test_support::ScriptedFileDialog file_dialog;
    std::vector<std::filesystem::path> dropped;
    std::unique_ptr<app::AccessFrame> access;
    // Set to act as if the last frame held the window.
    bool window_was_held = false;

  private:
    ImGuiContext* context_;
};

// Items of the last frame, filled by the hooks.
std::vector<Item>& recorded_items();

// Reading the draw list. A filled shape is drawn with an anti-aliased fringe: opaque vertices
// half a pixel inside its outline, transparent ones half a pixel outside, along normals the
// toolkit computes with approximate square roots on some processors. The outline the program
// gave is the midpoint of the two, whatever those roots' last bits are.

// Vertex positions may still differ between processors in their last bits (the C library's sin
// and cos shape rounded corners); any layout fault is at least a whole pixel off.
inline constexpr float DRAWN_EDGE_TOLERANCE = 0.05F;

// Outline of everything drawn with a texture in the last frame.
std::optional<ImRect> drawn_with(std::uint64_t texture);
// Outline of everything filled in an opaque colour inside area, over the whole last frame.
std::optional<ImRect> filled_in(ImU32 colour, const ImRect& area);
// Bounding box of the opaque vertices drawn in a colour inside area: glyphs, lines, whether a
// colour shows at all.
std::optional<ImRect> painted_in(ImU32 colour, const ImRect& area);

}  // namespace ui_test
