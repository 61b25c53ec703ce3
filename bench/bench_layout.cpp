// Layout and drawing of a home page of 80 video cards (about 1,000 layout nodes) in a
// 1280x900 frame: a full layout, a re-layout after a scroll, and drawing the visible part.
#include "orvo/base/format/format.hpp"
#include "orvo/ui/geometry/rect.hpp"
#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/scene/cairo_renderer.hpp"
#include "orvo/ui/scene/render_target.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/theme/theme.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

namespace {

using namespace orvo_ui;
namespace format = orvo::format;
using layout::Align;
using layout::Dimension;
using layout::FlexDirection;
using layout::LengthPercentage;
using layout::NodeId;
using layout::Style;

// Frame size in layout pixels, used both as the root node's fixed size and as the size of the
// offscreen Cairo target.
constexpr int kWidth = 1280;
constexpr int kHeight = 900;
// Each card adds twelve layout nodes, so 80 cards give 960, and the chrome around them adds 19
// more, 979 in all.
constexpr int kCards = 80;

// The measure functions built in build keep pointers to these strings, so cards_ must not grow or
// move once build has run; the constructor is the only place that fills it.
struct Card {
    std::string title;
    std::string channel;
    std::string meta;
    std::string duration;
    // Node ids written by each build and read by draw through absolute; they are stale after any
    // other build.
    NodeId card, thumb, avatar, title_node, channel_node, meta_node, badge;
};

// Titles wrap to at most two lines and end in an ellipsis; measure_text and draw each set
// wrap_width on their own copy.
text::TextStyle title_style()
{
    text::TextStyle s;
    s.size = 14.5f;
    s.weight = text::FontWeight::Semibold;
    s.line_height = 1.25f;
    s.overflow = text::Overflow::Ellipsis;
    s.max_lines = 2;
    return s;
}

// Single-line style with ellipsis, shared by the channel and meta text in both measuring and
// drawing.
text::TextStyle small_style()
{
    text::TextStyle s;
    s.size = 12.5f;
    s.overflow = text::Overflow::Ellipsis;
    s.max_lines = 1;
    return s;
}

LengthPercentage px(float v)
{
    return LengthPercentage::length(v);
}

// flex_shrink 0 keeps a row from being squeezed below its content; the same gap is set on both
// axes.
Style row(float gap)
{
    Style s;
    s.gap = {px(gap), px(gap)};
    s.align_items = Align::Center;
    s.flex_shrink = 0.0f;
    return s;
}

// A column keeps row's gap and non-shrinking, then changes the direction and aligns children to
// the start.
Style column(float gap)
{
    Style s = row(gap);
    s.flex_direction = FlexDirection::Column;
    s.align_items = Align::Start;
    return s;
}

// Callers that need a stretchy width replace the fixed width afterwards, as the thumbnail does
// with a percentage.
Style fixed(float w, float h)
{
    Style s;
    s.size = {Dimension::length(w), Dimension::length(h)};
    s.flex_shrink = 0.0f;
    return s;
}

// The page the screens build: top bar, rail, and a scroller holding the header and the
// grid of cards. Text leaves measure through the text renderer.
class Page {
public:
    // Card text varies with i so that no two cards measure alike, and channels repeat every 17
    // cards.
    explicit Page(text::TextRenderer& text)
        : text_(text)
    {
        for (int i = 0; i < kCards; ++i) {
            Card c;
            c.title = fmt::format(
                "Video number {}: a title long enough to wrap onto a second line of the card", i);
            c.channel = fmt::format("Channel {}", i % 17);
            c.meta = fmt::format("{} views • {}", format::compact_count(1234567ull * (i + 1)),
                format::relative(86400ull * (i + 1)));
            c.duration = format::timecode(60ull * i + 7);
            cards_.push_back(std::move(c));
        }
    }

    // The wrap width comes from the known width if the layout has one, otherwise from a definite
    // available width; a min-content query wraps at 1 pixel so the narrowest breaking is measured,
    // and a max-content query leaves wrap_width unset.
    layout::MeasureFunc measure_text(const std::string* value, text::TextStyle style)
    {
        return [this, value, style](const layout::MeasureInput& in) {
            text::TextStyle s = style;
            if (in.known_width) {
                s.wrap_width = *in.known_width;
            } else if (in.available_width.is_definite()) {
                s.wrap_width = in.available_width.value;
            } else if (in.available_width.kind == layout::AvailableSpace::Kind::MinContent) {
                s.wrap_width = 1.0f;
            }
            const text::TextSize size = text_.measure(*value, s);
            return layout::Size {size.width, size.height};
        };
    }

    // Clears and rebuilds the whole tree bottom up, since each parent is created from ids its
    // children already have; every call replaces the ids stored in cards_.
    void build(layout::LayoutTree& tree)
    {
        tree.clear();
        std::vector<NodeId> cards;
        for (Card& c : cards_) {
            // The thumbnail is 169 high and spans the card's full width; fixed's zero width is
            // overwritten by the percentage.
            Style thumb = fixed(0, 169);
            thumb.size.width = Dimension::percent(1.0f);
            Style badge = fixed(44, 20);
            badge.position = layout::Position::Absolute;
            badge.inset.right = Dimension::length(8);
            badge.inset.bottom = Dimension::length(6);
            // The progress bar's width is automatic, so its insets rather than fixed's zero decide
            // its span inside the thumbnail.
            Style progress = fixed(0, 4);
            progress.position = layout::Position::Absolute;
            progress.inset
                = {Dimension::length(0), Dimension::automatic(), Dimension::length(0), Dimension::length(0)};
            progress.size.width = Dimension::automatic();
            c.badge = *tree.new_leaf(badge);
            const NodeId bar = *tree.new_leaf(progress);
            c.thumb = *tree.new_with_children(thumb, std::vector {c.badge, bar});
            c.avatar = *tree.new_leaf(fixed(36, 36));
            // Shared by title and meta: full column width, but allowed to shrink.
            Style text_leaf;
            text_leaf.flex_shrink = 1.0f;
            text_leaf.size.width = Dimension::percent(1.0f);
            c.title_node = *tree.new_leaf_with_measure(text_leaf, measure_text(&c.title, title_style()));
            // Growing from a zero basis, the channel name takes whatever the row leaves beside the
            // 12-pixel mark.
            Style grow_text;
            grow_text.flex_grow = 1.0f;
            grow_text.flex_basis = Dimension::length(0);
            c.channel_node = *tree.new_leaf_with_measure(grow_text, measure_text(&c.channel, small_style()));
            const NodeId verified = *tree.new_leaf(fixed(12, 12));
            const NodeId channel_row
                = *tree.new_with_children(row(5), std::vector {c.channel_node, verified});
            c.meta_node = *tree.new_leaf_with_measure(text_leaf, measure_text(&c.meta, small_style()));
            // The text column grows from zero, so it gets the card width minus the 36-pixel avatar
            // and the 10-pixel gap, and stretch hands that width to every text leaf.
            Style info = column(3);
            info.flex_grow = 1.0f;
            info.flex_basis = Dimension::length(0);
            info.align_items = Align::Stretch;
            const NodeId text_col
                = *tree.new_with_children(info, std::vector {c.title_node, channel_row, c.meta_node});
            Style meta_row = row(10);
            meta_row.align_items = Align::Start;
            const NodeId bottom = *tree.new_with_children(meta_row, std::vector {c.avatar, text_col});
            Style card = column(9);
            card.align_items = Align::Stretch;
            card.padding = {px(6), px(6), px(6), px(6)};
            c.card = *tree.new_with_children(card, std::vector {c.thumb, bottom});
            cards.push_back(c.card);
        }
        // The page width is 1280 minus the 86-pixel rail minus 24 padding on each side, 1146; with
        // a 300-pixel minimum per track and 18-pixel gaps, three columns fit (936) but four do not
        // (1254).
        Style grid;
        grid.display = layout::Display::Grid;
        grid.size.width = Dimension::percent(1.0f);
        grid.grid_auto_fill_columns = layout::GridTrack::minmax_fr(300);
        grid.gap = {px(18), px(18)};
        grid.align_items = Align::Start;
        grid_ = *tree.new_with_children(grid, cards);
        // header_text_ is a member so that the pointer its measure function keeps stays valid.
        header_text_ = "Home";
        const NodeId header
            = *tree.new_leaf_with_measure(Style {}, measure_text(&header_text_, title_style()));
        Style page = column(18);
        page.size.width = Dimension::percent(1.0f);
        page.align_items = Align::Stretch;
        page.padding = {px(24), px(24), px(24), px(24)};
        page_ = *tree.new_with_children(page, std::vector {header, grid_});
        // Hidden overflow on both axes, together with the zero basis, stops the page's height from
        // sizing the scroller, so the scroller stays the size of the view.
        Style scroller;
        scroller.flex_grow = 1.0f;
        scroller.flex_basis = Dimension::length(0);
        scroller.overflow = {layout::Overflow::Hidden, layout::Overflow::Hidden};
        scroller.flex_direction = FlexDirection::Column;
        scroller.align_items = Align::Stretch;
        scroller_ = *tree.new_with_children(scroller, std::vector {page_});
        // Seven fixed rail slots, stacked with gaps of 8.
        std::vector<NodeId> rail_items;
        for (int i = 0; i < 7; ++i) {
            rail_items.push_back(*tree.new_leaf(fixed(64, 56)));
        }
        Style rail = column(8);
        rail.size.width = Dimension::length(86);
        rail.align_items = Align::Center;
        const NodeId rail_node = *tree.new_with_children(rail, rail_items);
        Style split = row(0);
        split.flex_grow = 1.0f;
        split.flex_basis = Dimension::length(0);
        split.align_items = Align::Stretch;
        // A flex item is at least as tall as its content unless told otherwise; without
        // this the split, and so the scroller's viewport, would hold the whole page and
        // no card would be culled.
        split.min_size.height = Dimension::length(0);
        const NodeId body = *tree.new_with_children(split, std::vector {rail_node, scroller_});
        // The search box starts at 560 but may shrink, and the spacer pushes the last 36-pixel
        // button to the far right.
        Style search = fixed(560, 42);
        search.flex_shrink = 1.0f;
        Style spacer;
        spacer.flex_grow = 1.0f;
        Style bar = row(14);
        // Matches the 66-pixel chrome band that draw paints, with the rail band starting below it.
        bar.size.height = Dimension::length(66);
        bar.padding = {px(20), px(0), px(20), px(0)};
        const NodeId top = *tree.new_with_children(bar,
            std::vector {*tree.new_leaf(fixed(40, 40)), *tree.new_leaf(search), *tree.new_leaf(spacer),
                *tree.new_leaf(fixed(36, 36))});
        // The root is fixed to the frame size and stacks the top bar over the body.
        Style root = column(0);
        root.size = {Dimension::length(kWidth), Dimension::length(kHeight)};
        root.align_items = Align::Stretch;
        root_ = *tree.new_with_children(root, std::vector {top, body});
    }

    // Returns only whether layout succeeded; the caller checks it or hands it to DoNotOptimize.
    [[nodiscard]] bool compute(layout::LayoutTree& tree)
    {
        return tree
            .compute_layout(
                root_, {layout::AvailableSpace::definite(kWidth), layout::AvailableSpace::definite(kHeight)})
            .has_value();
    }

    // Layout positions are relative to the parent, so the offsets are summed up to the root; on
    // passing the page node the scroll offset is subtracted, shifting everything inside the page.
    // With scroll_ at 600, a card 700 down the page lands 100 below the scroller's top.
    Rect absolute(const layout::LayoutTree& tree, NodeId node) const
    {
        double x = 0.0;
        double y = 0.0;
        const auto l = *tree.layout(node);
        for (NodeId at = node; !at.is_null(); at = *tree.parent(at)) {
            const auto a = *tree.layout(at);
            x += a.x;
            y += a.y;
            if (at == page_) {
                y -= scroll_;
            }
        }
        return Rect::from_size(x, y, l.width, l.height);
    }

    // Paints the chrome bands, clips to the scroller's rectangle, and skips any card the presence
    // context culls against that viewport, so only cards meeting the view add commands to the
    // scene.
    void draw(const layout::LayoutTree& tree, scene::Scene& s, const theme::Theme& t)
    {
        const Rect viewport = absolute(tree, scroller_);
        const auto presence = presence::PresenceCtx::with_visible(viewport);
        s.fill_rounded_rect(Rect::from_size(0, 0, kWidth, 66), 0, t.chrome);
        s.fill_rounded_rect(Rect::from_size(0, 66, 86, kHeight - 66), 0, t.chrome);
        s.push_clip(scene::ClipShape::rectangle(viewport));
        for (const Card& c : cards_) {
            const Rect card = absolute(tree, c.card);
            if (presence.culls(card)) {
                continue;
            }
            s.fill_rounded_rect(card, t.radius, t.control);
            const Rect thumb = absolute(tree, c.thumb);
            // The thumbnail's gradient runs corner to corner, from its top left to its bottom
            // right.
            s.fill_rounded_rect(thumb, 12,
                scene::LinearGradient {{thumb.x0, thumb.y0}, {thumb.x1, thumb.y1},
                    color::Color::rgb(0x7c3aed), color::Color::rgb(0x0ea5e9)});
            s.fill_circle(thumb.center(), 22, color::Color::black().with_alpha(110.0f / 255.0f));
            s.draw_icon(icon::Icon::Play,
                Rect::from_size(thumb.center().x - 11, thumb.center().y - 11, 22, 22), color::Color::white());
            const Rect badge = absolute(tree, c.badge);
            s.fill_rounded_rect(badge, 4, color::Color::black().with_alpha(200.0f / 255.0f));
            s.draw_text(c.duration, text::TextStyle {.size = 11.0f}, {badge.x0 + 6, badge.y0 + 3},
                color::Color::white());
            const Rect avatar = absolute(tree, c.avatar);
            s.fill_circle(avatar.center(), 18, t.accent);
            // Takes the first byte of the channel name as the avatar's letter.
            s.draw_text(c.channel.substr(0, 1), text::TextStyle {.size = 15.0f},
                {avatar.x0 + 12, avatar.y0 + 9}, color::Color::white());
            const Rect title = absolute(tree, c.title_node);
            text::TextStyle ts = title_style();
            // The wrap width is the laid-out width, so the drawn title breaks just as it did when
            // measured.
            ts.wrap_width = static_cast<float>(title.width());
            s.draw_text(c.title, ts, {title.x0, title.y0}, t.text_primary);
            const Rect channel = absolute(tree, c.channel_node);
            text::TextStyle cs = small_style();
            cs.wrap_width = static_cast<float>(channel.width());
            s.draw_text(c.channel, cs, {channel.x0, channel.y0}, t.text_secondary);
            const Rect meta = absolute(tree, c.meta_node);
            cs.wrap_width = static_cast<float>(meta.width());
            s.draw_text(c.meta, cs, {meta.x0, meta.y0}, t.text_secondary);
        }
        s.pop_clip();
    }

    // scroll_ accumulates across calls, and only absolute reads it.
    void scroll_by(layout::LayoutTree& tree, double dy)
    {
        scroll_ += dy;
        // A scroller marks its own node on scroll; the page below keeps its cached layout.
        (void)tree.mark_dirty(scroller_);
    }

private:
    // The renderer passed in must outlive the Page, since every measure function reaches it
    // through this.
    text::TextRenderer& text_;
    std::vector<Card> cards_;
    std::string header_text_;
    // Valid only after build; compute, absolute and draw all rely on them.
    NodeId root_, scroller_, page_, grid_;
    double scroll_ = 0.0;
};

// The warm-up layout fills the text cache, so each timed iteration measures rebuilding about 979
// nodes and laying them out with shaping already cached.
void BM_FullLayout(benchmark::State& state)
{
    text::TextRenderer text;
    Page page(text);
    layout::LayoutTree tree;
    page.build(tree);
    if (!page.compute(tree)) { // fills the text cache, as earlier frames would have
        state.SkipWithError("layout failed");
        return;
    }
    for (auto _ : state) {
        page.build(tree);
        benchmark::DoNotOptimize(page.compute(tree));
    }
    state.counters["nodes"] = static_cast<double>(tree.node_count());
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

// A fresh text renderer each iteration means every text leaf is shaped anew; the gap from
// BM_FullLayout is the cost of first shaping.
void BM_FullLayoutFirstShaping(benchmark::State& state)
{
    for (auto _ : state) {
        text::TextRenderer text;
        Page page(text);
        layout::LayoutTree tree;
        page.build(tree);
        benchmark::DoNotOptimize(page.compute(tree));
    }
}
BENCHMARK(BM_FullLayoutFirstShaping)->Unit(benchmark::kMillisecond);

// Records the measure count after the first layout; any text measured while scrolling fails the
// benchmark, so the reported measures counter should stay at 0.
void BM_ScrollRelayout(benchmark::State& state)
{
    text::TextRenderer text;
    Page page(text);
    layout::LayoutTree tree;
    page.build(tree);
    if (!page.compute(tree)) {
        state.SkipWithError("layout failed");
        return;
    }
    const auto measured = tree.measure_calls();
    for (auto _ : state) {
        page.scroll_by(tree, 24.0);
        benchmark::DoNotOptimize(page.compute(tree));
    }
    if (tree.measure_calls() != measured) {
        state.SkipWithError("a scroll measured text again");
    }
    state.counters["measures"] = static_cast<double>(tree.measure_calls() - measured);
}
BENCHMARK(BM_ScrollRelayout)->Unit(benchmark::kMicrosecond);

void BM_Draw(benchmark::State& state)
{
    text::TextRenderer text;
    Page page(text);
    layout::LayoutTree tree;
    page.build(tree);
    // Scrolls 600 pixels down before laying out, so draw sees a view part way down the grid, with
    // cards culled on both sides.
    page.scroll_by(tree, 600.0);
    if (!page.compute(tree)) {
        state.SkipWithError("layout failed");
        return;
    }
    const theme::Theme theme = theme::Theme::dark();
    auto target = scene::RenderTarget::offscreen(kWidth, kHeight);
    scene::CairoRenderer renderer(text);
    // Two frames before timing render the text masks and fill the surface cache (a
    // picture is kept once it is drawn the same way twice), as earlier frames would have.
    for (int frame = 0; frame < 2; ++frame) {
        scene::Scene scene;
        page.draw(tree, scene, theme);
        renderer.render(scene, target->context());
    }
    for (auto _ : state) {
        target->clear(theme.background);
        scene::Scene scene;
        page.draw(tree, scene, theme);
        renderer.render(scene, target->context());
        // Flushing inside the timed loop makes Cairo finish its drawing before the iteration's
        // time is taken.
        cairo_surface_flush(cairo_get_target(target->context()));
    }
}
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);

// Every frame scrolls by a fraction of a pixel, as a kinetic scroll does, so no
// rasterised picture of an earlier frame can be reused.
void BM_DrawWhileScrolling(benchmark::State& state)
{
    text::TextRenderer text;
    Page page(text);
    layout::LayoutTree tree;
    page.build(tree);
    page.scroll_by(tree, 600.0);
    if (!page.compute(tree)) {
        state.SkipWithError("layout failed");
        return;
    }
    const theme::Theme theme = theme::Theme::dark();
    auto target = scene::RenderTarget::offscreen(kWidth, kHeight);
    scene::CairoRenderer renderer(text);
    for (int frame = 0; frame < 2; ++frame) {
        scene::Scene scene;
        page.draw(tree, scene, theme);
        renderer.render(scene, target->context());
    }
    for (auto _ : state) {
        // A scroll of 0.37 pixels each frame lands on fractional offsets, and the relayout after
        // it is timed together with the drawing.
        page.scroll_by(tree, 0.37);
        benchmark::DoNotOptimize(page.compute(tree));
        target->clear(theme.background);
        scene::Scene scene;
        page.draw(tree, scene, theme);
        renderer.render(scene, target->context());
        cairo_surface_flush(cairo_get_target(target->context()));
    }
}
BENCHMARK(BM_DrawWhileScrolling)->Unit(benchmark::kMillisecond);

} // namespace
