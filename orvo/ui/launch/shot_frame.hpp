#pragma once

#include "orvo/ui/layout/layout_tree.hpp"
#include "orvo/ui/presence/presence_ctx.hpp"
#include "orvo/ui/scene/image.hpp"
#include "orvo/ui/state/state.hpp"
#include "orvo/ui/text/text_renderer.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/frame_root.hpp"

#include <expected>
#include <filesystem>
#include <string>

namespace orvo_ui::launch {

struct WidgetLayoutError {
    std::string message;
};

struct ShotError {
    std::string message;
};

// An off-screen frame of a fixed size and theme, with no window: syncs a root widget,
// lays it out in the frame's size, draws it over the theme's background and writes the
// picture as a PNG. Everything runs on the calling thread.
class ShotFrame {
public:
    ShotFrame(int width, int height, theme::Theme theme);

    // Still mode: widgets draw their settled state (see widget::FrameContext::still). Off at first.
    void set_still(bool still) { still_ = still; }

    void sync(widget::FrameRoot& root);
    // Builds the root's layout nodes afresh and lays them out in the frame's size.
    [[nodiscard]] std::expected<void, WidgetLayoutError> layout(widget::FrameRoot& root);
    [[nodiscard]] std::expected<scene::Image, ShotError> draw(widget::FrameRoot& root);
    // Writes the picture as a PNG file; an existing file is replaced only once the new
    // one is complete.
    [[nodiscard]] static std::expected<void, ShotError> write_png(
        const scene::Image& image, const std::filesystem::path& path);

    const theme::Theme& theme() const { return theme_; }
    text::TextRenderer& text() { return text_; }

private:
    widget::FrameContext context();

    int width_;
    int height_;
    theme::Theme theme_;
    text::TextRenderer text_;
    presence::PresenceCtx presence_;
    state::State state_;
    layout::LayoutTree tree_;
    bool still_ = false;
};

} // namespace orvo_ui::launch
