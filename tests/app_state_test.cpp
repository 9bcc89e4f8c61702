// The application state's defaults, the event log and the dialog slot.
#include <gtest/gtest.h>

#include <regex>

#include "app/state/app_state.hpp"
#include "app/state/event_log.hpp"
#include "app/state/wiped_text.hpp"
#include "app/window/window_size.hpp"

using namespace app;

namespace {

// "[HH:MM:SS] " followed by the message.
::testing::AssertionResult stamped(const std::string& line, const std::string& message) {
    static const std::regex stamp(R"(\[([01]\d|2[0-3]):[0-5]\d:[0-5]\d\] )");
    if (line.size() != 11 + message.size() || !std::regex_match(line.substr(0, 11), stamp) ||
        line.substr(11) != message) {
        return ::testing::AssertionFailure() << "line: \"" << line << "\"";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(AppState, FreshStateDefaults) {
    const AppState s = new_app_state();
    EXPECT_EQ(s.current_tab, Tab::Encode);
    EXPECT_EQ(s.status_text, "GOTOWY DO PRACY");
    EXPECT_EQ(s.cover_info, "obraz...");
    EXPECT_EQ(s.decode_info, "obraz...");
    EXPECT_EQ(s.text_source_info, "tekst...");
    EXPECT_FALSE(s.pending_dialog.has_value());
    EXPECT_TRUE(s.log_auto_scroll);
    EXPECT_FALSE(s.use_password);
    EXPECT_FALSE(s.password_required);
    ASSERT_EQ(s.event_log.size(), 1U);
    // The version is project()'s major.minor: 1.1 for 1.1.0.
    EXPECT_TRUE(stamped(s.event_log[0].line, "Lumenquill v" LQ_EXPECTED_MAJOR_MINOR
                                             " uruchomiony. Wybierz obraz do pracy."));
    EXPECT_EQ(s.event_log[0].kind, LogKind::Info);
    static_assert(sizeof(Tab) == 1 && sizeof(DialogKind) == 1);
}

TEST(EventLog, LinesAreStampedAndJoined) {
    AppState s;
    EXPECT_FALSE(s.latest_log_line().has_value());
    EXPECT_EQ(s.log_as_text(), "");
    s.push_log(LogKind::Info, "");
    EXPECT_TRUE(stamped(s.event_log[0].line, ""));
    EXPECT_EQ(s.log_as_text(), s.event_log[0].line);  // no trailing line feed
    s.push_log(LogKind::Error, "  dwa\nwiersze  ");
    EXPECT_TRUE(stamped(s.event_log[1].line, "  dwa\nwiersze  "));  // never trimmed
    EXPECT_EQ(s.log_as_text(), s.event_log[0].line + "\n" + s.event_log[1].line);
    EXPECT_EQ(s.latest_log_line(), s.event_log[1].line);

    s.clear_log();
    ASSERT_EQ(s.event_log.size(), 1U);
    EXPECT_TRUE(stamped(s.event_log[0].line, "Wyczyszczono historię dziennika zdarzeń."));
}

// The kind is the writer's word, whatever the line says: no wording makes an error of a
// notice, nor a success of an error.
TEST(EventLog, LinesKeepTheKindTheirWriterGave) {
    const struct {
        LogKind kind;
        const char* message;
    } cases[] = {
        {LogKind::Error, "Nie udało się odszyfrować wiadomości: Hasło jest nieprawidłowe."},
        {LogKind::Info, "Błąd w nazwie pliku: Błąd.png"},
        {LogKind::Error, "Załadowano"},
        {LogKind::Notice, "Wykryto wiadomość STEG zaszyfrowaną hasłem. Oczekiwanie na hasło."},
        {LogKind::Success, "Pomyślnie zweryfikowano uwierzytelnienie AES-GCM i CRC-32."},
    };
    AppState s;
    for (const auto& c : cases) {
        s.push_log(c.kind, c.message);
        EXPECT_EQ(s.event_log.back().kind, c.kind) << c.message;
        EXPECT_TRUE(stamped(s.event_log.back().line, c.message));
    }
    s.clear_log();
    EXPECT_EQ(s.event_log[0].kind, LogKind::Info);
    EXPECT_EQ(log_kind_colour(LogKind::Error), (Rgb{248, 113, 113}));
    EXPECT_EQ(log_kind_colour(LogKind::Notice), (Rgb{251, 191, 36}));
    EXPECT_EQ(log_kind_colour(LogKind::Success), (Rgb{74, 222, 128}));
    EXPECT_EQ(log_kind_colour(LogKind::Info), (Rgb{226, 232, 240}));
}

TEST(Dialog, ANewDialogReplacesThePendingOneAndLogsNothing) {
    AppState s = new_app_state();
    s.show_dialog("Brak obrazu", "Najpierw załaduj obraz.", DialogKind::Warning);
    s.show_dialog("Gotowe", std::string("Zapisano obraz:\n") + "/tmp/kot_lumenquill.png",
                  DialogKind::Info);
    ASSERT_TRUE(s.pending_dialog.has_value());
    EXPECT_EQ(s.pending_dialog->title, "Gotowe");
    EXPECT_EQ(s.pending_dialog->text, "Zapisano obraz:\n/tmp/kot_lumenquill.png");
    EXPECT_EQ(s.pending_dialog->kind, DialogKind::Info);
    EXPECT_EQ(s.event_log.size(), 1U);
    s.close_dialog();
    EXPECT_FALSE(s.pending_dialog.has_value());
}

// A text short enough for the string's own buffer is copied out by a move, not handed over: a
// plain move leaves all but its first byte where it was.
TEST(WipedText, MoveLeavesNothingOfAShortTextBehind) {
    std::string to = "stare";
    std::string from = "tajne";
    const char* const left = from.data();
    wiped_move(to, from);
    EXPECT_EQ(to, "tajne");
    EXPECT_TRUE(from.empty());
    EXPECT_EQ(std::string_view(left, 5), std::string_view("\0\0\0\0\0", 5));
}

// The window opens at the pages' size where the work area has room, smaller where it has not
// (a 1080-line screen at 150 % and 200 %, its task bar 40 pixels), and the least size gives way
// rather than push the window off the screen.
TEST(WindowSizes, TheFirstSizeFitsTheWorkAreaAndTheLeastGivesWay) {
    const struct {
        float scale;
        app::PixelSize room;
        app::PixelSize first;
        app::PixelSize least;
    } cases[] = {
        {1.0F, {1920, 1040}, {1200, 760}, {960, 640}},
        {1.5F, {1920, 1040}, {1800, 1040}, {1440, 960}},
        {2.0F, {1920, 1040}, {1920, 1040}, {1920, 1040}},
        {2.0F, {3840, 2120}, {2400, 1520}, {1920, 1280}},
        {1.25F, {0, 0}, {1500, 950}, {1200, 800}},  // nothing known of the screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const app::WindowSizes sizes = app::window_sizes(c.scale, c.room);
        EXPECT_EQ(sizes.first.width, c.first.width);
        EXPECT_EQ(sizes.first.height, c.first.height);
        EXPECT_EQ(sizes.least.width, c.least.width);
        EXPECT_EQ(sizes.least.height, c.least.height);
    }
}
