#include "app/lume_app.hpp"

#include "action_tree/action_tree.hpp"
#include "actions/dispatch.hpp"
#include "actions/lume_action_operation.hpp"
#include "app/image_loading.hpp"
#include "app/log.hpp"
#include "fetch/fetch_worker.hpp"
#include "history_store/owner_identity.hpp"
#include "orvo/base/format/format.hpp"
#include "orvo/media/media_engine.hpp"
#include "action_tree/action_tree.hpp"
#include "orvo/runtime/first_frame_gate.hpp"
#include "orvo/runtime/named_thread.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "sample/catalogue.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace app {
namespace {

constexpr std::string_view kDemoStreamUrl = "https://media.lume-demo.invalid/clip.mp4";
constexpr std::string_view kDemoVideo = "vid_donut";
// The demonstration starts 45 s in, inside a sponsor segment that it shows rather than
// skips, so that the segment's skip button is on screen.
constexpr std::int64_t kDemoPositionMs = 45'000;
constexpr double kDemoSegmentStart = 40.0;
constexpr double kDemoSegmentEnd = 75.0;

LumeAppOptions with_owner(LumeAppOptions options)
{
    if (options.owner.empty()) {
        options.owner = history_store::owner_identity();
    }
    return options;
}

history_store::OwnerHistoryStore open_store(const LumeAppOptions& options)
{
    if (options.open_history) {
        return options.open_history(options.owner);
    }
    return history_store::OwnerHistoryStore::open(options.owner);
}

std::optional<orvo::media::MediaEngine> make_engine(PlayerEngine engine)
{
    std::expected<orvo::media::MediaEngine, orvo::media::MediaError> made
        = std::unexpected(orvo::media::MediaError {"no media engine was asked for"});
    switch (engine) {
    case PlayerEngine::Real:
        made = orvo::media::MediaEngine::create();
        break;
    case PlayerEngine::Synthesized:
        made = orvo::media::MediaEngine::create_synthesized();
        break;
    case PlayerEngine::None:
        return std::nullopt;
    }
    if (!made) {
        logger()->warn("videos will not play: {}", made.error().message);
        return std::nullopt;
    }
    return std::move(*made);
}

// The real engine starts GStreamer and reads its plugin registry, which takes longer than
// drawing the first frame: it is made when the first stream opens.
widgets::SharedPlayer new_player(PlayerEngine engine)
{
    return std::make_shared<orvo_ui::widget::VideoPlayer>(orvo_ui::widget::VideoPlayer::with_engine(
        orvo_ui::widget::VideoPlayerState {}, engine == PlayerEngine::Real ? std::nullopt : make_engine(engine)));
}

} // namespace

LumeApp::LumeApp(LumeAppOptions options)
    : options_(with_owner(std::move(options)))
    , library_(sample::catalogue())
    , history_(open_store(options_))
    , intents_(widgets::new_intent_queue())
    , services_(options_.start_fetch_worker, options_.start_device_sync)
    , search_cell_(orvo_ui::local_state::new_text_state(""))
    , palette_cell_(orvo_ui::local_state::new_text_state(""))
    , player_(new_player(options_.engine))
    , actions_(std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory()))
    , engine_wanted_(options_.engine == PlayerEngine::Real)
{
    library_.profile = options_.owner;
    // From here on the history file is written by a thread of its own.
    history_.write_in_background();
    history_opened_ = !history_.persistence_disabled();
    if (!history_opened_) {
        library_.history_error = std::string(kHistoryOpenErrorText);
    }
}

LumeApp::~LumeApp()
{
    // The view holds widgets that share the player and the cells; drop it first so that
    // nothing outlives what it points into. The services stop their workers as they go.
    view_.reset();
}

void LumeApp::start_services()
{
    live_ = true;
    services_.start_device_sync();
    auto history_error = std::move(library_.history_error);
    library_ = sample::empty_library();
    palette_index_.mark_stale();
    library_.profile = options_.owner;
    library_.history_error = std::move(history_error);
    services_.install_images(new_image_store());
    set_dirty();
}

// Demonstration and screenshot states.

LumeApp& LumeApp::with_viewport(double width, double height)
{
    viewport_ = orvo_ui::Rect {0.0, 0.0, std::max(width, 0.0), std::max(height, 0.0)};
    compact_ = is_compact() ? 1 : 0;
    return *this;
}

LumeApp& LumeApp::with_empty_library()
{
    auto profile = library_.profile;
    library_ = sample::empty_library();
    palette_index_.mark_stale();
    library_.profile = std::move(profile);
    library_.connection = "offline — network unavailable";
    return *this;
}

LumeApp& LumeApp::with_loading()
{
    auto profile = library_.profile;
    library_ = sample::empty_library();
    library_.profile = std::move(profile);
    library_.trending_loading = true;
    return *this;
}

LumeApp& LumeApp::with_device_demo()
{
    with_screen(model::Screen::settings());
    services_.install_device_sync(DeviceSyncHandle::sample());
    const double offset = viewport_.width() < narrow_width_ ? 1330.0 : 930.0;
    *offset_cell("settings") = offset;
    return *this;
}

LumeApp& LumeApp::with_palette(std::string query)
{
    library_.palette_open = true;
    library_.palette_query = query;
    focus_request_ = "palette_input";
    static_cast<void>(orvo_ui::local_state::publish_text(palette_cell_, std::move(query)));
    return *this;
}

LumeApp& LumeApp::with_play_demo()
{
    const std::string id = library_.videos.empty() ? std::string(kDemoVideo) : library_.videos.front().id;
    with_screen(model::Screen::watch(id));
    if (!library_.videos.empty()) {
        auto& segments = library_.videos.front().sponsor;
        segments.insert(segments.begin(),
            model::Segment {.category = model::SponsorCategory::Sponsor, .start = kDemoSegmentStart,
                .end = kDemoSegmentEnd, .votes = 0});
        library_.settings.sponsor_categories[std::string(model::category_key(model::SponsorCategory::Sponsor))]
            = model::SegmentMode::Show;
        // Into the document too, so that mirroring it does not take the choice back.
        dispatch_library_action(actions::LumeAction::SetSponsorCategory {
            model::SponsorCategory::Sponsor, model::SegmentMode::Show});
    }
    engine_wanted_ = false;
    player_video_ = id;
    stream_video_ = id;
    // Starting the media framework and its pipeline takes several times as long as the
    // whole first frame: in a window the page shows first and playback starts right after.
    // Until then the player shows what playback will report once it runs.
    if (orvo::first_frame_pending()) {
        demo_playback_pending_ = true;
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

void LumeApp::start_demo_playback(std::optional<orvo::media::MediaEngine> engine)
{
    demo_playback_pending_ = false;
    if (engine) {
        player_->set_engine(std::move(*engine));
    }
    if (player_->open(orvo::media::MediaSource::from_url(std::string(kDemoStreamUrl)))) {
        player_->seek_to_ms(kDemoPositionMs);
        player_->play();
        player_->reveal_controls();
    }
}

void LumeApp::advance_demo_playback()
{
    if (!demo_playback_pending_) {
        return;
    }
    if (orvo::first_frame_pending()) {
        if (services_.has_wake() && !demo_wake_sent_) {
            // Another frame right after the first one is shown.
            demo_wake_sent_ = true;
            services_.wake()();
        }
        return;
    }
    if (!demo_engine_) {
        std::promise<std::optional<orvo::media::MediaEngine>> made;
        demo_engine_ = made.get_future();
        auto body = [made = std::move(made), wake = services_.wake()]() mutable {
            made.set_value(make_engine(PlayerEngine::Synthesized));
            if (wake) {
                wake();
            }
        };
        auto thread = orvo::spawn_named("lume-demo-media", std::move(body));
        if (!thread) {
            demo_engine_.reset();
            start_demo_playback(make_engine(PlayerEngine::Synthesized));
            set_dirty();
            return;
        }
        thread->detach();
        return;
    }
    if (demo_engine_->wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    auto engine = demo_engine_->get();
    demo_engine_.reset();
    start_demo_playback(std::move(engine));
    set_dirty();
}

LumeApp& LumeApp::with_player(widgets::SharedPlayer player, std::optional<std::string> stream_of)
{
    if (player) {
        player_ = std::move(player);
        engine_wanted_ = false;
    }
    if (stream_of) {
        with_screen(model::Screen::watch(*stream_of));
        player_video_ = stream_of;
        stream_video_ = std::move(stream_of);
        skip_pass_.reset();
    }
    return *this;
}

void LumeApp::ensure_media_engine()
{
    if (!engine_wanted_) {
        return;
    }
    engine_wanted_ = false;
    if (auto engine = make_engine(PlayerEngine::Real)) {
        player_->set_engine(std::move(*engine));
    }
}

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
        player_goal_ = PlayerGoal {[player = player_] { return player->settled() || player->state().playback.error.has_value(); },
            std::chrono::steady_clock::now() + std::chrono::seconds(10), {}};
    }
    player_video_ = id;
    stream_video_ = id;
    return *this;
}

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
        player_goal_ = PlayerGoal {[player] { return player->state().frame_width > 0 || player->state().playback.error.has_value(); },
            std::chrono::steady_clock::now() + std::chrono::seconds(25), [this, player] {
                if (player->state().playback.duration_ms.value_or(0) <= 40'000) {
                    return;
                }
                player->seek_to_ms(32'000);
                player_goal_ = PlayerGoal {[player] {
                                               const auto& playback = player->state().playback;
                                               return playback.position_ms >= 30'000 || playback.error.has_value();
                                           },
                    std::chrono::steady_clock::now() + std::chrono::seconds(15), {}};
            }};
    }
    player_video_ = id;
    stream_video_ = id;
    return *this;
}

void LumeApp::advance_player_goal(orvo_ui::widget::FrameContext& ctx)
{
    if (!player_goal_) {
        return;
    }
    player_->sync(ctx);
    if (!player_goal_->reached() && std::chrono::steady_clock::now() < player_goal_->deadline) {
        return;
    }
    auto then = std::move(player_goal_->then);
    player_goal_.reset();
    if (then) {
        then();
    }
    set_dirty();
}

LumeApp& LumeApp::with_narrow()
{
    narrow_ = true;
    return *this;
}

LumeApp& LumeApp::with_library(model::Library library)
{
    static_cast<void>(orvo_ui::local_state::publish_text(search_cell_, library.search_query));
    static_cast<void>(orvo_ui::local_state::publish_text(palette_cell_, library.palette_query));
    library_ = std::move(library);
    palette_index_.mark_stale();
    history_ = history_store::OwnerHistoryStore::in_memory();
    history_actions_ = {};
    history_opened_ = true;
    navigation_.reset(library_.screen);
    set_dirty();
    return *this;
}

LumeApp& LumeApp::with_image_store(std::shared_ptr<orvo::media::ImageStore> store)
{
    services_.install_images(std::move(store));
    return *this;
}

LumeApp& LumeApp::with_screen(model::Screen screen)
{
    if (screen.kind == model::Screen::Kind::Search) {
        publish_search(screen.text);
    }
    navigation_.reset(screen);
    library_.screen = std::move(screen);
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

LumeApp& LumeApp::with_notice_lifetime(std::chrono::milliseconds lifetime)
{
    notice_lifetime_ = lifetime;
    return *this;
}

void LumeApp::attach_action_host(std::shared_ptr<orvo::actions::ActionHost> host)
{
    if (!host) {
        return;
    }
    actions_ = std::move(host);
    if (read_library_document()) {
        set_dirty();
    }
}

void LumeApp::publish_search(std::string query)
{
    library_.search_query = query;
    static_cast<void>(orvo_ui::local_state::publish_text(search_cell_, std::move(query)));
}

// Layout metrics.

bool LumeApp::is_compact() const
{
    const double width = viewport_.width();
    if (width <= 0.0) {
        return true;
    }
    return scale_ >= 1.5f ? width < 1760.0 : width < 760.0;
}

double LumeApp::rail_width() const
{
    if (!(scale_ >= 1.5f)) {
        return 86.0;
    }
    const double width = viewport_.width();
    return width <= 480.0 ? width : 264.0;
}

bool LumeApp::sidebar_visible() const
{
    switch (rail_choice_) {
    case RailChoice::Hidden:
        return false;
    case RailChoice::Shown:
        return true;
    case RailChoice::Automatic:
        break;
    }
    return !is_compact();
}

bool LumeApp::hide_sidebar_when_compact()
{
    const bool compact = is_compact();
    if (compact) {
        rail_choice_ = RailChoice::Hidden;
    }
    return compact;
}

double LumeApp::content_width() const
{
    const double width = viewport_.width();
    if (is_compact() || !sidebar_visible()) {
        return width;
    }
    return std::max(width - rail_width(), 0.0);
}

bool LumeApp::images_pending() const
{
    return services_.images_pending();
}

orvo_ui::widget::Scrollable::OffsetCell LumeApp::offset_cell(const std::string& key)
{
    auto found = scroll_offsets_.find(key);
    if (found == scroll_offsets_.end()) {
        found = scroll_offsets_.emplace(key, std::make_shared<double>(0.0)).first;
    }
    return found->second;
}

widgets::LazyGridCell LumeApp::grid_window(const std::string& key)
{
    auto found = grid_windows_.find(key);
    if (found == grid_windows_.end()) {
        found = grid_windows_.emplace(key, std::make_shared<widgets::LazyGridWindow>()).first;
    }
    return found->second;
}

// History and the shared document.

bool LumeApp::apply_history_action(const history_store::OwnerHistoryAction& action)
{
    if (history_.apply(history_actions_, action)) {
        return true;
    }
    library_.history_error
        = std::string(history_opened_ ? kHistorySaveErrorText : kHistoryOpenErrorText);
    set_dirty();
    return false;
}

bool LumeApp::dispatch_library_action(const actions::LumeAction& action)
{
    const auto context = actions::encode_action_for_dispatch(actions::application_id, actions::ui_source, action);
    auto dispatched = actions_->dispatch_operation(actions::lume_action_type, actions::LumeActionOperation(action), context);
    if (!dispatched) {
        library_.push_notice("That change could not be saved to your library. Please try again.");
        set_dirty();
        return false;
    }
    return true;
}

std::size_t LumeApp::apply_pulled_sync_actions(const std::vector<actions::LumeAction>& pulled)
{
    std::vector<actions::LumeActionOperation> operations(pulled.begin(), pulled.end());
    std::vector<orvo::actions::ActionHost::BatchItem> items;
    items.reserve(pulled.size());
    for (std::size_t index = 0; index < pulled.size(); ++index) {
        items.emplace_back(&operations[index],
            actions::encode_action_for_dispatch(actions::application_id, actions::device_sync_source, pulled[index]));
    }
    std::size_t applied = 0;
    for (const auto& dispatched : actions_->dispatch_batch(actions::lume_action_type, items)) {
        if (!dispatched) {
            logger()->warn("refused a pulled Lume device-sync action: {}", dispatched.error().log_text());
            continue;
        }
        ++applied;
    }
    return applied;
}

bool LumeApp::apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions)
{
    if (actions.empty()) {
        return false;
    }
    if (history_.apply_all(history_actions_, actions) > 0) {
        return true;
    }
    library_.history_error = std::string(history_opened_ ? kHistorySaveErrorText : kHistoryOpenErrorText);
    set_dirty();
    return false;
}

bool LumeApp::apply_pulled_sync_action(const actions::LumeAction& action)
{
    const auto context
        = actions::encode_action_for_dispatch(actions::application_id, actions::device_sync_source, action);
    auto dispatched = actions_->dispatch_operation(actions::lume_action_type, actions::LumeActionOperation(action), context);
    if (!dispatched) {
        logger()->warn("refused a pulled Lume device-sync action: {}", dispatched.error().log_text());
        return false;
    }
    return true;
}

// Widget operations with fixed answers, and the player bridge.

std::vector<std::string> LumeApp::operation_kinds() const
{
    return {std::string(actions::lume_operation_type)};
}

orvo_ui::widget::Widget::Children LumeApp::children() const
{
    if (!view_) {
        return {};
    }
    return Children(&view_, 1);
}

std::vector<orvo::actions::Resource> LumeApp::action_resources() const
{
    return action_tree::action_registry(library_, services_.device_sync().available(), services_.device_sync().status());
}

std::optional<bool> LumeApp::toggle_state() const
{
    return player_->toggle_state();
}

void LumeApp::set_toggle_state(bool on)
{
    player_->set_toggle_state(on);
}

orvo_ui::widget::PlayerDimensions LumeApp::dimensions() const
{
    const auto& state = player_->state();
    return {state.frame_width, state.frame_height, false};
}

// Free functions.

std::uint64_t now_ms()
{
    return static_cast<std::uint64_t>(orvo::runtime::unix_milliseconds_now());
}

std::string timecode(double seconds)
{
    if (!(seconds > 0.0)) {
        return orvo::format::timecode(0);
    }
    const double clamped = std::min(seconds, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    return orvo::format::timecode(static_cast<std::uint64_t>(clamped));
}

bool player_is_active(const orvo_ui::widget::VideoPlayer& player)
{
    return player.state().playback.playing;
}

} // namespace app
