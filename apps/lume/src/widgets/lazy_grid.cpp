/*
 * Builds only the rows of cards around the visible part of a long grid, with spacers standing in
 * for the rest so the total height stays right. A LazyGridWindow, shared per grid name through
 * LazyGridWindows, carries what was learnt across rebuilds: columns, row height, width, view
 * extent and the focused card. plan_lazy_grid picks card ranges from it, and the constructor
 * builds them. apply_layout then records the measured columns and row height, and
 * draw_with_presence records the view and the focus. Whenever a plan proves wrong, stale_ is set
 * and reported through take_structure_dirty, which leads to a rebuild with a new plan.
 */
#include "widgets/lazy_grid.hpp"

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// The row height assumed before a layout has measured one: a card at the default scale.
constexpr double kGuessedRowHeight = 280.0;

// Negative and NaN rows give 0; others are truncated and capped at rows. For example, -3.0 gives
// 0, and 7.9 with 5 rows gives 5.
std::size_t clamp_row(double row, std::size_t rows)
{
    if (!(row > 0.0)) {
        return 0;
    }
    return std::min(rows, static_cast<std::size_t>(row));
}

bool holds_focus(const orvo_ui::widget::Widget& widget)
{
    if (widget.has_focus()) {
        return true;
    }
    return std::ranges::any_of(widget.children(), [](const auto& child) { return holds_focus(*child); });
}

// The index of the card the window's focused key names, looked for where it was first; the
// key is forgotten once no card has it.
std::optional<std::size_t> focused_card(LazyGridWindow& window, const LazyGridItems& items)
{
    if (!window.focused_key || !items.key) {
        return std::nullopt;
    }
    // The remembered index is tried first, so a card that has not moved is found without a scan;
    // otherwise the first card with the key is found and its index stored.
    if (window.focused_index < items.count && items.key(window.focused_index) == *window.focused_key) {
        return window.focused_index;
    }
    for (std::size_t i = 0; i < items.count; ++i) {
        if (items.key(i) == *window.focused_key) {
            window.focused_index = i;
            return i;
        }
    }
    window.focused_key.reset();
    return std::nullopt;
}

// A negative height becomes a zero-height spacer.
widgets::Flex spacer(double height)
{
    return Flex::row()
        .with_width(SizeSpec::full())
        .with_height(SizeSpec::length(static_cast<float>(std::max(height, 0.0))));
}

} // namespace

// Creates the window for a grid name on first use; later calls with the same name return that same
// window.
LazyGridCell LazyGridWindows::window(std::string_view grid)
{
    auto found = windows_.find(grid);
    if (found == windows_.end()) {
        found = windows_.emplace(std::string(grid), std::make_shared<LazyGridWindow>()).first;
    }
    return found->second;
}

LazyGridPlan plan_lazy_grid(const LazyGridRoom& room, std::size_t count, const LazyGridShape& shape,
    std::optional<std::size_t> focused)
{
    // Without a window the plan starts from a default one, with nothing measured and no view.
    const LazyGridWindow window = room.window ? *room.window : LazyGridWindow {};
    LazyGridPlan plan;
    plan.count = count;
    plan.gap = shape.gap;
    // Without a minimum column width the plan's column count is left as it is.
    if (shape.min_column > 0.0f) {
        // A column count measured by an earlier layout wins over the estimate.
        if (window.columns > 0) {
            plan.columns = window.columns;
        } else {
            const double width = window.width > 0.0 ? window.width : room.width;
            const double column = static_cast<double>(shape.min_column) * std::max(shape.scale, 1.0f);
            // n columns fit when n*column + (n-1)*gap <= width. For example, width 1000, column
            // 200 and gap 16 give floor(1016/216) = 4. A scale below 1 counts as 1, and the count
            // is never below 1.
            const double fits = std::floor((width + shape.gap) / (column + shape.gap));
            plan.columns = fits > 1.0 ? static_cast<std::size_t>(fits) : 1;
        }
    }
    const double guess = shape.row_guess > 0.0f ? shape.row_guess : kGuessedRowHeight;
    plan.row_height = window.row_height > 0.0 ? window.row_height : guess;
    // Cards get a fixed height only when the row height was measured at the current width.
    plan.fixed_rows = window.row_height > 0.0 && window.measured_width == window.width;

    const double pitch = plan.row_height + plan.gap;
    const double view_top = window.viewed ? window.view_top : 0.0;
    const double view_bottom = window.viewed ? window.view_bottom : room.view_height;
    const double reach = view_bottom > view_top ? view_bottom - view_top : std::max(room.view_height, 1.0);
    const std::size_t rows = plan.rows();
    // Builds one view height (reach) above and below the view. For example, pitch 296 with a view
    // from 0 to 800: first row floor(-800/296) = -3, which clamps to 0; end row ceil(1600/296) =
    // 6, capped at rows.
    std::size_t first_row = clamp_row(std::floor((view_top - reach) / pitch), rows);
    std::size_t end_row = std::max(first_row, clamp_row(std::ceil((view_bottom + reach) / pitch), rows));
    // The focused card's row is kept, with one row on each side. If that range overlaps or touches
    // the built range, the two are merged; otherwise it becomes a separate kept range.
    if (focused && *focused < count) {
        const std::size_t row = *focused / plan.columns;
        const std::size_t kept_first_row = row > 0 ? row - 1 : 0;
        const std::size_t kept_end_row = std::min(rows, row + 2);
        if (kept_end_row >= first_row && kept_first_row <= end_row) {
            first_row = std::min(first_row, kept_first_row);
            end_row = std::max(end_row, kept_end_row);
        } else {
            plan.kept_first = kept_first_row * plan.columns;
            plan.kept_end = std::min(count, kept_end_row * plan.columns);
        }
    }
    plan.first = first_row * plan.columns;
    // The end is capped at count because the last row may be only partly filled.
    plan.end = std::min(count, end_row * plan.columns);
    return plan;
}

LazyGrid::LazyGrid(LazyGridRoom room, LazyGridShape shape, const LazyGridItems& items,
    const std::function<Flex()>& container)
    : window_(room.window ? room.window : std::make_shared<LazyGridWindow>())
{
    room.window = window_;
    plan_ = plan_lazy_grid(room, items.count, shape, focused_card(*window_, items));

    struct Span {
        std::size_t first;
        std::size_t end;
    };
    std::vector<Span> spans {{plan_.first, plan_.end}};
    if (plan_.kept_first < plan_.kept_end) {
        const Span kept {plan_.kept_first, plan_.kept_end};
        // The kept span is placed before or after the main one, so the spans run top to bottom.
        spans.insert(kept.first < plan_.first ? spans.begin() : spans.end(), kept);
    }
    const double pitch = plan_.row_height + plan_.gap;
    const std::size_t columns = plan_.columns;
    Flex column = Flex::column().with_width(SizeSpec::full()).with_cross_align(CrossAlign::Stretch);
    std::size_t row_at = 0; // the row the column has reached
    bool any = false;
    for (const Span& span : spans) {
        if (span.first >= span.end) {
            continue;
        }
        Flex grid = container();
        for (std::size_t i = span.first; i < span.end; ++i) {
            Flex built = items.card(i);
            if (plan_.fixed_rows) {
                // Fixed rows give every card at least the measured row height, so each row's
                // height matches the pitch the spacers assume.
                built = std::move(built).with_min_height(static_cast<float>(plan_.row_height));
            }
            grid = std::move(grid).with_child(std::move(built));
        }
        auto owned = std::make_unique<Flex>(std::move(grid));
        const auto built = owned->children();
        // cards_ records each card's index, key and widget, matched by position among the grid's
        // children.
        for (std::size_t i = span.first; i < span.end; ++i) {
            cards_.push_back(BuiltCard {
                i, items.key ? std::string(items.key(i)) : std::string(), built[i - span.first].get()});
        }
        // grid_ is the main span's grid, or the first grid built; apply_layout reads the column
        // count from it.
        if (span.first == plan_.first || grid_ == nullptr) {
            grid_ = owned.get();
        }
        const std::size_t first_row = span.first / columns;
        // The spacer covers the rows skipped before this span, at a full pitch each. After an
        // earlier span it adds the gap that span's grid did not end with. For example, a first
        // span starting at row 3 with pitch 296 gets an 888 spacer.
        column = std::move(column)
                     .with_child(
                         spacer(static_cast<double>(first_row - row_at) * pitch + (any ? plan_.gap : 0.0)))
                     .with_child(std::move(owned));
        // row_at becomes the row after the span, counting a partly filled last row. For example,
        // cards 8..14 with 4 columns give 4.
        row_at = (span.end + columns - 1) / columns;
        any = true;
    }
    const double rows = static_cast<double>(plan_.rows());
    // With no cards, an empty container keeps grid_ valid, and one spacer stands for all rows
    // without a trailing gap.
    if (!any) {
        auto empty = std::make_unique<Flex>(container());
        grid_ = empty.get();
        column = std::move(column).with_child(std::move(empty)).with_child(spacer(rows * pitch - plan_.gap));
    } else {
        // The remaining rows' pitch also covers the gap after the last built row.
        column = std::move(column).with_child(spacer((rows - static_cast<double>(row_at)) * pitch));
    }
    child_ = std::make_unique<Flex>(std::move(column));
}

void LazyGrid::sync(orvo_ui::widget::FrameContext& ctx)
{
    child_->sync(ctx);
}

std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> LazyGrid::build_layout(
    orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    return child_->build_layout(tree, ctx);
}

void LazyGrid::apply_layout(
    const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y)
{
    child_->apply_layout(tree, node, x, y);
    const double width = child_->bounds().width();
    const auto cards = grid_->children();
    if (!(width > 0.0) || cards.empty()) {
        return;
    }
    LazyGridWindow& window = *window_;
    // Cards whose top lies within half a pixel of the first card's top form the first line; their
    // number is the real column count.
    const double line = cards.front()->bounds().y0;
    std::size_t first_line = 0;
    for (const auto& card : cards) {
        if (std::abs(card->bounds().y0 - line) < 0.5) {
            ++first_line;
        }
    }
    double tallest = 0.0;
    for (const BuiltCard& card : cards_) {
        tallest = std::max(tallest, card.widget->bounds().height());
    }
    bool wrong = false;
    // More columns than planned, or fewer while cards wrapped to another line, means the plan was
    // wrong. For example, with 4 planned, 3 per line and 10 cards, 3 is stored and a rebuild
    // follows. Fewer cards than columns on a single line reveal nothing.
    if (first_line > plan_.columns || (first_line < plan_.columns && cards.size() > first_line)) {
        window.columns = first_line;
        wrong = true;
    } else if (first_line == plan_.columns) {
        window.columns = first_line;
    }
    if (!plan_.fixed_rows) {
        // Measured without a fixed height: this is the row height from now on.
        window.row_height = tallest;
        window.measured_width = width;
        wrong = true;
    } else if (tallest > plan_.row_height + 0.5) {
        window.row_height = tallest;
        wrong = true;
    } else if (width != window.measured_width) {
        // Resized: the cards are measured again at the new width.
        wrong = true;
    }
    window.width = width;
    // stale_ stays set until take_structure_dirty clears it.
    stale_ = stale_ || wrong;
}

bool LazyGrid::covers_view(const orvo_ui::Rect& visible)
{
    const orvo_ui::Rect box = child_->bounds();
    // A grid not laid out yet reports itself covered, so no rebuild is asked for.
    if (!(box.height() > 0.0)) {
        return true;
    }
    LazyGridWindow& window = *window_;
    window.view_top = visible.y0 - box.y0;
    window.view_bottom = visible.y1 - box.y0;
    window.viewed = true;
    // Half a view of slack: since a plan builds one view beyond each edge, a rebuild comes after
    // scrolling about half a view. For example, a view of 800 with a first built row at 888 needs
    // view_top >= 1288.
    const double margin = (window.view_bottom - window.view_top) / 2.0;
    const double pitch = plan_.row_height + plan_.gap;
    const double built_top = static_cast<double>(plan_.first_row()) * pitch;
    const double built_bottom = static_cast<double>(plan_.end_row()) * pitch - plan_.gap;
    const bool top = plan_.first_row() == 0 || window.view_top >= built_top + margin;
    // Either edge also counts as covered when the built rows reach the grid's end on that side.
    const bool bottom = plan_.end_row() >= plan_.rows() || window.view_bottom <= built_bottom - margin;
    return top && bottom;
}

void LazyGrid::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    child_->draw(scene, ctx);
}

// Records the first built card containing the focus, so the next plan keeps it; with no focus
// inside, the key is cleared.
void LazyGrid::note_focus()
{
    LazyGridWindow& window = *window_;
    for (const BuiltCard& card : cards_) {
        if (holds_focus(*card.widget)) {
            window.focused_key = card.key;
            window.focused_index = card.index;
            return;
        }
    }
    window.focused_key.reset();
}

void LazyGrid::draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    note_focus();
    // Without a visible rectangle, no coverage check is made.
    if (const auto& visible = ctx.presence.visible(); visible && !covers_view(*visible)) {
        stale_ = true;
    }
    child_->draw_with_presence(scene, ctx);
}

void LazyGrid::handle_event(
    const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx, orvo_ui::layout::NodeId node)
{
    child_->handle_event(event, ctx, node);
}

bool LazyGrid::needs_animation_frame() const
{
    // A stale grid asks for another frame, so the rebuild it needs comes promptly.
    return stale_ || child_->needs_animation_frame();
}

bool LazyGrid::take_structure_dirty()
{
    // The child is asked first, so the || below never skips taking its flag.
    const bool child = child_->take_structure_dirty();
    return std::exchange(stale_, false) || child;
}

} // namespace widgets
