// Actions asked for by screen readers: queued from any thread, taken in order by the frame,
// dropped when their node is gone or cannot do them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "access/action_queue.hpp"
#include "access/builder.hpp"

namespace {

using namespace a11y;

// window 1 { check box 3, button 5, disabled button 6, message 8, [alert 9 { OK 11 }] }
void build(Tree& tree, bool alert) {
    TreeBuilder b;
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window));
    b.add(NodeDraft(3, Role::CheckBox).actions(Action::Toggle | Action::Focus));
    b.add(NodeDraft(5, Role::Button).actions(Action::Press | Action::Focus));
    b.add(NodeDraft(6, Role::Button).states(State::Disabled).actions(Action::Press));
    b.add(NodeDraft(8, Role::TextArea).actions(Action::SetText | Action::Focus));
    if (alert) {
        b.open(NodeDraft(9, Role::Alert));
        b.add(NodeDraft(11, Role::Button, "OK").actions(Action::Press));
        b.close();
    }
    b.close();
    ASSERT_FALSE(b.finish().any());
}

std::vector<std::string> ids_and_texts(const std::vector<ActionRequest>& requests) {
    std::vector<std::string> out;
    for (const auto& r : requests) {
        out.push_back(std::to_string(r.id) + r.text);
    }
    return out;
}

TEST(AccessActions, TakenInOrderOnceAndOnlyWhereTheyApply) {
    Tree with_alert;
    build(with_alert, true);
    Tree without_alert;
    build(without_alert, false);
    ActionQueue queue;
    std::vector<ActionRequest> taken;

    queue.push({Action::Press, 11});  // the alert's OK, asked for while it showed
    queue.push({Action::SetText, 8, "Zażółć gęślą jaźń 😀"});
    queue.push({Action::Toggle, 3});
    queue.push({Action::Press, 6});    // disabled
    queue.push({Action::Toggle, 5});   // a button has nothing to toggle
    queue.push({Action::Press, 404});  // never was
    queue.push({Action::Focus, 5});
    queue.take(without_alert, taken);  // the frame after the alert closed
    EXPECT_EQ(ids_and_texts(taken), (std::vector<std::string>{"8Zażółć gęślą jaźń 😀", "3", "5"}));
    EXPECT_EQ(taken[1].action, Action::Toggle);

    queue.take(without_alert, taken);
    EXPECT_TRUE(taken.empty());

    queue.push({Action::Press, 11});
    queue.take(with_alert, taken);
    EXPECT_EQ(ids_and_texts(taken), (std::vector<std::string>{"11"}));
}

TEST(AccessActions, PushesFromOtherThreadsKeepEachThreadsOrder) {
    Tree tree;
    build(tree, false);
    ActionQueue queue;
    constexpr int kEach = 500;
    auto pusher = [&](Id id) {
        for (int i = 0; i < kEach; ++i) {
            queue.push({Action::Focus, id, std::to_string(i)});
        }
    };
    std::thread a(pusher, 3);
    std::thread b(pusher, 5);
    std::vector<ActionRequest> all;
    std::vector<ActionRequest> taken;
    while (all.size() < 2 * kEach) {  // the frame keeps taking while they push
        queue.take(tree, taken);
        all.insert(all.end(), taken.begin(), taken.end());
    }
    a.join();
    b.join();
    int next[2] = {0, 0};
    for (const auto& r : all) {
        int& expected = next[r.id == 3 ? 0 : 1];
        ASSERT_EQ(r.text, std::to_string(expected));
        ++expected;
    }
    EXPECT_EQ(next[0], kEach);
    EXPECT_EQ(next[1], kEach);
}

}  // namespace
