#pragma once

#include "orvo/ui/widget/widget.hpp"
#include "widgets/flex.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace widgets {

// What a lazy grid learnt from its last layout and drawing. It lives outside the view
// tree, beside the page's scroll offset, so that the grid built next knows which rows are
// in view and how tall they are.
struct LazyGridWindow {
    std::size_t columns = 0; // columns of the last layout; 0 before one
    double width = 0.0; // the grid's width at the last layout
    double row_height = 0.0; // the height of every row; 0 before a layout measured one
    double measured_width = 0.0; // the width at which the row height was measured
    // The part of the grid in view at the last drawing, from the grid's top.
    double view_top = 0.0;
    double view_bottom = 0.0;
    bool viewed = false;
    // The key of the card that held the keyboard focus at the last drawing, and where it
    // stood: the grid built next builds it too, wherever the view is.
    std::optional<std::string> focused_key;
    std::size_t focused_index = 0;
};
using LazyGridCell = std::shared_ptr<LazyGridWindow>;

// The windows of the lazy grids of one page, one per grid by its name. Kept beside the
// page's scroll offset, on the UI thread.
class LazyGridWindows {
public:
    // The named grid's window, made on first use.
    [[nodiscard]] LazyGridCell window(std::string_view grid);

private:
    std::map<std::string, LazyGridCell, std::less<>> windows_;
};

// Where a lazy grid stands: its window, and the width and view height to assume before
// its first layout and drawing.
struct LazyGridRoom {
    LazyGridCell window;
    double width = 0.0;
    double view_height = 0.0;
};

// How the cards are placed: columns at least `min_column` wide (times the theme's scale,
// at least 1) that fill the row, or one card per line when it is 0; `gap` between cards.
// `row_guess` is the row height to assume before a layout has measured one (0: a video
// card's).
struct LazyGridShape {
    float min_column = 0.0f;
    float gap = 0.0f;
    float scale = 1.0f;
    float row_guess = 0.0f;
};

// What a lazy grid shows: how many cards, how to build the one at an index, and the key that
// names it (a view into what the cards are built from, read only while the grid is built).
// The keys let the card that holds the keyboard focus stay built while the view is elsewhere.
struct LazyGridItems {
    std::size_t count = 0;
    std::function<Flex(std::size_t)> card;
    std::function<std::string_view(std::size_t)> key;
};

// The cards a lazy grid builds: the rows in view and one view's height of rows above and
// below them.
struct LazyGridPlan {
    std::size_t count = 0; // cards in the whole grid
    std::size_t columns = 1;
    std::size_t first = 0; // the first card built; always the first of its row
    std::size_t end = 0; // one past the last card built
    // The cards around the focused card when it lies away from [first, end): its row and
    // one row either side, so that Tab and Shift+Tab walk on from it. Empty when kept_first
    // equals kept_end; a focused card near the rows in view widens [first, end) instead.
    std::size_t kept_first = 0;
    std::size_t kept_end = 0;
    double row_height = 0.0; // what each row not built stands for
    double gap = 0.0;
    // Every card is given the row height as its least height, so that all rows are the
    // same and the rows not built take exactly the room they would.
    bool fixed_rows = false;

    [[nodiscard]] std::size_t rows() const { return count == 0 ? 0 : (count + columns - 1) / columns; }
    [[nodiscard]] std::size_t first_row() const { return first / columns; }
    [[nodiscard]] std::size_t end_row() const { return (end + columns - 1) / columns; }
    // The cards built: [first, end) and the kept cards, in grid order.
    [[nodiscard]] std::size_t built() const { return end - first + kept_end - kept_first; }
};

// `focused` is the index of the card that holds the keyboard focus, if any.
[[nodiscard]] LazyGridPlan plan_lazy_grid(const LazyGridRoom& room, std::size_t count,
    const LazyGridShape& shape, std::optional<std::size_t> focused = std::nullopt);

// A grid of many cards that builds only the rows near the view: a column holding a box
// that stands for the rows above, the grid of the built cards, and a box for the rows
// below, so the page keeps its full height and its scroller its full range. Each drawing
// records which part of the grid is in view; once the view comes within half a view of
// the edge of the built rows (or a layout shows the columns or the row height were
// guessed wrong) the grid asks for the tree to be rebuilt, and the next build builds the
// rows around the view. Keyboard focus survives the rebuild by the cards' ids: the card
// that holds it (found by its key) is built wherever the view goes, with the rows beside
// it, in a grid of its own between boxes for the rows not built.
class LazyGrid : public orvo_ui::widget::Widget {
public:
    // Builds the planned cards into empty grid containers that `container` makes (one for
    // the cards around the view, one for those around the focused card).
    LazyGrid(LazyGridRoom room, LazyGridShape shape, const LazyGridItems& items,
        const std::function<Flex()>& container);

    const LazyGridPlan& plan() const { return plan_; }

    std::string_view widget_name() const override { return "LazyGrid"; }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    void draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return child_->bounds(); }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    Children children() const override { return {&child_, 1}; }

    bool needs_animation_frame() const override;
    bool take_structure_dirty() override;
    bool needs_redraw() const override { return child_->needs_redraw(); }
    void collect_damage(std::vector<orvo_ui::Rect>& damage) const override { child_->collect_damage(damage); }
    void mark_drawn() override { child_->mark_drawn(); }

private:
    struct BuiltCard {
        std::size_t index;
        std::string key;
        const orvo_ui::widget::Widget* widget; // inside child_
    };

    // Records the view and answers whether the built rows still reach far enough around it.
    bool covers_view(const orvo_ui::Rect& visible);
    // Records which card holds the keyboard focus, if any.
    void note_focus();

    LazyGridCell window_;
    LazyGridPlan plan_;
    std::unique_ptr<orvo_ui::widget::Widget> child_;
    const orvo_ui::widget::Widget* grid_ = nullptr; // the cards around the view, inside child_
    std::vector<BuiltCard> cards_;
    bool stale_ = false;
};

} // namespace widgets
