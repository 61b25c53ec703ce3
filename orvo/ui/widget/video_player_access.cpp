// What assistive technology sees of the video player: the picture as one node, and the
// controls drawn over it as parts of their own.

#include "orvo/base/format/format.hpp"
#include "orvo/ui/widget/video_player.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo_ui::widget {

namespace {

// The parts in order, while a stream plays or waits; while it failed, "Try again" alone.
enum class PlayerPart : std::size_t { PlayPause, Back, Forward, Settings, Position };

// Builds one control part; a control that cannot act right now is still listed, only marked
// disabled, so the part indices never shift.
AccessNode button(std::string name, Rect bounds, bool enabled)
{
    AccessNode node;
    node.role = Role::Button;
    node.name = std::move(name);
    node.bounds = bounds;
    node.disabled = !enabled;
    return node;
}

std::string seconds_of(std::int64_t ms)
{
    // Negative positions clamp to zero before the unsigned cast, and integer division drops the
    // milliseconds: -200 gives 0 and 61999 gives 61 seconds.
    return orvo::format::timecode(static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0) / 1000));
}

} // namespace

// The whole player is one image node, named by the failure's title and detail joined by ". ", or
// else by the title of what plays, and unnamed when that title is empty.
std::optional<AccessNode> VideoPlayer::accessibility() const
{
    AccessNode node;
    node.role = Role::Image;
    if (const auto failed = failure()) {
        node.name = failed->title + ". " + failed->detail;
    } else if (!state_.playback.now_playing.title.empty()) {
        node.name = state_.playback.now_playing.title;
    }
    node.bounds = bounds_;
    node.focusable = true;
    node.focused = state_.focused;
    // Busy exactly while a waiting text is shown.
    node.busy = waiting_text().has_value();
    return node;
}

std::vector<AccessNode> VideoPlayer::accessibility_parts() const
{
    if (failure()) {
        // While playback has failed, one "Try again" part stands alone, and perform_part_action
        // reads index 0 as retry to match.
        return {button("Try again", retry_button_rect(), true)};
    }
    const auto& playback = state_.playback;
    std::vector<AccessNode> parts;
    // The order of these pushes must match PlayerPart, because perform_part_action casts the index
    // straight to it.
    parts.push_back(button(playback.playing ? "Pause" : "Play", play_button_rect(), true));
    const Rect bar = seek_bar_rect();
    // The bar is split in half: for a bar from x 100 to 300, back covers 100 to 200 and forward
    // covers 200 to 300.
    const Rect back {bar.x0, bar.y0, bar.x0 + bar.width() / 2.0, bar.y1};
    const Rect forward {back.x1, bar.y0, bar.x1, bar.y1};
    parts.push_back(button("Back 5 seconds", back, playback.can_seek));
    parts.push_back(button("Forward 5 seconds", forward, playback.can_seek));
    parts.push_back(button("Playback settings", settings_button_rect(), !settings_.empty()));
    AccessNode position;
    position.role = Role::Label;
    position.name = playback.duration_ms
        ? fmt::format("{} of {}", seconds_of(playback.position_ms), seconds_of(*playback.duration_ms))
        : seconds_of(playback.position_ms);
    // The position label spans the whole bar, over both halves.
    position.bounds = bar;
    parts.push_back(std::move(position));
    return parts;
}

bool VideoPlayer::perform_part_action(std::size_t part, const Action& action)
{
    const auto* access = std::get_if<AccessAction>(&action);
    // Only a click is handled; key and other actions answer false.
    if (access == nullptr || *access != AccessAction::Click) {
        return false;
    }
    if (failure()) {
        if (part != 0) {
            return false;
        }
        request_retry();
        return true;
    }
    switch (static_cast<PlayerPart>(part)) {
    case PlayerPart::PlayPause:
        toggle_play();
        break;
    case PlayerPart::Back:
    case PlayerPart::Forward:
        // Matches the disabled state these parts report while the stream cannot seek.
        if (!state_.playback.can_seek) {
            return false;
        }
        // The boolean only picks the direction: true for Forward, false for Back.
        step_seek(static_cast<PlayerPart>(part) == PlayerPart::Forward);
        break;
    case PlayerPart::Settings:
        if (settings_.empty()) {
            return false;
        }
        // Flags a redraw so the menu opens or closes on the next frame.
        menu_open_ = !menu_open_;
        state_.redraw = true;
        break;
    // The position label (index 4) and any larger index take no action.
    default:
        return false;
    }
    // Every accepted click except retry ends here; refused clicks return before reaching it.
    reveal_controls();
    return true;
}

} // namespace orvo_ui::widget
