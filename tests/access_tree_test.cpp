// The accessibility tree as a frame builds it: shape, lookup, implied states, faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "access/builder.hpp"
#include "access/tree.hpp"

namespace {

using namespace a11y;

// The ids of the nodes in tree order, each with its parent's id (0 for a root) and its place
// among its parent's children: the whole shape in one comparable line.
std::string shape(const Tree& tree) {
    std::string out;
    for (const Node& n : tree.nodes()) {
        const Node* parent = tree.parent(n);
        out += std::to_string(n.id) + "<" + std::to_string(parent ? parent->id : 0) + "#" +
               std::to_string(n.index_in_parent) + "/" + std::to_string(n.child_count) + " ";
    }
    return out;
}

// Window 1 { page 2 { heading 3, field 4, button 5 }, dialog 6 { label 7 } }, status bar 8.
void build_window(TreeBuilder& b) {
    b.open(NodeDraft(1, Role::Window, "Lumenquill"));
    b.open(NodeDraft(2, Role::Page, "Kodowanie"));
    b.add(NodeDraft(3, Role::Heading, "Podgląd załadowanego obrazu:"));
    b.add(NodeDraft(4, Role::PasswordField, "hasło"));
    b.add(NodeDraft(5, Role::Button, "Zaszyfruj").actions(Action::Press));
    b.close();
    b.open(NodeDraft(6, Role::Alert, "Błąd"));
    b.add(NodeDraft(7, Role::Label, "Plik już istnieje"));
    b.close();
    b.close();
    b.add(NodeDraft(8, Role::StatusBar));
}

TEST(AccessTree, BuiltShapeCanBeWalkedAndSearched) {
    Tree tree;
    TreeBuilder b;
    b.begin(tree);
    build_window(b);
    ASSERT_FALSE(b.finish().any());

    EXPECT_EQ(shape(tree), "1<0#0/2 2<1#0/3 3<2#0/0 4<2#1/0 5<2#2/0 6<1#1/1 7<6#0/0 8<0#0/0 ");
    const Node* page = tree.find(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(tree.name(*page), "Kodowanie");
    EXPECT_EQ(tree.child(*page, 1)->id, 4u);
    EXPECT_EQ(tree.child(*page, 3), nullptr);
    EXPECT_EQ(tree.child(*tree.find(1), 1)->id, 6u);  // past the page's whole subtree
    EXPECT_EQ(page->end, tree.index_of(*tree.find(6)));
    EXPECT_EQ(tree.find(9), nullptr);
    EXPECT_EQ(tree.name(*tree.find(3)), "Podgląd załadowanego obrazu:");
    EXPECT_TRUE(tree.find(5)->actions.has(Action::Press));
    // A password field is hidden text whether or not the widget said so.
    EXPECT_TRUE(tree.find(4)->states.has(State::Protected));
}

TEST(AccessTree, NextFrameReplacesTheLastOne) {
    Tree tree;
    TreeBuilder b;
    b.begin(tree);
    build_window(b);
    (void)b.finish();
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window, "Lumenquill"));
    b.add(NodeDraft(9, Role::TextArea, "Tekst do zakodowania"));
    b.close();
    ASSERT_FALSE(b.finish().any());
    EXPECT_EQ(shape(tree), "1<0#0/1 9<1#0/0 ");
    EXPECT_EQ(tree.find(2), nullptr);
    EXPECT_EQ(tree.name(*tree.find(1)), "Lumenquill");
    EXPECT_TRUE(tree.find(9)->states.has(State::MultiLine));
}

TEST(AccessTree, FocusedNodeIsFound) {
    Tree tree;
    TreeBuilder b;
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window));
    b.add(NodeDraft(2, Role::Button).states(State::Focusable));
    b.add(NodeDraft(3, Role::CheckBox).states(State::Focused | State::Checked));
    b.close();
    (void)b.finish();
    ASSERT_NE(tree.focused(), nullptr);
    EXPECT_EQ(tree.focused()->id, 3u);
}

// A repeated id is a programming error: reported, and the later node left out with all it
// holds, so that lookups and events keep one meaning per id.
TEST(AccessTree, DuplicateIdsAreReportedAndTheLaterNodeDropped) {
    Tree tree;
    TreeBuilder b(TreeBuilder::OnFault::Report);
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window));
    b.open(NodeDraft(2, Role::Page, "first"));
    b.add(NodeDraft(3, Role::Button));
    b.close();
    b.open(NodeDraft(2, Role::Page, "second"));
    b.add(NodeDraft(4, Role::Button));
    b.add(NodeDraft(3, Role::Button));
    b.close();
    b.add(NodeDraft(5, Role::Label));
    b.add(NodeDraft(5, Role::Label));
    b.close();
    const BuildFaults& faults = b.finish();

    EXPECT_EQ(faults.duplicate_ids, (std::vector<Id>{2, 3, 5}));
    EXPECT_FALSE(faults.unbalanced);
    EXPECT_EQ(shape(tree), "1<0#0/2 2<1#0/1 3<2#0/0 5<1#1/0 ");
    EXPECT_EQ(tree.name(*tree.find(2)), "first");
    EXPECT_EQ(tree.find(4), nullptr);
    EXPECT_EQ(tree.find(1)->end, 4u);
    EXPECT_EQ(tree.child(*tree.find(1), 1)->id, 5u);
}

// By default the frame's builder stops a debug build at the fault; a release build goes on
// without the duplicate.
TEST(AccessTreeDeathTest, DuplicateIdsStopADebugBuild) {
    Tree tree;
    TreeBuilder b;
    b.begin(tree);
    b.add(NodeDraft(1, Role::Button));
    b.add(NodeDraft(1, Role::Button));
    EXPECT_DEBUG_DEATH((void)b.finish(), "");
}

TEST(AccessTree, UnbalancedContainersAreReported) {
    Tree tree;
    TreeBuilder b(TreeBuilder::OnFault::Report);
    b.begin(tree);
    b.open(NodeDraft(1, Role::Window));
    b.open(NodeDraft(2, Role::Page));
    b.add(NodeDraft(3, Role::Button));
    const BuildFaults& open_left = b.finish();
    EXPECT_TRUE(open_left.unbalanced);
    EXPECT_TRUE(open_left.duplicate_ids.empty());
    EXPECT_EQ(shape(tree), "1<0#0/1 2<1#0/1 3<2#0/0 ");
    EXPECT_EQ(tree.find(1)->end, 3u);

    b.begin(tree);
    b.add(NodeDraft(1, Role::Window));
    b.close();
    EXPECT_TRUE(b.finish().unbalanced);

    b.begin(tree);
    b.add(NodeDraft(1, Role::Window));
    EXPECT_FALSE(b.finish().any());  // a new frame starts clean
}

}  // namespace
