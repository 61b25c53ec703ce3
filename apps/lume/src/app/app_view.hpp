#pragma once

#include "app/app_state.hpp"
#include "app/rail_choice.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "sync_handle/device_sync_handle.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"
#include "widgets/player_host.hpp"

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The column that holds the page beside the rail.
inline constexpr std::string_view kPageId = "page";

// What the pages are built with besides the state: the queue their widgets push intents
// to and the things they show from the services and the player.
struct ViewSources {
    const widgets::IntentQueue& intents;
    const std::shared_ptr<orvo::media::ImageStore>& images; // may be null
    const widgets::SharedPlayer& player;
    const device_sync::DeviceSyncHandle& device_sync;
};

// What the window shows: the widget tree built from the state, the window's size and
// scale and the layout choices that follow from them (compact form, rail), what the pages
// keep between builds (scroll offsets, long grids' windows), the back gesture and whether
// the tree must be built again. UI thread only.
struct AppView {
    // Layout metrics. Compact: narrower than the breakpoint (760, or 1760 at scale 1.5 and
    // above), or no size yet.
    [[nodiscard]] bool is_compact() const;
    [[nodiscard]] double rail_width() const;
    [[nodiscard]] bool sidebar_visible() const;
    // Hides the rail when the window is compact; answers whether it is.
    bool hide_sidebar_when_compact();
    void toggle_sidebar();
    [[nodiscard]] double content_width() const;

    // The window's size before any layout pass (demonstrations and tests).
    void set_viewport(double width, double height);
    // Builds the tree for the window as the frame context gives it and lays it out.
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx, AppState& state,
        const ViewSources& sources);
    // Takes the window's place from the layout; crossing the compact breakpoint gives the
    // rail back to the window's form and asks for a new build.
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y);

    // Follows a pointer event; answers whether it completes a swipe from the window's left
    // edge to the right (the back gesture).
    bool follow_edge_swipe(const orvo_ui::input::Event& event, double scale);
    [[nodiscard]] std::vector<std::string> take_focus_request() { return std::exchange(focus_request, {}); }
    // Focus goes back to what `opener` holds when the dialog it opened closes, else to the page.
    void return_focus(std::optional<std::string>& opener);

    // The scroll offset of a page, kept across builds under the page's key.
    orvo_ui::widget::Scrollable::OffsetCell offset_cell(const std::string& key);
    // Where the page's long lists and grids stood at its last build, kept like its scroll offset.
    std::shared_ptr<widgets::LazyGridWindows> grid_windows(const std::string& key);

    std::unique_ptr<orvo_ui::widget::Widget> tree;
    std::optional<orvo_ui::layout::NodeId> layout_root;
    orvo_ui::Rect viewport;
    float scale = 1.0f;
    bool narrow = false;
    double narrow_width = 760.0;
    double rail_extent = 86.0;
    RailChoice rail_choice = RailChoice::Automatic;
    // Whether the window was compact at the last layout pass and at the last build; none
    // before the first.
    std::optional<bool> compact;
    std::optional<bool> compact_at_build;
    // Where the keyboard focus goes after the next build: the first of these ids the tree
    // holds (the page's id leaves nothing focused and starts Tab on the page).
    std::vector<std::string> focus_request;
    // What had the keyboard focus as the palette, the question and the rail over a compact
    // window opened.
    std::optional<std::string> palette_opener;
    std::optional<std::string> question_opener;
    std::optional<std::string> rail_opener;
    // The tree must be built again.
    bool dirty = false;

    struct EdgeSwipe {
        bool active = false;
        bool consumed = false;
        orvo_ui::Point start;
    };
    EdgeSwipe edge_swipe;
    double edge_width = 24.0;
    double swipe_distance = 80.0;
    orvo_ui::Point pointer;

private:
    std::unique_ptr<orvo_ui::widget::Widget> build_view(
        const orvo_ui::theme::Theme& theme, AppState& state, const ViewSources& sources);

    std::map<std::string, orvo_ui::widget::Scrollable::OffsetCell, std::less<>> scroll_offsets_;
    std::map<std::string, std::shared_ptr<widgets::LazyGridWindows>, std::less<>> grid_windows_;
};

} // namespace app
