/*
 * Tests how AccessTree::collect flattens a widget tree into numbered entries. Each entry is placed
 * under its nearest ancestor that has an access node, and each gets a key built from the widget's
 * id or from its role and place that matches across rebuilds of the same shape. Widgets with no
 * area and those in a closed navigation rail are left out. Duplicate ids still get keys of their
 * own, drawn parts come right after their widget, and the status line comes last. The helpers
 * `node` and `window` build Probe fixtures, and `names` reads the resulting order back.
 */
#include "orvo/ui/access/access_tree.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "widget_probe.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A named namespace: the unity build puts other tests with names of their own in this file.
namespace access_tree_test {

using namespace orvo_ui;
using access::AccessTree;
using probe::Probe;

// Every fixture node gets this non-empty box, because collect drops widgets without area.
constexpr Rect kBox {0.0, 0.0, 40.0, 20.0};

// The optional id goes into the probe's `name`, which the keys use; the access node's own name is
// the spoken text.
std::unique_ptr<Probe> node(widget::Role role, std::string name, std::optional<std::string> id = std::nullopt)
{
    auto probe = std::make_unique<Probe>();
    probe->access = widget::AccessNode {.role = role, .name = std::move(name), .bounds = kBox};
    probe->name = std::move(id);
    probe->box = kBox;
    return probe;
}

// A player-like widget that draws two controls of its own.
class PartsProbe : public Probe {
public:
    // These parts are listed after the widget's own entry and before its children, numbered in
    // `part` from 0.
    std::vector<widget::AccessNode> accessibility_parts() const override
    {
        return {widget::AccessNode {.role = widget::Role::Button, .name = "Play", .bounds = kBox},
            widget::AccessNode {.role = widget::Role::Label, .name = "0:00", .bounds = kBox}};
    }
};

std::vector<std::string> names(const AccessTree& tree)
{
    std::vector<std::string> out;
    for (const auto& entry : tree.entries()) {
        // An entry whose node has no name shows as "-", so an empty name ("") stays
        // distinguishable.
        out.push_back(entry.node.name.value_or("-"));
    }
    return out;
}

// The window over a top bar (no node of its own) with two buttons and a field, and a page in
// a scroller with a card that holds an avatar.
std::unique_ptr<Probe> window()
{
    // The entries this builds are numbered 0 for the window, 1–3 for the bar's three children, 4
    // for the scroller, 5 for "Open video: A", 6 for the avatar and 7 for "Open video: B".
    auto root = node(widget::Role::Window, "Lume — Home");
    auto& bar = root->add_new(Probe {});
    bar.box = kBox;
    bar.add(node(widget::Role::Button, "Menu", "nav_toggle"));
    bar.add(node(widget::Role::SearchInput, "Search", "search_input"));
    bar.add(node(widget::Role::Button, "Go back"));
    root->add(node(widget::Role::ScrollView, ""));
    // The scroller was just added, so it is the root's last kid; the cast recovers the Probe to
    // add to.
    auto& page = dynamic_cast<Probe&>(*root->kids.back());
    page.add(node(widget::Role::Button, "Open video: A"));
    // The "card" is the button just added, so the avatar becomes its child and gets parent 5.
    auto& card = dynamic_cast<Probe&>(*page.kids.back());
    card.add(node(widget::Role::Image, "G"));
    page.add(node(widget::Role::Button, "Open video: B"));
    return root;
}

TEST(AccessTree, Collect_NestsEachNodeUnderTheNearestAncestorWithOne)
{
    auto root = window();
    const AccessTree tree = AccessTree::collect(*root);
    EXPECT_EQ(names(tree),
        (std::vector<std::string> {
            "Lume — Home", "Menu", "Search", "Go back", "", "Open video: A", "G", "Open video: B"}));
    const auto parent_of = [&](std::size_t i) { return tree.at(i).parent; };
    EXPECT_EQ(parent_of(1), 0u); // the bar has no node: its buttons belong to the window
    EXPECT_EQ(parent_of(4), 0u);
    EXPECT_EQ(parent_of(5), 4u);
    EXPECT_EQ(parent_of(6), 5u);
    // Only direct children are listed: 6 sits under 5, so the scroller holds 5 and 7, and 7, being
    // second, has index_in_parent 1.
    EXPECT_EQ(tree.at(4).children, (std::vector<std::size_t> {5, 7}));
    EXPECT_EQ(tree.at(7).index_in_parent, 1u);
}

TEST(AccessTree, Keys_NameWidgetsByIdOrByRoleAndPlaceAndSurviveARebuild)
{
    auto root = window();
    const AccessTree first = AccessTree::collect(*root);
    // The root's key is empty; every other key starts with "/".
    EXPECT_EQ(first.at(0).key, "");
    EXPECT_EQ(first.at(1).key, "/nav_toggle");
    EXPECT_EQ(first.at(3).key, "/17.0"); // the first button of the window without an id
    EXPECT_EQ(first.at(7).key, "/2.0/17.1");

    // A new tree of new widgets with the same shape has the same keys.
    auto again = window();
    const AccessTree second = AccessTree::collect(*again);
    // Keys depend only on shape and ids, so each key of the first tree finds the same index in a
    // fresh tree.
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(second.find_key(first.at(i).key), i) << first.at(i).key;
    }
    // Lookup by widget pointer is per tree: a widget of the first tree is not found in the second.
    EXPECT_EQ(second.find(first.at(1).widget), std::nullopt);
    EXPECT_EQ(second.find(second.at(5).widget), 5u);
}

TEST(AccessTree, Collect_LeavesOutWhatHasNoAreaOrSitsInAClosedRail)
{
    // The window holds a button with an empty box and bounds, plus a NavSplit whose rail holds
    // "Home", fully open or fully closed.
    const auto window_with_rail = [](bool open) {
        auto root = node(widget::Role::Window, "W");
        auto hidden = node(widget::Role::Button, "Not laid out");
        hidden->box = Rect {};
        hidden->access->bounds = Rect {};
        root->add(std::move(hidden));
        widget::NavSplit split(
            node(widget::Role::Button, "Home", "nav_home"), node(widget::Role::Button, "Open video: A"));
        root->add(std::make_unique<widget::NavSplit>(std::move(split).with_open(open, open ? 1.0f : 0.0f)));
        return root;
    };
    // Closed, both the zero-area button and the rail's button are absent, while the content stays.
    EXPECT_EQ(names(AccessTree::collect(*window_with_rail(false))),
        (std::vector<std::string> {"W", "Open video: A"}));
    EXPECT_EQ(names(AccessTree::collect(*window_with_rail(true))),
        (std::vector<std::string> {"W", "Home", "Open video: A"}));
}

TEST(AccessTree, Collect_GivesDuplicateIdsKeysOfTheirOwn)
{
    auto root = node(widget::Role::Window, "W");
    root->add(node(widget::Role::Button, "A", "same"));
    root->add(node(widget::Role::Button, "B", "same"));
    const AccessTree tree = AccessTree::collect(*root);
    ASSERT_EQ(tree.size(), 3u);
    // With two widgets sharing one id, the keys still differ, and find_key resolves the second key
    // back to index 2.
    EXPECT_NE(tree.at(1).key, tree.at(2).key);
    EXPECT_EQ(tree.find_key(tree.at(2).key), 2u);
}

TEST(AccessTree, Collect_AddsTheStatusLineLastAndDrawnPartsFirst)
{
    auto root = node(widget::Role::Window, "W");
    root->access->status = "Saved";
    auto player = std::make_unique<PartsProbe>();
    player->access = widget::AccessNode {.role = widget::Role::Image, .name = "Video", .bounds = kBox};
    player->box = kBox;
    player->add(node(widget::Role::Button, "Inner"));
    const Probe* player_widget = player.get();
    root->add(std::move(player));
    const AccessTree tree = AccessTree::collect(*root);
    // The order is the widget, then its drawn parts, then its real children, with the window's
    // status line after everything.
    EXPECT_EQ(names(tree), (std::vector<std::string> {"W", "Video", "Play", "0:00", "Inner", "Saved"}));
    EXPECT_EQ(tree.at(2).part, 0u);
    EXPECT_EQ(tree.at(3).part, 1u);
    EXPECT_EQ(tree.at(2).parent, 1u);
    EXPECT_EQ(tree.find(player_widget), 1u); // the widget's own entry, not a part's
    // The status entry has the fixed key, no widget, and hangs under the root.
    EXPECT_EQ(tree.at(5).key, AccessTree::kStatusKey);
    EXPECT_EQ(tree.at(5).widget, nullptr);
    EXPECT_EQ(tree.at(5).parent, 0u);
}

} // namespace access_tree_test
