// The accessibility tree the real pages build in headless frames, and the screen reader's
// requests performed through the keyboard's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/language.hpp"
#include "support/workflow_fixture.hpp"
#include "ui_harness.hpp"

using app::Tab;
using ui_test::Harness;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view PASSWORD = "Tajne Hasło 1";

std::string role_name(a11y::Role r) {
    static const char* const names[] = {
        "Window",    "Page",          "Heading",  "Label",          "Button",         "CheckBox",
        "TextField", "PasswordField", "TextArea", "NavigationList", "NavigationItem", "Gauge",
        "Image",     "Log",           "LogLine",  "StatusBar",      "Dialog",         "Alert"};
    return names[static_cast<int>(r)];
}

// The states worth a line; focusable is left out, as nearly every control has it.
std::string states_of(a11y::States s) {
    static const char* const names[] = {"focused",    "",         "checked",   "disabled",
                                        "selected",   "expanded", "protected", "read-only",
                                        "multi-line", "modal"};
    std::string out;
    for (int i = 0; i < a11y::STATE_COUNT; ++i) {
        if (s.has(static_cast<a11y::State>(1U << i)) && *names[i] != '\0') {
            out += out.empty() ? "" : " ";
            out += names[i];
        }
    }
    return out;
}

std::string line(const a11y::Tree& t, const a11y::Node& n) {
    std::string s = role_name(n.role) + " \"" + std::string(t.name(n)) + "\"";
    const std::string states = states_of(n.states);
    return states.empty() ? s : s + " [" + states + "]";
}

// The nodes under the first node of `role`, itself included, but for plain texts and log
// lines (which carry the time).
std::vector<std::string> lines_under(const a11y::Tree& t, a11y::Role role) {
    std::vector<std::string> out;
    for (const a11y::Node& top : t.nodes()) {
        if (top.role != role) {
            continue;
        }
        for (std::uint32_t i = t.index_of(top); i < top.end; ++i) {
            const a11y::Node& n = t.nodes()[i];
            if (n.role != a11y::Role::Label && n.role != a11y::Role::LogLine) {
                out.push_back(line(t, n));
            }
        }
        break;
    }
    return out;
}

const a11y::Tree& published(const Harness& h) {
    return h.access->publisher.current()->tree();
}

// The id of the one node of that role and name in the last tree published.
a11y::Id id_of(const Harness& h, a11y::Role role, std::string_view name) {
    const a11y::Tree& t = published(h);
    a11y::Id id = 0;
    int found = 0;
    for (const a11y::Node& n : t.nodes()) {
        if (n.role == role && t.name(n) == name) {
            id = n.id;
            ++found;
        }
    }
    EXPECT_EQ(found, 1) << role_name(role) << " \"" << name << "\"";
    return id;
}

// A cover loaded, the password on, a message typed, a protected image awaiting its password.
void fill_in(Harness& h, const fs::path& dir) {
    h.frame();
    test_support::write_png(dir / "kot.png", test_support::picture(40, 30));
    h.file_dialog.choose(dir / "kot.png");
    h.click("###cover");
    h.state.use_password = true;
    h.state.message_text = "Hello";
    h.state.password_required = true;
}

void press(Harness& h, a11y::Role role, std::string_view name) {
    h.access->queue.push({a11y::Action::Press, id_of(h, role, name)});
    h.frame();
}

using AccessPages = test_support::WorkflowTest;

}  // namespace

TEST_F(AccessPages, EachPageTellsItsControlsRolesNamesAndStates) {
    using Lines = std::vector<std::string>;
    const struct {
        Tab tab;
        bool filled;
        Lines want;
    } pages[] = {
        {Tab::Encode,
         false,
         {"Page \"Kodowanie\"", "Heading \"Kodowanie\"",
          "Heading \"Obraz źródłowy i parametry zapisu\"", "Button \"załaduj obraz\"",
          "CheckBox \"użyj hasła\"",
          "PasswordField \"Wpisz bezpieczne hasło...\" [disabled protected]",
          "Button \"Zaszyfruj\""}},
        {Tab::Encode,
         true,
         {"Page \"Kodowanie\"", "Heading \"Kodowanie\"",
          "Heading \"Obraz źródłowy i parametry zapisu\"",
          "Button \"załaduj obraz\" [focused]",  // clicked to load the cover
          "CheckBox \"użyj hasła\" [checked]",
          "PasswordField \"Wpisz bezpieczne hasło...\" [protected]", "Button \"Zaszyfruj\"",
          "Gauge \"Zajętość: 67 B z 450 B (14,88 %)\"", "Image \"Podgląd załadowanego obrazu:\""}},
        {Tab::MessageText,
         true,
         {"Page \"Tekst do zakodowania\"", "Heading \"Tekst do zakodowania\"",
          "Heading \"Wiadomość do ukrycia\"", "Button \"załaduj tekst\"",
          "TextArea \"Wpisz lub wklej treść wiadomości tutaj...\" [multi-line]"}},
        {Tab::Decode,
         false,
         {"Page \"Dekodowanie\"", "Heading \"Dekodowanie\"",
          "Heading \"Wybór obrazu i odszyfrowanie\"", "Button \"załaduj obraz\""}},
        {Tab::Decode,
         true,
         {"Page \"Dekodowanie\"", "Heading \"Dekodowanie\"",
          "Heading \"Wybór obrazu i odszyfrowanie\"", "Button \"załaduj obraz\"",
          "PasswordField \"Wpisz hasło...\" [protected]", "Button \"Odszyfruj\""}},
        {Tab::DecodedText,
         false,
         {"Page \"Tekst zdekodowany\"", "Heading \"Tekst zdekodowany\"",
          "Heading \"Zdekodowana treść wiadomości\"", "Button \"czyść\"", "Button \"Kopiuj tekst\"",
          "TextArea \"Tutaj pojawi się odczytany tekst...\" [multi-line]"}},
        {Tab::HowItWorks,
         false,
         {"Page \"Jak to działa ?\"", "Heading \"Jak to działa ?\"",
          "Heading \"Architektura i mechanizmy bezpieczeństwa\""}},
        {Tab::Instructions,
         false,
         {"Page \"Instrukcja\"", "Heading \"Instrukcja\"", "Heading \"Instrukcja użytkownika\""}},
        {Tab::EventLog,
         false,
         {"Page \"Dziennik zdarzeń\"", "Heading \"Dziennik zdarzeń\"",
          "Heading \"Historia operacji\"", "Button \"Wyczyść log\"", "Button \"Kopiuj dziennik\"",
          "CheckBox \"Automatyczne przewijanie\" [checked]", "Log \"Historia operacji\""}},
    };
    for (const auto& page : pages) {
        Harness h;
        h.enable_access();
        if (page.filled) {
            fill_in(h, dir_);
        }
        h.state.current_tab = page.tab;
        h.frame();
        EXPECT_EQ(lines_under(published(h), a11y::Role::Page), page.want)
            << app::page_info(page.tab).nav_id << (page.filled ? " filled in" : "");
        EXPECT_FALSE(h.access->faults.any()) << app::page_info(page.tab).nav_id;
    }
}

// The frame around the pages: the navigation with its selected item, the status bar, and a dialog
// over it all, modal, named by its title and described by its text.
TEST_F(AccessPages, TheWindowTellsItsNavigationStatusBarAndDialog) {
    Harness h;
    h.enable_access();
    h.state.current_tab = Tab::Decode;
    h.state.show_dialog("Brak obrazu", "Najpierw załaduj obraz.", app::DialogKind::Warning);
    h.frame();
    h.frame();
    const a11y::Tree& t = published(h);
    EXPECT_FALSE(h.access->faults.any());
    EXPECT_EQ(
        lines_under(t, a11y::Role::NavigationList),
        (std::vector<std::string>{
            "NavigationList \"ZAKŁADKI\"", "NavigationItem \"Kodowanie\"",
            "NavigationItem \"Tekst do zakodowania\"", "NavigationItem \"Dekodowanie\" [selected]",
            "NavigationItem \"Tekst zdekodowany\"", "NavigationItem \"Jak to działa ?\"",
            "NavigationItem \"Instrukcja\"", "NavigationItem \"Dziennik zdarzeń\""}));
    EXPECT_EQ(lines_under(t, a11y::Role::StatusBar),
              (std::vector<std::string>{"StatusBar \"\"", "Button \"Otwórz pełny dziennik →\""}));
    EXPECT_EQ(
        lines_under(t, a11y::Role::Dialog),
        (std::vector<std::string>{"Dialog \"Brak obrazu\" [modal]", "Button \"OK\" [focused]"}));
    const a11y::Node* dialog = t.find(id_of(h, a11y::Role::Dialog, "Brak obrazu"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(t.description(*dialog), "Najpierw załaduj obraz.");
    EXPECT_EQ(t.parent(*dialog)->role, a11y::Role::Window);
}

// Translated names leave every node's id as it was: a screen reader keeps its place when the
// language changes, and the adapters' requests still find their nodes.
TEST_F(AccessPages, EnglishNamesKeepThePolishIds) {
    const auto ids_and_names = [&](std::string_view language) {
        base::use_language(language);
        std::vector<std::pair<a11y::Id, std::string>> out;
        for (int tab = 0; tab < 7; ++tab) {
            Harness h;
            h.enable_access();
            fill_in(h, dir_);
            h.state.current_tab = static_cast<Tab>(tab);
            h.frame();
            const a11y::Tree& t = published(h);
            for (const a11y::Node& n : t.nodes()) {
                if (n.role != a11y::Role::Label && n.role != a11y::Role::LogLine) {
                    out.emplace_back(n.id, std::string(t.name(n)));
                }
            }
        }
        base::use_language("pl");
        return out;
    };
    const auto polish = ids_and_names("pl");
    const auto english = ids_and_names("en");
    ASSERT_EQ(english.size(), polish.size());
    std::size_t renamed = 0;
    for (std::size_t i = 0; i < polish.size(); ++i) {
        EXPECT_EQ(english[i].first, polish[i].first)
            << "\"" << polish[i].second << "\" / \"" << english[i].second << "\"";
        renamed += english[i].second != polish[i].second ? 1 : 0;
    }
    EXPECT_GT(renamed, polish.size() / 2);  // the names did change language
}

// A password is never published, not even while a screen reader runs: only that the field holds
// a hidden text of so many characters, and where its caret is.
TEST_F(AccessPages, APasswordFieldNeverCarriesItsText) {
    Harness h;
    h.enable_access();
    fill_in(h, dir_);
    h.click("###encode_password");
    h.type(std::string(PASSWORD));
    ASSERT_EQ(h.state.encode_password, PASSWORD);
    h.frame();
    const a11y::Tree& t = published(h);
    const a11y::Node* field =
        t.find(id_of(h, a11y::Role::PasswordField, "Wpisz bezpieczne hasło..."));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->states.has(a11y::State::Protected));
    EXPECT_TRUE(field->states.has(a11y::State::Focused));
    EXPECT_TRUE(field->has_text);
    EXPECT_FALSE(field->text_given);
    EXPECT_TRUE(field->text.utf8.empty());
    EXPECT_EQ(field->counts.length, 13U);  // characters, "ł" one of them
    EXPECT_EQ(field->counts.caret, 13U);
    for (const a11y::Node& n : t.nodes()) {
        for (const std::string_view s : {t.name(n), t.description(n), t.value(n), n.text.utf8}) {
            EXPECT_EQ(s.find("Tajne"), std::string_view::npos) << line(t, n);
        }
    }
}

// A screen reader's press is Space on the button: "Zaszyfruj" hides as a click does. A second
// press, asked while the result's dialog was up, is not taken for the dialog's OK nor for a
// second hide behind it; OK itself is pressed only once the dialog has stood a moment.
TEST_F(AccessPages, AQueuedPressOnZaszyfrujHidesOnceAsAClickDoes) {
    Harness h;
    h.enable_access();
    h.frame();
    test_support::write_png(dir_ / "kot.png", test_support::picture(40, 30));
    h.file_dialog.choose(dir_ / "kot.png");
    press(h, a11y::Role::Button, "załaduj obraz");
    ASSERT_TRUE(h.state.cover_image.has_value());
    h.state.message_text = "Hello";
    const auto files = [&] {
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    };

    const a11y::Id hide = id_of(h, a11y::Role::Button, "Zaszyfruj");
    h.access->queue.push({a11y::Action::Press, hide});
    h.frame();
    EXPECT_TRUE(fs::exists(dir_ / "kot_lumenquill.png"));
    ASSERT_TRUE(h.state.pending_dialog);
    EXPECT_EQ(h.state.pending_dialog->title, "Gotowe");

    h.access->queue.push({a11y::Action::Press, hide});
    h.access->queue.push({a11y::Action::Press, id_of(h, a11y::Role::Button, "OK")});
    h.frame();
    h.frame();
    EXPECT_EQ(files(), 2);  // the cover and one hidden copy
    EXPECT_TRUE(h.state.pending_dialog) << "OK pressed within a double click of the dialog";

    h.let_dialog_stand();
    press(h, a11y::Role::Button, "OK");
    EXPECT_FALSE(h.state.pending_dialog);
}

// "Odszyfruj" pressed twice before a frame decrypts once; a press asked while an operation held
// the window is dropped, as a key press given meanwhile is.
TEST_F(AccessPages, QueuedPressesOnOdszyfrujAreGuardedLikeADoubleClick) {
    Harness h;
    h.enable_access();
    h.state.current_tab = Tab::Decode;
    h.frame();
    test_support::write_png(
        dir_ / "tajne.png",
        test_support::with_message(test_support::picture(40, 30), "łoś", PASSWORD));
    h.file_dialog.choose(dir_ / "tajne.png");
    h.click("###decode");
    h.click("OK");
    const auto failures = [&] {
        return std::count_if(h.state.event_log.begin(), h.state.event_log.end(), [](const auto& e) {
            return e.line.find("Nie udało się odszyfrować") != std::string::npos;
        });
    };

    h.state.decode_password = "złe";
    h.frame();  // the button is enabled once there is a password
    const a11y::Id decrypt = id_of(h, a11y::Role::Button, "Odszyfruj");
    h.access->queue.push({a11y::Action::Press, decrypt});
    h.access->queue.push({a11y::Action::Press, decrypt});
    h.frame();
    EXPECT_EQ(failures(), 1);
    h.click("OK");

    h.state.decode_password = PASSWORD;
    h.frame();
    h.window_was_held = true;
    h.access->queue.push({a11y::Action::Press, decrypt});
    h.frame();
    EXPECT_TRUE(h.state.password_required);
    h.window_was_held = false;

    h.access->queue.push({a11y::Action::Press, decrypt});
    h.frame();
    EXPECT_EQ(h.state.decoded_text, "łoś");
    EXPECT_EQ(failures(), 1);
}

// Toggle is Space on the check box.
TEST_F(AccessPages, AQueuedToggleFlipsTheCheckBox) {
    Harness h;
    h.enable_access();
    h.frame();
    const a11y::Id box = id_of(h, a11y::Role::CheckBox, "użyj hasła");
    h.access->queue.push({a11y::Action::Toggle, box});
    h.frame();
    EXPECT_TRUE(h.state.use_password);
    h.frame();
    EXPECT_TRUE(published(h).find(box)->states.has(a11y::State::Checked));
}

// Focus is Enter on the field: the message field takes the typing, and its node follows each
// edit in place (text, caret in characters, the change told as an event), also when the text is
// replaced from outside.
TEST_F(AccessPages, AQueuedFocusOpensTheMessageFieldWhoseNodeFollowsEveryEdit) {
    Harness h;
    h.enable_access();
    h.state.current_tab = Tab::MessageText;
    h.state.message_text = "Hello";
    h.frame();
    const a11y::Id field =
        id_of(h, a11y::Role::TextArea, "Wpisz lub wklej treść wiadomości tutaj...");
    h.access->queue.push({a11y::Action::Focus, field});
    h.frame();
    h.key(ImGuiKey_End);
    h.type("ąż");
    h.frame();
    EXPECT_EQ(h.state.message_text, "Helloąż");
    const a11y::Node* node = published(h).find(field);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->states.has(a11y::State::Focused));
    EXPECT_TRUE(node->text_given);
    EXPECT_EQ(node->text.utf8, "Helloąż");
    EXPECT_EQ(node->counts.length, 7U);
    EXPECT_EQ(node->counts.caret, 7U);

    h.state.message_text = "Hi";
    h.frame();
    EXPECT_EQ(published(h).find(field)->text.utf8, "Hi");
    EXPECT_EQ(published(h).find(field)->counts.length, 2U);
}

// While a dialog is up, what lies under it takes no request: the message field behind "Gotowe"
// is not opened for typing.
TEST_F(AccessPages, NothingUnderADialogTakesARequest) {
    Harness h;
    h.enable_access();
    h.state.current_tab = Tab::MessageText;
    h.frame();
    const a11y::Id field =
        id_of(h, a11y::Role::TextArea, "Wpisz lub wklej treść wiadomości tutaj...");
    h.state.show_dialog("Gotowe", "Zapisano obraz:\n/tmp/a.png", app::DialogKind::Info);
    h.frame();
    h.access->queue.push({a11y::Action::Focus, field});
    h.frame();
    h.type("x");
    EXPECT_EQ(h.state.message_text, "");
    EXPECT_FALSE(published(h).find(field)->states.has(a11y::State::Focused));
}
