// Passwords and revealed messages leave no copy on the heap once they are no longer needed: a
// hide and a reveal are driven through the real pages, then every heap mapping of the process
// is searched for the secrets' bytes, as a core dump would show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/pages/main_window.hpp"
#include "support/workflow_fixture.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;

namespace {

// Literals live in the program's read-only data, never on the heap: only the program under test
// can put these bytes there.
constexpr char HIDE_PASSWORD[] = "Kasztanowy-Zmierzch-7391!";
constexpr char32_t HIDE_PASSWORD_WIDE[] = U"Kasztanowy-Zmierzch-7391!";
constexpr char REVEAL_PASSWORD[] = "Północny-Wiatr-5820?";
constexpr char32_t REVEAL_PASSWORD_WIDE[] = U"Północny-Wiatr-5820?";
constexpr char REVEALED[] =
    "Spotkanie przeniesione na czwartek, godzina siedemnasta, brama od strony rzeki.";

struct Mapping {
    const unsigned char* begin;
    std::size_t size;
};

// Writable private memory with no file behind it: the heap, large blocks mapped on their own,
// the allocator's arenas. Reservations larger than any test's heap (sanitizer shadow) are left.
std::vector<Mapping> heap_mappings() {
    std::vector<Mapping> out;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream fields(line);
        std::string range;
        std::string perms;
        std::string offset;
        std::string device;
        std::string inode;
        std::string name;
        fields >> range >> perms >> offset >> device >> inode;
        std::getline(fields >> std::ws, name);
        if (perms.size() < 2 || perms[0] != 'r' || perms[1] != 'w') {
            continue;
        }
        if (!name.empty() && name != "[heap]") {
            continue;
        }
        const std::size_t dash = range.find('-');
        const std::uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
        const std::uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
        if (to - from > (std::size_t{1} << 30)) {
            continue;
        }
        out.push_back({reinterpret_cast<const unsigned char*>(from), to - from});
    }
    return out;
}

// Freed blocks are poisoned under the address sanitizer, and reading them is the point here.
__attribute__((no_sanitize("address"))) int occurrences(const Mapping& m, const void* needle,
                                                        std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(needle);
    if (n == 0 || m.size < n) {
        return 0;
    }
    int found = 0;
    for (std::size_t i = 0; i + n <= m.size; ++i) {
        if (m.begin[i] != p[0]) {
            continue;
        }
        std::size_t j = 1;
        while (j < n && m.begin[i + j] == p[j]) {
            ++j;
        }
        found += j == n ? 1 : 0;
    }
    return found;
}

// The bytes' copies anywhere on the heap.
int copies_on_heap(const void* bytes, std::size_t n) {
    int found = 0;
    for (const Mapping& m : heap_mappings()) {
        found += occurrences(m, bytes, n);
    }
    return found;
}

void type_literal(Harness& h, const char* utf8) {
    ImGui::GetIO().AddInputCharactersUTF8(utf8);
    h.frame();
}

class SecretMemory : public test_support::WorkflowTest {
  protected:
    Harness h;
};

}  // namespace

TEST_F(SecretMemory, NoPasswordOrRevealedTextStaysOnTheHeapAfterUse) {
    // Hide with a password, as a person does it.
    h.frame();
    const std::filesystem::path cover = dir_ / "okładka.png";
    test_support::write_png(cover, test_support::picture(64, 48));
    h.file_dialog.choose(cover);
    h.click("###cover");
    h.state.message_text = "jawna wiadomość";
    h.click("użyj hasła");
    h.click("###encode_password");
    type_literal(h, HIDE_PASSWORD);
    h.click("Zaszyfruj");
    ASSERT_TRUE(h.state.pending_dialog);
    ASSERT_EQ(h.state.pending_dialog->title, "Gotowe") << h.state.pending_dialog->text;
    h.click("OK");
    EXPECT_EQ(copies_on_heap(HIDE_PASSWORD, std::strlen(HIDE_PASSWORD)), 0);
    EXPECT_EQ(copies_on_heap(HIDE_PASSWORD_WIDE, sizeof HIDE_PASSWORD_WIDE - sizeof(char32_t)), 0);

    // Reveal another image's sealed message.
    const std::filesystem::path sealed = dir_ / "list.png";
    test_support::write_png(sealed, test_support::with_message(test_support::picture(64, 48),
                                                               REVEALED, REVEAL_PASSWORD));
    h.click("Dekodowanie");
    h.file_dialog.choose(sealed);
    h.click("###decode");
    ASSERT_TRUE(h.state.pending_dialog);
    ASSERT_EQ(h.state.pending_dialog->title, "Wymagane hasło");
    h.click("OK");
    h.click("###decode_password");
    type_literal(h, REVEAL_PASSWORD);
    h.click("Odszyfruj");
    ASSERT_EQ(h.state.current_tab, Tab::DecodedText);
    ASSERT_EQ(h.state.decoded_text, std::string_view(REVEALED));
    h.frame();

    EXPECT_EQ(copies_on_heap(REVEAL_PASSWORD, std::strlen(REVEAL_PASSWORD)), 0);
    EXPECT_EQ(copies_on_heap(REVEAL_PASSWORD_WIDE, sizeof REVEAL_PASSWORD_WIDE - sizeof(char32_t)),
              0);
    // The revealed text is held once, in the state, plus the copy the text field lays out.
    EXPECT_EQ(copies_on_heap(REVEALED, std::strlen(REVEALED)), 2);

    // "czyść": the text shown, and every copy made to show it, go. Searched without its first
    // byte, as emptying a string in place overwrites only that one.
    h.click("czyść");
    h.frame();
    EXPECT_TRUE(h.state.decoded_text.empty());
    EXPECT_EQ(copies_on_heap(REVEALED + 1, std::strlen(REVEALED) - 1), 0);
}
