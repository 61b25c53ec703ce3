// Lays out a few hundred generated trees with our engine and with headless Chromium
// and requires every box to agree within half a pixel.
#include "orvo/ui/layout/layout_tree.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace orvo_ui::layout;
namespace fs = std::filesystem;

// The fixed seed the suite uses. The same seed gives the same trees, so any failure can be
// reproduced.
constexpr std::uint64_t kSeed = 0x5eed1a7u;
// Number of generated trees, all laid out together in one browser page.
constexpr int kTreeCount = 320;
// Largest difference allowed, in pixels, in any of x, y, width or height.
constexpr float kTolerance = 0.5f;

// A small deterministic generator, so that the trees are the same with every library.
class Random {
public:
    // A zero state stays zero under the shifts, so every draw would be 0 and between would always
    // return lo.
    explicit Random(std::uint64_t seed)
        : state_(seed)
    { }
    // One xorshift step: three shift-and-xor mixes of the 64-bit state, whose new value is also
    // the result.
    std::uint64_t next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    // Inclusive at both ends: between(1, 100) is 1 plus the draw modulo 100, so it runs from 1 to
    // 100.
    int between(int lo, int hi)
    {
        return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    // True when a draw from 1 to 100 is at most percent, so chance(35) holds for 35 of the 100
    // values and chance(100) always holds.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Returns one of the listed values, with every index reachable.
    template<class T> T pick(std::initializer_list<T> values)
    {
        return *(values.begin() + between(0, static_cast<int>(values.size()) - 1));
    }

private:
    std::uint64_t state_;
};

// A generated node: its style and the indices of its children in GenTree::nodes.
struct GenNode {
    Style style;
    std::vector<int> children;
};

struct GenTree {
    std::vector<GenNode> nodes; // node 0 is the root
};

// What a parent passes to its children during generation. It decides which sizes and properties
// the generator leaves out for the child.
struct Context {
    bool definite_height = false; // the parent has a fixed height, so percentages resolve
    bool definite_width = false; // likewise for widths
    // Set when the parent is a grid. This rules out flex growth, absolute positioning, overflow
    // clipping and percent heights for the child.
    bool grid_item = false;
    int depth = 0;
};

// Lengths come in half-pixel steps. For example, gen_length(rng, 10, 120) draws from 20 to 240 and
// halves it, so a draw of 21 gives 10.5.
Dimension gen_length(Random& rng, int lo, int hi)
{
    return Dimension::length(static_cast<float>(rng.between(lo * 2, hi * 2)) / 2.0f);
}

// Every rng call here and below is part of one sequence. Adding, removing or reordering a single
// call changes every tree generated after it, so a seed no longer gives the same set.
void gen_item_style(Random& rng, Style& s, const Context& ctx)
{
    // Items that grow get a zero basis, so free space is shared by grow factor alone. Grid items
    // skip this draw entirely.
    if (!ctx.grid_item && rng.chance(35)) {
        s.flex_grow = static_cast<float>(rng.between(1, 3));
        s.flex_basis = Dimension::length(0.0f);
    }
    s.flex_shrink = rng.chance(70) ? 1.0f : 0.0f;
    // Because && stops at the first false, the chance is drawn only when the item does not grow.
    if (s.flex_grow == 0.0f && rng.chance(10)) {
        s.flex_basis = gen_length(rng, 10, 120);
    }
    if (rng.chance(15)) {
        s.align_self = rng.pick({Align::Start, Align::End, Align::Center, Align::Stretch});
    }
    if (rng.chance(15)) {
        s.min_size.width = gen_length(rng, 10, 80);
    }
    if (rng.chance(15)) {
        s.max_size.width = gen_length(rng, 60, 300);
    }
    if (rng.chance(10)) {
        s.min_size.height = gen_length(rng, 10, 80);
    }
    if (rng.chance(10)) {
        s.max_size.height = gen_length(rng, 40, 200);
    }
}

// Turns the node into an absolutely positioned box. Growth and basis are reset, so only its size
// and insets place it.
void gen_absolute(Random& rng, Style& s)
{
    s.position = Position::Absolute;
    // Alignment of absolutely positioned boxes between their insets is left out.
    s.align_self.reset();
    s.flex_grow = 0.0f;
    s.flex_basis = Dimension::automatic();
    // Pins all four insets to zero and returns before any single inset is drawn.
    if (rng.chance(40)) {
        s.inset = {Dimension::length(0), Dimension::length(0), Dimension::length(0), Dimension::length(0)};
        return;
    }
    // An inset is a percentage from 0 to 40 percent 30 times in 100, and otherwise a half-pixel
    // length from 0 to 40.
    auto inset = [&rng]() {
        return rng.chance(30) ? Dimension::percent(static_cast<float>(rng.between(0, 40)) / 100.0f)
                              : gen_length(rng, 0, 40);
    };
    // One horizontal and one vertical side always get an inset. A quarter of the time both
    // horizontal sides are drawn again, replacing whichever was set above.
    if (rng.chance(50)) {
        s.inset.left = inset();
    } else {
        s.inset.right = inset();
    }
    if (rng.chance(50)) {
        s.inset.top = inset();
    } else {
        s.inset.bottom = inset();
    }
    if (rng.chance(25)) {
        s.inset.left = inset();
        s.inset.right = inset();
    }
}

int gen_node(Random& rng, GenTree& tree, const Context& ctx);

void gen_container(Random& rng, GenTree& tree, int index, const Context& ctx)
{
    Style s = tree.nodes[static_cast<std::size_t>(index)].style;
    const int kind = rng.between(1, 100);
    // A kind of 1 to 72 gives flex, 73 to 84 gives grid, and 85 to 100 gives block.
    s.display = kind <= 72 ? Display::Flex : kind <= 84 ? Display::Grid : Display::Block;
    if (s.display == Display::Flex) {
        s.flex_direction = rng.chance(50) ? FlexDirection::Row : FlexDirection::Column;
        // Wrapping columns are left out: browsers break them into lines by rules of their
        // own when the height is not fixed, and nothing here wraps a column.
        s.flex_wrap
            = s.flex_direction == FlexDirection::Row && rng.chance(40) ? FlexWrap::Wrap : FlexWrap::NoWrap;
        if (rng.chance(60)) {
            s.justify_content
                = rng.pick({Justify::Start, Justify::End, Justify::Center, Justify::SpaceBetween});
        }
        if (rng.chance(60)) {
            s.align_items = rng.pick({Align::Start, Align::End, Align::Center, Align::Stretch});
        }
    } else if (s.display == Display::Grid) {
        // Columns fill the width with as many tracks as fit at the drawn minimum, from 40 to 180,
        // each track growing by one fr share.
        s.grid_auto_fill_columns = GridTrack::minmax_fr(static_cast<float>(rng.between(40, 180)));
        if (rng.chance(50)) {
            s.align_items = rng.pick({Align::Start, Align::Stretch, Align::Center, Align::End});
        }
    }
    if (rng.chance(60)) {
        // Gaps run from 0 to 12 pixels in half steps, the same for rows and columns.
        const float g = static_cast<float>(rng.between(0, 24)) / 2.0f;
        s.gap = {LengthPercentage::length(g), LengthPercentage::length(g)};
    }
    if (rng.chance(60)) {
        s.padding = {LengthPercentage::length(static_cast<float>(rng.between(0, 12))),
            LengthPercentage::length(static_cast<float>(rng.between(0, 12))),
            LengthPercentage::length(static_cast<float>(rng.between(0, 12))),
            LengthPercentage::length(static_cast<float>(rng.between(0, 12)))};
    }
    // A clipping grid item's row height depends on whether the browser counts the
    // grid's height as definite, which it decides by rules of its own.
    if (rng.chance(12) && !ctx.grid_item) {
        s.overflow = {Overflow::Hidden, Overflow::Hidden};
    }
    // Written back before children are generated, so the stored style is final before the vector
    // grows.
    tree.nodes[static_cast<std::size_t>(index)].style = s;

    Context child_ctx;
    // Only a fixed length counts as definite for the children; auto and percentages do not, so the
    // children get no percentages of them.
    child_ctx.definite_height = s.size.height.kind == Dimension::Kind::Length;
    child_ctx.definite_width = s.size.width.kind == Dimension::Kind::Length;
    child_ctx.grid_item = s.display == Display::Grid;
    child_ctx.depth = ctx.depth + 1;
    // Grids get at least two children. The root, at depth 0, gets up to 7 and deeper containers up
    // to 5.
    const int count = rng.between(s.display == Display::Grid ? 2 : 1, ctx.depth == 0 ? 7 : 5);
    std::vector<int> children;
    for (int i = 0; i < count; ++i) {
        children.push_back(gen_node(rng, tree, child_ctx));
    }
    // Assigned by index after the recursion, when no further appends can move the node.
    tree.nodes[static_cast<std::size_t>(index)].children = children;
}

int gen_node(Random& rng, GenTree& tree, const Context& ctx)
{
    // The index is taken before any child is added, so nodes are numbered in preorder: a container
    // comes before its whole subtree.
    const int index = static_cast<int>(tree.nodes.size());
    tree.nodes.emplace_back();
    Style s;
    s.flex_shrink = 1.0f;
    gen_item_style(rng, s, ctx);
    // No containers are made at depth 4 or below, and at depth 0 every node would be one.
    const bool container = ctx.depth < 4 && rng.chance(ctx.depth == 0 ? 100 : 45);
    // Grid items are never positioned absolutely.
    if (rng.chance(10) && !ctx.grid_item) {
        gen_absolute(rng, s);
    }
    // Preferred sizes. Percent heights only where the parent's height is fixed.
    const int w = rng.between(1, 100);
    // A container is left at auto width 45 times in 100, a leaf 10. A draw above 80 gives a
    // percentage only under a fixed-width parent: for a leaf there, w = 90 gives a percentage and
    // w = 50 a length.
    if (w <= (container ? 45 : 10)) {
        s.size.width = Dimension::automatic();
    } else if (w <= 80 || !ctx.definite_width) {
        // Percentages of a box whose width comes from its content are cyclic; browsers
        // resolve them by rules of their own, so they are only generated under fixed widths.
        s.size.width = gen_length(rng, 8, container ? 320 : 140);
    } else {
        s.size.width = Dimension::percent(static_cast<float>(rng.between(10, 100)) / 100.0f);
    }
    const int h = rng.between(1, 100);
    // Heights follow the same pattern with thresholds 65, 10 and 90, and they are never a
    // percentage inside a grid.
    if (h <= (container ? 65 : 10)) {
        s.size.height = Dimension::automatic();
    } else if (h <= 90 || !ctx.definite_height || ctx.grid_item) {
        s.size.height = gen_length(rng, 8, container ? 240 : 90);
    } else {
        s.size.height = Dimension::percent(static_cast<float>(rng.between(10, 100)) / 100.0f);
    }
    tree.nodes[static_cast<std::size_t>(index)].style = s;
    if (container) {
        gen_container(rng, tree, index, ctx);
    }
    return index;
}

// The root always has a fixed width from 160 to 760 and, half the time, a fixed height. Its style
// is stored before gen_container copies it.
GenTree gen_tree(Random& rng)
{
    GenTree tree;
    tree.nodes.emplace_back();
    Style root;
    root.size.width = Dimension::length(static_cast<float>(rng.between(160, 760)));
    if (rng.chance(50)) {
        root.size.height = Dimension::length(static_cast<float>(rng.between(120, 600)));
    }
    tree.nodes[0].style = root;
    gen_container(rng, tree, 0, Context {});
    return tree;
}

// Percentages are stored as fractions, so a value of 0.25 is written 25%.
std::string css_length(const Dimension& d)
{
    switch (d.kind) {
    case Dimension::Kind::Auto:
        return "auto";
    case Dimension::Kind::Length:
        return fmt::format("{}px", d.value);
    case Dimension::Kind::Percent:
        return fmt::format("{}%", d.value * 100.0f);
    }
    return "auto";
}

// Maps each Align to its CSS keyword; the two ends use the flex-start and flex-end names.
std::string css_align(Align a)
{
    switch (a) {
    case Align::Start:
        return "flex-start";
    case Align::End:
        return "flex-end";
    case Align::Center:
        return "center";
    case Align::Stretch:
        return "stretch";
    }
    return "stretch";
}

// Width, height, padding, gaps and the flex properties are written even at their defaults, so the
// browser's own defaults play no part. The optional properties appear only when set.
std::string css_of(const Style& s)
{
    std::string css;
    css += s.display == Display::Flex ? "display:flex;"
        : s.display == Display::Grid  ? "display:grid;"
                                      : "display:block;";
    if (s.position == Position::Absolute) {
        css += "position:absolute;";
        // names and values are listed in the same order, so entry i of each refers to the same
        // side; auto insets are left out.
        const char* names[] = {"left", "top", "right", "bottom"};
        const Dimension* values[] = {&s.inset.left, &s.inset.top, &s.inset.right, &s.inset.bottom};
        for (int i = 0; i < 4; ++i) {
            if (!values[i]->is_auto()) {
                css += fmt::format("{}:{};", names[i], css_length(*values[i]));
            }
        }
    }
    css += fmt::format("width:{};height:{};", css_length(s.size.width), css_length(s.size.height));
    if (!s.min_size.width.is_auto()) {
        css += fmt::format("min-width:{};", css_length(s.min_size.width));
    }
    if (!s.min_size.height.is_auto()) {
        css += fmt::format("min-height:{};", css_length(s.min_size.height));
    }
    if (!s.max_size.width.is_auto()) {
        css += fmt::format("max-width:{};", css_length(s.max_size.width));
    }
    if (!s.max_size.height.is_auto()) {
        css += fmt::format("max-height:{};", css_length(s.max_size.height));
    }
    css += fmt::format("padding:{}px {}px {}px {}px;", s.padding.top.value, s.padding.right.value,
        s.padding.bottom.value, s.padding.left.value);
    css += fmt::format("row-gap:{}px;column-gap:{}px;", s.gap.height.value, s.gap.width.value);
    css += fmt::format(
        "flex-grow:{};flex-shrink:{};flex-basis:{};", s.flex_grow, s.flex_shrink, css_length(s.flex_basis));
    css += s.flex_direction == FlexDirection::Column ? "flex-direction:column;" : "flex-direction:row;";
    css += s.flex_wrap == FlexWrap::Wrap ? "flex-wrap:wrap;" : "flex-wrap:nowrap;";
    if (s.align_items) {
        css += fmt::format("align-items:{};", css_align(*s.align_items));
    }
    if (s.align_self) {
        css += fmt::format("align-self:{};", css_align(*s.align_self));
    }
    if (s.justify_content) {
        const char* j[] = {"flex-start", "flex-end", "center", "space-between"};
        // Indexed by the enum's value, so this array must follow the order of Justify's
        // enumerators.
        css += fmt::format("justify-content:{};", j[static_cast<int>(*s.justify_content)]);
    }
    // Only the width axis is checked, because the generator sets both axes to Hidden together.
    if (s.overflow.width == Overflow::Hidden) {
        css += "overflow:hidden;";
    }
    if (s.grid_auto_fill_columns) {
        css += fmt::format(
            "grid-template-columns:repeat(auto-fill, minmax({}px, 1fr));", s.grid_auto_fill_columns->min);
    }
    return css;
}

// Each div carries its generator index in data-n, which is how the browser's boxes are matched
// back to nodes.
void emit_html(const GenTree& tree, int index, std::string& out)
{
    const GenNode& node = tree.nodes[static_cast<std::size_t>(index)];
    out += fmt::format("<div data-n=\"{}\" style=\"{}\">", index, css_of(node.style));
    for (int child : node.children) {
        emit_html(tree, child, out);
    }
    out += "</div>";
}

// Children are built before their parent because new_with_children needs their ids. ids maps each
// generator index to its layout node.
NodeId build(LayoutTree& layout, const GenTree& tree, int index, std::vector<NodeId>& ids)
{
    const GenNode& node = tree.nodes[static_cast<std::size_t>(index)];
    std::vector<NodeId> children;
    for (int child : node.children) {
        children.push_back(build(layout, tree, child, ids));
    }
    auto id = children.empty() ? layout.new_leaf(node.style) : layout.new_with_children(node.style, children);
    EXPECT_TRUE(id.has_value());
    ids[static_cast<std::size_t>(index)] = *id;
    return *id;
}

struct Box {
    float x, y, w, h;
};

// Layout positions are relative to the parent, so offsets are summed down the tree. A parent at
// (10, 0) with a child at (5, 3) within it puts the child's box at (15, 3).
void absolute_boxes(
    const LayoutTree& layout, NodeId node, float ox, float oy, std::map<std::uint32_t, Box>& out)
{
    const Layout l = *layout.layout(node);
    const float x = ox + l.x;
    const float y = oy + l.y;
    out[node.index] = Box {x, y, l.width, l.height};
    const auto children = layout.children(node);
    for (NodeId child : *children) {
        absolute_boxes(layout, child, x, y, out);
    }
}

// Prints the subtree one node per line, indented two spaces per level, for failure messages.
std::string describe(const GenTree& tree, int index, int depth)
{
    const GenNode& node = tree.nodes[static_cast<std::size_t>(index)];
    std::string css = css_of(node.style);
    // Declarations at their default value are removed so the printed styles show only what
    // differs. Only the first occurrence of each is erased.
    for (const char* noise : {"padding:0px 0px 0px 0px;", "row-gap:0px;column-gap:0px;", "flex-grow:0;",
             "flex-shrink:1;", "flex-basis:auto;", "flex-direction:row;", "flex-wrap:nowrap;"}) {
        if (const auto at = css.find(noise); at != std::string::npos) {
            css.erase(at, std::string_view(noise).size());
        }
    }
    // {:{}} pads the empty string to depth times 2 spaces.
    std::string text = fmt::format("{:{}}#{} {}\n", "", depth * 2, index, css);
    for (int child : node.children) {
        text += describe(tree, child, depth + 1);
    }
    return text;
}

TEST(LayoutBrowser, GeneratedTreesMatchChromium)
{
    const fs::path source = LUME_SOURCE_DIR;
    const fs::path tool = source / "tools/layout-browser";
    // The test needs the Playwright library under the tool directory and a Chromium binary, taken
    // from CHROMIUM_PATH or else a default path.
    if (!fs::exists(tool / "node_modules/playwright-core")) {
        LUME_MISSING_TOOL("playwright-core is not installed; run scripts/setup");
    }
    const char* chromium = std::getenv("CHROMIUM_PATH");
    if (!fs::exists(chromium ? chromium : "/usr/bin/chromium")) {
        LUME_MISSING_TOOL("Chromium is not installed; run scripts/setup");
    }

    // Another seed can be tried by hand with LAYOUT_BROWSER_SEED; the suite uses the fixed one.
    const char* seed_text = std::getenv("LAYOUT_BROWSER_SEED");
    // strtoull reads decimal, and text that is not a number parses as 0.
    Random rng(seed_text ? std::strtoull(seed_text, nullptr, 10) : kSeed);
    std::vector<GenTree> trees;
    // Every div uses border-box sizing with no margin or border, so widths include padding.
    // position:relative makes absolutely positioned nodes place themselves against their own
    // parent.
    std::string html = "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
                       "body{margin:0}div{box-sizing:border-box;margin:0;border:0;position:relative}"
                       "</style></head><body>";
    for (int t = 0; t < kTreeCount; ++t) {
        trees.push_back(gen_tree(rng));
        // Each tree sits in its own 2000 by 2000 wrapper at the page origin, the same space
        // compute_layout is given below, so both sides measure from the same origin.
        html += fmt::format(
            "<div data-t=\"{}\" style=\"position:absolute;left:0;top:0;width:2000px;height:2000px;"
            "display:block\">",
            t);
        emit_html(trees.back(), 0, html);
        html += "</div>";
    }
    html += "</body></html>";

    const fs::path dir = fs::path(LUME_BINARY_DIR) / "layout-browser";
    fs::create_directories(dir);
    const fs::path html_path = dir / "trees.html";
    const fs::path out_path = dir / "boxes.txt";
    // The temporary stream is flushed and closed at the end of this statement, before node reads
    // the file.
    std::ofstream(html_path) << html;
    // Removing old output keeps a failed run from reading boxes left by an earlier one.
    fs::remove(out_path);
    const std::string command = fmt::format(
        "node '{}' '{}' '{}'", (tool / "measure.js").string(), html_path.string(), out_path.string());
    // Any nonzero exit status of the command fails the test.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::map<std::pair<int, int>, Box> browser;
    std::ifstream in(out_path);
    int t = 0;
    int n = 0;
    Box b {};
    // Each record is read as tree, node, x, y, width and height. Reading stops at the first record
    // that does not parse.
    while (in >> t >> n >> b.x >> b.y >> b.w >> b.h) {
        browser[{t, n}] = b;
    }

    int failed_trees = 0;
    std::size_t compared = 0;
    for (int ti = 0; ti < kTreeCount; ++ti) {
        const GenTree& tree = trees[static_cast<std::size_t>(ti)];
        LayoutTree layout;
        // Filled by build with one entry per generated node.
        std::vector<NodeId> ids(tree.nodes.size());
        const NodeId root = build(layout, tree, 0, ids);
        ASSERT_TRUE(
            layout.compute_layout(root, {AvailableSpace::definite(2000), AvailableSpace::definite(2000)}));
        std::map<std::uint32_t, Box> ours;
        absolute_boxes(layout, root, 0, 0, ours);
        std::string mismatches;
        int first_bad = -1;
        for (std::size_t ni = 0; ni < tree.nodes.size(); ++ni) {
            // Every generated node must appear in the browser output; a missing one ends the test.
            const auto found = browser.find({ti, static_cast<int>(ni)});
            ASSERT_NE(found, browser.end())
                << "tree " << ti << " node " << ni << " missing from the browser output";
            const Box& want = found->second;
            // operator[] inserts a zero box if our layout had no entry for the node.
            const Box& got = ours[ids[ni].index];
            ++compared;
            // A node fails if any of its four values differs by more than kTolerance.
            if (std::fabs(want.x - got.x) > kTolerance || std::fabs(want.y - got.y) > kTolerance
                || std::fabs(want.w - got.w) > kTolerance || std::fabs(want.h - got.h) > kTolerance) {
                if (first_bad < 0) {
                    first_bad = static_cast<int>(ni);
                }
                mismatches += fmt::format("  node {}: browser ({}, {}, {} x {}) ours ({}, {}, {} x {})\n", ni,
                    want.x, want.y, want.w, want.h, got.x, got.y, got.w, got.h);
            }
        }
        if (!mismatches.empty()) {
            ++failed_trees;
            // Only the first five failing trees are reported in detail unless LAYOUT_BROWSER_ALL
            // is set; the count still covers every tree.
            if (failed_trees <= 5 || std::getenv("LAYOUT_BROWSER_ALL")) {
                int focus = 0;
                // Finds the parent of the first differing node. If that node is the root, no
                // parent is found and the whole tree is printed from node 0.
                for (std::size_t pi = 0; pi < tree.nodes.size(); ++pi) {
                    for (int c : tree.nodes[pi].children) {
                        if (c == first_bad) {
                            focus = static_cast<int>(pi);
                        }
                    }
                }
                ADD_FAILURE() << "tree " << ti << " differs:\n"
                              << mismatches << "subtree of the first differing node's parent:\n"
                              << describe(tree, focus, 0);
            }
        }
    }
    EXPECT_EQ(failed_trees, 0) << "of " << kTreeCount << " trees";
    // Checks that the comparison covered the trees, with more than five nodes per tree on average.
    EXPECT_GT(compared, static_cast<std::size_t>(kTreeCount) * 5);
}

} // namespace
