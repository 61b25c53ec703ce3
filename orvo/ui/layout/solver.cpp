/*
 * Resolves a node's style into concrete sizes and limits, runs the cached sizing recursion, and
 * provides the leaf, intrinsic-width and absolute-placement steps that the flex, grid and block
 * algorithms share. layout_root builds the first SizingKey and calls compute. compute normalizes
 * the key, answers from the node's cache when it can, and otherwise goes through compute_uncached
 * to the leaf or container algorithm. Container algorithms call compute again for their children,
 * so one layout pass is a single recursion through compute. Intrinsic widths are worked out bottom
 * up on their own path and kept in the node's cache with no key.
 */
#include "orvo/ui/layout/solver.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::layout::detail {

float ResolvedBox::clamp_width(float w) const
{
    // The minimum wins over the maximum, and the padding is a floor under both: w = 300, max 200,
    // min 250 and padding 20 give max(min(300, 200), 250, 20) = 250.
    return std::max({std::min(w, max_width), min_width, padding_width()});
}

float ResolvedBox::clamp_height(float h) const
{
    return std::max({std::min(h, max_height), min_height, padding_height()});
}

ResolvedBox resolve_box(
    const Style& style, std::optional<float> parent_width, std::optional<float> parent_height)
{
    ResolvedBox box;
    // Percentage padding refers to the containing block's width on every side.
    box.padding = Edges<float> {
        style.padding.left.resolve(parent_width),
        style.padding.top.resolve(parent_width),
        style.padding.right.resolve(parent_width),
        style.padding.bottom.resolve(parent_width),
    };
    // When a limit does not resolve, it falls back to no limit: 0 for the minimums and infinity
    // for the maximums.
    box.min_width = style.min_size.width.resolve(parent_width).value_or(0.0f);
    box.max_width = style.max_size.width.resolve(parent_width).value_or(kInfinity);
    box.min_height = style.min_size.height.resolve(parent_height).value_or(0.0f);
    box.max_height = style.max_size.height.resolve(parent_height).value_or(kInfinity);
    // The raw size is kept beside the clamped one because the flex base size and the automatic
    // minimum need the value the style asked for before the limits applied.
    box.raw_width = style.size.width.resolve(parent_width);
    box.raw_height = style.size.height.resolve(parent_height);
    if (box.raw_width) {
        box.width = box.clamp_width(*box.raw_width);
    }
    if (box.raw_height) {
        box.height = box.clamp_height(*box.raw_height);
    }
    return box;
}

void Solver::layout_root(NodeId root, Size2<AvailableSpace> available)
{
    // Only a definite available size serves as the root's containing block; a min-content or
    // max-content constraint leaves its percentages unresolved.
    SizingKey key;
    if (available.width.is_definite()) {
        key.parent_width = available.width.value;
    }
    if (available.height.is_definite()) {
        key.parent_height = available.height.value;
    }
    key.available_width = available.width;
    key.available_height = available.height;
    // PerformLayout gives the whole subtree its final boxes; the root itself sits at the origin.
    const SizingResult result = compute(root, key, RunMode::PerformLayout);
    Layout& layout = at(root).layout;
    layout.x = 0.0f;
    layout.y = 0.0f;
    layout.width = result.size.width;
    layout.height = result.size.height;
    layout.content_width = result.content.width;
    layout.content_height = result.content.height;
}

namespace {

bool is_percent(const Dimension& d)
{
    return d.kind == Dimension::Kind::Percent;
}

// The containing block's size matters to a node only through its own percentages; left
// out of the key otherwise, it does not spoil the cache when an ancestor is resized.
SizingKey normalized(const Style& style, SizingKey key)
{
    // Padding percentages count toward the width side only, since resolve_box resolves all four
    // paddings against the parent width.
    const bool width_used = is_percent(style.size.width) || is_percent(style.min_size.width)
        || is_percent(style.max_size.width) || style.padding.left.percent || style.padding.right.percent
        || style.padding.top.percent || style.padding.bottom.percent;
    const bool height_used = is_percent(style.size.height) || is_percent(style.min_size.height)
        || is_percent(style.max_size.height);
    if (!width_used) {
        key.parent_width = std::nullopt;
    }
    if (!height_used) {
        key.parent_height = std::nullopt;
    }
    return key;
}

} // namespace

SizingResult Solver::compute(NodeId node, const SizingKey& raw_key, RunMode mode)
{
    // Lookups and stored entries all use the normalized key, so requests that differ only in an
    // unused parent size share one entry.
    const SizingKey key = normalized(at(node).style, raw_key);
    NodeCache& cache = at(node).cache;
    // A PerformLayout result answers either mode, since it also left the children's boxes in
    // place. A size entry never answers PerformLayout, which must write those boxes.
    if (cache.perform.valid && cache.perform.key == key) {
        return cache.perform.result;
    }
    if (mode == RunMode::ComputeSize) {
        for (const CacheEntry& entry : cache.sizes) {
            if (entry.valid && entry.key == key) {
                return entry.result;
            }
        }
    }
    const SizingResult result = compute_uncached(node, key, mode);
    // The node's data is looked up again rather than through the cache reference above: the
    // computation can run measure functions, and if the node vector grew meanwhile, that reference
    // would no longer be valid.
    NodeData& data = at(node);
    if (mode == RunMode::PerformLayout) {
        data.cache.perform = CacheEntry {key, result, true};
    } else {
        // The size entries form a ring of six: each result takes the next slot, overwriting the
        // oldest entry once all six are in use.
        data.cache.sizes[data.cache.next_size_slot] = CacheEntry {key, result, true};
        data.cache.next_size_slot
            = static_cast<std::uint8_t>((data.cache.next_size_slot + 1) % data.cache.sizes.size());
    }
    data.dirty = false;
    return result;
}

SizingResult Solver::compute_uncached(NodeId node, const SizingKey& key, RunMode mode)
{
    const Style& style = at(node).style;
    ResolvedBox box = resolve_box(style, key.parent_width, key.parent_height);
    // A content-only request drops the preferred sizes and every limit, so the node sizes to its
    // content plus padding.
    if (key.content_only) {
        box.width = box.height = box.raw_width = box.raw_height = std::nullopt;
        box.min_width = box.min_height = 0.0f;
        box.max_width = box.max_height = kInfinity;
    }
    if (at(node).children.empty()) {
        return compute_leaf(node, box, key);
    }
    // The width is always settled here: a known width first, then the style's clamped width, then
    // shrink-to-fit in the available width. The height may stay unknown, and the container
    // algorithm then works it out.
    float width = key.known_width ? *key.known_width
        : box.width               ? *box.width
                                  : fit_content_width(node, box, key.available_width);
    std::optional<float> height = key.known_height ? key.known_height : box.height;
    // A known height flagged as indefinite is still used as the height, but it is not definite for
    // the algorithms below.
    const bool height_definite = height && !(key.known_height && key.height_indefinite);
    switch (style.display) {
    case Display::Flex:
        return compute_flex(node, box, width, height, height_definite, mode);
    case Display::Grid:
        return compute_grid(node, box, width, height, height_definite, mode);
    case Display::Block:
        return compute_block(node, box, width, height, height_definite, mode);
    }
    // Reached only for a display value outside the three cases above, giving a zero-sized result.
    return {};
}

Size Solver::call_measure(NodeId node, const MeasureInput& input)
{
    // Every call is counted in the counter the solver was given. Negative answers are floored at
    // zero, so no measure function produces a negative size.
    ++measure_calls_;
    const Size size = at(node).measure(input);
    return Size {std::max(0.0f, size.width), std::max(0.0f, size.height)};
}

SizingResult Solver::compute_leaf(NodeId node, const ResolvedBox& box, const SizingKey& key)
{
    const std::optional<float> width = key.known_width ? key.known_width : box.width;
    const std::optional<float> height = key.known_height ? key.known_height : box.height;
    // With both sides fixed, the measure function is not called and the content equals the size.
    if (width && height) {
        return SizingResult {{*width, *height}, {*width, *height}};
    }
    // A leaf without a measure function has empty content: each unfixed side is its padding,
    // clamped, so 8 of padding on each side and no limits make it 16 wide.
    if (!at(node).measure) {
        const Size size {width.value_or(box.clamp_width(box.padding_width())),
            height.value_or(box.clamp_height(box.padding_height()))};
        return SizingResult {size, size};
    }
    // The measure function works in the content box. A definite available size therefore loses the
    // padding, never going below zero. Min-content and max-content constraints pass through
    // unchanged.
    auto inner_space = [](AvailableSpace space, float padding) {
        if (space.is_definite()) {
            return AvailableSpace::definite(std::max(0.0f, space.value - padding));
        }
        return space;
    };
    MeasureInput input;
    // A fixed side becomes both the known size and the definite available size of the content box.
    if (width) {
        input.known_width = std::max(0.0f, *width - box.padding_width());
        input.available_width = AvailableSpace::definite(*input.known_width);
    } else {
        input.available_width = inner_space(key.available_width, box.padding_width());
    }
    if (height) {
        input.known_height = std::max(0.0f, *height - box.padding_height());
        input.available_height = AvailableSpace::definite(*input.known_height);
    } else {
        input.available_height = inner_space(key.available_height, box.padding_height());
    }
    const Size measured = call_measure(node, input);
    // The content is the measured size plus padding and is not clamped, so it can exceed the size.
    // For example, horizontal padding 10 and 100 available offer the function 90. A measured width
    // of 120 then gives content 130, and with max_width 110 a size of 110.
    const Size content {measured.width + box.padding_width(), measured.height + box.padding_height()};
    const Size size {
        width.value_or(box.clamp_width(content.width)), height.value_or(box.clamp_height(content.height))};
    return SizingResult {size, content};
}

float Solver::intrinsic_width(NodeId node, bool max_content)
{
    {
        // The answer is cached without a key because it never depends on the containing block.
        const NodeCache& cache = at(node).cache;
        const std::optional<float>& cached = max_content ? cache.max_content_width : cache.min_content_width;
        if (cached) {
            return *cached;
        }
    }
    const Style& style = at(node).style;
    // Resolved with no containing block, so percentage sizes and padding count as unresolved.
    const ResolvedBox box = resolve_box(style, std::nullopt, std::nullopt);
    float content = 0.0f;
    if (at(node).children.empty()) {
        // A leaf is asked for its width under a min-content or max-content width constraint with
        // unbounded height.
        if (at(node).measure) {
            MeasureInput input;
            input.available_width
                = max_content ? AvailableSpace::max_content() : AvailableSpace::min_content();
            input.available_height = AvailableSpace::max_content();
            content = call_measure(node, input).width;
        }
    } else {
        const float column_gap = style.gap.width.resolve(std::nullopt);
        float sum = 0.0f;
        float largest = 0.0f;
        std::size_t count = 0;
        // Copy: computing a child's contribution does not touch this node's children,
        // but it may run measure functions that a caller could use to edit the tree.
        const std::vector<NodeId> children = at(node).children;
        for (NodeId child : children) {
            // Absolutely positioned children are out of flow and add nothing.
            if (at(child).style.position == Position::Absolute) {
                continue;
            }
            // In a single-line row the items' flex sizes shape the intrinsic width.
            const bool flex_row_item = style.display == Display::Flex
                && style.flex_direction == FlexDirection::Row && style.flex_wrap == FlexWrap::NoWrap;
            const float contribution = flex_row_item ? flex_item_width_contribution(child, max_content)
                                                     : width_contribution(child, max_content);
            sum += contribution;
            largest = std::max(largest, contribution);
            ++count;
        }
        // Only gaps between items count: three items with gap 10 add 20.
        const float gaps = count > 1 ? column_gap * static_cast<float>(count - 1) : 0.0f;
        switch (style.display) {
        case Display::Flex:
            // A column stacks its items, so it is as wide as the widest. A wrapping row under
            // min-content can put each item on a line of its own, so its widest item is also its
            // minimum. Otherwise items sit side by side: contributions 50, 30 and 20 with gap 10
            // give 120.
            if (style.flex_direction == FlexDirection::Column) {
                content = largest;
            } else if (style.flex_wrap == FlexWrap::Wrap && !max_content) {
                content = largest;
            } else {
                content = sum + gaps;
            }
            break;
        case Display::Block:
            content = largest;
            break;
        case Display::Grid:
            content = grid_intrinsic_width(style, box, largest, max_content);
            break;
        }
    }
    // The padding is added here, so each branch above yields a content-box width. The node's own
    // min and max widths are applied by the contribution functions, not here.
    const float result = content + box.padding_width();
    NodeCache& cache = at(node).cache;
    (max_content ? cache.max_content_width : cache.min_content_width) = result;
    return result;
}

float Solver::grid_intrinsic_width(
    const Style& style, const ResolvedBox& box, float largest_item, bool max_content)
{
    // Without an auto-fill column track, the grid counts as one column as wide as its widest item.
    if (!style.grid_auto_fill_columns) {
        return largest_item;
    }
    // Without a definite width the number of repetitions comes from the maximum width
    // when there is one (as many as fit), else from the minimum width (as few as fill
    // it), else it is one. Under a min-content constraint flexible tracks keep their
    // minimum; under max-content every column grows to the widest item.
    const GridTrack& track = *style.grid_auto_fill_columns;
    const float gap = style.gap.width.resolve(std::nullopt);
    // A flexible maximum cannot size a repetition, so only the minimum counts; otherwise the
    // larger of the two does.
    const float repeat_size = track.max_is_fraction ? track.min : std::max(track.min, track.max);
    float count = 1.0f;
    if (repeat_size > 0.0f) {
        if (box.max_width < kInfinity) {
            const float inner = box.max_width - box.padding_width();
            // The tolerance keeps float error from dropping a column that fits exactly. For
            // example, max width 340, padding 20, gap 10 and repetition 100 give floor(330 / 110)
            // = 3.
            count = std::max(1.0f, std::floor((inner + gap) / (repeat_size + gap) + 1e-4f));
        } else if (box.min_width > 0.0f) {
            const float inner = box.min_width - box.padding_width();
            // Here the count is the fewest repetitions that reach the minimum width, and the
            // tolerance keeps an exact fit from adding one more.
            count = std::max(1.0f, std::ceil((inner + gap) / (repeat_size + gap) - 1e-4f));
        }
    }
    float column = track.min;
    if (max_content) {
        column = track.max_is_fraction ? std::max(track.min, largest_item)
                                       : std::max(track.min, std::min(track.max, largest_item));
    }
    // A content-box width: three columns of 100 with gap 10 give 320.
    return count * column + (count - 1.0f) * gap;
}

float Solver::width_contribution(NodeId node, bool max_content)
{
    const ResolvedBox box = resolve_box(at(node).style, std::nullopt, std::nullopt);
    // Resolved without a containing block, so a percentage width falls back to the intrinsic
    // width.
    const float preferred = box.raw_width ? *box.raw_width : intrinsic_width(node, max_content);
    return box.clamp_width(preferred);
}

float Solver::flex_item_width_contribution(NodeId node, bool max_content)
{
    const Style& style = at(node).style;
    const ResolvedBox box = resolve_box(style, std::nullopt, std::nullopt);
    float contribution = box.raw_width ? *box.raw_width : intrinsic_width(node, max_content);
    // With a definite flex base size, an item that cannot grow never asks for more than
    // it, and one that cannot shrink never for less. A content-based size limits nothing.
    const std::optional<float> basis = style.flex_basis.resolve(std::nullopt);
    // The flex basis, when it resolves without a container, takes the place of the width as the
    // base.
    const std::optional<float> definite_base = basis ? basis : box.raw_width;
    if (definite_base) {
        // For example, basis 100, intrinsic 150 and flex_grow 0 give 100; intrinsic 80 and
        // flex_shrink 0 also give 100.
        const float base = std::max(*definite_base, box.padding_width());
        if (style.flex_grow <= 0.0f) {
            contribution = std::min(contribution, base);
        }
        if (style.flex_shrink <= 0.0f) {
            contribution = std::max(contribution, base);
        }
    }
    // The automatic minimum width of a flex item still holds.
    float min_width = box.min_width;
    if (style.min_size.width.is_auto() && style.overflow.width == Overflow::Visible) {
        // As in compute_flex, the automatic minimum is the min-content width, capped by the
        // maximum and by a fixed width when there is one.
        const float content_min = std::min(intrinsic_width(node, false), box.max_width);
        min_width = box.raw_width ? std::min(*box.raw_width, content_min) : content_min;
    }
    // Same clamping order as clamp_width, with the automatic minimum in place of the style's.
    return std::max({std::min(contribution, box.max_width), min_width, box.padding_width()});
}

float Solver::fit_content_width(NodeId node, const ResolvedBox& box, AvailableSpace available)
{
    switch (available.kind) {
    case AvailableSpace::Kind::MinContent:
        return box.clamp_width(intrinsic_width(node, false));
    case AvailableSpace::Kind::MaxContent:
        return box.clamp_width(intrinsic_width(node, true));
    case AvailableSpace::Kind::Definite:
        break;
    }
    const float min_content = intrinsic_width(node, false);
    const float max_content = intrinsic_width(node, true);
    // In definite space, the available width is kept between the two intrinsic widths: with min 40
    // and max 200, space 120 gives 120, space 20 gives 40 and space 300 gives 200, before the
    // box's own limits.
    return box.clamp_width(std::min(max_content, std::max(min_content, available.value)));
}

void Solver::place_absolute_children(NodeId node, const ResolvedBox& box, float width, float height)
{
    const Style& style = at(node).style;
    const bool flex = style.display == Display::Flex;
    const bool row = style.flex_direction == FlexDirection::Row;
    // Only the flex static position uses the content-box sizes; insets and percentages use the
    // whole width and height.
    const float inner_width = std::max(0.0f, width - box.padding_width());
    const float inner_height = std::max(0.0f, height - box.padding_height());
    const std::vector<NodeId> children = at(node).children;
    for (NodeId child : children) {
        const Style& cs = at(child).style;
        if (cs.position != Position::Absolute) {
            continue;
        }
        // The containing block is the padding box, which is the whole box: no borders.
        const ResolvedBox cb = resolve_box(cs, width, height);
        // Insets resolve against the parent's border box: horizontal ones against its width,
        // vertical ones against its height.
        const std::optional<float> left = cs.inset.left.resolve(width);
        const std::optional<float> right = cs.inset.right.resolve(width);
        const std::optional<float> top = cs.inset.top.resolve(height);
        const std::optional<float> bottom = cs.inset.bottom.resolve(height);
        std::optional<float> w = cb.width;
        // With no preferred width, a pair of horizontal insets fixes the width: a parent 200 wide
        // with left 10 and right 20 gives 170, before the child's limits.
        if (!w && left && right) {
            w = cb.clamp_width(width - *left - *right);
        }
        std::optional<float> h = cb.height;
        if (!h && top && bottom) {
            h = cb.clamp_height(height - *top - *bottom);
        }
        SizingKey key;
        key.known_width = w;
        key.known_height = h;
        key.parent_width = width;
        key.parent_height = height;
        // Sides still unknown are sized from content, within the space the given insets leave,
        // never negative.
        key.available_width
            = AvailableSpace::definite(std::max(0.0f, width - left.value_or(0.0f) - right.value_or(0.0f)));
        key.available_height
            = AvailableSpace::definite(std::max(0.0f, height - top.value_or(0.0f) - bottom.value_or(0.0f)));
        // PerformLayout also lays out the child's own subtree; the child's position is written
        // below.
        const SizingResult result = compute(child, key, RunMode::PerformLayout);
        const Size size = result.size;

        // Static position: where the box would sit as the only item of its parent.
        float static_x = box.padding.left;
        float static_y = box.padding.top;
        // In a flex parent, the static position follows justify_content on the main axis and
        // align_self or align_items on the cross axis. Space-between and stretch leave a lone item
        // at the start. An item larger than the space gets a negative offset from End or Center.
        if (flex) {
            const float free_main = (row ? inner_width - size.width : inner_height - size.height);
            float main_offset = 0.0f;
            switch (style.justify_content.value_or(Justify::Start)) {
            case Justify::End:
                main_offset = free_main;
                break;
            case Justify::Center:
                main_offset = free_main / 2.0f;
                break;
            case Justify::Start:
            case Justify::SpaceBetween:
                break;
            }
            const float free_cross = (row ? inner_height - size.height : inner_width - size.width);
            float cross_offset = 0.0f;
            switch (cs.align_self.value_or(style.align_items.value_or(Align::Stretch))) {
            case Align::End:
                cross_offset = free_cross;
                break;
            case Align::Center:
                cross_offset = free_cross / 2.0f;
                break;
            case Align::Start:
            case Align::Stretch:
                break;
            }
            static_x += row ? main_offset : cross_offset;
            static_y += row ? cross_offset : main_offset;
        }

        Layout& layout = at(child).layout;
        layout.width = size.width;
        layout.height = size.height;
        layout.content_width = result.content.width;
        layout.content_height = result.content.height;
        // A left inset wins over a right one, and top over bottom; with neither, the static
        // position is used. With only right 20 in a parent 200 wide, a child 50 wide sits at x =
        // 130.
        layout.x = left ? *left : right ? width - *right - size.width : static_x;
        layout.y = top ? *top : bottom ? height - *bottom - size.height : static_y;
    }
}

Size Solver::content_size(NodeId node, const ResolvedBox& box)
{
    // Reads the children's final layouts, so it must run after the in-flow and absolute children
    // are all placed. A node without children has zero content size.
    Size content {};
    for (NodeId child : at(node).children) {
        const NodeData& data = at(child);
        const Layout& layout = data.layout;
        float extent_w = layout.width;
        float extent_h = layout.height;
        // When a child's overflow in an axis is visible, its own content extends its reach in that
        // axis, so overflowing descendants count too.
        if (data.style.overflow.width == Overflow::Visible) {
            extent_w = std::max(extent_w, layout.content_width);
        }
        if (data.style.overflow.height == Overflow::Visible) {
            extent_h = std::max(extent_h, layout.content_height);
        }
        // Positions are relative to this node's border box, so the reach already includes the
        // start padding.
        float right = layout.x + extent_w;
        float bottom = layout.y + extent_h;
        // In-flow content keeps the end padding inside the scrollable area.
        if (data.style.position != Position::Absolute) {
            right += box.padding.right;
            bottom += box.padding.bottom;
        }
        content.width = std::max(content.width, right);
        content.height = std::max(content.height, bottom);
    }
    return content;
}

} // namespace orvo_ui::layout::detail
