#pragma once

#include "model/library.hpp"
#include "model/video.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/video_player_state.hpp"
#include "screens/video_blocks.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/player_host.hpp"

#include <optional>
#include <string_view>
#include <vector>

// The watch page: the shared player with its segment marks and skip button, the title and
// actions, the creator, the description, the comments and the up-next list.
namespace screens {

// What the watch page is built from; borrowed for the length of one build.
struct WatchRequest {
    const model::Library& library;
    const orvo_ui::theme::Theme& theme;
    const widgets::IntentQueue& intents;
    const ImageStoreRef& images; // may be null
    std::string_view video_id;
    const widgets::SharedPlayer& player; // may be null in tests that only read the page
    double content_width = 0.0;
    double viewport_height = 1.0;
    // Whether a stream can play here; the sample catalogue has none, and its player's place
    // says so ("player_unavailable").
    bool playable = true;
};

inline constexpr std::string_view kUnplayableTitle = "Nothing can play in the sample catalogue";
inline constexpr std::string_view kUnplayableBody
    = "These videos are examples without streams. Lume's live catalogue plays real videos.";

// The size of the player: 16:9, as wide as the content allows and never taller than 65 %
// of the viewport; both at least 1.
struct PlayerSize {
    double width = 1.0;
    double height = 1.0;
};
[[nodiscard]] PlayerSize player_size(double content_width, double viewport_height);

// The seek-bar marks of the video's segments whose category is handled, in segment order,
// as fractions of max(duration, 1) clamped to [0, 1]; a segment with a bound that is not
// finite, or that is empty after clamping, gets none. None while segment skipping is off.
// The duration is the video's, or `stream_length` (seconds) when the video has none.
[[nodiscard]] std::vector<orvo_ui::widget::SponsorMark> segment_marks(
    const model::Library& library, const model::Video& video, double stream_length = 0.0);

// The first segment in show mode whose interval holds the playback position
// (start <= position < end); segments in skip mode are skipped without a button.
[[nodiscard]] const model::Segment* active_segment(const model::Library& library, const model::Video& video);

// The watch page of `request.video_id`, or "Video unavailable" when the library does not
// know it. Sets the segment marks and the resolution menu on the shared player (not for an
// unknown video). UI thread only.
[[nodiscard]] orvo_ui::widget::Scrollable watch(const WatchRequest& request);

} // namespace screens
