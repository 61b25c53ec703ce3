// Demonstration, screenshot and test states: each sets the application up as a still shot,
// a benchmark or a test wants it, before the first frame.

#include "app/lume_app.hpp"
#include "orvo/media/media_engine.hpp"
#include "orvo/runtime/first_frame_gate.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "sample/catalogue.hpp"

#include <algorithm>

namespace app {
namespace {

// The stream that `start_demo_playback` and `with_paused_player` open. Seeking and playing happen
// only when opening it succeeds.
constexpr std::string_view kDemoStreamUrl = "https://media.lume-demo.invalid/clip.mp4";
// The Watch screen's video when the library holds no videos. Otherwise the library's first video
// is used.
constexpr std::string_view kDemoVideo = "vid_donut";
// The demonstration starts 45 s in, inside a sponsor segment that it shows rather than
// skips, so that the segment's skip button is on screen.
constexpr std::int64_t kDemoPositionMs = 45'000;
// This segment and `kDemoSegmentEnd` span 40–75 s, so the 45 s start point falls inside it.
constexpr double kDemoSegmentStart = 40.0;
constexpr double kDemoSegmentEnd = 75.0;

} // namespace

// Each `with_` setter answers `*this`, so setups can be chained before the first frame.
LumeApp& LumeApp::with_viewport(double width, double height)
{
    view_.set_viewport(width, height);
    return *this;
}

// The profile is saved before the library is replaced and put back afterwards, so only the
// catalogue is emptied. The palette index is marked stale because it was built from the old
// library.
LumeApp& LumeApp::with_empty_library()
{
    auto profile = state_.library.profile;
    state_.library = sample::empty_library();
    state_.want_mirrors();
    state_.palette_index.mark_stale();
    state_.library.profile = std::move(profile);
    state_.library.connection = "offline — network unavailable";
    return *this;
}

// Same swap as `with_empty_library`, but it leaves the palette index and the connection text alone
// and marks trending as loading.
LumeApp& LumeApp::with_loading()
{
    auto profile = state_.library.profile;
    state_.library = sample::empty_library();
    state_.want_mirrors();
    state_.library.profile = std::move(profile);
    state_.library.trending_loading = true;
    return *this;
}

// The settings scroll offset depends on whether the viewport is narrower than `narrow_width`.
LumeApp& LumeApp::with_device_demo()
{
    with_screen(model::Screen::settings());
    services_.install_device_sync(DeviceSyncHandle::sample());
    const double offset = view_.viewport.width() < view_.narrow_width ? 1330.0 : 930.0;
    *view_.offset_cell("settings") = offset;
    return *this;
}

// The query goes both into the library and into the palette's text cell, and the focus request
// puts the keyboard in the palette input.
LumeApp& LumeApp::with_palette(std::string query)
{
    state_.library.palette_open = true;
    state_.library.palette_query = query;
    view_.focus_request = {"palette_input"};
    static_cast<void>(orvo_ui::local_state::publish_text(state_.palette_cell, std::move(query)));
    return *this;
}

// With no videos, the screen names `kDemoVideo` and no segment or sponsor mode is set. The segment
// goes to the front of the video's list, and the Sponsor category is set to Show so the segment is
// shown rather than skipped.
LumeApp& LumeApp::with_play_demo()
{
    const std::string id
        = state_.library.videos.empty() ? std::string(kDemoVideo) : state_.library.videos.front().id;
    with_screen(model::Screen::watch(id));
    if (!state_.library.videos.empty()) {
        state_.library.videos.update(id, [](model::Video& video) {
            video.sponsor.insert(video.sponsor.begin(),
                model::Segment {.category = model::SponsorCategory::Sponsor,
                    .start = kDemoSegmentStart,
                    .end = kDemoSegmentEnd,
                    .votes = 0});
        });
        change_library(actions::LumeAction::SetSponsorCategory {
            model::SponsorCategory::Sponsor, model::SegmentMode::Show});
    }
    // The stream is marked as this video's with no engine wanted, so the player set up here is
    // kept.
    engine_wanted_ = false;
    state_.player_video = id;
    state_.stream_video = id;
    // Starting the media framework and its pipeline takes several times as long as the
    // whole first frame: in a window the page shows first and playback starts right after.
    // Until then the player shows what playback will report once it runs.
    if (orvo::first_frame_pending()) {
        // `pending` hands the real start to `advance_demo_playback`. Meanwhile a player with no
        // engine reports playing at 45 s.
        demo_.pending = true;
        orvo_ui::widget::VideoPlayerState starting;
        starting.playback.playing = true;
        starting.playback.position_ms = kDemoPositionMs;
        starting.playback.has_source = true;
        player_ = std::make_shared<orvo_ui::widget::VideoPlayer>(
            orvo_ui::widget::VideoPlayer::with_engine(std::move(starting), std::nullopt));
        player_->reveal_controls();
    } else {
        start_demo_playback(make_engine(PlayerEngine::Synthesized));
    }
    return *this;
}

// With no engine, the player keeps the one it has. A failed open leaves it unseeked and not
// playing.
void LumeApp::start_demo_playback(std::optional<orvo::media::MediaEngine> engine)
{
    demo_.pending = false;
    if (engine) {
        player_->set_engine(std::move(*engine));
    }
    if (player_->open(orvo::media::MediaSource::from_url(std::string(kDemoStreamUrl)))) {
        player_->seek_to_ms(kDemoPositionMs);
        player_->play();
        player_->reveal_controls();
    }
}

// Runs each frame while `pending` is set and moves through stages. While the first frame is
// pending, it only asks once for a wake. It then starts a thread that makes the engine. Finally,
// it polls that thread's future without blocking and starts playback once the engine is ready.
void LumeApp::advance_demo_playback()
{
    if (!demo_.pending) {
        return;
    }
    if (orvo::first_frame_pending()) {
        // `wake_sent` limits the wake to one call, however many frames pass before the first is
        // shown.
        if (services_.has_wake() && !demo_.wake_sent) {
            // Another frame right after the first one is shown.
            demo_.wake_sent = true;
            services_.wake()();
        }
        return;
    }
    if (!demo_.engine) {
        std::promise<std::optional<orvo::media::MediaEngine>> made;
        demo_.engine = made.get_future();
        // The thread stores the engine and then wakes the interface, so a later call finds the
        // future ready.
        auto body = [made = std::move(made), wake = services_.wake()]() mutable {
            made.set_value(make_engine(PlayerEngine::Synthesized));
            if (wake) {
                wake();
            }
        };
        auto thread = orvo::spawn_named("lume-demo-media", std::move(body));
        // If the thread cannot start, the engine is made here, on this thread, and playback begins
        // in this same frame.
        if (!thread) {
            demo_.engine.reset();
            start_demo_playback(make_engine(PlayerEngine::Synthesized));
            set_dirty();
            return;
        }
        demo_.engine_maker = std::move(*thread);
        return;
    }
    // A zero wait makes this a poll, so the frame never blocks on the engine.
    if (demo_.engine->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    auto engine = demo_.engine->get();
    demo_.engine.reset();
    // The value is already set, so the join waits only for the thread's final wake call.
    if (demo_.engine_maker.joinable()) {
        demo_.engine_maker.join();
    }
    start_demo_playback(std::move(engine));
    set_dirty();
}

// The goal holds the player until it has settled or reported an error, or until 10 s have passed.
// A failed open sets no goal.
LumeApp& LumeApp::with_paused_player(std::string_view video_id)
{
    const std::string id(video_id);
    with_screen(model::Screen::watch(id));
    player_ = new_player(PlayerEngine::Synthesized);
    engine_wanted_ = false;
    if (player_->open(orvo::media::MediaSource::from_url(std::string(kDemoStreamUrl)))) {
        player_->seek_to_ms(30'000);
        player_->pause();
        // Loaded means prerolled, moved to 30 s and showing that picture: what the first
        // frames after opening a stream pay (the seek, the first pictures) is not left to
        // whoever draws next.
        demo_.goal = DemoPlayback::PlayerGoal {
            [player = player_] { return player->settled() || player->state().playback.error.has_value(); },
            std::chrono::steady_clock::now() + std::chrono::seconds(10), {}};
    }
    state_.player_video = id;
    state_.stream_video = id;
    return *this;
}

// Uses the real media engine, not the synthesized one. The first goal waits up to 25 s for a
// picture or an error.
LumeApp& LumeApp::with_playing_stream(std::string_view video_id, std::string_view url)
{
    const std::string id(video_id);
    with_screen(model::Screen::watch(id));
    ensure_media_engine();
    if (player_->open(orvo::media::MediaSource::from_url(std::string(url)))) {
        player_->play();
        player_->reveal_controls();
        // A stream that failed brings no picture: no need to wait out the time.
        auto player = player_;
        demo_.goal = DemoPlayback::PlayerGoal {[player] {
                                                   return player->state().frame_width > 0
                                                       || player->state().playback.error.has_value();
                                               },
            std::chrono::steady_clock::now() + std::chrono::seconds(25),
            [this, player] {
                // An unknown duration counts as 0, so only a stream longer than 40 s gets the seek
                // to 32 s and the second goal. That goal waits up to 15 s for the position to
                // reach 30 s.
                if (player->state().playback.duration_ms.value_or(0) <= 40'000) {
                    return;
                }
                player->seek_to_ms(32'000);
                demo_.goal = DemoPlayback::PlayerGoal {[player] {
                                                           const auto& playback = player->state().playback;
                                                           return playback.position_ms >= 30'000
                                                               || playback.error.has_value();
                                                       },
                    std::chrono::steady_clock::now() + std::chrono::seconds(15), {}};
            }};
    }
    state_.player_video = id;
    state_.stream_video = id;
    return *this;
}

// Each frame it syncs the player, then checks the goal. Reaching the goal and passing its deadline
// are treated alike.
void LumeApp::advance_player_goal(orvo_ui::widget::FrameContext& ctx)
{
    if (!demo_.goal) {
        return;
    }
    player_->sync(ctx);
    if (!demo_.goal->reached() && std::chrono::steady_clock::now() < demo_.goal->deadline) {
        return;
    }
    // `then` is moved out before the goal is cleared, so a follow-up that sets a new `demo_.goal`,
    // as in `with_playing_stream`, is not wiped by the reset.
    auto then = std::move(demo_.goal->then);
    demo_.goal.reset();
    if (then) {
        then();
    }
    set_dirty();
}

LumeApp& LumeApp::with_narrow()
{
    view_.narrow = true;
    return *this;
}

// A null player leaves the current one and `engine_wanted_` as they are. `stream_of` is copied
// into `player_video` before it is moved into `stream_video`. The skip pass is reset for the new
// stream.
LumeApp& LumeApp::with_player(widgets::SharedPlayer player, std::optional<std::string> stream_of)
{
    if (player) {
        player_ = std::move(player);
        engine_wanted_ = false;
    }
    if (stream_of) {
        with_screen(model::Screen::watch(*stream_of));
        state_.player_video = stream_of;
        state_.stream_video = std::move(stream_of);
        state_.skip_pass.reset();
    }
    return *this;
}

// The query texts are published before `library` is moved from. Each call starts a fresh in-memory
// history and resets the history flags.
LumeApp& LumeApp::with_library(model::Library library)
{
    static_cast<void>(orvo_ui::local_state::publish_text(state_.search_cell, library.search_query));
    static_cast<void>(orvo_ui::local_state::publish_text(state_.palette_cell, library.palette_query));
    state_.library = std::move(library);
    state_.want_mirrors();
    state_.palette_index.mark_stale();
    state_.history = history_store::OwnerHistoryStore::in_memory();
    state_.history_woken = false;
    state_.history_actions = {};
    state_.history_opened = true;
    set_dirty();
    return *this;
}

LumeApp& LumeApp::with_image_store(std::shared_ptr<orvo::media::ImageStore> store)
{
    services_.install_images(std::move(store));
    return *this;
}

// Unlike `show_screen`, this resets navigation to the screen instead of navigating to it.
LumeApp& LumeApp::with_screen(model::Screen screen)
{
    if (screen.kind == model::Screen::Kind::Search) {
        state_.publish_search(screen.text);
    }
    state_.navigation.reset(std::move(screen));
    set_dirty();
    return *this;
}

LumeApp& LumeApp::with_fetch_handle(api::FetchHandle handle)
{
    services_.install_fetch_handle(std::move(handle));
    return *this;
}

LumeApp& LumeApp::with_device_sync(DeviceSyncHandle handle)
{
    services_.install_device_sync(std::move(handle));
    return *this;
}

LumeApp& LumeApp::with_action_host(std::shared_ptr<orvo::actions::ActionHost> host)
{
    attach_action_host(std::move(host));
    return *this;
}

// The flag is set before seeding, because `seed_demonstration_document` does nothing without it.
LumeApp& LumeApp::mark_demonstration()
{
    state_.demonstration = true;
    state_.pin_notice(std::string(kDemonstrationNoticeText), model::NoticeTone::Info);
    seed_demonstration_document();
    set_dirty();
    return *this;
}

// Seeds only a document with no heads, so a later call, or a document that already holds changes,
// adds nothing. Subscriptions, likes and queue entries go in as one batch of user changes, and the
// subscriptions carry no time.
void LumeApp::seed_demonstration_document()
{
    // The sample's own choices (the channels it follows, what it liked and queued) go into the
    // demonstration's document, so that a change made in the demonstration joins them rather
    // than being all the document holds.
    if (!state_.demonstration || !state_.action_host->document().heads().empty()) {
        return;
    }
    const auto& library = state_.library;
    std::vector<actions::LumeAction> seed;
    for (const auto& channel : library.subscriptions) {
        seed.emplace_back(actions::LumeAction::SetSubscription {channel, true, std::nullopt});
    }
    for (const auto& video : library.likes) {
        seed.emplace_back(actions::LumeAction::SetVideoLiked {video, true});
    }
    for (const auto& video : library.queue) {
        seed.emplace_back(actions::LumeAction::AddToQueue {video});
    }
    static_cast<void>(state_.change_library(seed, AppState::ChangeOrigin::User));
}

// Sets how long notices stay on screen.
LumeApp& LumeApp::with_notice_lifetime(std::chrono::milliseconds lifetime)
{
    state_.notice_lifetime = lifetime;
    return *this;
}

} // namespace app
