#pragma once

#include "model/library.hpp"
#include "orvo/ui/local_state/text_buffer.hpp"
#include "orvo/ui/theme/theme.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "sync/peer_record.hpp"
#include "sync/sync_status.hpp"
#include "widgets/intent_queue.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The settings page: playback, segment handling, community titles and thumbnails, and the
// panel that pairs, approves, syncs and revokes Grayjay devices.
namespace screens {

// The id of the pairing-invite field; Enter in it pairs.
inline constexpr std::string_view kPairingInputId = "grayjay_pairing_invite";

// What the settings page is built from; borrowed for the length of one build.
struct SettingsRequest {
    const model::Library& library;
    const orvo_ui::theme::Theme& theme;
    const widgets::IntentQueue& intents;
    const device_sync::SyncStatus& sync_status;
    // The pairing invite the invite field edits in place (shared with the pair operation).
    const orvo_ui::local_state::SharedTextBuffer& invite;
    // Seconds since the Unix epoch, for "Last synced"; 0 when the clock is before it.
    std::int64_t now_seconds = 0;
    // The approved device whose revocation waits for the user's confirmation.
    std::optional<std::string> revoke_asked = std::nullopt;
};

// The quality a click on the quality button asks for: the next of "1080p", "720p",
// "480p", "auto" (then "1080p" again), or "720p" after any other text.
[[nodiscard]] std::string_view next_quality(std::string_view current);

// The line under an approved device's name: "Could not sync · {error}", else "Last synced
// {relative time}" (a sync time ahead of `now_seconds` reads as just now), else "Not
// synced yet"; after the first 10 characters of the peer id and " · ".
[[nodiscard]] std::string peer_sync_line(const device_sync::PeerRecord& peer, std::int64_t now_seconds);

// A device's whole key text for comparing with the other device: groups of four characters
// separated by spaces (a text that has its own separators is kept as it is).
[[nodiscard]] std::string fingerprint_text(std::string_view peer_id);

// The settings page. UI thread only.
[[nodiscard]] orvo_ui::widget::Scrollable settings(const SettingsRequest& request);

} // namespace screens
