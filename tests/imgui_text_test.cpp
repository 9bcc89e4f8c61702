// Proves our Dear ImGui build keeps characters beyond U+FFFF whole while a text field is edited.
// Headless: no window or renderer; clicks, keys and characters go in as input events.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imgui.h"
#include "misc/cpp/imgui_stdlib.h"

namespace {

// A 16-bit ImWchar turns every emoji into U+FFFD once the field is edited.
static_assert(sizeof(ImWchar) == 4, "IMGUI_USE_WCHAR32 must reach every user of imgui.h");

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr ImWchar kGrinning = 0x1F600;  // 😀

// One Dear ImGui context whose only widget is a multiline field bound to a std::string.
class Editor {
  public:
    explicit Editor(std::string text) : text_(std::move(text)) {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(640.0f, 480.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~Editor() { ImGui::DestroyContext(); }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 300.0f));
        ImGui::Begin("editor", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::InputTextMultiline("##message", &text_, ImVec2(300.0f, 200.0f));
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        field_center_ = ImVec2((min.x + max.x) / 2.0f, (min.y + max.y) / 2.0f);
        field_active_ = ImGui::IsItemActive();
        ImGui::End();
        ImGui::Render();
    }

    // Focuses the field the way a user does: move the mouse over it, press, release.
    void click_field() {
        frame();
        ImGuiIO& io = ImGui::GetIO();
        io.AddMousePosEvent(field_center_.x, field_center_.y);
        frame();
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, true);
        frame();
        io.AddMouseButtonEvent(ImGuiMouseButton_Left, false);
        frame();
    }

    void press(ImGuiKey key) {
        ImGui::GetIO().AddKeyEvent(key, true);
        frame();
        ImGui::GetIO().AddKeyEvent(key, false);
        frame();
    }

    void type(ImWchar codepoint) {
        ImGui::GetIO().AddInputCharacter(codepoint);
        frame();
    }

    const std::string& text() const { return text_; }
    bool field_active() const { return field_active_; }

  private:
    std::string text_;
    ImVec2 field_center_;
    bool field_active_ = false;
};

struct EditCase {
    const char* name;
    std::string initial;
    std::vector<ImGuiKey> keys;  // pressed after the click, before typing
    std::vector<ImWchar> typed;
    std::string expected;
};

TEST(ImGuiTextField, EditsKeepCharactersBeyondTheBmpWhole) {
    const std::vector<EditCase> cases = {
        {"emoji kept, letter and emoji typed", "ab😀c", {ImGuiKey_End}, {'x', kGrinning}, "ab😀cx😀"},
        {"zwj sequence kept", "👩‍💻 done", {ImGuiKey_End}, {'!'}, "👩‍💻 done!"},
        {"flag and cjk extension b kept", "🇵🇱𠀀", {ImGuiKey_End}, {kGrinning}, "🇵🇱𠀀😀"},
        {"typed between two emoji", "😀😀", {ImGuiKey_End, ImGuiKey_LeftArrow}, {'x'}, "😀x😀"},
        {"backspace takes the whole emoji", "ab😀", {ImGuiKey_End, ImGuiKey_Backspace}, {}, "ab"},
        {"delete takes the whole emoji",
         "a😀b",
         {ImGuiKey_End, ImGuiKey_LeftArrow, ImGuiKey_LeftArrow, ImGuiKey_Delete},
         {},
         "ab"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        Editor editor(c.initial);
        editor.click_field();
        ASSERT_TRUE(editor.field_active());
        for (const ImGuiKey key : c.keys) {
            editor.press(key);
        }
        for (const ImWchar codepoint : c.typed) {
            editor.type(codepoint);
        }
        EXPECT_EQ(editor.text(), c.expected);
        EXPECT_EQ(editor.text().find(kReplacement), std::string::npos);
    }
}

}  // namespace
