// Labels in their boxes, in every language: buttons grow from their least widths, text that
// cannot grow ends in "…" with the whole in a tooltip, and no label anywhere is cut unnoticed.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "base/language.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;
using ui_test::Item;

namespace {

// Runs draw in a plain window of its own, once more after the glyphs it wanted are baked.
void draw_in_window(Harness& h, const std::function<void()>& draw) {
    for (int pass = 0; pass < 2; ++pass) {
        ui_test::recorded_items().clear();
        h.fonts.bake_wanted(ImGui::GetIO());
        ImGui::NewFrame();
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("###plain");
        draw();
        ImGui::End();
        ImGui::Render();
    }
}

TEST(LabelFit, ButtonsKeepTheirWidthsAndGrowOnlyForALongerLabel) {
    const std::string long_label = "Ukryj wiadomość w wybranym obrazie teraz";
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        ASSERT_TRUE(h.use_fonts(nullptr));
        draw_in_window(h, [&] {
            (void)app::primary_button(h.ui, "Zaszyfruj###short_primary", {140.0F, 36.0F});
            (void)app::primary_button(h.ui, (long_label + "###long_primary").c_str(),
                                      {140.0F, 36.0F});
            (void)app::light_button(h.ui, "czyść###short_light", 100.0F, 30.0F);
            (void)app::light_button(h.ui, (long_label + "###long_light").c_str(), 100.0F, 30.0F);
        });
        const struct {
            const char* id;
            float least;  // points
        } buttons[] = {{"###short_primary", 140.0F},
                       {"###long_primary", 140.0F},
                       {"###short_light", 100.0F},
                       {"###long_light", 100.0F}};
        for (const auto& b : buttons) {
            const auto item = h.find(b.id);
            ASSERT_TRUE(item) << b.id;
            const float needed = item->shown_width + 2.0F * item->frame_padding;
            EXPECT_FLOAT_EQ(item->rect.GetWidth(), std::max(h.ui.px(b.least), needed))
                << b.id << " at " << scale;
            EXPECT_EQ(item->rect.GetHeight() > 0.0F, true);
        }
        EXPECT_GT(h.find("###long_primary")->rect.GetWidth(), h.ui.px(140.0F));
    }
}

TEST(LabelFit, TextThatCannotGrowIsCutAtACharacterAndEndsInAnEllipsis) {
    Harness h;
    ASSERT_TRUE(h.use_fonts(nullptr));
    const auto width = [](const std::string& s) { return ImGui::CalcTextSize(s.c_str()).x; };
    struct Case {
        const char* text;
        float room;  // as a share of the text's own width
    };
    const Case cases[] = {
        {"Dziennik zdarzeń", 1.0F},           // fits exactly: whole
        {"Dziennik zdarzeń", 2.0F},           // whole
        {"Dziennik zdarzeń", 0.6F},           // cut
        {"żółć żółć żółć żółć żółć", 0.5F},   // never inside a character's bytes
        {"Zapisano obraz wynikowy w", 0.4F},  // no space before the ellipsis
        {"Zapisano", 0.0F},                   // no room: the ellipsis alone
    };
    draw_in_window(h, [&] {
        for (const Case& c : cases) {
            app::want_glyphs(h.ui, c.text);
        }
        app::want_glyphs(h.ui, "…");
        for (const Case& c : cases) {
            const std::string text = c.text;
            const float room = width(text) * c.room;
            const std::string fitted = app::fitted_text(text, room);
            if (c.room >= 1.0F) {
                EXPECT_EQ(fitted, text);
                continue;
            }
            ASSERT_TRUE(fitted.ends_with("…")) << fitted;
            const std::string kept = fitted.substr(0, fitted.size() - 3);
            EXPECT_TRUE(text.starts_with(kept)) << fitted;
            EXPECT_FALSE(kept.ends_with(" ")) << fitted;
            // A whole character: the next byte of the text starts one.
            EXPECT_NE(static_cast<unsigned char>(text[kept.size()]) & 0xC0U, 0x80U) << fitted;
            if (!kept.empty()) {
                EXPECT_LE(width(fitted), room) << fitted;
            }
        }
    });
}

TEST(LabelFit, ALongLogLineEndsInAnEllipsisBeforeTheLinkAndShowsWholeInATooltip) {
    Harness h;
    ASSERT_TRUE(h.use_fonts(nullptr));
    const std::string line =
        "Zapisano obraz wynikowy: /home/użytkownik/Obrazy/" + std::string(120, 'k') + ".png";
    h.state.push_log(app::LogKind::Success, line);
    h.frame();
    h.frame();
    const auto link = h.find("###open_log");
    ASSERT_TRUE(link);
    const ImRect bar(0, link->rect.Min.y - 20, link->rect.Min.x, link->rect.Max.y + 20);
    const auto drawn = ui_test::painted_in(app::palette::STATUS_LINE, bar);
    ASSERT_TRUE(drawn);
    EXPECT_LE(drawn->Max.x, link->rect.Min.x - h.ui.px(8.0F));

    // Hovered, the whole line shows in a tooltip as wide as the line.
    ImGui::GetIO().AddMousePosEvent(drawn->GetCenter().x, drawn->GetCenter().y);
    h.frame();
    h.frame();
    const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_NE(tooltip, nullptr);
    EXPECT_TRUE(tooltip->Active);
    EXPECT_GT(tooltip->ContentSize.x, link->rect.Min.x - drawn->Min.x);
}

// Whose labels may be cut: the navigation's panel keeps its width, so a longer title ends in
// "…" there and shows whole in its tooltip.
bool may_end_in_ellipsis(const Item& item) {
    return item.own_id().starts_with("nav_");
}

// The labels of the last frame wider than the box they are drawn in.
std::vector<Item> labels_wider_than_their_box() {
    std::vector<Item> wider;
    for (const Item& item : ui_test::recorded_items()) {
        // Check boxes, and items sized to their text (links), grow with it by construction.
        const bool grows = (item.flags & ImGuiItemStatusFlags_Checkable) != 0 ||
                           std::abs(item.rect.GetWidth() - item.shown_width) < 0.5F;
        if (item.shown().empty() || grows) {
            continue;
        }
        if (item.shown_width + 2.0F * item.frame_padding > item.rect.GetWidth() + 0.5F) {
            wider.push_back(item);
        }
    }
    return wider;
}

class EveryLanguage : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { base::use_language(GetParam()); }
    void TearDown() override { base::use_language("pl"); }
};

TEST_P(EveryLanguage, NoLabelIsCutExceptWhereItMayEndInAnEllipsis) {
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        ASSERT_TRUE(h.use_fonts(nullptr));
        std::set<std::string> listed;
        // Every page, the password prompt and a dialog: every button the window has.
        h.state.password_required = true;
        for (int t = 0; t <= static_cast<int>(Tab::EventLog); ++t) {
            h.state.current_tab = static_cast<Tab>(t);
            if (h.state.current_tab == Tab::EventLog) {
                h.state.show_dialog("Lumenquill", "…", app::DialogKind::Error);
            }
            h.frame();  // the glyphs the page wants are baked before the next
            h.frame();
            for (const Item& item : labels_wider_than_their_box()) {
                if (!listed.insert(item.label).second) {
                    continue;  // drawn on every page
                }
                std::cout << "[ wider    ] " << GetParam() << " " << scale * 100 << " %: \""
                          << item.shown() << "\" needs "
                          << item.shown_width + 2.0F * item.frame_padding << " px of "
                          << item.rect.GetWidth() << "\n";
                EXPECT_TRUE(may_end_in_ellipsis(item))
                    << "\"" << item.label << "\" is cut at " << scale * 100 << " %";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, EveryLanguage, ::testing::Values("pl", "en"));

}  // namespace
