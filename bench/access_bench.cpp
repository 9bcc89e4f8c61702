// The accessibility tree's cost per frame: a window of a few hundred nodes rebuilt and
// published, with a message field of 1 500 000 characters that is not copied while unchanged.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "access/builder.hpp"
#include "access/snapshot.hpp"
#include "access/text_offsets.hpp"

namespace {

using namespace a11y;

constexpr int LOG_LINES = 300;

// 1 500 000 characters of Polish text, in 2 250 000 bytes.
const std::string& long_message() {
    static const std::string text = [] {
        std::string t;
        for (int i = 0; i < 1'500'000 / 20; ++i) {
            t += "Zażółć gęślą jaźń, ";  // 20 characters
        }
        return t;
    }();
    return text;
}

void build_frame(TreeBuilder& b, Tree& tree, const TextView& message) {
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window, "Lumenquill"));
    b.open(NodeDraft(2, Role::NavigationList));
    for (Id i = 0; i < 4; ++i) {
        b.add(NodeDraft(10 + i, Role::NavigationItem, "Kodowanie").actions(Action::Press));
    }
    b.close();
    b.open(NodeDraft(3, Role::Page, "Tekst do zakodowania"));
    b.add(NodeDraft(20, Role::Button, "załaduj tekst").actions(Action::Press));
    b.add(NodeDraft(21, Role::TextArea, "Tekst do zakodowania")
              .states(State::Focused | State::Focusable)
              .text(message));
    const Range fit{0.4, 0, 1};
    b.add(NodeDraft(22, Role::Gauge).range(fit));
    b.close();
    b.open(NodeDraft(4, Role::Log));
    for (Id i = 0; i < LOG_LINES; ++i) {
        b.add(NodeDraft(1000 + i, Role::LogLine, "Załadowano obraz zdjęcie.jpg (4000 × 3000)"));
    }
    b.close();
    b.add(NodeDraft(5, Role::StatusBar, "Gotowe"));
    b.close();
    (void)b.finish();
}

// A frame where nothing changed: the cost a screen reader adds to every frame.
void BM_UnchangedFrame(benchmark::State& state) {
    TreeBuilder b;
    Tree tree;
    Publisher publisher;
    std::vector<Event> events;
    const TextView message{long_message(), 1, 1000, 1000, 1000};
    for (auto _ : state) {
        build_frame(b, tree, message);
        publisher.publish(tree, true, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// A frame after each keystroke near the end: the text copied once and compared.
void BM_FrameAfterTyping(benchmark::State& state) {
    TreeBuilder b;
    Tree tree;
    Publisher publisher;
    std::vector<Event> events;
    std::string text = long_message();
    std::uint64_t revision = 0;
    for (auto _ : state) {
        text.push_back('a');
        const TextView message{text, ++revision, text.size(), text.size(), text.size()};
        build_frame(b, tree, message);
        publisher.publish(tree, true, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_FrameAfterTyping)->Unit(benchmark::kMicrosecond);

// The caret moved: its place counted again in characters.
void BM_FrameAfterCaretMove(benchmark::State& state) {
    TreeBuilder b;
    Tree tree;
    Publisher publisher;
    std::vector<Event> events;
    std::size_t caret = long_message().size() / 2;
    for (auto _ : state) {
        caret = caret == long_message().size() / 2 ? caret + 1 : caret - 1;
        build_frame(b, tree, {long_message(), 1, caret, caret, caret});
        publisher.publish(tree, true, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_FrameAfterCaretMove)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
