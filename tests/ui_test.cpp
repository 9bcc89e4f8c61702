// The real frame update, driven headlessly: navigation, the status-bar link, the modal dialog,
// the log page's buttons and the theme's per-frame reset.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ui/busy_input.hpp"
#include "app/ui/frame_schedule.hpp"
#include "app/ui/theme.hpp"
#include "files/write/png_writer.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;

TEST(Ui, NavigationSwitchesThePageInTheSameFrameAndHighlightsOneItem) {
    Harness h;
    h.frame();
    for (const Tab tab : {Tab::EventLog, Tab::Instructions, Tab::MessageText, Tab::Encode}) {
        const std::string label(app::page_info(tab).title);
        const auto item = h.find(label);
        ASSERT_TRUE(item) << label;
        h.click(label);
        EXPECT_EQ(h.state.current_tab, tab);
        // The selected fill covers exactly that one item.
        const auto fill = ui_test::filled_in(IM_COL32(219, 232, 250, 255), {{0, 0}, {1200, 760}});
        ASSERT_TRUE(fill) << label;
        const ImRect item_rect = h.find(label)->rect;
        const std::pair<ImVec2, ImVec2> corners[] = {{fill->Min, item_rect.Min},
                                                     {fill->Max, item_rect.Max}};
        for (const auto& [got, want] : corners) {
            EXPECT_NEAR(got.x, want.x, ui_test::DRAWN_EDGE_TOLERANCE) << label;
            EXPECT_NEAR(got.y, want.y, ui_test::DRAWN_EDGE_TOLERANCE) << label;
        }
    }
    h.click(std::string(app::page_info(Tab::EventLog).title));
    // The log page's toolbar was already drawn in the frame of the click.
    EXPECT_TRUE(h.find("Wyczyść log").has_value());
}

TEST(Ui, StatusBarLinkOpensTheLogFromAnyPage) {
    Harness h;
    h.state.current_tab = Tab::Decode;
    h.frame();
    h.click("###open_log");
    EXPECT_EQ(h.state.current_tab, Tab::EventLog);
}

// Every widget's ID is hashed from an ID of its own, never from the text it shows: any other text
// gives the same ID, so a translated label keeps the widget's focus, state and identity. The
// dialog's window keeps one ID whatever its title.
TEST(Ui, WidgetIdsDoNotDependOnTheirLabels) {
    Harness h;
    h.state.password_required = true;  // the decoding page's password prompt
    h.state.show_dialog("Brak obrazu", "Najpierw załaduj obraz.", app::DialogKind::Warning);
    std::size_t widgets = 0;
    for (std::size_t tab = 0; tab < 7; ++tab) {
        h.state.current_tab = static_cast<Tab>(tab);
        h.frame();
        std::set<std::string> own_ids;
        for (const ui_test::Item& item : ui_test::recorded_items()) {
            if (ImGui::FindWindowByID(item.id) != nullptr) {
                continue;  // a window, named by its parent and its own label
            }
            ++widgets;
            const std::string where = std::to_string(tab) + ": \"" + item.label + "\"";
            ASSERT_FALSE(item.own_id().empty()) << where;
            const std::string relabelled = "Inny tekst###" + std::string(item.own_id());
            EXPECT_EQ(ImHashStr(relabelled.c_str(), 0, item.seed), item.id) << where;
            EXPECT_TRUE(own_ids.emplace(item.own_id()).second) << where << " twice";
        }
    }
    EXPECT_GT(widgets, 7U * 9U);  // the navigation, the link and the dialog's OK on every page

    const ImGuiID dialog = GImGui->OpenPopupStack[0].PopupId;
    h.key(ImGuiKey_Enter);
    ASSERT_FALSE(h.state.pending_dialog);
    h.state.show_dialog("Gotowe", "Zapisano obraz:\n/tmp/a.png", app::DialogKind::Info);
    h.frame();
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    EXPECT_EQ(GImGui->OpenPopupStack[0].PopupId, dialog);
}

TEST(Ui, PendingDialogBlocksTheWindowUntilOk) {
    Harness h;
    h.frame();
    const auto nav = h.find("Instrukcja");
    ASSERT_TRUE(nav);
    h.state.show_dialog("Pierwszy", "a", app::DialogKind::Warning);
    h.state.show_dialog("Brak obrazu", "Najpierw załaduj obraz.", app::DialogKind::Warning);
    h.frame();
    // The window keeps the name it was first drawn with: the replaced dialog never was.
    const ImGuiWindow* dialog = ImGui::FindWindowByName("###lumenquill_dialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(dialog->Name, "Brak obrazu###lumenquill_dialog");

    h.click_at(nav->rect.GetCenter());
    EXPECT_EQ(h.state.current_tab, Tab::Encode);
    h.click("OK");
    EXPECT_FALSE(h.state.pending_dialog.has_value());
    h.frame();
    h.click("Instrukcja");
    EXPECT_EQ(h.state.current_tab, Tab::Instructions);
}

TEST(Ui, LogPageClearsAndCopies) {
    Harness h;
    h.state.current_tab = Tab::EventLog;
    h.state.push_log(app::LogKind::Success, "Załadowano obraz: 800 × 600 px.");
    h.state.push_log(app::LogKind::Error, "Błąd wczytywania obrazu: brak pliku");
    h.frame();
    h.click("Kopiuj dziennik");
    ASSERT_EQ(h.clipboard.texts.size(), 1U);
    EXPECT_EQ(h.clipboard.texts[0], h.state.log_as_text());
    EXPECT_EQ(h.state.event_log.size(), 3U);  // copying logs nothing

    h.click("Wyczyść log");
    ASSERT_EQ(h.state.event_log.size(), 1U);
    EXPECT_NE(h.state.event_log[0].line.find("Wyczyszczono historię dziennika zdarzeń."),
              std::string::npos);
    h.click("Automatyczne przewijanie");
    EXPECT_FALSE(h.state.log_auto_scroll);
}

TEST(Ui, StyleChangedBetweenFramesIsRestoredByTheNext) {
    Harness h;
    h.frame();
    ImGuiStyle& style = ImGui::GetStyle();
    const ImVec4 button = style.Colors[ImGuiCol_Button];
    style.Colors[ImGuiCol_Button] = ImVec4(1, 0, 0, 1);
    style.ItemSpacing = ImVec2(30, 30);
    style.FrameRounding = 0;
    h.frame();
    EXPECT_EQ(style.Colors[ImGuiCol_Button].x, button.x);
    EXPECT_EQ(style.ItemSpacing.x, 8.0F);
    EXPECT_EQ(style.ItemSpacing.y, 6.0F);
    EXPECT_EQ(style.FramePadding.x, 12.0F);
    EXPECT_EQ(style.FrameRounding, 6.0F);
}

TEST(Ui, HeaderPictureIsMadeOnceFromTheEmbeddedIcon) {
    Harness h;
    base::PixelBuffer icon{4, 4, base::PixelBytes(64, 200)};
    const auto png = files::encode_png(icon);
    h.ui.icon_png = png.data();
    h.ui.icon_png_size = png.size();
    h.frame();
    h.frame();
    EXPECT_EQ(h.textures.created, std::vector<std::string>{"app_icon_header"});
    EXPECT_EQ(h.textures.alive, 1);

    Harness broken;
    const unsigned char junk[] = {1, 2, 3};
    broken.ui.icon_png = junk;
    broken.ui.icon_png_size = sizeof junk;
    broken.frame();  // drawn without the picture, tried again next frame
    EXPECT_TRUE(broken.textures.created.empty());
}

TEST(Ui, NoFramesAreRequestedWhileIdle) {
    Harness h;
    for (int i = 0; i < 3; ++i) {
        h.frame();
    }
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    EXPECT_EQ(app::plan_frames(g).frames, 0);
    // Wait for the next event, however long.
    EXPECT_LT(app::after_frame({}, app::plan_frames(g), false).wait_timeout, 0.0);

    // A quick click: press and release arrive together and leave in separate frames.
    const auto nav = h.find("Instrukcja");
    ASSERT_TRUE(nav);
    ImGuiIO& io = ImGui::GetIO();
    io.AddMousePosEvent(nav->rect.GetCenter().x, nav->rect.GetCenter().y);
    io.AddMouseButtonEvent(0, true);
    io.AddMouseButtonEvent(0, false);
    int frames = 0;
    do {
        h.frame();
        ++frames;
    } while (app::plan_frames(g).frames > 0 && frames < 10);
    EXPECT_EQ(h.state.current_tab, Tab::Instructions);
    EXPECT_EQ(app::plan_frames(g).frames, 0);

    // The dialog's backdrop fades in over a few frames, then the window is idle again.
    h.state.show_dialog("Gotowe", "Zapisano obraz:\n/tmp/a.png", app::DialogKind::Info);
    h.frame();
    h.frame();
    EXPECT_GT(app::plan_frames(g).frames, 0);
    for (int i = 0; i < 60 && app::plan_frames(g).frames > 0; ++i) {
        h.frame();
    }
    EXPECT_EQ(app::plan_frames(g).frames, 0);
}

TEST(Ui, SizesInPointsFollowTheScale) {
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.frame();
        const auto item = h.find("Kodowanie");
        ASSERT_TRUE(item);
        EXPECT_FLOAT_EQ(item->rect.GetHeight(), 36.0F * scale);  // 20 + 2 x 8 points
        EXPECT_FLOAT_EQ(item->rect.Min.x, 14.0F * scale);        // the panel's left margin
        EXPECT_FLOAT_EQ(ImGui::GetStyle().ItemSpacing.x, 8.0F * scale);
    }
}

TEST(Ui, TabMovesTheFocusThroughTheNavigationAndSpaceOrEnterPressesIt) {
    Harness h;
    for (int i = 0; i < 3; ++i) {  // the window draws a few frames after it opens
        h.frame();
    }
    // The first Tab shows the ring on the first item, every further one moves it.
    h.key(ImGuiKey_Tab);
    auto focused = h.focused();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->shown(), "Kodowanie");
    // Every page in navigation order, then the status bar's link.
    for (std::size_t i = 1; i < 7; ++i) {
        h.key(ImGuiKey_Tab);
        focused = h.focused();
        ASSERT_TRUE(focused) << i;
        EXPECT_EQ(focused->shown(), app::page_info(static_cast<Tab>(i)).title);
    }
    EXPECT_EQ(h.state.current_tab, Tab::Encode);  // focus alone switches nothing
    // The ring is drawn in the accent colour around the focused item.
    const auto ring = ui_test::painted_in(IM_COL32(37, 99, 235, 255), {{0, 0}, {1200, 760}});
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->Contains(focused->rect));
    h.key(ImGuiKey_Space);
    EXPECT_EQ(h.state.current_tab, Tab::EventLog);

    h.key(ImGuiKey_Tab);
    ASSERT_TRUE(h.focused());
    EXPECT_EQ(h.focused()->own_id(), "open_log");
    h.key(ImGuiKey_Tab);
    ASSERT_TRUE(h.focused());
    EXPECT_EQ(h.focused()->shown(), "Wyczyść log");
    h.key(ImGuiKey_Enter);
    ASSERT_EQ(h.state.event_log.size(), 1U);  // cleared

    h.key(ImGuiKey_Tab);
    h.key(ImGuiKey_Tab);
    ASSERT_TRUE(h.focused());
    EXPECT_EQ(h.focused()->shown(), "Automatyczne przewijanie");
    h.key(ImGuiKey_Space);
    EXPECT_FALSE(h.state.log_auto_scroll);
}

TEST(Ui, EnterClosesTheDialogButEscapeDoesNot) {
    Harness h;
    h.frame();
    h.state.show_dialog("Brak obrazu", "Najpierw załaduj obraz.", app::DialogKind::Warning);
    h.frame();
    h.key(ImGuiKey_Escape);
    EXPECT_TRUE(h.state.pending_dialog.has_value());
    h.key(ImGuiKey_Enter);
    EXPECT_FALSE(h.state.pending_dialog.has_value());
    h.frame();

    // An Enter that raises a dialog does not also close it.
    h.key(ImGuiKey_Tab);  // "Kodowanie"
    ImGuiIO& io = ImGui::GetIO();
    io.AddKeyEvent(ImGuiKey_Enter, true);
    h.frame();
    h.state.show_dialog("Gotowe", "Zapisano obraz:\n/tmp/a.png", app::DialogKind::Info);
    h.frame();
    io.AddKeyEvent(ImGuiKey_Enter, false);
    h.frame();
    EXPECT_TRUE(h.state.pending_dialog.has_value());
}

TEST(Ui, PressesGivenWhileTheWindowWasBusyAreDropped) {
    Harness h;
    h.frame();
    ImGuiIO& io = ImGui::GetIO();
    io.AddMouseButtonEvent(1, true);  // queued before: kept
    const unsigned first = app::next_input_event(*ImGui::GetCurrentContext());
    io.AddMousePosEvent(10, 10);
    io.AddMouseButtonEvent(0, true);
    io.AddMouseButtonEvent(0, false);
    io.AddKeyEvent(ImGuiKey_Enter, true);
    io.AddKeyEvent(ImGuiKey_Enter, false);
    io.AddKeyEvent(ImGuiKey_Space, true);
    io.AddKeyEvent(ImGuiKey_KeypadEnter, true);
    io.AddKeyEvent(ImGuiKey_Tab, true);
    io.AddKeyEvent(ImGuiKey_Tab, false);
    io.AddInputCharacter('x');
    app::drop_presses_since(*ImGui::GetCurrentContext(), first);

    std::vector<std::string> left;
    for (const ImGuiInputEvent& e : ImGui::GetCurrentContext()->InputEventsQueue) {
        switch (e.Type) {
            case ImGuiInputEventType_MousePos:
                left.emplace_back("move");
                break;
            case ImGuiInputEventType_MouseButton:
                left.emplace_back(e.MouseButton.Down ? "press" : "release");
                break;
            case ImGuiInputEventType_Key:
                left.emplace_back(std::string(ImGui::GetKeyName(e.Key.Key)) +
                                  (e.Key.Down ? " down" : " up"));
                break;
            case ImGuiInputEventType_Text:
                left.emplace_back("text");
                break;
            default:
                left.emplace_back("other");
        }
    }
    EXPECT_EQ(left, (std::vector<std::string>{"press", "move", "release", "Enter up", "Tab down",
                                              "Tab up", "text"}));
}

TEST(Ui, ADialogTakesNoAnswerWithinADoubleClickOfAppearing) {
    Harness h;
    h.frame();
    ImGuiIO& io = ImGui::GetIO();
    // As after a hide run by Space on "Zaszyfruj": the repeated Space, an Enter and a click on
    // OK all come too soon to be an answer.
    h.state.show_dialog("Gotowe", "Zapisano obraz:\n/tmp/a.png", app::DialogKind::Info);
    h.frame();
    h.frame();
    for (const ImGuiKey key : {ImGuiKey_Space, ImGuiKey_Enter}) {
        io.AddKeyEvent(key, true);
        h.frame();
        io.AddKeyEvent(key, false);
        h.frame();
    }
    const auto ok = h.find("OK");
    ASSERT_TRUE(ok);
    h.click_at(ok->rect.GetCenter());
    EXPECT_TRUE(h.state.pending_dialog.has_value());

    // A press that began too soon does not count when its release comes later.
    io.AddMouseButtonEvent(0, true);
    h.frame();
    h.let_dialog_stand();
    io.AddMouseButtonEvent(0, false);
    h.frame();
    EXPECT_TRUE(h.state.pending_dialog.has_value());

    // Once it has stood, a click answers it; a new dialog starts its own wait.
    h.click_at(ok->rect.GetCenter());
    EXPECT_FALSE(h.state.pending_dialog.has_value());
    h.state.show_dialog("Brak hasła", "Wpisz hasło do odszyfrowania wiadomości.",
                        app::DialogKind::Warning);
    h.frame();
    io.AddKeyEvent(ImGuiKey_Enter, true);
    h.frame();
    io.AddKeyEvent(ImGuiKey_Enter, false);
    h.frame();
    EXPECT_TRUE(h.state.pending_dialog.has_value());
    h.key(ImGuiKey_Enter);
    EXPECT_FALSE(h.state.pending_dialog.has_value());
}

TEST(Ui, TextWidthsInPointsAreTheSameAtEveryScale) {
    struct Sample {
        app::Face face;
        float points;
        const char* text;
    };
    const Sample samples[] = {
        {app::Face::Regular, 12.0F,
         "Wiadomość tekstowa zostanie pobrana z zakładki „Tekst do zakodowania”."},
        {app::Face::Regular, 12.5F, "Hasło do szyfrowania:"},
        {app::Face::Regular, 12.5F,
         "Wybierz obraz w formacie PNG, BMP lub JPG. Bezstratny zapis LSB gwarantuje "
         "nienaruszone dane."},
        {app::Face::Bold, 17.0F, "Obraz źródłowy i parametry zapisu"},
        {app::Face::Regular, 13.0F, "Treść wiadomości:"},
    };
    std::map<float, std::vector<float>> widths;
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        ASSERT_TRUE(h.use_fonts(nullptr));
        for (int i = 0; i < 2; ++i) {  // the glyphs the texts want are baked between frames
            ImGui::NewFrame();
            for (const Sample& s : samples) {
                const app::FontScope font(h.ui, s.face, s.points);
                app::want_glyphs(h.ui, s.text);
            }
            ImGui::EndFrame();
            h.fonts.bake_wanted(ImGui::GetIO());
        }
        ImGui::NewFrame();
        for (const Sample& s : samples) {
            const app::FontScope font(h.ui, s.face, s.points);
            widths[scale].push_back(ImGui::CalcTextSize(s.text).x / scale);
        }
        ImGui::EndFrame();
    }
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        // Advances are whole pixels, so small text at 100 % keeps a few per cent of rounding;
        // full hinting made it 7 to 8 %.
        EXPECT_NEAR(widths[1.0F][i] / widths[2.0F][i], 1.0F, 0.05F) << samples[i].text;
    }
}

TEST(Ui, ADialogGrowsWithItsTextThenScrollsItKeepingOkInView) {
    const std::string path = "/home/użytkownik/" + std::string(220, 'k') + ".png";
    // Lines of the default font, which keeps its 13 pixels at every scale.
    const auto lines = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += "Wiersz " + std::to_string(i) + "\n";
        }
        return s;
    };
    for (const float scale : {1.0F, 2.0F}) {
        Harness h({1200 * scale, 760 * scale});
        h.ui.scale = scale;
        h.frame();
        struct Case {
            std::string text;
            bool grows;
            bool scrolls;
        };
        const Case cases[] = {
            {"Najpierw załaduj obraz.", false, false},
            {"Plik wynikowy już istnieje:\n" + path + "\n\n" + lines(26), true, false},
            {lines(200), true, true},
        };
        for (const Case& c : cases) {
            h.state.show_dialog("Plik już istnieje", c.text, app::DialogKind::Warning);
            h.frame();
            h.frame();  // a window sized by its content settles in its second frame
            const ImGuiWindow* window = ImGui::FindWindowByName("###lumenquill_dialog");
            ASSERT_TRUE(window);
            // 420 x 180 points, the margins of 20 and the title bar.
            const ImVec2 least{460.0F * scale, 220.0F * scale + window->TitleBarHeight()};
            EXPECT_FLOAT_EQ(window->Size.x, least.x);
            EXPECT_GE(window->Size.y, least.y);
            EXPECT_EQ(window->Size.y > least.y + 0.5F, c.grows) << scale << c.text;
            EXPECT_LE(window->Size.y, (760.0F - 48.0F) * scale);
            const auto ok = h.find("OK");
            ASSERT_TRUE(ok);
            // OK whole, the dialog's margin of 20 points below it once the dialog has grown.
            const float below_ok = window->Pos.y + window->Size.y - ok->rect.Max.y;
            if (c.grows) {
                EXPECT_NEAR(below_ok, 20.0F * scale, 1.0F) << scale;
            } else {
                EXPECT_GE(below_ok, 20.0F * scale);
            }
            bool scrolling = false;
            for (const ImGuiWindow* w : GImGui->Windows) {
                if (w->ParentWindow == window && w->ScrollMax.y > 0.0F) {
                    scrolling = true;
                }
            }
            EXPECT_EQ(scrolling, c.scrolls) << scale;
            h.key(ImGuiKey_Enter);
            EXPECT_FALSE(h.state.pending_dialog);
        }
    }
}

TEST(Ui, ADialogKeepsADigitGroupOnOneLine) {
    Harness h;
    h.frame();
    // The default font: 7 pixels a character, 60 to a 420-pixel line. "7" would still fit.
    const std::string text = std::string(57, 'x') + " 7 500 B";
    h.state.show_dialog("Za mała pojemność obrazu", text, app::DialogKind::Warning);
    h.frame();
    h.frame();
    std::map<int, int> glyphs_per_line;
    const ImDrawData* data = ImGui::GetDrawData();
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImVector<ImDrawVert>& v = data->CmdLists[l]->VtxBuffer;
        for (int i = 0; i + 3 < v.Size; i += 4) {
            if (v[i].col == IM_COL32(51, 65, 85, 255)) {
                ++glyphs_per_line[static_cast<int>(v[i].pos.y)];
            }
        }
    }
    ASSERT_EQ(glyphs_per_line.size(), 2U);
    EXPECT_EQ(glyphs_per_line.begin()->second, 57);
    EXPECT_EQ(glyphs_per_line.rbegin()->second, 5);  // 7, 5, 0, 0, B
    EXPECT_EQ(h.state.pending_dialog->text, text);   // the stored text keeps its spaces
}
