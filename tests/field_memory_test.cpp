// A text field that cannot get the memory an edit or its layout needs says so in a dialog and
// goes on working; the window never aborts. Allocations from a set size up are made to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "ui_harness.hpp"

namespace {

std::size_t fail_from = 0;  // while not 0, allocations of at least this many bytes fail

// Fails allocations of at least `bytes` for as long as it lives.
class FailingAllocations {
  public:
    explicit FailingAllocations(std::size_t bytes) { fail_from = bytes; }
    ~FailingAllocations() { fail_from = 0; }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace

void* operator new(std::size_t n) {
    if (fail_from != 0 && n >= fail_from) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n != 0 ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

void chord(ui_test::Harness& h, ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    h.key(key);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    h.frame();
}

}  // namespace

TEST(FieldMemory, APasteOrATextTooLargeForMemoryIsADialogAndTheFieldGoesOn) {
    ui_test::Harness h;
    h.state.current_tab = app::Tab::MessageText;
    h.frame();
    h.click("###message");
    h.type("zachowany tekst");

    const std::string large(4 * MIB, 'x');
    ImGui::SetClipboardText(large.c_str());
    {
        const FailingAllocations fail(MIB);
        chord(h, ImGuiKey_V);
    }
    EXPECT_EQ(h.state.message_text, "zachowany tekst");
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Za mało pamięci");
    EXPECT_EQ(h.state.event_log.back().line.substr(11), "Błąd edycji tekstu: za mało pamięci.");
    h.click("OK");

    // A text put in from outside that the field cannot copy for its lines: reported once, not
    // in every frame, and shown as soon as memory allows.
    h.state.message_text = std::string(2 * MIB, 'y');
    const std::size_t lines_before = h.state.event_log.size();
    {
        const FailingAllocations fail(MIB);
        h.frame();
        h.frame();
    }
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Za mało pamięci");
    EXPECT_EQ(h.state.event_log.size(), lines_before + 1);
    h.click("OK");
    h.click("###message");
    h.type("z");
    EXPECT_EQ(h.state.message_text.size(), 2 * MIB + 1);
    EXPECT_FALSE(h.state.pending_dialog);
}
