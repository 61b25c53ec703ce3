/*
 * Lays out flex containers. compute_flex builds a FlexItem for each in-flow child with its base
 * size and limits, breaks the items into lines, and has resolve_flexible_lengths settle each
 * line's main sizes before sizing the lines on the cross axis. A size-only call stops there. A
 * layout call goes on to justify and align the items, lays each out once more at its final size,
 * then places the absolute children. Main and cross stand for width and height in a row, and the
 * reverse in a column.
 */
#include "orvo/ui/layout/solver.hpp"

#include <algorithm>
#include <cmath>
#include <span>

namespace orvo_ui::layout::detail {

namespace {

// A total violation below this counts as none when freezing items.
constexpr float kEpsilon = 1e-3f;
// Sizes from percentages carry rounding error; an item that fits within it stays on the line.
constexpr float kLineEpsilon = 0.01f;

struct FlexItem {
    NodeId node;
    ResolvedBox box;
    Align align = Align::Stretch;
    bool cross_auto = true; // the preferred cross size is auto (or an unresolvable percentage)
    float main_padding = 0.0f;
    // Flex base size, never below the main padding.
    float base = 0.0f;
    // The base clamped by the item's main limits.
    float hypothetical = 0.0f;
    float min_main = 0.0f;
    float max_main = kInfinity;
    // The main size being resolved; it is final once the item is frozen.
    float target = 0.0f;
    bool frozen = false;
    // How far the last clamp moved the target: positive when a minimum raised it, negative when a
    // maximum lowered it.
    float violation = 0.0f;
    float column_width = 0.0f; // in a column container, the width used to find the height
    float cross = 0.0f;
    // Positions relative to the container's content box; the padding is added when the layout is
    // written.
    float main_position = 0.0f;
    float cross_position = 0.0f;

    // Same order as clamp_width: the maximum first, then the minimum, with the main padding as a
    // floor.
    float clamp_main(float v) const { return std::max({std::min(v, max_main), min_main, main_padding}); }
};

struct FlexLine {
    // Half-open range of indices into the items.
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross = 0.0f;
};

// Resolves the flexible lengths of one line: grows or shrinks the items from their
// base sizes to fill the line, freezing those that hit a limit and repeating.
void resolve_flexible_lengths(std::span<FlexItem> items, float inner_main, float gap,
    const std::vector<Style*>& styles, std::size_t first)
{
    const float gaps = items.size() > 1 ? gap * static_cast<float>(items.size() - 1) : 0.0f;
    float sum_hypothetical = 0.0f;
    for (const FlexItem& item : items) {
        sum_hypothetical += item.hypothetical;
    }
    // The line grows only when items and gaps fall short of the space; an exact fit takes the
    // shrink path.
    const bool growing = sum_hypothetical + gaps < inner_main;
    // styles covers every item of the container, so first turns an index within this line into an
    // index into styles.
    auto factor = [&](std::size_t i) {
        const Style& style = *styles[first + i];
        return growing ? style.flex_grow : style.flex_shrink;
    };

    for (std::size_t i = 0; i < items.size(); ++i) {
        FlexItem& item = items[i];
        item.target = item.base;
        // An item freezes at once, at its hypothetical size, in two cases. One is a zero factor.
        // The other is when clamping already moved it against the direction of flexing: growing
        // but capped below its base, or shrinking but held above it.
        item.frozen = factor(i) <= 0.0f || (growing && item.base > item.hypothetical)
            || (!growing && item.base < item.hypothetical);
        if (item.frozen) {
            item.target = item.hypothetical;
        }
    }
    // Free space before any flexing, used to scale the free space when the factors sum below one.
    float initial_free = inner_main - gaps;
    for (const FlexItem& item : items) {
        initial_free -= item.frozen ? item.target : item.base;
    }

    // Every round that does not break freezes at least one item, so the loop always ends through
    // the break.
    for (std::size_t round = 0; round <= items.size(); ++round) {
        float used = 0.0f;
        float sum_factors = 0.0f;
        bool any_unfrozen = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const FlexItem& item = items[i];
            used += item.frozen ? item.target : item.base;
            if (!item.frozen) {
                any_unfrozen = true;
                sum_factors += factor(i);
            }
        }
        if (!any_unfrozen) {
            break;
        }
        float remaining = inner_main - gaps - used;
        // Factors summing below one take only that share of the initial free space: a lone item
        // with flex_grow 0.5 and 100 free grows by 50.
        if (sum_factors < 1.0f) {
            const float scaled = initial_free * sum_factors;
            if (std::fabs(scaled) < std::fabs(remaining)) {
                remaining = scaled;
            }
        }
        if (growing && remaining > 0.0f && sum_factors > 0.0f) {
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].frozen) {
                    // Free space is split in proportion to the grow factors: 90 free with factors
                    // 1 and 2 adds 30 and 60.
                    items[i].target = items[i].base + remaining * factor(i) / sum_factors;
                }
            }
        } else if (!growing && remaining < 0.0f) {
            // Shrinking weighs each item by its content-box base size.
            float sum_scaled = 0.0f;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].frozen) {
                    sum_scaled += factor(i) * std::max(0.0f, items[i].base - items[i].main_padding);
                }
            }
            for (std::size_t i = 0; i < items.size(); ++i) {
                FlexItem& item = items[i];
                if (item.frozen) {
                    continue;
                }
                // For example, 60 too much with shrink factors of 1 and bases of 100 and 200
                // without padding takes off 20 and 40. An item of zero weight keeps its base.
                const float scaled = factor(i) * std::max(0.0f, item.base - item.main_padding);
                item.target
                    = sum_scaled > 0.0f ? item.base - std::fabs(remaining) * scaled / sum_scaled : item.base;
            }
        } else {
            // Nothing to distribute, such as growing with no free space left, so unfrozen items
            // keep their base.
            for (FlexItem& item : items) {
                if (!item.frozen) {
                    item.target = item.base;
                }
            }
        }

        float total_violation = 0.0f;
        for (FlexItem& item : items) {
            if (item.frozen) {
                continue;
            }
            const float clamped = item.clamp_main(item.target);
            // Clamping records each item's violation; their sum decides which items freeze.
            item.violation = clamped - item.target;
            item.target = clamped;
            total_violation += item.violation;
        }
        for (FlexItem& item : items) {
            if (item.frozen) {
                continue;
            }
            // A near-zero total freezes every item. A positive total freezes the items a minimum
            // raised, and a negative total those a maximum lowered. The rest flex again next
            // round.
            if (std::fabs(total_violation) < kEpsilon || (total_violation > 0.0f && item.violation > 0.0f)
                || (total_violation < 0.0f && item.violation < 0.0f)) {
                item.frozen = true;
            }
        }
    }
}

} // namespace

SizingResult Solver::compute_flex(NodeId node, const ResolvedBox& box, float width,
    std::optional<float> height, bool height_definite, RunMode mode)
{
    const Style& style = at(node).style;
    const bool row = style.flex_direction == FlexDirection::Row;
    const bool wrap = style.flex_wrap == FlexWrap::Wrap;
    const float inner_width = std::max(0.0f, width - box.padding_width());
    const std::optional<float> inner_height
        = height ? std::optional<float>(std::max(0.0f, *height - box.padding_height())) : std::nullopt;
    // What percentages of the items resolve against.
    const std::optional<float> definite_inner_height = height_definite ? inner_height : std::nullopt;
    // Gaps resolve against the content box; the row gap does so only when the height is definite.
    const float column_gap = style.gap.width.resolve(inner_width);
    const float row_gap = style.gap.height.resolve(definite_inner_height);
    const float main_gap = row ? column_gap : row_gap;
    const float cross_gap = row ? row_gap : column_gap;
    const Align align_items = style.align_items.value_or(Align::Stretch);
    // Heights come from content; the container's height is no limit to offer the items,
    // and leaving it out keeps their cached sizes valid when only that height changes.
    const AvailableSpace height_space = AvailableSpace::max_content();

    std::vector<FlexItem> items;
    // Parallel to items: styles[i] is the style of items[i], read for the flex factors.
    std::vector<Style*> styles;
    const std::vector<NodeId> children = at(node).children;
    items.reserve(children.size());
    styles.reserve(children.size());

    // Every item key uses the container's content box as its containing block, with the height
    // only when it is definite.
    auto sizing_key = [&](std::optional<float> known_w, std::optional<float> known_h, AvailableSpace avail_w,
                          AvailableSpace avail_h) {
        SizingKey k;
        k.known_width = known_w;
        k.known_height = known_h;
        k.parent_width = inner_width;
        k.parent_height = definite_inner_height;
        k.available_width = avail_w;
        k.available_height = avail_h;
        return k;
    };

    for (NodeId child : children) {
        Style& cs = at(child).style;
        // Absolutely positioned children take no part in the lines; place_absolute_children
        // handles them at the end.
        if (cs.position == Position::Absolute) {
            continue;
        }
        FlexItem item;
        item.node = child;
        item.box = resolve_box(cs, inner_width, definite_inner_height);
        item.align = cs.align_self.value_or(align_items);
        const ResolvedBox& cb = item.box;
        item.cross_auto = row ? !cb.raw_height : !cb.raw_width;
        item.main_padding = row ? cb.padding_width() : cb.padding_height();
        item.min_main = row ? cb.min_width : cb.min_height;
        item.max_main = row ? cb.max_width : cb.max_height;
        const std::optional<float> preferred_main = row ? cb.raw_width : cb.raw_height;

        // A column item's width is settled first because its height depends on it. The width is
        // its own width if set, else the content width when stretched, else shrink-to-fit within
        // the content width.
        if (!row) {
            if (cb.width) {
                item.column_width = *cb.width;
            } else if (item.align == Align::Stretch) {
                item.column_width = cb.clamp_width(inner_width);
            } else {
                item.column_width = fit_content_width(child, cb, AvailableSpace::definite(inner_width));
            }
        }
        // The height of a column item's content at its width; it is both the content
        // base size and the content-based minimum.
        auto column_content_height = [&] {
            SizingKey k = sizing_key(
                item.column_width, std::nullopt, AvailableSpace::definite(item.column_width), height_space);
            k.content_only = true;
            return compute(child, k, RunMode::ComputeSize).size.height;
        };

        // Base size: the flex basis, resolved against the content box's main size (a column's only
        // when definite). Failing that, the preferred main size, then the content: the max-content
        // width in a row, the content height in a column.
        const std::optional<float> basis
            = cs.flex_basis.resolve(row ? std::optional<float>(inner_width) : definite_inner_height);
        if (basis) {
            item.base = *basis;
        } else if (preferred_main) {
            item.base = *preferred_main;
        } else if (row) {
            item.base = intrinsic_width(child, true);
        } else {
            item.base = column_content_height();
        }
        item.base = std::max(item.base, item.main_padding);

        const bool min_auto = row ? cs.min_size.width.is_auto() : cs.min_size.height.is_auto();
        const bool visible = (row ? cs.overflow.width : cs.overflow.height) == Overflow::Visible;
        // The automatic minimum applies only with visible overflow. It is the content-based
        // minimum, capped by the maximum and by a preferred main size when there is one, and it
        // replaces min_main.
        if (min_auto && visible) {
            float content_min = row ? intrinsic_width(child, false) : column_content_height();
            content_min = std::min(content_min, item.max_main);
            item.min_main = preferred_main ? std::min(*preferred_main, content_min) : content_min;
        }
        item.hypothetical = item.clamp_main(item.base);
        items.push_back(item);
        styles.push_back(&cs);
    }

    // The main size of the container: a row's is its width; a column without a definite
    // height takes the height its items want, within its limits.
    const float line_limit = row ? inner_width
        : inner_height           ? *inner_height
                                 : std::max(0.0f, box.max_height - box.padding_height());
    // Lines break against line_limit. In a column with neither a known height nor a maximum height
    // it is infinite, so all items share one line.
    std::vector<FlexLine> lines;
    if (!wrap) {
        lines.push_back(FlexLine {0, items.size(), 0.0f});
    } else {
        std::size_t begin = 0;
        float sum = 0.0f;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const float add = (i > begin ? main_gap : 0.0f) + items[i].hypothetical;
            // The first item on a line always stays, however large. With a limit of 300, gap 10
            // and items of 100, the third item would bring the sum to 320, so it starts a new
            // line.
            if (i > begin && sum + add > line_limit + kLineEpsilon) {
                lines.push_back(FlexLine {begin, i, 0.0f});
                begin = i;
                sum = items[i].hypothetical;
            } else {
                sum += add;
            }
        }
        // With no items this adds one empty line, so lines is never empty; the sums over lines
        // below rely on that.
        if (begin < items.size() || lines.empty()) {
            lines.push_back(FlexLine {begin, items.size(), 0.0f});
        }
    }

    float inner_main = 0.0f;
    if (row) {
        inner_main = inner_width;
    } else if (inner_height) {
        inner_main = *inner_height;
    } else {
        // A column without a known height takes its longest line (hypothetical sizes plus gaps),
        // clamped by its own height limits as a border box.
        float longest = 0.0f;
        for (const FlexLine& line : lines) {
            float sum = 0.0f;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                sum += items[i].hypothetical;
            }
            if (line.end > line.begin) {
                sum += main_gap * static_cast<float>(line.end - line.begin - 1);
            }
            longest = std::max(longest, sum);
        }
        inner_main = box.clamp_height(longest + box.padding_height()) - box.padding_height();
    }

    for (const FlexLine& line : lines) {
        resolve_flexible_lengths(std::span<FlexItem>(items).subspan(line.begin, line.end - line.begin),
            inner_main, main_gap, styles, line.begin);
    }

    // Hypothetical cross sizes, then the cross size of each line.
    for (FlexItem& item : items) {
        // A row item's hypothetical cross size is its height at its resolved width, sized only; a
        // column item's is the width found earlier.
        if (row) {
            item.cross = compute(item.node,
                sizing_key(item.target, std::nullopt, AvailableSpace::definite(item.target), height_space),
                RunMode::ComputeSize)
                             .size.height;
        } else {
            item.cross = item.column_width;
        }
    }
    const std::optional<float> definite_cross = row ? inner_height : std::optional<float>(inner_width);
    for (FlexLine& line : lines) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            line.cross = std::max(line.cross, items[i].cross);
        }
        // A single line takes the container's cross size when it is known. In a row without a
        // known height, the line takes its tallest item within the container's height limits. A
        // column always has a known cross size, its content width.
        if (!wrap) {
            if (definite_cross) {
                line.cross = *definite_cross;
            } else {
                line.cross = box.clamp_height(line.cross + box.padding_height()) - box.padding_height();
            }
        }
    }

    float inner_cross = 0.0f;
    if (definite_cross) {
        inner_cross = *definite_cross;
    } else {
        float sum = 0.0f;
        for (const FlexLine& line : lines) {
            sum += line.cross;
        }
        sum += cross_gap * static_cast<float>(lines.size() - 1);
        inner_cross = box.clamp_height(sum + box.padding_height()) - box.padding_height();
    }
    // align-content: normal stretches the lines of a multi-line container.
    if (wrap && !lines.empty()) {
        float sum = cross_gap * static_cast<float>(lines.size() - 1);
        for (const FlexLine& line : lines) {
            sum += line.cross;
        }
        const float free = inner_cross - sum;
        if (free > 0.0f) {
            for (FlexLine& line : lines) {
                line.cross += free / static_cast<float>(lines.size());
            }
        }
    }

    const float final_width = width;
    // The width is always the one passed in. The height, plus padding, is the cross size in a row
    // and the main size in a column.
    const float final_height = row ? inner_cross + box.padding_height() : inner_main + box.padding_height();
    // A size-only call ends here, before any child is positioned, and reports the size as the
    // content.
    if (mode == RunMode::ComputeSize) {
        return SizingResult {{final_width, final_height}, {final_width, final_height}};
    }

    const Justify justify = style.justify_content.value_or(Justify::Start);
    float line_offset = 0.0f;
    for (const FlexLine& line : lines) {
        const std::size_t count = line.end - line.begin;
        float used = count > 1 ? main_gap * static_cast<float>(count - 1) : 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            // Stretched items with an auto cross size take the line's cross size, within their own
            // limits.
            if (item.align == Align::Stretch && item.cross_auto) {
                item.cross = row ? item.box.clamp_height(line.cross) : item.box.clamp_width(line.cross);
            }
            used += item.target;
        }
        // Negative free space from overflowing items moves End and Center items back past the
        // start. Space-between adds space only when there is room and more than one item;
        // otherwise it acts as start.
        const float free = inner_main - used;
        float position = 0.0f;
        float between = main_gap;
        switch (justify) {
        case Justify::End:
            position = free;
            break;
        case Justify::Center:
            position = free / 2.0f;
            break;
        case Justify::SpaceBetween:
            if (free > 0.0f && count > 1) {
                between += free / static_cast<float>(count - 1);
            }
            break;
        case Justify::Start:
            break;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            FlexItem& item = items[i];
            item.main_position = position;
            position += item.target + between;
            const float free_cross = line.cross - item.cross;
            float offset = 0.0f;
            switch (item.align) {
            case Align::End:
                offset = free_cross;
                break;
            case Align::Center:
                offset = free_cross / 2.0f;
                break;
            case Align::Start:
            case Align::Stretch:
                break;
            }
            item.cross_position = line_offset + offset;
        }
        // Lines follow one another on the cross axis, separated by the cross gap.
        line_offset += line.cross + cross_gap;
    }

    for (const FlexItem& item : items) {
        const float w = row ? item.target : item.cross;
        const float h = row ? item.cross : item.target;
        // Each item is laid out at its final size on both axes, both also offered as definite
        // available space.
        SizingKey k = sizing_key(w, h, AvailableSpace::definite(w), AvailableSpace::definite(h));
        // A flexed height is definite when the container's height is; a stretched height
        // always is, the line's size being known by then.
        const bool stretched = item.align == Align::Stretch && item.cross_auto;
        k.height_indefinite = row && !stretched && !item.box.raw_height;
        const SizingResult result = compute(item.node, k, RunMode::PerformLayout);
        Layout& layout = at(item.node).layout;
        layout.x = box.padding.left + (row ? item.main_position : item.cross_position);
        layout.y = box.padding.top + (row ? item.cross_position : item.main_position);
        layout.width = result.size.width;
        layout.height = result.size.height;
        layout.content_width = result.content.width;
        layout.content_height = result.content.height;
    }
    // The absolute children come after the in-flow ones, and content_size last, since it reads
    // every child's final layout.
    place_absolute_children(node, box, final_width, final_height);
    return SizingResult {{final_width, final_height}, content_size(node, box)};
}

} // namespace orvo_ui::layout::detail
