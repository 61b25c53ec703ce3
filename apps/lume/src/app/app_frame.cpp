// The per-frame pump of the application: the shared document, device sync, the local
// history, the player, and what the frame loop asks of the root widget.

#include "actions/read_library_document.hpp"
#include "app/log.hpp"
#include "app/lume_app.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/legacy_migration.hpp"
#include "model/screen_info.hpp"
#include "model/service_link.hpp"
#include "model/settings.hpp"
#include "model/sponsor_category.hpp"
#include "sync/import_plan.hpp"
#include "orvo/ui/scene/scene.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace app {
namespace {

constexpr std::int64_t kAutoplayLeadMs = 250;
constexpr std::chrono::milliseconds kMigrationFirstBackoff {1000};
constexpr std::chrono::milliseconds kMigrationMaxBackoff {300'000};

// The page's own name for what it shows (the video, creator or playlist title, the query),
// else the screen's title.
std::string screen_title(const model::Library& library)
{
    const auto& screen = library.screen;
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

bool LumeApp::read_library_document()
{
    if (!actions::read_library_document(library_, actions_->document())) {
        return false;
    }
    palette_index_.mark_stale();
    return true;
}

void LumeApp::sync(orvo_ui::widget::FrameContext& ctx)
{
    install_wake(ctx.wake);
    scale_ = ctx.theme.scale;
    advance_demo_playback();

    if (read_library_document()) {
        set_dirty();
    }
    if (!first_sync_sent_) {
        first_sync_sent_ = true;
        static_cast<void>(services_.device_sync().send(
            device_sync::SyncCommand {device_sync::SyncCommand::Sync {device_sync::SyncSnapshot::capture(library_)}}));
    }
    auto polled = services_.device_sync().poll_events();
    if (polled.changed) {
        set_dirty();
    }
    for (const auto& snapshot : polled.pulled) {
        apply_pulled_snapshot(snapshot);
    }
    if (polled.snapshot_wanted) {
        // The periodic re-sync offers the library as it is now.
        static_cast<void>(services_.device_sync().send(
            device_sync::SyncCommand {device_sync::SyncCommand::Sync {device_sync::SyncSnapshot::capture(library_)}}));
    }
    if (read_library_document()) {
        set_dirty();
    }
    run_legacy_migration();
    const auto written = history_.poll(history_actions_);
    if (written.failed) {
        library_.history_error = std::string(kHistorySaveErrorText);
        set_dirty();
    }
    if (sync_history_from_store()) {
        set_dirty();
    }
    if (live_ && !trending_requested_) {
        trending_requested_ = true;
        request_trending();
    }
    advance_player_goal(ctx);
    sync_player_with_screen();
    if (library_.palette_open) {
        auto text = orvo_ui::local_state::local_state_text(palette_cell_);
        if (text != library_.palette_query) {
            library_.palette_query = std::move(text);
            palette_selection_ = 0;
            set_dirty();
        }
        follow_palette_focus();
    }
    if (view_) {
        view_->sync(ctx);
    }
    player_->pump_media_controls();
    apply_player_setting_changes();
    sync_playback_state();
    if (expire_notices()) {
        set_dirty();
    }
}

bool LumeApp::expire_notices()
{
    const auto now = std::chrono::steady_clock::now();
    const auto& notices = library_.notices;
    // Notices arrive at the front and fall off the back: the known ones follow the new ones.
    std::size_t fresh = notices.size();
    for (std::size_t n = 0; n <= notices.size(); ++n) {
        bool follows = true;
        for (std::size_t i = n; i < notices.size() && follows; ++i) {
            follows = i - n < notice_stamps_.size() && notices[i] == notice_stamps_[i - n].text;
        }
        if (follows) {
            fresh = n;
            break;
        }
    }
    std::vector<NoticeStamp> stamps;
    stamps.reserve(notices.size());
    for (std::size_t i = 0; i < notices.size(); ++i) {
        stamps.push_back(NoticeStamp {notices[i], i < fresh ? now : notice_stamps_[i - fresh].shown});
    }
    bool changed = fresh > 0 || stamps.size() != notice_stamps_.size();
    while (!stamps.empty() && stamps.back().shown + notice_lifetime_ <= now) {
        stamps.pop_back();
        library_.notices.pop_back();
        changed = true;
    }
    notice_stamps_ = std::move(stamps);
    return changed;
}

std::optional<orvo_ui::widget::Deadline> LumeApp::next_wake_deadline() const
{
    std::optional<orvo_ui::widget::Deadline> soonest;
    for (const auto& stamp : notice_stamps_) {
        const auto at = stamp.shown + notice_lifetime_;
        if (!soonest || at < *soonest) {
            soonest = at;
        }
    }
    if (view_) {
        if (const auto inner = view_->next_wake_deadline(); inner && (!soonest || *inner < *soonest)) {
            soonest = inner;
        }
    }
    return soonest;
}

void LumeApp::run_legacy_migration()
{
    if (history_store::legacy_migration_done(history_.document())) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (migration_retry_at_ && now < *migration_retry_at_) {
        return;
    }
    const auto outcome
        = history_store::migrate_legacy_history(history_, history_actions_, actions_->document(), library_.profile);
    switch (outcome) {
    case history_store::LegacyMigrationOutcome::AlreadyDone:
        return;
    case history_store::LegacyMigrationOutcome::Completed:
        migration_retry_at_.reset();
        set_dirty();
        return;
    case history_store::LegacyMigrationOutcome::PersistenceDisabled:
    case history_store::LegacyMigrationOutcome::NoLegacyHistory:
    case history_store::LegacyMigrationOutcome::Incomplete:
        break;
    }
    // It cannot complete now; try again later, less and less often, and say so once.
    migration_backoff_ = migration_backoff_.count() == 0 ? kMigrationFirstBackoff
                                                         : std::min(migration_backoff_ * 2, kMigrationMaxBackoff);
    migration_retry_at_ = now + migration_backoff_;
    if (outcome != history_store::LegacyMigrationOutcome::NoLegacyHistory && !migration_reported_) {
        migration_reported_ = true;
        logger()->warn("the legacy watch history could not be moved to the local history yet; retrying later");
    }
}

bool LumeApp::sync_history_from_store()
{
    const auto& doc = history_.document();
    const auto maps = history_store::owner_history_maps(doc);
    std::map<std::string, std::uint64_t> entries;
    if (!maps.empty()) {
        const auto reading = history_store::read_history_maps(doc, maps);
        for (const auto& [video_id, record] : reading.records) {
            if (reading.is_visible(record)) {
                entries.emplace(video_id, record.watched_at_ms);
            }
        }
    }
    const auto before = library_.history;
    library_.set_history(entries);
    return before != library_.history;
}

void LumeApp::apply_player_setting_changes()
{
    for (const auto& change : player_->take_setting_changes()) {
        if (change.id != "resolution" || change.choice >= model::preferred_qualities.size()) {
            continue;
        }
        const std::string quality(model::preferred_qualities[change.choice]);
        if (library_.settings.preferred_quality == quality) {
            continue;
        }
        // Kept in the shared document like a choice made in the settings, so that the next
        // mirror of the document does not take it back.
        dispatch_library_action(actions::LumeAction::SetPreferredQuality {quality});
        library_.settings.preferred_quality = quality;
        set_dirty();
    }
}

void LumeApp::sync_playback_state()
{
    const auto& screen = library_.screen;
    if (screen.kind != model::Screen::Kind::Watch || !stream_video_ || *stream_video_ != screen.text) {
        return;
    }
    const auto& playback = player_->state().playback;
    const std::int64_t position_ms = playback.position_ms;
    const std::int64_t duration_ms = playback.duration_ms.value_or(0);
    const bool playing = player_is_active(*player_);
    if (library_.playing != playing) {
        library_.playing = playing;
        set_dirty();
    }
    // The position changes every frame while playing; the player draws it itself, so it
    // does not rebuild the page.
    library_.position = static_cast<double>(position_ms) / 1000.0;
    fit_segments_to_stream(duration_ms);
    if (skip_segments()) {
        set_dirty();
    }

    std::optional<double> active;
    if (library_.settings.sponsorblock) {
        if (const auto* video = library_.video(screen.text)) {
            for (const auto& segment : video->sponsor) {
                if (library_.settings.segment_mode(segment.category) == model::SegmentMode::Show
                    && segment.start <= library_.position && library_.position < segment.end) {
                    active = segment.end;
                    break;
                }
            }
        }
    }
    if (active != active_segment_) {
        active_segment_ = active;
        set_dirty();
    }
    const bool near_end = duration_ms > 0 && position_ms + kAutoplayLeadMs + 1 > duration_ms;
    if ((near_end || playback.ended) && autoplay_next(true)) {
        set_dirty();
    }
}

void LumeApp::apply_pulled_snapshot(const device_sync::SyncSnapshot& snapshot)
{
    // Decided first, then applied together: one hand-over to the library's writer and one
    // history write for the whole snapshot.
    std::vector<actions::LumeAction> library_actions;
    std::vector<history_store::OwnerHistoryAction> history_actions;
    const auto& doc = history_.document();
    auto plan = device_sync::plan_import(
        snapshot, library_, history_store::read_history_maps(doc, history_store::owner_history_maps(doc)), now_ms());
    for (auto& link : plan.subscribe) {
        library_actions.emplace_back(actions::LumeAction::SetSubscription {std::move(link), true});
    }
    for (auto& entry : plan.unsubscribe) {
        library_actions.emplace_back(actions::LumeAction::SetSubscription {std::move(entry), false});
    }
    for (auto& entry : plan.history) {
        history_actions.emplace_back(std::move(entry));
    }

    if (snapshot.settings) {
        const auto& pulled = *snapshot.settings;
        for (const auto flag : model::all_setting_flags) {
            if (pulled.flag(flag) != library_.settings.flag(flag)) {
                library_actions.emplace_back(actions::LumeAction::SetSetting {flag, pulled.flag(flag)});
            }
        }
        if (model::is_preferred_quality(pulled.preferred_quality)
            && pulled.preferred_quality != library_.settings.preferred_quality) {
            library_actions.emplace_back(actions::LumeAction::SetPreferredQuality {pulled.preferred_quality});
        }
        for (const auto category : model::all_sponsor_categories) {
            const auto key = std::string(model::category_key(category));
            const auto theirs = pulled.sponsor_categories.find(key);
            if (theirs == pulled.sponsor_categories.end()) {
                continue;
            }
            const auto ours = library_.settings.sponsor_categories.find(key);
            if (ours == library_.settings.sponsor_categories.end() || ours->second != theirs->second) {
                library_actions.emplace_back(actions::LumeAction::SetSponsorCategory {category, theirs->second});
            }
        }
    }
    const bool history_changed = apply_history_actions(history_actions);
    if (apply_pulled_sync_actions(library_actions) > 0 || history_changed) {
        set_dirty();
    }
}

bool LumeApp::take_structure_dirty()
{
    const bool was_dirty = std::exchange(dirty_, false);
    const bool replies = drain_fetch_replies();
    const bool view = view_ && view_->take_structure_dirty();
    return was_dirty || replies || view;
}

bool LumeApp::needs_redraw() const
{
    return dirty_ || images_pending() || !view_ || view_->needs_redraw();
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
    if (player_goal_) {
        return true;
    }
    const auto& screen = library_.screen;
    if (live_ && screen.kind == model::Screen::Kind::Watch && player_video_ == screen.text
        && stream_video_ == screen.text && player_is_active(*player_)) {
        return true;
    }
    if (images_pending() && !services_.has_wake()) {
        return true;
    }
    return view_ && view_->needs_animation_frame();
}

bool LumeApp::is_layout_dirty() const
{
    return !view_ || view_->is_layout_dirty();
}

void LumeApp::mark_drawn()
{
    if (view_) {
        view_->mark_drawn();
    }
}

void LumeApp::draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    scene.fill_rounded_rect(viewport_, 0.0, orvo_ui::scene::Paint(ctx.theme.background));
    if (view_) {
        view_->draw(scene, ctx);
    }
}

void LumeApp::draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx)
{
    scene.fill_rounded_rect(viewport_, 0.0, orvo_ui::scene::Paint(ctx.theme.background));
    if (view_) {
        view_->draw_with_presence(scene, ctx);
    }
}

std::optional<orvo_ui::widget::AccessNode> LumeApp::accessibility() const
{
    orvo_ui::widget::AccessNode node;
    node.role = orvo_ui::widget::Role::Window;
    node.name = fmt::format("Lume — {}", screen_title(library_));
    node.description = library_.live ? "Privacy-respecting video client; live catalogue"
                                     : "Privacy-respecting video client; offline";
    node.busy = library_.trending_loading || library_.searching;
    node.bounds = viewport_;
    if (!library_.notices.empty()) {
        node.status = library_.notices.front();
    }
    return node;
}

} // namespace app
