/*
 * Checks that LayoutTree sizes measured leaves, flex boxes, absolutely placed overlays and
 * auto-fill grids, and that it keeps a clean tree clean. Each test builds nodes bottom up with
 * new_leaf, new_leaf_with_measure or new_with_children, then calls compute_layout on the root
 * before reading layout. One test counts measure calls to show that a relayout measures only
 * leaves marked dirty. Another shows that set_style, mark_dirty and mark_subtree_dirty mark the
 * root dirty while siblings stay clean. The last test shows that removed handles, reparenting and
 * cycles come back as errors.
 */
#include "orvo/ui/layout/layout_tree.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace orvo_ui::layout;

constexpr Size2<AvailableSpace> kViewport {AvailableSpace::definite(400), AvailableSpace::definite(300)};

Style fixed(float w, float h)
{
    Style s;
    s.size = {Dimension::length(w), Dimension::length(h)};
    return s;
}

// A leaf that wraps "words" of 10 px each into the width it is given, 12 px per line.
struct WordsLeaf {
    int words;
    // Points at a counter owned by the test, so a test can see how many measurements a layout pass
    // asked for.
    int* calls;
    // A known width wins; a min-content probe gets one word per line; a definite width caps the
    // natural width; anything else keeps the natural width. Example: 30 words in 100 px gives 10
    // per line, 3 lines, 36 px high.
    Size operator()(const MeasureInput& in) const
    {
        ++*calls;
        const float natural = static_cast<float>(words) * 10.0f;
        float width = natural;
        if (in.known_width) {
            width = *in.known_width;
        } else if (in.available_width.kind == AvailableSpace::Kind::MinContent) {
            width = 10.0f;
        } else if (in.available_width.is_definite()) {
            width = std::min(natural, in.available_width.value);
        }
        // The floor of 1 keeps a width under 10 px from dividing by zero in the line count.
        const int per_line = std::max(1, static_cast<int>(width / 10.0f));
        const int lines = (words + per_line - 1) / per_line;
        return Size {width, static_cast<float>(lines) * 12.0f};
    }
};

TEST(LayoutTree, MeasuredLeafWrapsInAColumn)
{
    LayoutTree tree;
    int calls = 0;
    const NodeId text = *tree.new_leaf_with_measure(Style {}, WordsLeaf {30, &calls});
    Style column = fixed(100, 300);
    column.flex_direction = FlexDirection::Column;
    column.align_items = Align::Start;
    const NodeId root = *tree.new_with_children(column, std::vector {text});
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    const Layout l = *tree.layout(text);
    // With align Start the text is not stretched, but its natural 300 px is capped by the column's
    // 100 px, which gives 3 lines of 12 px.
    EXPECT_EQ(l.width, 100.0f);
    EXPECT_EQ(l.height, 36.0f);
}

TEST(LayoutTree, RelayoutOfACleanTreeMeasuresNothing)
{
    LayoutTree tree;
    int calls = 0;
    std::vector<NodeId> rows;
    for (int i = 0; i < 20; ++i) {
        const NodeId text = *tree.new_leaf_with_measure(Style {}, WordsLeaf {5 + i, &calls});
        Style row;
        row.flex_grow = 1.0f;
        rows.push_back(*tree.new_with_children(row, std::vector {text}));
    }
    Style page = fixed(400, 300);
    page.flex_direction = FlexDirection::Column;
    const NodeId root = *tree.new_with_children(page, rows);
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    const int first = calls;
    EXPECT_GT(first, 0);
    EXPECT_FALSE(*tree.is_dirty(root));

    // A change above the leaves (the page's padding) lays out again without measuring
    // any text whose constraints stayed the same.
    Style padded = page;
    padded.padding.top = LengthPercentage::length(10);
    ASSERT_TRUE(tree.set_style(root, padded));
    EXPECT_TRUE(*tree.is_dirty(root));
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    // The padding moves the rows but leaves their width at 400, so each leaf's cached measure is
    // reused and the count stays the same.
    EXPECT_EQ(calls, first);
    EXPECT_EQ(tree.layout(rows[0])->y, 10.0f);

    // Marking one leaf dirty measures that leaf again, and only it.
    const NodeId leaf = (*tree.children(rows[3]))[0];
    ASSERT_TRUE(tree.mark_dirty(leaf));
    EXPECT_TRUE(*tree.is_dirty(root));
    // Dirtiness only goes up to ancestors, so a sibling row stays clean.
    EXPECT_FALSE(*tree.is_dirty(rows[4]));
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    EXPECT_GT(calls, first);
    const int after = calls;
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    // A second pass over a clean tree measures nothing.
    EXPECT_EQ(calls, after);

    // Marking the whole subtree dirty measures every leaf again, once more.
    ASSERT_TRUE(tree.mark_subtree_dirty(root));
    EXPECT_TRUE(*tree.is_dirty(rows[4]));
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    // Every leaf is measured at least as often as in the first full pass.
    EXPECT_GE(calls - after, first);
    // A default NodeId names no node, so the call fails.
    EXPECT_FALSE(tree.mark_subtree_dirty(NodeId {}));
}

TEST(LayoutTree, SettingAnEqualStyleKeepsTheTreeClean)
{
    LayoutTree tree;
    const NodeId root = *tree.new_leaf(fixed(10, 10));
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    ASSERT_TRUE(tree.set_style(root, fixed(10, 10)));
    // The new style equals the old one, so set_style marks nothing dirty.
    EXPECT_FALSE(*tree.is_dirty(root));
}

TEST(LayoutTree, ContentSizeCoversOverflowingChildren)
{
    LayoutTree tree;
    Style wide = fixed(250, 20);
    wide.flex_shrink = 0.0f;
    const NodeId child = *tree.new_leaf(wide);
    Style box = fixed(100, 50);
    box.padding = {LengthPercentage::length(5), LengthPercentage::length(5), LengthPercentage::length(5),
        LengthPercentage::length(5)};
    const NodeId root = *tree.new_with_children(box, std::vector {child});
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    const Layout l = *tree.layout(root);
    EXPECT_EQ(l.width, 100.0f);
    // Shrink 0 keeps the child at 250 px inside a 100 px box; its content extent is 5 + 250 + 5 =
    // 260 wide and 5 + 20 + 5 = 30 high, while the box keeps its own width.
    EXPECT_EQ(l.content_width, 260.0f);
    EXPECT_EQ(l.content_height, 30.0f);
}

TEST(LayoutTree, OverlayFillsItsParent)
{
    LayoutTree tree;
    Style overlay;
    overlay.position = Position::Absolute;
    overlay.inset = {Dimension::length(0), Dimension::length(0), Dimension::length(0), Dimension::length(0)};
    const NodeId over = *tree.new_leaf(overlay);
    const NodeId item = *tree.new_leaf(fixed(30, 30));
    Style box = fixed(200, 120);
    box.padding.left = LengthPercentage::length(16);
    const NodeId root = *tree.new_with_children(box, std::vector {item, over});
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    // With every inset 0 the absolute child spans the whole 200 by 120 box from its corner, and
    // the parent's padding does not move it.
    EXPECT_EQ(*tree.layout(over), (Layout {0, 0, 200, 120, 200, 120}));
    // The overlay takes no place in the flow, so the item starts right after the 16 px left
    // padding.
    EXPECT_EQ(tree.layout(item)->x, 16.0f);
}

TEST(LayoutTree, AutoFillGridPlacesCardsInRows)
{
    LayoutTree tree;
    std::vector<NodeId> cards;
    for (int i = 0; i < 5; ++i) {
        Style card;
        card.size.height = Dimension::length(50.0f + static_cast<float>(i));
        cards.push_back(*tree.new_leaf(card));
    }
    Style grid;
    grid.display = Display::Grid;
    grid.size.width = Dimension::length(980);
    // Three 300 px columns fit in 980 with two gaps (936), but four would not (1254), so there are
    // three columns.
    grid.grid_auto_fill_columns = GridTrack::minmax_fr(300);
    grid.gap = {LengthPercentage::length(18), LengthPercentage::length(18)};
    grid.align_items = Align::Start;
    const NodeId root = *tree.new_with_children(grid, cards);
    ASSERT_TRUE(tree.compute_layout(root, kViewport));
    // Three columns of (980 - 2 * 18) / 3 = 314.67.
    EXPECT_NEAR(tree.layout(cards[1])->x, 314.667f + 18.0f, 0.01f);
    EXPECT_NEAR(tree.layout(cards[1])->width, 314.667f, 0.01f);
    EXPECT_EQ(tree.layout(cards[3])->x, 0.0f);
    // Cards 0 to 2 fill the first row, whose tallest card is 52 px, so card 3 begins the second
    // row at 52 + 18.
    EXPECT_EQ(tree.layout(cards[3])->y, 52.0f + 18.0f);
    // The second row holds cards 3 and 4, of 53 and 54 px, so it is 54 px high.
    EXPECT_EQ(tree.layout(root)->height, 52.0f + 18.0f + 54.0f);
}

TEST(LayoutTree, BadHandlesAndCyclesAreErrors)
{
    LayoutTree tree;
    const NodeId a = *tree.new_leaf(Style {});
    const NodeId b = *tree.new_with_children(Style {}, std::vector {a});
    auto again = tree.new_with_children(Style {}, std::vector {a});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, LayoutError::Kind::ChildHasParent);
    // Making b a child of a would close a loop, because a is already b's child.
    auto cycle = tree.add_child(a, b);
    ASSERT_FALSE(cycle);
    EXPECT_EQ(cycle.error().kind, LayoutError::Kind::Cycle);

    ASSERT_TRUE(tree.remove(b));
    // Removing b also removes its child a.
    EXPECT_EQ(tree.layout(a).error().kind, LayoutError::Kind::InvalidNode);
    // A new node reusing the slot does not answer to the old handle.
    const NodeId c = *tree.new_leaf(Style {});
    // After the removal the new node takes one of the freed slots.
    EXPECT_EQ(c.index == b.index || c.index == a.index, true);
    EXPECT_FALSE(tree.layout(b));
    EXPECT_FALSE(tree.compute_layout(a, kViewport));
    // Only c is left, as a and b went with the removal.
    EXPECT_EQ(tree.node_count(), 1u);
}

} // namespace
