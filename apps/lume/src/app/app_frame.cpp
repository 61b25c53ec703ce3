// The per-frame pump of the application: the shared document, device sync, the local
// history, the player, and what the frame loop asks of the root widget.

#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "model/screen_info.hpp"
#include "model/service_link.hpp"
#include "model/settings.hpp"
#include "model/sponsor_category.hpp"
#include "orvo/base/text.hpp"
#include "orvo/ui/scene/scene.hpp"
#include "screens/watch.hpp"
#include "sync/import_plan.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace app {
namespace {

constexpr std::int64_t kAutoplayLeadMs = 250;
// How many history changes a device import may leave for the writer before it waits: what is
// not yet written is applied again when the writer replaces the document.
constexpr std::size_t kImportAheadOfWriter = 1000;

// The page's own name for what it shows (the video, creator or playlist title, the query),
// else the screen's title.
std::string screen_title(const model::Library& library, const model::Screen& screen)
{
    const std::string_view title = model::screen_info(screen.kind).title;
    switch (screen.kind) {
    case model::Screen::Kind::Watch:
        if (const auto* video = library.video(screen.text)) {
            // The title the page shows: the community title when those are on.
            return video->display_title(library.settings.dearrow && library.settings.dearrow_titles);
        }
        break;
    case model::Screen::Kind::Channel:
        if (const auto* channel = library.channel(screen.text)) {
            return channel->name;
        }
        break;
    case model::Screen::Kind::Playlist:
        if (const auto* playlist = library.playlist(screen.text)) {
            return playlist->title;
        }
        break;
    case model::Screen::Kind::Search:
        return fmt::format("{} for {}", title, screen.text);
    default:
        break;
    }
    return std::string(title);
}

} // namespace

void LumeApp::sync(orvo_ui::widget::FrameContext& ctx)
{
    services_.install_wake(ctx.wake);
    state_.install_wake(ctx.wake);
    view_.scale = ctx.theme.scale;
    advance_demo_playback();
    // What an outside caller had dispatched after the last frame is in the library before the
    // document is looked at.
    mirror_dispatched_actions();

    if (state_.poll_saving()) {
        set_dirty();
    }
    if (state_.read_library_document()) {
        set_dirty();
    }
    if (!state_.first_sync_sent) {
        state_.first_sync_sent = true;
        static_cast<void>(offer_library_to_devices());
    }
    auto polled = services_.device_sync().poll_events();
    if (polled.changed) {
        set_dirty();
        if (state_.follow_device_saving(services_.device_sync().status().save_failure.has_value())) {
            set_dirty();
        }
    }
    const bool pull_arrived = state_.pulled_batches.empty() && !polled.pulled.empty();
    for (auto& pulled : polled.pulled) {
        state_.pulled_batches.push_back(std::move(pulled));
    }
    if (pull_arrived) {
        // The frame a pull arrives in makes sure of the channel lookups its plans read (built
        // when the library was offered, unless the subscriptions changed otherwise since), which
        // a long library takes a while for; the batches follow from the next frame.
        static_cast<void>(state_.library.channel_entries());
    } else if (!state_.pulled_batches.empty() && !import_waits_for_writer()) {
        // One batch a frame: a long history arrives over many short frames, and no faster than
        // the history's writer keeps up with, so that what it has yet to write stays short.
        auto batch = std::move(state_.pulled_batches.front());
        state_.pulled_batches.pop_front();
        apply_pulled_snapshot(batch.snapshot, batch.pass);
    }
    answer_device_sync();
    if (polled.snapshot_wanted) {
        // The periodic re-sync offers the library as it is now.
        static_cast<void>(offer_library_to_devices());
    }
    if (state_.read_library_document()) {
        set_dirty();
    }
    if (state_.run_legacy_migration()) {
        set_dirty();
    }
    if (state_.sync_history_from_store()) {
        set_dirty();
    }
    if (state_.live && !state_.trending_requested) {
        state_.trending_requested = true;
        request_trending();
    }
    // Intents queued outside an input event: the actions of assistive technology.
    if (carry_out_queued_intents()) {
        set_dirty();
    }
    ask_for_missing_videos();
    advance_player_goal(ctx);
    sync_player_with_screen();
    if (state_.library.palette_open) {
        if (state_.follow_palette_text()) {
            set_dirty();
        }
        follow_palette_focus();
    }
    if (view_.tree) {
        view_.tree->sync(ctx);
    }
    pump_media_controls();
    if (player_->take_retry_request()) {
        retry_stream();
    }
    apply_player_setting_changes();
    sync_playback_state();
    if (state_.expire_notices()) {
        set_dirty();
    }
}

std::optional<orvo_ui::widget::Deadline> LumeApp::next_wake_deadline() const
{
    auto soonest = state_.next_notice_expiry();
    // A page waiting for a request shows its failure at its deadline, also when nothing wakes
    // the loop before.
    if (const auto due = services_.next_request_deadline(); due && (!soonest || *due < *soonest)) {
        soonest = due;
    }
    // Videos the library lacks are asked for again once the pause after a failure ends.
    if (const auto resume = state_.video_lookups.paused_until(); resume && (!soonest || *resume < *soonest)) {
        soonest = resume;
    }
    // Another window's changes and the writers' reports need no wake-up here: the writers look
    // at their files while idle and wake the loop when they bring something. An application with
    // files to keep still wakes once a second, so that the loop sees a hang-up while idle.
    if (state_.action_host->path() || state_.history.writes_in_background()) {
        const auto look = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        if (!soonest || look < *soonest) {
            soonest = look;
        }
    }
    if (view_.tree) {
        if (const auto inner = view_.tree->next_wake_deadline(); inner && (!soonest || *inner < *soonest)) {
            soonest = inner;
        }
    }
    return soonest;
}

void LumeApp::apply_player_setting_changes()
{
    for (const auto& change : player_->take_setting_changes()) {
        if (change.id != "resolution" || change.choice >= model::preferred_qualities.size()) {
            continue;
        }
        const std::string quality(model::preferred_qualities[change.choice]);
        if (state_.library.settings.preferred_quality == quality) {
            continue;
        }
        // Kept in the shared document like a choice made in the settings.
        change_library(actions::LumeAction::SetPreferredQuality {quality});
    }
}

void LumeApp::sync_playback_state()
{
    const auto& screen = state_.screen();
    if (screen.kind != model::Screen::Kind::Watch || !state_.stream_video
        || *state_.stream_video != screen.text) {
        return;
    }
    const auto& playback = player_->state().playback;
    const std::int64_t position_ms = playback.position_ms;
    const std::int64_t duration_ms = playback.duration_ms.value_or(0);
    const bool playing = player_is_active(*player_);
    if (state_.library.playing != playing) {
        state_.library.playing = playing;
        set_dirty();
    }
    if (state_.resume_at) {
        // A stream asked for again starts from its beginning: once it plays, it is moved to
        // where the last one stopped, or the viewer is told it cannot be.
        if (!playback.has_source || playback.error || playback.wait != orvo::media::StreamWait::None
            || position_ms <= 0) {
            return;
        }
        const double at = *state_.resume_at;
        state_.resume_at.reset();
        if (playback.can_seek) {
            player_->seek_to_ms(ms_at_or_after(at));
            state_.library.position = at;
            logger()->info("resumed the stream of {} at {:.1f} s", screen.text, at);
        } else {
            state_.library.push_notice(
                fmt::format("This stream can't jump to {}, so it plays from the start", timecode(at)),
                model::NoticeTone::Info);
            set_dirty();
        }
        return;
    }
    // A stream that failed keeps the place it stopped at, for Try again.
    if (playback.error) {
        return;
    }
    // The position changes every frame while playing; the player draws it itself, so it
    // does not rebuild the page.
    state_.library.position = static_cast<double>(position_ms) / 1000.0;
    fit_segments_to_stream(duration_ms);
    if (const auto* video = state_.library.video(screen.text); video != nullptr && video->duration <= 0) {
        // The page drew the marks before the stream told its length; an unchanged set
        // changes nothing.
        player_->set_sponsor_marks(
            screens::segment_marks(state_.library, *video, static_cast<double>(duration_ms) / 1000.0));
    }
    if (skip_segments()) {
        set_dirty();
    }

    std::optional<double> active;
    if (state_.library.settings.sponsorblock) {
        if (const auto* video = state_.library.video(screen.text)) {
            for (const auto& segment : video->sponsor) {
                if (state_.library.settings.segment_mode(segment.category) == model::SegmentMode::Show
                    && segment.start <= state_.library.position && state_.library.position < segment.end) {
                    active = segment.end;
                    break;
                }
            }
        }
    }
    if (active != state_.active_segment) {
        state_.active_segment = active;
        set_dirty();
    }
    const bool near_end = duration_ms > 0 && position_ms + kAutoplayLeadMs + 1 > duration_ms;
    if ((near_end || playback.ended) && autoplay_next(true)) {
        set_dirty();
    }
}

void LumeApp::apply_pulled_snapshot(const device_sync::SyncSnapshot& snapshot, std::uint64_t pass)
{
    // Decided first, then applied together: one hand-over to the library's writer and one
    // history write for the whole snapshot.
    std::vector<actions::LumeAction> library_actions;
    std::vector<history_store::OwnerHistoryAction> history_actions;
    // The plan weighs the pulled entries against every record of the history, removed and
    // cleared ones included: the mirror holds them, read whole only when the history changed
    // elsewhere.
    if (state_.sync_history_from_store()) {
        set_dirty();
    }
    auto plan = device_sync::plan_import(snapshot, state_.library, state_.history_mirror.reading(), now_ms());
    // Each change keeps the time the device made it, so that it weighs against the user's own
    // changes, here and on other devices, by when it happened rather than when it arrived.
    auto changed_at = [&](const std::string& entry) -> std::optional<std::int64_t> {
        auto found = plan.changed_at.find(entry);
        return found == plan.changed_at.end() ? std::nullopt : std::optional(found->second);
    };
    for (auto& link : plan.subscribe) {
        auto time = changed_at(link);
        library_actions.emplace_back(actions::LumeAction::SetSubscription {std::move(link), true, time});
    }
    for (auto& entry : plan.unsubscribe) {
        auto time = changed_at(entry);
        library_actions.emplace_back(actions::LumeAction::SetSubscription {std::move(entry), false, time});
    }
    for (auto& entry : plan.history) {
        history_actions.emplace_back(std::move(entry));
    }

    if (snapshot.settings) {
        const auto& pulled = *snapshot.settings;
        for (const auto flag : model::all_setting_flags) {
            if (pulled.flag(flag) != state_.library.settings.flag(flag)) {
                library_actions.emplace_back(actions::LumeAction::SetSetting {flag, pulled.flag(flag)});
            }
        }
        if (model::is_preferred_quality(pulled.preferred_quality)
            && pulled.preferred_quality != state_.library.settings.preferred_quality) {
            library_actions.emplace_back(actions::LumeAction::SetPreferredQuality {pulled.preferred_quality});
        }
        for (const auto category : model::all_sponsor_categories) {
            const auto key = std::string(model::category_key(category));
            const auto theirs = pulled.sponsor_categories.find(key);
            if (theirs == pulled.sponsor_categories.end()) {
                continue;
            }
            const auto ours = state_.library.settings.sponsor_categories.find(key);
            if (ours == state_.library.settings.sponsor_categories.end() || ours->second != theirs->second) {
                library_actions.emplace_back(
                    actions::LumeAction::SetSponsorCategory {category, theirs->second});
            }
        }
    }
    const std::size_t written = state_.write_history(history_actions);
    // A history that could not be opened keeps nothing; a store that writes before it answers
    // failed when it took nothing; one with a writer thread reports its failures later. An entry
    // the history refuses would be refused again, and is not waited for.
    const bool watches_failed = !state_.history_opened
        || (written < history_actions.size() && !state_.history.writes_in_background());
    const bool history_changed = !history_actions.empty();
    if (state_.change_library(library_actions, AppState::ChangeOrigin::Device) > 0 || history_changed) {
        set_dirty();
    }
    if (pass != 0) {
        state_.pending_imports.push_back(AppState::PendingImport {
            pass, state_.history.store_mark(), state_.action_host->store_mark(), watches_failed});
    }
}

bool LumeApp::import_waits_for_writer() const
{
    // The writer's report wakes the loop when it has written. While its writes fail the batches
    // go on, to be answered as not stored, rather than wait for a disk that may not come back.
    return state_.history.unwritten() >= kImportAheadOfWriter && !state_.save_trouble.history;
}

void LumeApp::answer_device_sync()
{
    // What the writers stored of each imported batch, once they have it on disk or fail to
    // write it. The worker hears of every batch, in order; an answer its queue cannot take now
    // waits for a later frame.
    for (auto& answer : state_.settle_imports()) {
        state_.unsent_answers.push_back(answer);
    }
    while (!state_.unsent_answers.empty()) {
        if (!services_.device_sync().send(device_sync::SyncCommand {state_.unsent_answers.front()})) {
            if (!services_.device_sync().available()) {
                state_.unsent_answers.clear();
            }
            break;
        }
        state_.unsent_answers.pop_front();
    }
}

bool LumeApp::take_structure_dirty()
{
    const bool was_dirty = std::exchange(view_.dirty, false);
    const bool replies = drain_fetch_replies();
    const bool view = view_.tree && view_.tree->take_structure_dirty();
    return was_dirty || replies || view;
}

bool LumeApp::needs_redraw() const
{
    return view_.dirty || images_pending() || !view_.tree || view_.tree->needs_redraw();
}

void LumeApp::collect_damage(std::vector<orvo_ui::Rect>& damage) const
{
    if (view_.dirty || images_pending() || !view_.tree) {
        damage.push_back(view_.viewport);
        return;
    }
    view_.tree->collect_damage(damage);
}

bool LumeApp::needs_idle_sync() const
{
    // With the frame loop's wake-up every worker wakes the loop when it sends, so the loop
    // may sleep; without one (no loop yet) the application is polled instead.
    if (services_.has_wake()) {
        return false;
    }
    return services_.has_fetch_worker() || images_pending();
}

bool LumeApp::needs_animation_frame() const
{
    if (demo_.goal) {
        return true;
    }
    const auto& screen = state_.screen();
    if (state_.live && screen.kind == model::Screen::Kind::Watch && state_.player_video == screen.text
        && state_.stream_video == screen.text && player_is_active(*player_) && !player_->ring_turning()) {
        return true;
    }
    if (images_pending() && !services_.has_wake()) {
        return true;
    }
    // Batches of pulled device data wait for the next frames, as does an answer the worker
    // could not take yet.
    if ((!state_.pulled_batches.empty() && !import_waits_for_writer()) || !state_.unsent_answers.empty()) {
        return true;
    }
    return view_.tree && view_.tree->needs_animation_frame();
}

bool LumeApp::is_layout_dirty() const
{
    return !view_.tree || view_.tree->is_layout_dirty();
}

void LumeApp::mark_drawn()
{
    if (view_.tree) {
        view_.tree->mark_drawn();
    }
}

void LumeApp::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    scene.fill_rounded_rect(view_.viewport, 0.0, orvo_ui::scene::Paint(ctx.theme.background));
    if (view_.tree) {
        view_.tree->draw(scene, ctx);
    }
}

void LumeApp::draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    scene.fill_rounded_rect(view_.viewport, 0.0, orvo_ui::scene::Paint(ctx.theme.background));
    if (view_.tree) {
        view_.tree->draw_with_presence(scene, ctx);
    }
}

std::optional<orvo_ui::widget::AccessNode> LumeApp::accessibility() const
{
    orvo_ui::widget::AccessNode node;
    node.role = orvo_ui::widget::Role::Window;
    // The window title is one line, and a title's direction override must not flip "Lume".
    node.name = fmt::format("Lume — {}", orvo::text::one_line(screen_title(state_.library, state_.screen())));
    node.description = state_.library.live ? "Privacy-respecting video client; live catalogue"
                                           : "Privacy-respecting video client; offline";
    node.busy = state_.library.trending_loading || state_.library.searching;
    node.bounds = view_.viewport;
    if (!state_.library.notices.empty()) {
        node.status = state_.library.notices.front();
    }
    return node;
}

} // namespace app
