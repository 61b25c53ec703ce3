// The commands that a widget's intent and a control's operation both ask for. Each has one
// body here: `carry_out` (intents) and `execute` (operations) call the same function, so
// the two ways to one command cannot come to behave differently.

#include "action_tree/action_tree.hpp"
#include "action_tree/library_commands.hpp"
#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "orvo/ui/text_selection/clipboard.hpp"
#include "sync/sync_snapshot.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

constexpr std::string_view kShortLinkPrefix = "https://youtu.be/";

} // namespace

void LumeApp::show_screen(model::Screen screen)
{
    // A Search screen's query is the search field's text from now on.
    if (screen.kind == model::Screen::Kind::Search) {
        state_.publish_search(screen.text);
    }
    const bool leaves = !(screen == state_.navigation.current());
    const bool rail_over_page = is_compact() && sidebar_visible();
    navigate(std::move(screen));
    hide_sidebar_when_compact();
    // The rail over a compact window closes on any choice, the page shown included: the
    // keyboard goes on from the page, not from the rail's entry that is gone.
    if (rail_over_page && !leaves) {
        focus_page_after_navigation();
    }
}

void LumeApp::open_known_video(std::string_view video_id)
{
    if (state_.library.video(video_id) == nullptr) {
        state_.library.push_notice("That video is no longer available");
        return;
    }
    open_video(video_id);
    hide_sidebar_when_compact();
}

void LumeApp::open_channel(std::string_view channel_id)
{
    if (state_.library.channel(channel_id) == nullptr) {
        state_.library.push_notice("That creator is no longer available");
        return;
    }
    navigate(model::Screen::channel(std::string(channel_id)));
    hide_sidebar_when_compact();
    // Shown again, the page may have asked for itself already.
    if (state_.library.page_parts.state(fmt::format("channel:{}", channel_id)) != model::PartState::Loading) {
        submit_request_if_live(api::FetchRequest::Channel {std::string(channel_id)});
    }
}

void LumeApp::open_playlist(std::string_view playlist_id)
{
    if (state_.library.playlist(playlist_id) == nullptr) {
        state_.library.push_notice("That playlist is no longer available");
        return;
    }
    navigate(model::Screen::playlist(std::string(playlist_id)));
    hide_sidebar_when_compact();
    if (state_.library.page_parts.state(fmt::format("playlist:{}", playlist_id))
        != model::PartState::Loading) {
        submit_request_if_live(api::FetchRequest::Playlist {std::string(playlist_id)});
    }
}

void LumeApp::toggle_sidebar()
{
    const bool was_visible = view_.sidebar_visible();
    view_.toggle_sidebar();
    if (is_compact() && !was_visible) {
        // Over a compact window the rail is a layer of its own: closing it gives the focus back.
        view_.rail_opener = focused_id();
    } else if (is_compact() && was_visible) {
        view_.rail_opener.reset();
    }
}

// As the tree offers the queue action: for a video the library knows.
void LumeApp::toggle_queue(std::string_view video_id)
{
    if (state_.library.video(video_id) == nullptr) {
        return;
    }
    change_library(action_tree::queue_action(state_.library, video_id));
}

// The playback commands act on the video of the Watch screen, and only while the library knows
// it (as the tree's play-pause action is offered): off that screen the player holds a paused
// stream nobody sees, which no command may start again.
void LumeApp::toggle_playback()
{
    if (!has_current_video_controls()) {
        return;
    }
    player_->toggle_play();
    state_.library.playing = player_is_active(*player_);
}

void LumeApp::start_playback()
{
    if (!has_current_video_controls()) {
        return;
    }
    // Play after a failure asks for the stream again, as Try again does, and resumes there.
    if (player_->state().playback.error && state_.live) {
        retry_stream();
        return;
    }
    player_->play();
    state_.library.playing = player_is_active(*player_);
}

void LumeApp::pause_playback()
{
    if (!has_current_video_controls()) {
        return;
    }
    player_->pause();
    state_.library.playing = player_is_active(*player_);
}

void LumeApp::stop_playback()
{
    if (!has_current_video_controls()) {
        return;
    }
    player_->stop();
    state_.library.position = 0.0;
    state_.library.playing = player_is_active(*player_);
}

void LumeApp::seek_playback(double seconds)
{
    const auto duration = current_video_duration();
    if (!duration || stream_cannot_seek()) {
        return;
    }
    state_.library.position = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, *duration);
    player_->seek_to_ms(static_cast<std::int64_t>(std::llround(state_.library.position * 1000.0)));
    skip_segments();
    autoplay_next();
}

void LumeApp::share_video(std::string_view video_id)
{
    // The sample catalogue's videos (the window before the services start, the
    // demonstrations) are made up: there is no page of theirs to link to.
    if (!state_.live) {
        state_.library.push_notice(
            "This is a sample video: it has no link to share", model::NoticeTone::Info);
        return;
    }
    const std::string link = fmt::format("{}{}", kShortLinkPrefix, video_id);
    if (auto copied = orvo_ui::text_selection::clipboard_copy(link); !copied) {
        logger()->warn("could not copy the share link: {}", copied.error().message);
        state_.library.push_notice("The link could not be copied");
    } else {
        state_.library.push_notice(fmt::format("Link copied: {}", link), model::NoticeTone::Done);
    }
}

bool LumeApp::has_current_video_controls() const
{
    return action_tree::current_video(state_.library, state_.screen()) != nullptr;
}

bool LumeApp::pair_device(std::string invite)
{
    if (!services_.device_sync().pair(std::move(invite))) {
        state_.library.push_notice("Device pairing is busy or unavailable");
        return false;
    }
    return true;
}

bool LumeApp::sync_devices()
{
    if (!offer_library_to_devices()) {
        state_.library.push_notice("Device sync is busy or unavailable");
        return false;
    }
    return true;
}

bool LumeApp::offer_library_to_devices()
{
    const bool sent = services_.device_sync().send(device_sync::SyncCommand {
        device_sync::SyncCommand::Sync {device_sync::SyncSnapshot::capture(state_.library)}});
    // What the devices send back is weighed against the library's channels by their keys: the
    // lookup is built now, with the snapshot, rather than in the frame the pull arrives in.
    static_cast<void>(state_.library.channel_entries());
    return sent;
}

bool LumeApp::approve_device(std::string peer_id)
{
    if (!services_.device_sync().approve(std::move(peer_id))) {
        state_.library.push_notice("Could not queue device approval");
        return false;
    }
    return true;
}

bool LumeApp::revoke_device(std::string peer_id)
{
    if (!services_.device_sync().revoke(std::move(peer_id))) {
        state_.library.push_notice("Could not queue device revocation");
        return false;
    }
    return true;
}

std::expected<void, std::string> LumeApp::revoke_device_answered(std::string peer_id)
{
    auto revoked = services_.device_sync().revoke_and_wait(std::move(peer_id), kOutsideRevokeWait);
    if (!revoked) {
        state_.library.push_notice(revoked.error());
    }
    set_dirty();
    return revoked;
}

bool LumeApp::record_history(std::string_view video_id)
{
    const std::string id(video_id);
    const std::uint64_t now = now_ms();
    std::optional<history_store::HistoryVideoDetails> details;
    if (const auto* video = state_.library.video(id)) {
        details = history_details(*video);
    }
    if (!apply_history_action(history_store::OwnerHistoryAction::SetEntry {id, now, true,
            fmt::format("{}:watch:{}:{}", state_.library.profile, id, now), std::move(details)})) {
        return false;
    }
    state_.library.record_watched(id);
    return true;
}

bool LumeApp::remove_history(std::string_view video_id)
{
    const std::string id(video_id);
    const std::uint64_t now = now_ms();
    if (!apply_history_action(history_store::OwnerHistoryAction::SetEntry {
            id, now, false, fmt::format("{}:remove:{}:{}", state_.library.profile, id, now)})) {
        return false;
    }
    state_.library.history.erase(id);
    return true;
}

void LumeApp::clear_history()
{
    if (state_.library.history.empty()) {
        // Nothing to lose: no question.
        clear_history_now();
        return;
    }
    ask_first(
        screens::Confirmation {"Clear watch history?",
            "Every video in this profile's watch history is removed, here and on the devices it syncs with. "
            "This cannot be undone.",
            "Clear history"},
        [this] { clear_history_now(); });
}

void LumeApp::ask_first(screens::Confirmation confirmation, std::function<void()> proceed)
{
    // The dialog takes the keyboard and the pointer; the palette would sit under it.
    // A question asked from the palette hands the focus back where the palette would have.
    if (state_.library.palette_open && !state_.confirmation) {
        view_.question_opener = std::exchange(view_.palette_opener, std::nullopt);
    }
    state_.library.palette_open = false;
    state_.confirmation = std::move(confirmation);
    state_.on_confirm = std::move(proceed);
    // The safe answer holds the focus: Enter as the dialog opens changes nothing.
    if (!view_.question_opener) {
        view_.question_opener = focused_id();
    }
    view_.focus_request = {std::string(screens::kConfirmCancelId)};
    set_dirty();
}

bool LumeApp::clear_history_now()
{
    const std::uint64_t now = now_ms();
    if (!apply_history_action(history_store::OwnerHistoryAction::Clear {
            now, fmt::format("{}:clear:all:{}", state_.library.profile, now)})) {
        return false;
    }
    state_.library.history.clear();
    // Said once the clear is in the file (`AppState::poll_saving`), never beside a failing write.
    state_.clear_to_confirm = state_.history.store_mark();
    return true;
}

} // namespace app
