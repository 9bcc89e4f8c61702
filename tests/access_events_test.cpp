// Publishing frames' trees: the events between two frames, and what a snapshot owns and gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "access/builder.hpp"
#include "access/snapshot.hpp"
#include "access/text_offsets.hpp"

namespace {

using namespace a11y;

// Gives the three states the cases name a word each; any other state prints as its numeric value,
// so an unexpected state still shows up readably in a failed comparison.
std::string state_name(State s) {
    switch (s) {
        case State::Focused:
            return "focused";
        case State::Checked:
            return "checked";
        case State::Disabled:
            return "disabled";
        default:
            return std::to_string(static_cast<unsigned>(s));
    }
}

// Formats one event as the short line the cases compare against. For added and removed nodes,
// `place` shows the parent id and the event's offset, which is the node's index among that
// parent's children. For text edits and selections, `span` shows the offset and length in
// characters, while a caret event shows only its offset.
std::string describe(const Event& e) {
    const std::string id = std::to_string(e.id);
    const std::string place = " <" + std::to_string(e.parent) + " #" + std::to_string(e.offset);
    const std::string span = " @" + std::to_string(e.offset) + "+" + std::to_string(e.length);
    switch (e.kind) {
        case EventKind::NodeRemoved:
            return "removed " + id + place;
        case EventKind::DialogClosed:
            return "dialog closed " + id;
        case EventKind::NameChanged:
            return "name " + id;
        case EventKind::DescriptionChanged:
            return "description " + id;
        case EventKind::StateChanged:
            return "state " + id + " " + state_name(e.state) + (e.on ? " on" : " off");
        case EventKind::ValueChanged:
            return "value " + id;
        case EventKind::TextDeleted:
            return "deleted " + id + span;
        case EventKind::TextInserted:
            return "inserted " + id + span;
        case EventKind::CaretMoved:
            return "caret " + id + " @" + std::to_string(e.offset);
        case EventKind::SelectionChanged:
            return "selection " + id + span;
        case EventKind::NodeAdded:
            return "added " + id + place;
        case EventKind::DialogShown:
            return "dialog shown " + id;
        case EventKind::FocusChanged:
            return "focus " + id;
    }
    // Reached only when `kind` holds a value outside the listed enumerators, since every listed
    // kind returns inside the switch.
    return "?";
}

// Keeps the events in the order the publisher produced them, so the tests also check event order.
std::vector<std::string> describe(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) {
        out.push_back(describe(e));
    }
    return out;
}

// One frame of a small window, each field a knob a case turns:
// window 1 { page 2 { check box 3, password 4, button 5, [button 6], gauge 7, message 8 },
//            [alert 9 { label 10, button 11 }] }
struct Frame {
    // These defaults make up the baseline frame: a case written as `{}` is this frame, and each
    // designated field changes one knob from it.
    std::string_view button = "Zaszyfruj";
    std::string_view hint = {};
    bool checked = false;
    bool disabled = false;
    // Id of the node that holds the focus. Only that node gets `State::Focused` in `build`.
    Id focus = 5;
    // Value of the gauge, within the range 0 to 1 that `build` gives node 7.
    double fit = 0.25;
    bool extra_button = false;
    bool button_on_window = false;  // button 5 moved out of the page
    bool alert = false;
    std::string_view message = "Zażółć";
    // A new revision alone does not make an event: the "same text" case bumps it and expects
    // nothing.
    std::uint64_t message_revision = 1;
    // Caret and selection are byte offsets into the text, while events report characters. For
    // example, "Za😀" is 6 bytes but 3 characters, so caret 6 is told as "caret 8 @3".
    std::size_t caret = 0;
    std::size_t selection_start = 0;
    std::size_t selection_end = 0;
    std::string_view password = "ab";
    std::uint64_t password_revision = 1;
    std::size_t password_caret = 2;
};

// Rebuilds the whole tree from `f`. The lambda gives each focusable node `Focusable` and sets
// `Focused` only where `f.focus` equals that node's id. `ASSERT_FALSE` in this void function stops
// only `build`, not the test that called it.
void build(TreeBuilder& b, Tree& tree, const Frame& f) {
    auto focus = [&](Id id, States s = {}) {
        return (s | State::Focusable).set(State::Focused, f.focus == id);
    };
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window, "Lumenquill"));
    b.open(NodeDraft(2, Role::Page, "Kodowanie"));
    b.add(
        NodeDraft(3, Role::CheckBox, "użyj hasła").states(focus(3).set(State::Checked, f.checked)));
    b.add(NodeDraft(4, Role::PasswordField, "hasło")
              .states(focus(4))
              .text({f.password, f.password_revision, f.password_caret, 0, 0}));
    // The button draft is made once so the same node 5 can be added either under the page or under
    // the window, which is what the "moved to another parent" case compares.
    const auto button = NodeDraft(5, Role::Button, f.button)
                            .description(f.hint)
                            .states(focus(5).set(State::Disabled, f.disabled))
                            .actions(Action::Press);
    if (!f.button_on_window) {
        b.add(button);
    }
    // Button 6 comes after 3, 4 and 5, so it is child index 3 of page 2, giving "added 6 <2 #3".
    if (f.extra_button) {
        b.add(NodeDraft(6, Role::Button, "załaduj obraz"));
    }
    b.add(NodeDraft(7, Role::Gauge).range({f.fit, 0, 1}));
    b.add(NodeDraft(8, Role::TextArea, "Tekst do zakodowania")
              .states(focus(8))
              .text({f.message, f.message_revision, f.caret, f.selection_start, f.selection_end}));
    b.close();
    // Added after the page is closed, the button becomes the window's child at index 1, right
    // after page 2 at index 0.
    if (f.button_on_window) {
        b.add(button);
    }
    // The alert follows the page under the window, so it is told as "added 9 <1 #1".
    if (f.alert) {
        b.open(NodeDraft(9, Role::Alert, "Błąd"));
        b.add(NodeDraft(10, Role::Label, "Plik już istnieje"));
        b.add(NodeDraft(11, Role::Button, "OK").states(focus(11)));
        b.close();
    }
    b.close();
    ASSERT_FALSE(b.finish().any());
}

// Publishes `before`, then `after`, and tells the events of the second.
std::vector<std::string> events_between(const Frame& before, const Frame& after,
                                        bool screen_reader = true) {
    // The same tree, builder and publisher are reused across both frames. The "nothing" case
    // expects no events even though a first frame announces at least the window, so `publish`
    // replaces what `events` held rather than appending. Only the second frame's events come back.
    Tree tree;
    TreeBuilder b;
    Publisher publisher;
    std::vector<Event> events;
    build(b, tree, before);
    publisher.publish(tree, screen_reader, events);
    build(b, tree, after);
    publisher.publish(tree, screen_reader, events);
    return describe(events);
}

TEST(AccessEvents, ChangesBetweenTwoFrames) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what = "";
        Frame before = {};
        Frame after = {};
        V expected = {};
        bool screen_reader = true;
    };
    // Worked cases: "Ala ma kota" to "Ala psa kota" share the prefix "Ala " and the suffix "a
    // kota", so one "m" is deleted and "ps" inserted at 4. "Ala miała kota" keeps "Ala m" and the
    // suffix "a kota", so "iał" is inserted at 5. The last case shows that without a screen reader
    // the edit events are the same.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"a label in another language keeps its node", {}, {.button = "Encrypt"}, {"name 5"}},
        {"a hint", {}, {.hint = "Najpierw załaduj obraz"}, {"description 5"}},
        {"states in tree order, each node's in bit order",
         {},
         {.checked = true, .disabled = true},
         {"state 3 checked on", "state 5 disabled on"}},
        {"focus moves", {}, {.focus = 3}, {"state 3 focused on", "state 5 focused off", "focus 3"}},
        {"the gauge", {}, {.fit = 0.5}, {"value 7"}},
        {"a dialog opens and takes the focus",
         {},
         {.focus = 11, .alert = true},
         {"state 5 focused off", "added 9 <1 #1", "dialog shown 9", "focus 11"}},
        {"the dialog closes and the focus comes back",
         {.focus = 11, .alert = true},
         {},
         {"removed 9 <1 #1", "dialog closed 9", "state 5 focused on", "focus 5"}},
        {"a node comes between others", {}, {.extra_button = true}, {"added 6 <2 #3"}},
        {"a node moved to another parent is one gone and one come",
         {},
         {.button_on_window = true},
         {"removed 5 <2 #2", "added 5 <1 #1", "focus 5"}},
        {"an emoji typed between Polish letters",
         {.caret = 2},
         {.message = "Za😀żółć", .message_revision = 2, .caret = 6},
         {"inserted 8 @2+1", "caret 8 @3"}},
        {"€ replaced by ™, which share their first byte of three",
         {.message = "5€"},
         {.message = "5™", .message_revision = 2},
         {"deleted 8 @1+1", "inserted 8 @1+1"}},
        {"a word pasted over a selection",
         {.message = "Ala ma kota", .caret = 6, .selection_start = 4, .selection_end = 6},
         {.message = "Ala psa kota", .message_revision = 2, .caret = 7},
         {"deleted 8 @4+1", "inserted 8 @4+2", "caret 8 @7", "selection 8 @0+0"}},
        {"the shortest change is told, not the one typed",
         {.message = "Ala ma kota"},
         {.message = "Ala miała kota", .message_revision = 2},
         {"inserted 8 @5+3"}},
        {"a revision with the same text", {}, {.message_revision = 2}, {}},
        {"a selection",
         {},
         {.caret = 10, .selection_start = 2, .selection_end = 10},
         {"caret 8 @6", "selection 8 @2+4"}},
        // Password text is never at hand: its changes are placed by the caret.
        {"a password typed",
         {},
         {.password = "abc", .password_revision = 2, .password_caret = 3},
         {"inserted 4 @2+1", "caret 4 @3"}},
        {"a password's character deleted",
         {.password = "abc", .password_caret = 2},
         {.password = "ac", .password_revision = 2, .password_caret = 1},
         {"deleted 4 @1+1", "caret 4 @1"}},
        {"a message edited while no screen reader runs",
         {.caret = 2},
         {.message = "Za😀żółć", .message_revision = 2, .caret = 6},
         {"inserted 8 @2+1", "caret 8 @3"},
         false},
    };
    // Labels any failure with the case's description, since all the cases run in one test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(events_between(c.before, c.after, c.screen_reader), c.expected);
    }
}

// On the first frame the whole window is one added node, with parent 0 and index 0, rather than
// one event per child; the dialog and the focus are then told on their own.
TEST(AccessEvents, FirstFrameAnnouncesTheWindowItsDialogAndFocus) {
    Tree tree;
    TreeBuilder b;
    Publisher publisher;
    std::vector<Event> events;
    build(b, tree, {.focus = 11, .alert = true});
    publisher.publish(tree, true, events);
    EXPECT_EQ(describe(events),
              (std::vector<std::string>{"added 1 <0 #0", "dialog shown 9", "focus 11"}));
}

// Looks the id up in the snapshot the publisher made last. The id must be present there, as the
// result of `find` is dereferenced.
const Node& published(const Publisher& p, Id id) {
    return *p.current()->tree().find(id);
}

// The message is given only while a screen reader runs, the password never; both fields'
// lengths and carets in characters are given all the same.
TEST(AccessSnapshot, GivesTextByPolicyAndOwnsIt) {
    Tree tree;
    TreeBuilder b;
    Publisher publisher;
    std::vector<Event> events;
    std::string message = "Zażółć 😀";
    std::string password = "tajne";
    // `caret` 10 bytes covers "Zażółć" (1+1+2+2+2+2 bytes), which is 6 characters. The whole
    // message is 15 bytes and 8 characters, hence the counts {8, 6, 0, 0}.
    Frame f{.message = message, .caret = 10, .password = password, .password_caret = 5};

    build(b, tree, f);
    // Without a screen reader the message text is withheld, but its counts are still worked out.
    publisher.publish(tree, false, events);
    EXPECT_FALSE(published(publisher, 8).text_given);
    EXPECT_EQ(published(publisher, 8).text.utf8, "");
    EXPECT_EQ(published(publisher, 8).counts, (TextCounts{8, 6, 0, 0}));

    build(b, tree, f);
    publisher.publish(tree, true, events);
    // Holding this snapshot keeps it, and the references `field` and `secret` taken into it, valid
    // across the later publishes.
    const auto held = publisher.current();
    const Node& field = *held->tree().find(8);
    const Node& secret = *held->tree().find(4);
    EXPECT_TRUE(field.text_given);
    EXPECT_FALSE(secret.text_given);
    EXPECT_EQ(secret.text.utf8, "");
    EXPECT_EQ(secret.counts, (TextCounts{5, 5, 0, 0}));

    // The owner's text changes and goes; the snapshot read meanwhile keeps what it showed,
    // through frames that reuse the storage of snapshots nobody holds.
    message.assign(message.size(), 'x');
    password.assign(password.size(), 'x');
    // Three publishes give the publisher frames in which the storage of snapshots nobody holds can
    // be used again. The held snapshot must come through these unchanged.
    for (int i = 0; i < 3; ++i) {
        build(b, tree, {.message = "inny", .message_revision = 2});
        publisher.publish(tree, true, events);
    }
    EXPECT_EQ(field.text.utf8, "Zażółć 😀");
    EXPECT_EQ(published(publisher, 8).text.utf8, "inny");
}

// An unchanged text is not copied again: the next snapshot shares the copy.
TEST(AccessSnapshot, UnchangedTextIsSharedNotCopied) {
    Tree tree;
    TreeBuilder b;
    Publisher publisher;
    std::vector<Event> events;
    // A large text makes a second copy worth catching; the test compares data pointers, not
    // contents.
    const std::string message(100000, 'a');
    build(b, tree, {.message = message});
    publisher.publish(tree, true, events);
    const auto first = publisher.current();
    build(b, tree, {.message = message, .caret = 5});
    publisher.publish(tree, true, events);
    // Only the caret moved and the revision stayed, so the new snapshot points at the first
    // snapshot's bytes.
    EXPECT_EQ(published(publisher, 8).text.utf8.data(), first->tree().find(8)->text.utf8.data());
    EXPECT_EQ(published(publisher, 8).counts.caret, 5u);

    // Same contents but a new revision: the revision, not a comparison of the bytes, decides that
    // the text is copied again.
    build(b, tree, {.message = message, .message_revision = 2});
    publisher.publish(tree, true, events);
    EXPECT_NE(published(publisher, 8).text.utf8.data(), first->tree().find(8)->text.utf8.data());
}

// Positions are counted from places known from the frame before (the caret, the selection,
// the ends of a change): through edits, jumps back and forth, broken bytes and a caret inside a
// character, they agree with counting from the start.
TEST(AccessSnapshot, CountsFromKnownPlacesAgreeWithCountingFromTheStart) {
    struct Step {
        std::string_view text;
        std::size_t caret;
        std::size_t selection_start = 0;
        std::size_t selection_end = 0;
    };
    // Byte sizes: Ł2 ó2 d1 ź2, space 1, emoji 4, space 1, o1 k1, newline 1, ż2 ó2 ł2 w1, for 23
    // bytes. Caret 8 therefore lies after "Łódź " and is 5 characters in.
    const std::string_view base = "Łódź 😀 ok\nżółw";  // 23 bytes
    const Step steps[] = {
        {base, 23},
        {base, 8},                         // back over the emoji: counted back from the end
        {base, 12},                        // forward again
        {base, 0},                         // home
        {base, 16, 23, 16},                // a selection made backwards
        {"Łódź 😀😀 ok\nżółw", 16},          // an emoji typed after the other
        {"Łódź 😀😀 ok\nżółw", 1},           // inside Ł: its start
        {"Łódź 😀😀 o\xFF\x80k\nżółw", 20},  // broken bytes pasted
        {"Łódź 😀😀 o\xFF\x80k\nżółw", 18},  // back over them
        {"Łó\xC5", 5},                     // most deleted; a cut ź left
        {"", 0},
        {base, 23},
    };
    // Both modes must agree, so counts come out the same whether or not the text itself is given.
    for (const bool screen_reader : {true, false}) {
        Tree tree;
        TreeBuilder b;
        Publisher publisher;
        std::vector<Event> events;
        std::uint64_t revision = 0;
        std::string_view last;
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::PrintToString(step.text) + " caret " +
                         std::to_string(step.caret));
            // The revision rises only when the text differs from the step before. Repeated texts
            // keep their revision, so their counts can be worked out from positions known from the
            // previous frame.
            revision += step.text != last ? 1 : 0;
            last = step.text;
            build(b, tree,
                  {.message = step.text,
                   .message_revision = revision,
                   .caret = step.caret,
                   .selection_start = step.selection_start,
                   .selection_end = step.selection_end});
            publisher.publish(tree, screen_reader, events);
            // Orders the two selection ends, so a selection made backwards (23 to 16) is expected
            // as start 16 and end 23.
            const auto [first, last_selected] =
                std::minmax(step.selection_start, step.selection_end);
            // The expected counts are taken from the start of the text each time, which the
            // publisher's counts from known places must match.
            const TextCounts expected{char_length(step.text), char_offset(step.text, step.caret),
                                      char_offset(step.text, first),
                                      char_offset(step.text, last_selected)};
            EXPECT_EQ(published(publisher, 8).counts, expected);
        }
    }
}

}  // namespace
