#pragma once

#include "actions/lume_action.hpp"
#include "actions/lume_operation.hpp"
#include "app/app_services.hpp"
#include "app/navigation.hpp"
#include "app/rail_choice.hpp"
#include "app/skip_pass.hpp"
#include "fetch/fetch_handle.hpp"
#include "fetch/fetch_reply.hpp"
#include "fetch/fetch_request.hpp"
#include "fetch/fetch_worker_setup.hpp"
#include "history_store/owner_history_action.hpp"
#include "history_store/owner_history_store.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/media/image_store.hpp"
#include "orvo/media/media_source.hpp"
#include "orvo/ui/control/control_binding.hpp"
#include "orvo/ui/launch/application_root.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "orvo/ui/widget/player_bridge.hpp"
#include "orvo/ui/widget/scrollable.hpp"
#include "orvo/ui/widget/widget.hpp"
#include "screens/palette_index.hpp"
#include "sync_handle/device_sync_handle.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/lazy_grid.hpp"
#include "widgets/player_host.hpp"
#include "widgets/ui_intent.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using device_sync::DeviceSyncHandle;
using widgets::IntentQueue;
using widgets::UiIntent;

inline constexpr std::size_t kRepliesPerFrame = 32;
inline constexpr std::string_view kRequestsPendingText = "Too many requests are pending. Please try again.";
inline constexpr std::string_view kFetchUnavailableText
    = "Content updates are unavailable right now. Please try again.";
// What a failed search or feed shows, followed by the reason (see `failure_text`).
inline constexpr std::string_view kSearchFailedText = "Lume couldn't reach the video service for this search";
inline constexpr std::string_view kTrendingFailedText = "Lume couldn't load the trending feed";
inline constexpr std::string_view kHistoryOpenErrorText
    = "Watch history couldn't be opened. The existing local file was preserved; new history will not "
      "save. Restore or replace it in Lume's local data folder, then restart.";
inline constexpr std::string_view kHistorySaveErrorText
    = "Watch history could not be saved locally. Your shared library was not changed; retry after "
      "checking local storage.";

// Which media engine the shared player gets.
enum class PlayerEngine : std::uint8_t {
    Real, // decodes the streams it opens
    Synthesized, // shows a generated test picture, for demonstrations and tests
    None, // no engine: nothing opens
};

// What a LumeApp is built from. The defaults are the program's; tests replace the parts
// that would touch the user's files, the network or the sound card.
struct LumeAppOptions {
    // The owner of the local watch history; empty means this user's owner identity.
    std::string owner;
    // Opens the owner's history store; by default the store in the user's data folder.
    std::function<history_store::OwnerHistoryStore(std::string_view owner)> open_history;
    // Starts a fetch worker on the first request; by default the program's worker.
    std::function<api::FetchHandle()> start_fetch_worker;
    PlayerEngine engine = PlayerEngine::Real;
    // Starts device sync for a device name; by default from the desktop secret broker, with the
    // Grayjay transport and the peer store in the user's state folder.
    std::function<DeviceSyncHandle(std::string_view device_name)> start_device_sync;
};

// The application object: the root widget of the window, owned by the UI thread for the
// whole run. It holds the library, the owner-local history, the navigation, the handles of
// the fetch worker and of device sync, the image store, the shared video player and the
// view tree built from the library. Widgets never change it directly: they push intents,
// which `handle_event` carries out, or queue control invocations that come back as
// operations.
//
// Nothing here blocks: workers are reached through their channels and wake the frame loop
// when they send.
class LumeApp final : public orvo_ui::launch::ApplicationRoot, public orvo_ui::widget::PlayerBridge {
public:
    // The default value: the sample catalogue under this user's owner identity, the
    // owner's history, no fetch worker, device sync unavailable, a player with a media
    // engine. Starts no thread.
    explicit LumeApp(LumeAppOptions options = {});
    ~LumeApp() override;
    LumeApp(const LumeApp&) = delete;
    LumeApp& operator=(const LumeApp&) = delete;

    // Turns the value into the live application: an empty library under the owner
    // identity, device sync, the image store.
    void start_services();

    // Demonstration and screenshot states.
    LumeApp& with_viewport(double width, double height);
    LumeApp& with_empty_library();
    LumeApp& with_loading();
    LumeApp& with_device_demo();
    LumeApp& with_palette(std::string query);
    LumeApp& with_play_demo();
    // The watch page of the video with the demonstration stream open on a synthesized
    // engine, paused 30 s in; for the scroll benchmark. Returns at once: the frames that
    // follow bring the player there (`player_settling` until it has settled and holds that
    // picture, at most 10 s).
    LumeApp& with_paused_player(std::string_view video_id);
    // The watch page of the video playing the real stream at `url`, for still shots: opens
    // and plays it and returns at once. The frames that follow wait for the first decoded
    // picture (at most 25 s); a stream longer than 40 s is then moved to 32 s and waited on
    // until it is past 30 s (at most 15 s more). Whether a picture arrived is the player's
    // `frame_width`.
    LumeApp& with_playing_stream(std::string_view video_id, std::string_view url);
    // A demonstration state is still bringing the player where it wants it; the frame pump
    // checks it once a frame and gives up at the state's deadline.
    [[nodiscard]] bool player_settling() const { return player_goal_.has_value(); }
    LumeApp& with_narrow();
    // Replaces the shared player (tests give one whose state they set); with a video id,
    // the screen becomes that video's Watch screen with the player holding its stream.
    LumeApp& with_player(widgets::SharedPlayer player, std::optional<std::string> stream_of = std::nullopt);
    LumeApp& with_library(model::Library library);
    LumeApp& with_image_store(std::shared_ptr<orvo::media::ImageStore> store);
    // For a Search screen, publishes its query to the search field first; the screen
    // becomes current with both navigation stacks empty.
    LumeApp& with_screen(model::Screen screen);
    // Installs the ends of an already running fetch worker (tests hold the other ends).
    LumeApp& with_fetch_handle(api::FetchHandle handle);
    LumeApp& with_device_sync(DeviceSyncHandle handle);
    // Uses this host for the shared library document instead of the in-memory one.
    LumeApp& with_action_host(std::shared_ptr<orvo::actions::ActionHost> host);
    // How long a notice stays on screen (tests shorten it).
    LumeApp& with_notice_lifetime(std::chrono::milliseconds lifetime);

    // State, read by the screens and by tests.
    [[nodiscard]] const model::Library& library() const { return library_; }
    // Marks the palette's index stale: the caller may change the library's lists.
    [[nodiscard]] model::Library& library_mut()
    {
        palette_index_.mark_stale();
        return library_;
    }
    [[nodiscard]] const Navigation& navigation() const { return navigation_; }
    [[nodiscard]] const IntentQueue& intents() const { return intents_; }
    [[nodiscard]] const widgets::SharedPlayer& player() const { return player_; }
    [[nodiscard]] const DeviceSyncHandle& device_sync() const { return services_.device_sync(); }
    [[nodiscard]] const orvo_ui::local_state::SharedTextState& search_cell() const { return search_cell_; }
    [[nodiscard]] const orvo_ui::local_state::SharedTextState& palette_cell() const { return palette_cell_; }
    [[nodiscard]] const orvo::actions::ActionHost& action_host() const { return *actions_; }
    [[nodiscard]] const history_store::OwnerHistoryStore& history() const { return history_; }
    [[nodiscard]] bool has_fetch_worker() const { return services_.has_fetch_worker(); }
    [[nodiscard]] bool is_live() const { return live_; }
    [[nodiscard]] const std::optional<std::string>& player_video() const { return player_video_; }
    [[nodiscard]] const std::optional<std::string>& stream_video() const { return stream_video_; }
    [[nodiscard]] std::optional<double> active_segment() const { return active_segment_; }
    [[nodiscard]] const std::optional<orvo_ui::control::ControlBinding>& play_pause_binding() const
    {
        return play_pause_binding_;
    }
    [[nodiscard]] const std::optional<orvo_ui::control::ControlBinding>& share_binding() const
    {
        return share_binding_;
    }
    [[nodiscard]] RailChoice rail_choice() const { return rail_choice_; }
    [[nodiscard]] const orvo_ui::Rect& viewport() const { return viewport_; }
    // The palette row Enter opens.
    [[nodiscard]] std::size_t palette_selection() const { return palette_selection_; }
    [[nodiscard]] bool structure_dirty() const { return dirty_; }

    // Layout metrics.
    [[nodiscard]] bool is_compact() const;
    [[nodiscard]] double rail_width() const;
    [[nodiscard]] bool sidebar_visible() const;
    // Hides the rail when the window is compact; answers whether it is.
    bool hide_sidebar_when_compact();
    [[nodiscard]] double content_width() const;
    [[nodiscard]] bool images_pending() const;
    void set_scale(float scale) { scale_ = scale; }

    // Fetch requests and replies.
    void submit_request(api::FetchRequest request);
    void submit_request_if_live(api::FetchRequest request);
    void request_channel_once(std::string_view channel_id);
    // Asks for the trending feed and shows Home loading until it answers.
    void request_trending();
    // In the live application, asks again when the last trending request failed.
    void retry_failed_trending();
    // Applies at most 32 waiting replies; answers whether any changed the library.
    bool drain_fetch_replies();
    // Applies one reply; answers whether it changed the library. Collected channel ids for
    // avatar requests are appended to `avatar_requests`.
    bool apply_fetch_reply(api::FetchReply reply, std::vector<std::string>& avatar_requests);

    // Playback.
    void open_video(std::string_view video_id);
    void sync_player_with_screen();
    // Skips the first due Skip-mode segment the position is in; each segment once per pass
    // through it (see `SkipPass`). Answers whether it skipped.
    bool skip_segments();
    // Gives a video the segments that arrived for it: refused bounds (see
    // `model::has_playable_bounds`) and segments that start after the video's known
    // duration are dropped with a log line; ends past the duration are moved to it.
    void install_segments(model::Video& video, std::vector<model::Segment> segments);
    // Fits the segments of the video on the Watch screen to the duration its stream reports
    // (which may differ from the whole seconds of the metadata).
    void fit_segments_to_stream(std::int64_t duration_ms);
    [[nodiscard]] std::optional<double> current_video_duration() const;
    // Opens the first related video once the position reaches the video's duration, or
    // when the player says its stream is at its end (within 250 ms of the stream's own
    // duration, or ended: a stream may end before the duration its metadata gives).
    // Answers whether it opened one.
    bool autoplay_next(bool stream_at_end = false);

    // Navigation.
    void navigate(model::Screen screen);

    // Carries out one intent; answers whether anything changed.
    void carry_out(const UiIntent& intent);

    // Commands that both an intent (`carry_out`) and an operation (`execute_operation`)
    // ask for, with one body each (app_commands.cpp):
    //   Navigate → show_screen; OpenVideo → open_known_video; OpenCreator / OpenChannel →
    //   open_channel; OpenPlaylist → open_playlist; ClearHistory → clear_history;
    //   ToggleSidebar → toggle_sidebar.
    // Playback, sharing and device sync go through the action tree: the intent queues a
    // control invocation (queue_play_pause, queue_share, queue_device_action) that comes
    // back as the operation, carried out by toggle_playback, share_video, pair_device,
    // sync_devices, approve_device or revoke_device.
    // A Search screen's query becomes the search field's text.
    void show_screen(model::Screen screen);
    // Opening what the library no longer has shows a notice and stays on the screen.
    void open_known_video(std::string_view video_id);
    void open_channel(std::string_view channel_id);
    void open_playlist(std::string_view playlist_id);
    void clear_history();
    void toggle_sidebar();
    void toggle_playback();
    void share_video(std::string_view video_id);
    void queue_play_pause();
    // Only for the video on the Watch screen.
    void queue_share(std::string_view video_id);
    void pair_device(std::string invite);
    void sync_devices();
    void approve_device(std::string peer_id);
    void revoke_device(std::string peer_id);
    // Local history changes; the library follows when the owner's history takes them.
    void record_history(std::string_view video_id);
    void remove_history(std::string_view video_id);

    // History.
    bool apply_history_action(const history_store::OwnerHistoryAction& action);
    // Several at once, written together; answers whether any took effect.
    bool apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions);

    // Changes to the shared library document: dispatches the action, and shows a notice
    // when the document refuses it. Answers whether it was applied.
    bool dispatch_library_action(const actions::LumeAction& action);
    // The same for actions built from data pulled from a paired device: a refusal is
    // logged only.
    bool apply_pulled_sync_action(const actions::LumeAction& action);
    // Several, written together; answers how many were applied.
    std::size_t apply_pulled_sync_actions(const std::vector<actions::LumeAction>& actions);
    void apply_pulled_snapshot(const device_sync::SyncSnapshot& snapshot);

    // Operations and controls.
    void refresh_current_controls();
    bool queue_device_action(std::string_view action_name, std::optional<std::string> peer_id);

    // Widget.
    std::string_view widget_name() const override { return "LumeApp"; }
    const orvo_ui::widget::PlayerBridge* as_player_bridge() const override { return this; }
    orvo_ui::widget::PlayerBridge* as_player_bridge_mut() override { return this; }

    void sync(orvo_ui::widget::FrameContext& ctx) override;
    std::expected<orvo_ui::layout::NodeId, orvo_ui::layout::LayoutError> build_layout(
        orvo_ui::layout::LayoutTree& tree, orvo_ui::widget::FrameContext& ctx) override;
    void apply_layout(
        const orvo_ui::layout::LayoutTree& tree, orvo_ui::layout::NodeId node, double x, double y) override;
    void draw(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    void draw_with_presence(orvo_ui::scene::Scene& scene, orvo_ui::widget::FrameContext& ctx) override;
    orvo_ui::Rect bounds() const override { return viewport_; }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    Children children() const override;
    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;

    std::optional<orvo_ui::control::ControlInvocation> take_control_invocation() override;
    std::vector<orvo_ui::widget::ControlActionBinding> control_action_bindings() const override;
    void refresh_control_action_availability(const orvo_ui::control::AvailabilityCheck& check) override;
    // When the oldest notice on screen expires.
    std::optional<orvo_ui::widget::Deadline> next_wake_deadline() const override;
    bool needs_animation_frame() const override;
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

    // ApplicationRoot.
    void attach_action_host(std::shared_ptr<orvo::actions::ActionHost> host) override;
    std::vector<orvo::actions::Resource> action_resources() const override;
    std::vector<std::string> operation_kinds() const override;
    orvo_ui::widget::OperationAnswer execute_operation(
        std::uint8_t kind, const orvo_ui::widget::OperationRecord& operation) override;
    // One provider over a catalogue built from the library as it is now.
    std::vector<std::unique_ptr<orvo_ui::search::SearchProvider>> search_providers() const override;
    std::optional<std::string> take_focus_request() override;
    bool needs_idle_sync() const override;

    // PlayerBridge, on the shared player.
    std::optional<bool> toggle_state() const override;
    void set_toggle_state(bool on) override;
    orvo_ui::widget::PlayerDimensions dimensions() const override;

private:
    void set_dirty() { dirty_ = true; }
    // Gives the player its real engine when it has none yet; before the first stream.
    void ensure_media_engine();
    void start_demo_playback(std::optional<orvo::media::MediaEngine> engine);
    void advance_demo_playback();
    // Where a demonstration state brings the player, checked once a frame: `reached`, or the
    // deadline passed, ends it and runs `then` (which may set the next goal).
    struct PlayerGoal {
        std::function<bool()> reached;
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> then;
    };
    void advance_player_goal(orvo_ui::widget::FrameContext& ctx);
    void install_wake(const std::function<void()>& wake) { services_.install_wake(wake); }
    void publish_search(std::string query);
    // Mirrors the shared document into the library; answers whether it changed anything.
    bool read_library_document();
    void run_legacy_migration();
    bool sync_history_from_store();
    void sync_playback_state();
    void apply_player_setting_changes();
    // Stamps notices that appeared since the last frame and removes those shown for the
    // notice lifetime; answers whether the notices on screen changed.
    bool expire_notices();
    bool open_stream(const api::FetchReply::Stream& stream);
    void execute(const actions::LumeOperation& operation);
    bool carry_out_library_intent(const UiIntent& intent);
    void carry_out_device_intent(const UiIntent& intent);
    std::unique_ptr<orvo_ui::widget::Widget> build_view(const orvo_ui::theme::Theme& theme);
    std::unique_ptr<orvo_ui::widget::Widget> build_page(const orvo_ui::theme::Theme& theme);
    // Arrow keys move the palette's selection and Enter opens the selected row; answers
    // whether the key was the palette's.
    bool palette_key(const orvo_ui::input::KeyPress& key);
    // A palette row that took the focus (Tab) becomes the selection; answers whether it
    // changed.
    bool follow_palette_focus();
    orvo_ui::widget::Scrollable::OffsetCell offset_cell(const std::string& key);
    // Where the screen's long grid stood at its last build, kept like its scroll offset.
    widgets::LazyGridCell grid_window(const std::string& key);

    LumeAppOptions options_;
    model::Library library_;
    history_store::OwnerHistoryStore history_;
    bool history_opened_ = true;
    IntentQueue intents_;
    AppServices services_;
    orvo_ui::local_state::SharedTextState search_cell_;
    orvo_ui::local_state::SharedTextState palette_cell_;
    widgets::SharedPlayer player_;
    std::shared_ptr<orvo::actions::ActionHost> actions_;
    // The player still waits for its real engine (made when the first stream opens).
    bool engine_wanted_ = false;
    // The demonstration's playback starts once the first frame is on the window, with an
    // engine made on a thread of its own meanwhile.
    bool demo_playback_pending_ = false;
    bool demo_wake_sent_ = false;
    std::optional<std::future<std::optional<orvo::media::MediaEngine>>> demo_engine_;
    orvo::actions::DispatchHostState history_actions_;
    std::deque<orvo_ui::control::ControlInvocation> control_invocations_;
    std::optional<orvo_ui::control::ControlBinding> play_pause_binding_;
    std::optional<orvo_ui::control::ControlBinding> share_binding_;
    std::optional<std::string> bindings_video_;
    std::optional<std::string> player_video_;
    std::optional<std::string> stream_video_;
    std::set<std::string, std::less<>> requested_channels_;
    Navigation navigation_;
    screens::PaletteIndex palette_index_;
    std::size_t palette_selection_ = 0;
    std::optional<std::string> focus_request_;

    // When each notice of the library (same order) was first seen.
    struct NoticeStamp {
        std::string text;
        std::chrono::steady_clock::time_point shown;
    };
    std::vector<NoticeStamp> notice_stamps_;
    std::chrono::milliseconds notice_lifetime_ {6000};

    struct EdgeSwipe {
        bool active = false;
        bool consumed = false;
        orvo_ui::Point start;
    };
    EdgeSwipe edge_swipe_;
    double edge_width_ = 24.0;
    double swipe_distance_ = 80.0;

    std::optional<PlayerGoal> player_goal_;
    std::optional<double> active_segment_;
    SkipPass skip_pass_;
    std::unique_ptr<orvo_ui::widget::Widget> view_;
    std::optional<orvo_ui::layout::NodeId> layout_root_;
    orvo_ui::Rect viewport_;
    double narrow_width_ = 760.0;
    double rail_extent_ = 86.0;
    float scale_ = 1.0f;
    std::map<std::string, orvo_ui::widget::Scrollable::OffsetCell, std::less<>> scroll_offsets_;
    std::map<std::string, widgets::LazyGridCell, std::less<>> grid_windows_;
    orvo_ui::Point pointer_;
    // While the legacy history migration cannot complete it is retried only after this.
    std::optional<std::chrono::steady_clock::time_point> migration_retry_at_;
    std::chrono::milliseconds migration_backoff_ {0};
    bool migration_reported_ = false;

    bool narrow_ = false;
    bool live_ = false;
    bool mpris_enabled_ = false;
    RailChoice rail_choice_ = RailChoice::Automatic;
    std::uint8_t compact_ = 2; // 0, 1, or 2 for unknown
    std::uint8_t compact_at_build_ = 2;
    bool first_sync_sent_ = false;
    bool dirty_ = false;
    bool trending_requested_ = false;
};

// Milliseconds since the Unix epoch; 0 before it.
[[nodiscard]] std::uint64_t now_ms();
// `orvo::format::timecode` of the seconds, clamped at 0.
[[nodiscard]] std::string timecode(double seconds);
// The first whole millisecond at or after `seconds` (at most a year), the position to seek to
// so that the player reports a position at or past it: the engine reports whole
// milliseconds, and a position a fraction of one short would still lie inside what was
// skipped.
[[nodiscard]] std::int64_t ms_at_or_after(double seconds);
// The playing state the player's record reports.
[[nodiscard]] bool player_is_active(const orvo_ui::widget::VideoPlayer& player);

} // namespace app
