// Help pages: their texts match the program's wording exactly, and both bodies draw headless
// with every paragraph wrapped inside the page width.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/pages/help_texts.hpp"
#include "app/pages/pages.hpp"
#include "app/state/app_state.hpp"
#include "app/ui/ui.hpp"
#include "imgui.h"

namespace {

namespace ht = app::help_texts;

TEST(HelpTexts, MatchTheWordingCharacterForCharacter) {
    struct Case {
        std::string_view actual;
        std::string_view expected;
    };
    // Typographic quotes, the en dash and Polish letters are where a retyped text goes wrong.
    const Case cases[] = {
        {ht::kHowItWorksTitle, "Architektura i mechanizmy bezpieczeństwa"},
        {ht::kInstructionsTitle, "Instrukcja użytkownika"},
        {ht::kHowItWorks.sections[3].heading,
         "4. Format pakietu STEG i weryfikacja integralności CRC-32"},
        {ht::kHowItWorks.sections[3].paragraph,
         "Każda wiadomość poprzedzona jest 14-bajtowym nagłówkiem zawierającym sygnaturę „STEG”, "
         "numer wersji (1 dla tekstu jawnego, 2 dla szyfrowanego), flagi, zadeklarowaną długość "
         "tekstu oraz sumę kontrolną CRC-32. Umożliwia to natychmiastowe wykrycie obecności "
         "wiadomości oraz weryfikację poprawności odczytu."},
        // The suffix must name the file the hide operation writes.
        {ht::kInstructions.sections[2].paragraph,
         "Wróć do zakładki „Kodowanie”. Jeśli chcesz zabezpieczyć wiadomość hasłem, zaznacz opcję "
         "„użyj hasła” i wpisz hasło. Następnie kliknij przycisk „Zaszyfruj”. Program utworzy nowy "
         "plik z przyrostkiem „_lumenquill.png” w katalogu obrazu źródłowego."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
    EXPECT_NE(ht::kHowItWorks.sections[0].paragraph.find("w przedziale 0–255 (8 bitów)"),
              std::string_view::npos);
}

TEST(HelpTexts, SectionsAreNumberedInOrderAndHoldNoLineFeeds) {
    const std::string_view prefixes[][4] = {
        {"1. ", "2. ", "3. ", "4. "},
        {"Krok 1: ", "Krok 2: ", "Krok 3: ", "Krok 4: "},
    };
    const ht::Page* pages[] = {&ht::kHowItWorks, &ht::kInstructions};
    for (int p = 0; p < 2; ++p) {
        EXPECT_EQ(pages[p]->intro.find('\n'), std::string_view::npos);
        for (int s = 0; s < 4; ++s) {
            const ht::Section& section = pages[p]->sections[s];
            EXPECT_TRUE(section.heading.starts_with(prefixes[p][s])) << section.heading;
            EXPECT_EQ(section.heading.find('\n'), std::string_view::npos);
            EXPECT_EQ(section.paragraph.find('\n'), std::string_view::npos);
        }
    }
}

// A headless toolkit context with the built-in font; FontScope does nothing without fonts.
class HelpPages : public ::testing::Test {
  protected:
    HelpPages() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1200.0F, 760.0F);
        io.DeltaTime = 1.0F / 60.0F;
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.Fonts->Build();
    }
    ~HelpPages() override { ImGui::DestroyContext(); }
    HelpPages(const HelpPages&) = delete;
    HelpPages& operator=(const HelpPages&) = delete;

    using Page = void (*)(std::string_view, app::AppState&, const app::Ui&);

    // Draws one page in a window of the given width; returns the body's size and the width
    // that was available to it.
    ImVec2 draw(Page page, float window_width, float& available) {
        ImVec2 size;
        for (int frame = 0; frame < 3; ++frame) {
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(0.0F, 0.0F));
            ImGui::SetNextWindowSize(ImVec2(window_width, 760.0F));
            ImGui::Begin("card", nullptr, ImGuiWindowFlags_NoDecoration);
            available = ImGui::GetContentRegionAvail().x;
            ImGui::BeginGroup();
            page("Tytuł", state_, ui_);
            ImGui::EndGroup();
            size = ImGui::GetItemRectSize();
            ImGui::End();
            ImGui::Render();
        }
        return size;
    }

    app::AppState state_;
    app::Ui ui_;
};

TEST_F(HelpPages, BodiesWrapToThePageWidthAndGrowTallerWhenNarrowed) {
    for (const Page page : {&app::draw_how_it_works_page, &app::draw_instructions_page}) {
        SCOPED_TRACE(page == &app::draw_how_it_works_page ? "how it works" : "instructions");
        float wide_available = 0.0F;
        float narrow_available = 0.0F;
        const ImVec2 wide = draw(page, 1000.0F, wide_available);
        const ImVec2 narrow = draw(page, 360.0F, narrow_available);
        // Unwrapped, a single paragraph is thousands of pixels wide.
        EXPECT_LE(wide.x, wide_available + 1.0F);
        EXPECT_LE(narrow.x, narrow_available + 1.0F);
        EXPECT_GT(narrow.y, wide.y);
    }
}

}  // namespace
