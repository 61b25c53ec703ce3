#include "orvo/ui/layout/solver.hpp"

#include <algorithm>
#include <cmath>

namespace orvo_ui::layout::detail {

namespace {

struct GridItem {
    NodeId node;
    ResolvedBox box;
    std::size_t row = 0;
    std::size_t column = 0;
    float width = 0.0f;
    float height = 0.0f;
    Align align = Align::Stretch;
};

} // namespace

// A grid whose columns repeat one track to fill the width (auto-fill), with items placed
// one per cell in row-major order and implicit rows of automatic height.
SizingResult Solver::compute_grid(NodeId node, const ResolvedBox& box, float width,
    std::optional<float> height, bool height_definite, RunMode mode)
{
    const Style& style = at(node).style;
    const float inner_width = std::max(0.0f, width - box.padding_width());
    // Rows are sized into the height only when it is definite.
    const std::optional<float> inner_height = height && height_definite
        ? std::optional<float>(std::max(0.0f, *height - box.padding_height()))
        : std::nullopt;
    const float column_gap = style.gap.width.resolve(inner_width);
    const float row_gap = style.gap.height.resolve(inner_height);

    std::size_t columns = 1;
    float column_width = inner_width;
    if (style.grid_auto_fill_columns) {
        const GridTrack& track = *style.grid_auto_fill_columns;
        // A flexible maximum does not fix a size, so the repetitions are counted with the
        // minimum; a fixed maximum is used as it is.
        const float repeat_size = track.max_is_fraction ? track.min : std::max(track.min, track.max);
        if (repeat_size > 0.0f) {
            const float fit = std::floor((inner_width + column_gap) / (repeat_size + column_gap) + 1e-4f);
            columns = static_cast<std::size_t>(std::max(1.0f, fit));
        }
        const float gaps = column_gap * static_cast<float>(columns - 1);
        if (track.max_is_fraction) {
            column_width = std::max(track.min, (inner_width - gaps) / static_cast<float>(columns));
        } else {
            const float free = inner_width - gaps - track.min * static_cast<float>(columns);
            column_width = std::max(track.min,
                std::min(std::max(track.min, track.max),
                    track.min + std::max(0.0f, free) / static_cast<float>(columns)));
        }
    }

    // The smallest height an item accepts: its height when fixed; otherwise its min-height
    // when set, else its automatic minimum (its content height, nothing when it clips).
    auto minimum_contribution = [this](const GridItem& item) {
        const Style& cs = at(item.node).style;
        if (cs.size.height.kind == Dimension::Kind::Length) {
            return item.height;
        }
        if (!cs.min_size.height.is_auto()) {
            return item.box.min_height;
        }
        if (cs.overflow.height == Overflow::Hidden) {
            return item.box.padding_height();
        }
        return item.height;
    };

    const Align align_items = style.align_items.value_or(Align::Stretch);
    std::vector<GridItem> items;
    const std::vector<NodeId> children = at(node).children;
    for (NodeId child : children) {
        const Style& cs = at(child).style;
        if (cs.position == Position::Absolute) {
            continue;
        }
        GridItem item;
        item.node = child;
        item.box = resolve_box(cs, column_width, std::nullopt);
        item.row = items.size() / columns;
        item.column = items.size() % columns;
        item.align = cs.align_self.value_or(align_items);
        // justify-items is normal: an item of automatic width fills its column.
        item.width = item.box.width ? *item.box.width : item.box.clamp_width(column_width);
        SizingKey k;
        k.known_width = item.width;
        k.known_height = item.box.height;
        k.parent_width = column_width;
        k.available_width = AvailableSpace::definite(item.width);
        k.available_height = AvailableSpace::max_content();
        item.height = compute(child, k, RunMode::ComputeSize).size.height;
        items.push_back(item);
    }

    // Implicit rows are auto tracks. With a definite height they start from the items'
    // minimum contributions, grow towards their max-content contributions while there is
    // room, and are then stretched to fill it (align-content: normal). Otherwise each
    // row takes its tallest item.
    const std::size_t row_count = (items.size() + columns - 1) / columns;
    std::vector<float> rows(row_count, 0.0f);
    std::vector<float> limits(row_count, 0.0f);
    for (const GridItem& item : items) {
        limits[item.row] = std::max(limits[item.row], item.height);
        rows[item.row] = std::max(rows[item.row], minimum_contribution(item));
    }
    const float row_gaps = row_count > 1 ? row_gap * static_cast<float>(row_count - 1) : 0.0f;
    auto sum_rows = [&] {
        float sum = row_gaps;
        for (float r : rows) {
            sum += r;
        }
        return sum;
    };
    if (!inner_height) {
        rows = limits;
    } else {
        for (std::size_t round = 0; round < row_count; ++round) {
            const float free = *inner_height - sum_rows();
            std::size_t growable = 0;
            for (std::size_t r = 0; r < row_count; ++r) {
                growable += rows[r] < limits[r] ? 1 : 0;
            }
            if (free <= 0.0f || growable == 0) {
                break;
            }
            const float share = free / static_cast<float>(growable);
            for (std::size_t r = 0; r < row_count; ++r) {
                if (rows[r] < limits[r]) {
                    rows[r] = std::min(limits[r], rows[r] + share);
                }
            }
        }
        const float free = *inner_height - sum_rows();
        if (free > 0.0f && row_count > 0) {
            for (float& r : rows) {
                r += free / static_cast<float>(row_count);
            }
        }
    }
    const float rows_sum = sum_rows();
    const float final_height = height ? *height : box.clamp_height(rows_sum + box.padding_height());
    if (mode == RunMode::ComputeSize) {
        return SizingResult {{width, final_height}, {width, final_height}};
    }

    std::vector<float> row_offsets(row_count, 0.0f);
    for (std::size_t r = 1; r < row_count; ++r) {
        row_offsets[r] = row_offsets[r - 1] + rows[r - 1] + row_gap;
    }
    for (GridItem& item : items) {
        const float row_height = rows[item.row];
        float h = item.height;
        float offset = 0.0f;
        switch (item.align) {
        case Align::Stretch:
            if (!item.box.raw_height) {
                h = item.box.clamp_height(row_height);
            }
            break;
        case Align::End:
            offset = row_height - h;
            break;
        case Align::Center:
            offset = (row_height - h) / 2.0f;
            break;
        case Align::Start:
            break;
        }
        SizingKey k;
        k.known_width = item.width;
        k.known_height = h;
        k.parent_width = column_width;
        k.parent_height = row_height;
        k.available_width = AvailableSpace::definite(item.width);
        k.available_height = AvailableSpace::definite(h);
        // An item that is neither stretched nor of fixed height has its content's height,
        // which stays indefinite for what it holds.
        k.height_indefinite = item.align != Align::Stretch && !item.box.raw_height;
        const SizingResult result = compute(item.node, k, RunMode::PerformLayout);
        Layout& layout = at(item.node).layout;
        layout.x = box.padding.left + static_cast<float>(item.column) * (column_width + column_gap);
        layout.y = box.padding.top + row_offsets[item.row] + offset;
        layout.width = result.size.width;
        layout.height = result.size.height;
        layout.content_width = result.content.width;
        layout.content_height = result.content.height;
    }
    place_absolute_children(node, box, width, final_height);
    return SizingResult {{width, final_height}, content_size(node, box)};
}

} // namespace orvo_ui::layout::detail
