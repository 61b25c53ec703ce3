// Building the view tree from the library, and taking the layout the platform computed.

#include "app/lume_app.hpp"
#include "app/scaled_extent.hpp"
#include "model/screen_info.hpp"
#include "orvo/base/try.hpp"
#include "orvo/ui/widget/nav_split.hpp"
#include "screens/notices.hpp"
#include "screens/palette.hpp"
#include "screens/shell.hpp"
#include "widgets/flex.hpp"

#include <fmt/format.h>

namespace app {

std::unique_ptr<orvo_ui::widget::Widget> LumeApp::build_view(const orvo_ui::theme::Theme& theme)
{
    const std::string key = model::screen_key(library_.screen);
    auto page = screens::page_for(screens::PageRequest {
        library_,
        theme,
        intents_,
        services_.images(),
        player_,
        services_.device_sync(),
        content_width(),
        std::max(viewport_.height(), 1.0),
        grid_window(key),
        // The live application streams every video; otherwise only a video whose stream was
        // given (the demonstrations) plays.
        live_ || (stream_video_ && *stream_video_ == library_.screen.text),
    });
    auto scroller = std::move(page).with_persisted_offset(offset_cell(key));
    scroller.set_scrollbar_width(14.0f);

    auto content = widgets::Flex::column()
                       .with_width(widgets::SizeSpec::full())
                       .with_height(widgets::SizeSpec::full())
                       .with_grow(1.0f)
                       .with_clip(true)
                       .with_child(std::move(scroller));
    const float breakpoint = scale_ >= 1.5f ? 1760.0f : 760.0f;
    const bool open = sidebar_visible();
    auto split = orvo_ui::widget::NavSplit(
        std::make_unique<widgets::Flex>(screens::sidebar(library_, theme, static_cast<float>(rail_width()))),
        std::make_unique<widgets::Flex>(std::move(content)))
                     .with_breakpoint(breakpoint)
                     .with_rail_width(static_cast<float>(rail_width()))
                     .with_open(open, open ? 1.0f : 0.0f);
    const bool compact_search = viewport_.width() <= 480.0 && scale_ >= 1.5f;
    auto root = widgets::Flex::column()
                    .with_width(widgets::SizeSpec::full())
                    .with_height(widgets::SizeSpec::full())
                    .with_cross_align(widgets::CrossAlign::Stretch)
                    .with_child(screens::top_bar(
                        library_, theme, intents_, navigation_.can_go_back(), search_cell_, compact_search))
                    .with_child(std::move(split));
    if (auto toasts = screens::notice_toasts(library_, theme)) {
        root = std::move(root).with_child(std::move(*toasts));
    }
    if (library_.palette_open) {
        palette_index_.refresh(library_);
        if (auto palette = screens::command_palette(
                library_, intents_, theme, palette_cell_, palette_index_, palette_selection_)) {
            // The open dialog takes every pointer event, and keyboard focus stays inside it.
            root = std::move(root).with_child(std::move(*palette).with_capture_pointer(true));
        }
    }
    return std::make_unique<widgets::Flex>(std::move(root));
}

std::optional<std::string> LumeApp::take_focus_request()
{
    return std::exchange(focus_request_, std::nullopt);
}

std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> LumeApp::build_layout(
    orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx)
{
    scale_ = ctx.theme.scale;
    // The root fills the window: build for the window's size as it is now rather than as
    // the last layout pass saw it, so that the choices that depend on the width (the
    // search button, the rail width, the page forms) are right on the first build and
    // after every resize, not one build late.
    if (ctx.state.viewport_width > 0.0 && ctx.state.viewport_height > 0.0) {
        viewport_ = orvo_ui::Rect {viewport_.x0, viewport_.y0, viewport_.x0 + ctx.state.viewport_width,
            viewport_.y0 + ctx.state.viewport_height};
    }
    refresh_current_controls();
    narrow_width_ = scaled_extent(760.0, false, ctx.theme);
    rail_extent_ = scaled_extent(86.0, true, ctx.theme);
    compact_at_build_ = is_compact() ? 1 : 0;

    auto view = build_view(ctx.theme);
    view_.reset();
    view_ = std::move(view);
    LUME_TRY(node, view_->build_layout(tree, ctx));
    layout_root_ = *node;
    return *node;
}

void LumeApp::apply_layout(const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y)
{
    if (auto box = tree.layout(node)) {
        const double left = x + box->x;
        const double top = y + box->y;
        viewport_ = orvo_ui::Rect {left, top, left + box->width, top + box->height};
    }
    if (view_) {
        view_->apply_layout(tree, node, x, y);
    }
    if (!(viewport_.width() > 0.0)) {
        return;
    }
    const std::uint8_t compact = is_compact() ? 1 : 0;
    if (compact_ != 2 && compact_ != compact) {
        rail_choice_ = RailChoice::Automatic;
        set_dirty();
    }
    compact_ = compact;
    if (compact != compact_at_build_) {
        set_dirty();
    }
}

} // namespace app
