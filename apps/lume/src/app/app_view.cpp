// What the window shows: the layout metrics, building the view tree from the state, taking
// the layout the platform computed, and the back gesture.

#include "app/app_view.hpp"

#include "app/scaled_extent.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/try.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "screens/confirmation.hpp"
#include "screens/notices.hpp"
#include "screens/palette.hpp"
#include "screens/screen_views.hpp"
#include "screens/shell.hpp"
#include "widgets/flex.hpp"

#include <algorithm>
#include <cmath>

namespace app {

// A width of zero or less means no size has come yet and counts as compact. The breakpoint rises
// with scale: a width of 1200 is compact at scale 2 (below 1760) but not at scale 1 (not below
// 760).
bool AppView::is_compact() const
{
    const double width = viewport.width();
    if (width <= 0.0) {
        return true;
    }
    return scale >= 1.5f ? width < 1760.0 : width < 760.0;
}

// Below scale 1.5 the rail is a fixed 86. From 1.5 up it is 264, or the whole width when the
// window is 480 or narrower. The negated test also sends a NaN scale to 86.
double AppView::rail_width() const
{
    if (!(scale >= 1.5f)) {
        return 86.0;
    }
    const double width = viewport.width();
    return width <= 480.0 ? width : 264.0;
}

// An explicit choice wins. Automatic shows the rail only when the window is not compact.
bool AppView::sidebar_visible() const
{
    switch (rail_choice) {
    case RailChoice::Hidden:
        return false;
    case RailChoice::Shown:
        return true;
    case RailChoice::Automatic:
        break;
    }
    return !is_compact();
}

// Dropping `rail_opener` forgets where focus was when the rail opened, since the rail it belonged
// to is now hidden.
bool AppView::hide_sidebar_when_compact()
{
    const bool now_compact = is_compact();
    if (now_compact) {
        rail_choice = RailChoice::Hidden;
        rail_opener.reset();
    }
    return now_compact;
}

// This always stores an explicit choice that flips what is shown now, so from Automatic it pins
// the opposite of the width's answer. `apply_layout` hands the rail back to Automatic when the
// breakpoint is crossed.
void AppView::toggle_sidebar()
{
    rail_choice = sidebar_visible() ? RailChoice::Hidden : RailChoice::Shown;
}

// On a compact window the page keeps the full width even while the rail is shown. Otherwise the
// rail's width comes off, floored at 0. At scale 1 and width 1000 that gives 1000 - 86 = 914.
double AppView::content_width() const
{
    const double width = viewport.width();
    if (is_compact() || !sidebar_visible()) {
        return width;
    }
    return std::max(width - rail_width(), 0.0);
}

// Any earlier request is replaced. The opener's id is tried first and the page's id is the
// fallback. The opener is consumed, so it serves one close only.
void AppView::return_focus(std::optional<std::string>& opener)
{
    focus_request.clear();
    if (opener) {
        focus_request.push_back(std::move(*opener));
        opener.reset();
    }
    focus_request.emplace_back(kPageId);
}

// Negative sizes clamp to 0. Seeding `compact` here lets the first `apply_layout` detect a
// breakpoint crossing against this size.
void AppView::set_viewport(double width, double height)
{
    viewport = orvo_ui::Rect {0.0, 0.0, std::max(width, 0.0), std::max(height, 0.0)};
    compact = is_compact();
}

// The first lookup of a key creates a cell at offset 0. Because the cell is shared, the scrollable
// built each time writes into the same value, and the position survives rebuilds.
orvo_ui::widget::Scrollable::OffsetCell AppView::offset_cell(const std::string& key)
{
    auto found = scroll_offsets_.find(key);
    if (found == scroll_offsets_.end()) {
        found = scroll_offsets_.emplace(key, std::make_shared<double>(0.0)).first;
    }
    return found->second;
}

std::shared_ptr<widgets::LazyGridWindows> AppView::grid_windows(const std::string& key)
{
    auto found = grid_windows_.find(key);
    if (found == grid_windows_.end()) {
        found = grid_windows_.emplace(key, std::make_shared<widgets::LazyGridWindows>()).first;
    }
    return found->second;
}

std::unique_ptr<orvo_ui::widget::Widget> AppView::build_view(
    const orvo_ui::theme::Theme& theme, AppState& state, const ViewSources& sources)
{
    const auto& library = state.library;
    const auto& screen = state.screen();
    // Scroll offsets and grid windows are filed under this key, so coming back to a screen with
    // the same key restores where it stood.
    const std::string key = model::screen_key(screen);
    auto page = screens::page_for(screens::PageRequest {
        library,
        screen,
        theme,
        sources.intents,
        sources.images,
        sources.player,
        sources.device_sync,
        content_width(),
        std::max(viewport.height(), 1.0),
        grid_windows(key),
        // The live application streams every video; otherwise only a video whose stream was
        // given (the demonstrations) plays.
        state.live || (state.stream_video && *state.stream_video == screen.text),
    });
    auto scroller = std::move(page).with_persisted_offset(offset_cell(key));
    scroller.set_scrollbar_width(14.0f);

    auto content = widgets::Flex::column()
                       .with_width(widgets::SizeSpec::full())
                       .with_height(widgets::SizeSpec::full())
                       .with_grow(1.0f)
                       .with_clip(true)
                       .with_id(std::string(kPageId))
                       .with_child(std::move(scroller));
    if (auto toasts = screens::notice_toasts(library, theme, sources.intents, content_width())) {
        content = std::move(content).with_child(std::move(*toasts));
    }
    // These thresholds must stay in step with `is_compact`, or the split and the metrics would
    // disagree on the form.
    const float breakpoint = scale >= 1.5f ? 1760.0f : 760.0f;
    const bool open = sidebar_visible();
    auto split = orvo_ui::widget::NavSplit(std::make_unique<widgets::Flex>(screens::sidebar(screen, theme,
                                               sources.intents, static_cast<float>(rail_width()))),
        std::make_unique<widgets::Flex>(std::move(content)))
                     .with_breakpoint(breakpoint)
                     .with_rail_width(static_cast<float>(rail_width()))
                     .with_open(open, open ? 1.0f : 0.0f);
    // This uses the same 480 width, at scale 1.5 and above, at which `rail_width` fills the
    // window.
    const bool compact_search = viewport.width() <= 480.0 && scale >= 1.5f;
    auto root = widgets::Flex::column()
                    .with_width(widgets::SizeSpec::full())
                    .with_height(widgets::SizeSpec::full())
                    .with_cross_align(widgets::CrossAlign::Stretch)
                    .with_child(screens::top_bar(library, theme, sources.intents,
                        state.navigation.can_go_back(), state.search_cell, compact_search))
                    .with_child(std::move(split));
    // The index is refreshed before the palette is built from it, so its entries match the current
    // library.
    if (library.palette_open) {
        state.palette_index.refresh(library);
        if (auto palette = screens::command_palette(library, sources.intents, theme, state.palette_cell,
                state.palette_index, state.palette_selection)) {
            // The open dialog takes every pointer event, and keyboard focus stays inside it.
            root = std::move(root).with_child(std::move(*palette).with_capture_pointer(true));
        }
    }
    if (state.confirmation) {
        // Over everything else, the palette included.
        root = std::move(root).with_child(
            screens::confirmation_dialog(*state.confirmation, theme, sources.intents));
    }
    return std::make_unique<widgets::Flex>(std::move(root));
}

std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> AppView::build_layout(
    orvo_ui::layout::LayoutTree& layout, orvo_ui::widget::FrameContext& ctx, AppState& state,
    const ViewSources& sources)
{
    // The scale is stored first because every metric below (`is_compact`, `rail_width`) reads it.
    scale = ctx.theme.scale;
    // The root fills the window: build for the window's size as it is now rather than as
    // the last layout pass saw it, so that the choices that depend on the width (the
    // search button, the rail width, the page forms) are right on the first build and
    // after every resize, not one build late.
    if (ctx.state.viewport_width > 0.0 && ctx.state.viewport_height > 0.0) {
        // Only the size changes; the origin from the last layout pass is kept.
        viewport = orvo_ui::Rect {viewport.x0, viewport.y0, viewport.x0 + ctx.state.viewport_width,
            viewport.y0 + ctx.state.viewport_height};
    }
    narrow_width = scaled_extent(760.0, false, ctx.theme);
    rail_extent = scaled_extent(86.0, true, ctx.theme);
    // This records the form the new tree is built for; `apply_layout` compares it with the
    // laid-out form to ask for a rebuild.
    compact_at_build = is_compact();

    // The new tree is built while the old one still exists; the old one is dropped only
    // afterwards.
    auto built = build_view(ctx.theme, state, sources);
    tree.reset();
    tree = std::move(built);
    // On a layout error this returns at once, leaving `layout_root` at its previous value.
    ORVO_TRY(node, tree->build_layout(layout, ctx));
    layout_root = *node;
    return *node;
}

void AppView::apply_layout(
    const orvo_ui::layout::LayoutTree& layout, orvo_ui::layout::NodeId node, double x, double y)
{
    // The laid-out box is relative to (x, y), so the viewport becomes absolute.
    if (auto box = layout.layout(node)) {
        const double left = x + box->x;
        const double top = y + box->y;
        viewport = orvo_ui::Rect {left, top, left + box->width, top + box->height};
    }
    if (tree) {
        tree->apply_layout(layout, node, x, y);
    }
    // A pass that yields no positive width changes neither the form nor `dirty`.
    if (!(viewport.width() > 0.0)) {
        return;
    }
    const bool now_compact = is_compact();
    // On the first pass `compact` may still be empty, and then an explicit rail choice is kept.
    // After that, crossing the breakpoint in either direction returns the rail to Automatic.
    if (compact && *compact != now_compact) {
        rail_choice = RailChoice::Automatic;
        dirty = true;
    }
    compact = now_compact;
    // A tree built as wide but laid out narrow (built at 800, laid out at 700 at scale 1) needs
    // rebuilding in the compact form.
    if (compact_at_build != now_compact) {
        dirty = true;
    }
}

bool AppView::follow_edge_swipe(const orvo_ui::input::Event& event, double pointer_scale)
{
    // The press's start is the last position a move reported, not the press's own coordinates. The
    // swipe is armed only within `edge_width` (24) of the left edge.
    if (const auto* press = std::get_if<orvo_ui::input::PointerPress>(&event);
        press != nullptr && press->button == orvo_ui::input::PointerButton::Primary) {
        edge_swipe.consumed = false;
        edge_swipe.start = pointer;
        edge_swipe.active = edge_swipe.start.x <= edge_width;
    } else if (const auto* release = std::get_if<orvo_ui::input::PointerRelease>(&event);
               release != nullptr && release->button == orvo_ui::input::PointerButton::Primary) {
        edge_swipe.active = false;
        edge_swipe.consumed = false;
    } else if (const auto* move = std::get_if<orvo_ui::input::PointerMove>(&event)) {
        // Positions are divided by `pointer_scale`, so the 24 and 80 thresholds are in the view's
        // units.
        pointer = orvo_ui::Point {move->position.x / pointer_scale, move->position.y / pointer_scale};
        if (edge_swipe.active && !edge_swipe.consumed) {
            const double dx = pointer.x - edge_swipe.start.x;
            const double dy = std::abs(pointer.y - edge_swipe.start.y);
            // The gesture fires at most once per press. For example, a start at x=10 and a move to
            // x=100 with 30 of vertical drift gives dx 90 ≥ 80 and 90 > 30, so it returns true.
            if (dx >= swipe_distance && dx > dy) {
                edge_swipe.consumed = true;
                return true;
            }
        }
    }
    return false;
}

} // namespace app
