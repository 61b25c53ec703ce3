#pragma once

#include "action_tree/action_tree_cache.hpp"
#include "actions/lume_operation.hpp"
#include "app/app_services.hpp"
#include "app/app_state.hpp"
#include "app/app_view.hpp"
#include "app/demo_playback.hpp"
#include "app/fetch_texts.hpp"
#include "app/lume_app_options.hpp"
#include "app/shared_player.hpp"
#include "app/time_units.hpp"
#include "orvo/ui/control/control_binding.hpp"
#include "orvo/ui/launch/application_root.hpp"
#include "orvo/ui/widget/player_bridge.hpp"
#include "widgets/intent_queue.hpp"
#include "widgets/ui_intent.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The application's id: the window's class, the desktop entry's name, the bus names.
inline constexpr std::string_view kApplicationId = "so.orvo.lume";
// How long an outside caller's revoke waits for the sync worker to save it.
inline constexpr std::chrono::milliseconds kOutsideRevokeWait {5000};

using device_sync::DeviceSyncHandle;
using widgets::IntentQueue;
using widgets::UiIntent;
using TextCell = orvo_ui::local_state::SharedTextState;
using ControlSlot = std::optional<orvo_ui::control::ControlBinding>;

// The application object: the root widget of the window, owned by the UI thread for the
// whole run. It is made of three parts, each with one job: `AppState` (the library, the
// owner's history, the navigation, the notices: what the application knows), `AppServices`
// (the workers and their handles) and `AppView` (the widget tree built from the state and
// the window's form). Besides, it holds the shared video player (it is the player bridge)
// and the controls of the video on screen. Widgets never change it directly: they push
// intents, which `handle_event` carries out, or queue invocations of the action tree's
// actions (bound controls: the rail, the toggle, the queue buttons, the current video's
// play-pause and share) that the platform checks and hands back as operations
// (`execute_operation`, which the desktop's search and other outside callers reach too).
// Both end in the same command. Demonstration states are in app_demonstrations.cpp.
//
// Nothing here blocks: workers are reached through their channels and wake the frame loop
// when they send.
class LumeApp final : public orvo_ui::launch::ApplicationRoot, public orvo_ui::widget::PlayerBridge {
public:
    // The default value: the sample catalogue under this user's owner identity, the
    // owner's history, no fetch worker, device sync unavailable, a player with a media
    // engine. Of threads it starts only the history file's writer.
    explicit LumeApp(LumeAppOptions options = {});
    // Waits for the library's and the history's writers; while their writes fail they are
    // retried for `exit_save_budget`, then what could not be saved goes to recovery copies
    // (named on standard error and in the log, see `left_unsaved_changes`).
    ~LumeApp() override;

    // Whether an application of this process ended with changes that only its recovery copies
    // hold; the program then exits with a failure status.
    [[nodiscard]] static bool left_unsaved_changes();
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
    // The watch page of the video playing the real stream at `url`, for still shots; returns
    // at once. The frames that follow wait for the first picture (at most 25 s), then move a
    // stream longer than 40 s to 32 s and wait until it is past 30 s (at most 15 s more).
    // Whether a picture arrived is the player's `frame_width`.
    LumeApp& with_playing_stream(std::string_view video_id, std::string_view url);
    // A demonstration state is still bringing the player where it wants it; the frame pump
    // checks it once a frame and gives up at the state's deadline.
    [[nodiscard]] bool player_settling() const { return demo_.goal.has_value(); }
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
    // A state built from launch arguments: says on screen, for as long as it runs, that
    // nothing done in it is saved.
    LumeApp& mark_demonstration();

    // State, read by the screens and by tests.
    [[nodiscard]] const model::Library& library() const { return state_.library; }
    // Marks the palette's index stale and has the next frame mirror the shared document and the
    // history again: the caller may change the library's lists.
    [[nodiscard]] model::Library& library_mut()
    {
        state_.palette_index.mark_stale();
        state_.want_mirrors();
        return state_.library;
    }
    [[nodiscard]] const Navigation& navigation() const { return state_.navigation; }
    // The screen shown: the navigation's current one.
    [[nodiscard]] const model::Screen& screen() const { return state_.screen(); }
    [[nodiscard]] const IntentQueue& intents() const { return intents_; }
    [[nodiscard]] const widgets::SharedPlayer& player() const { return player_; }
    [[nodiscard]] const DeviceSyncHandle& device_sync() const { return services_.device_sync(); }
    [[nodiscard]] const TextCell& search_cell() const { return state_.search_cell; }
    [[nodiscard]] const TextCell& palette_cell() const { return state_.palette_cell; }
    [[nodiscard]] const orvo::actions::ActionHost& action_host() const { return *state_.action_host; }
    [[nodiscard]] const history_store::OwnerHistoryStore& history() const { return state_.history; }
    [[nodiscard]] bool has_fetch_worker() const { return services_.has_fetch_worker(); }
    [[nodiscard]] bool is_live() const { return state_.live; }
    [[nodiscard]] const std::optional<std::string>& player_video() const { return state_.player_video; }
    [[nodiscard]] const std::optional<std::string>& stream_video() const { return state_.stream_video; }
    [[nodiscard]] std::optional<double> active_segment() const { return state_.active_segment; }
    [[nodiscard]] RailChoice rail_choice() const { return view_.rail_choice; }
    [[nodiscard]] const orvo_ui::Rect& viewport() const { return view_.viewport; }
    // The palette row Enter opens.
    [[nodiscard]] std::size_t palette_selection() const { return state_.palette_selection; }
    // The question on screen, if any.
    [[nodiscard]] const std::optional<screens::Confirmation>& confirmation() const
    {
        return state_.confirmation;
    }
    [[nodiscard]] bool structure_dirty() const { return view_.dirty; }

    // Layout metrics (see `AppView`).
    [[nodiscard]] bool is_compact() const { return view_.is_compact(); }
    [[nodiscard]] double rail_width() const { return view_.rail_width(); }
    [[nodiscard]] bool sidebar_visible() const { return view_.sidebar_visible(); }
    // Hides the rail when the window is compact; answers whether it is.
    bool hide_sidebar_when_compact() { return view_.hide_sidebar_when_compact(); }
    // The id of the widget with the keyboard focus in the tree last built.
    [[nodiscard]] std::optional<std::string> focused_id() const;
    [[nodiscard]] double content_width() const { return view_.content_width(); }
    [[nodiscard]] bool images_pending() const { return services_.images_pending(); }
    void set_scale(float scale) { view_.scale = scale; }

    // Fetch requests and replies.
    // Sends a request the user waits for; a failure to queue it shows where it belongs.
    // The background requests out are stopped first, to be asked again later, so that the
    // user's request is the next the worker serves.
    void submit_request(api::FetchRequest request);
    void submit_request_if_live(api::FetchRequest request);
    void request_channel_once(std::string_view channel_id);
    // Asks, in the background, for the details of queued and watched videos the library
    // lacks (see `VideoLookups`).
    void ask_for_missing_videos();
    // Stops the background requests the worker has not finished, to be asked again later.
    void stop_video_lookups();
    // Whether the file of fetched videos' details has been read (opening it first); false
    // while it is read.
    // A demonstration's document, empty when attached, is given the sample library's choices.
    void seed_demonstration_document();
    bool read_stored_details();
    // Gives the library the video's details from that file; false when the file had none.
    bool take_stored_details(const std::string& video_id);
    // The same for every queued and watched video the library lacks, when the queue or the
    // history changed since the last time.
    void take_all_stored_details();
    // Asks for the trending feed and shows Home loading until it answers.
    void request_trending();
    // In the live application, asks again when the last trending request failed.
    void retry_failed_trending();
    // "Try again": asks again for what the screen shown loads (its search, feed, video,
    // channel or playlist).
    void retry_screen();
    // Stops what the screen being left asked for; what had no answer yet stops loading
    // and waits to be asked again.
    void stop_screen_requests();
    // Asks again for what the screen now shown asked for and was stopped before it had its
    // answer.
    void ask_again_for_screen();
    // Applies at most 32 waiting replies, and the failures of requests past their deadline;
    // answers whether any changed the library.
    bool drain_fetch_replies();
    // Applies one reply; answers whether it changed the library. Collected channel ids for
    // avatar requests are appended to `avatar_requests`.
    bool apply_fetch_reply(api::FetchReply reply, std::vector<std::string>& avatar_requests);

    // Playback.
    void open_video(std::string_view video_id);
    void sync_player_with_screen();
    // Skips the first due Skip-mode segment the position is in; each segment once per pass
    // through it (see `SkipPass`). Answers whether it skipped. A stream that cannot seek
    // skips nothing.
    bool skip_segments();
    // The Watch screen's stream is loaded and cannot jump to another position (not yet
    // ready, or its server takes no range requests): seeking commands leave it alone.
    [[nodiscard]] bool stream_cannot_seek() const;
    // Gives a video the segments that arrived for it: refused bounds (see
    // `model::has_playable_bounds`) and segments that start after the video's known
    // duration are dropped with a log line; ends past the duration are moved to it.
    void install_segments(model::Video& video, std::vector<model::Segment> segments);
    // Fits the segments of the video on the Watch screen to the duration its stream reports
    // (which may differ from the whole seconds of the metadata).
    void fit_segments_to_stream(std::int64_t duration_ms);
    // The video's length from the library, else (while the library has none) from its
    // loaded stream.
    [[nodiscard]] std::optional<double> current_video_duration() const;
    // The length the loaded stream of the video on screen reports; none while another
    // video's stream or none is loaded.
    [[nodiscard]] std::optional<std::int64_t> stream_length_ms() const;
    // Opens the first related video once the position reaches the video's duration, or
    // when the player says its stream is at its end (within 250 ms of the stream's own
    // duration, or ended: a stream may end before the duration its metadata gives).
    // Answers whether it opened one.
    bool autoplay_next(bool stream_at_end = false);

    // Navigation.
    void navigate(model::Screen screen);

    // Carries out one intent; answers whether anything changed.
    void carry_out(const UiIntent& intent);
    // Carries out the intents the widgets queued, in order; answers whether there were any.
    bool carry_out_queued_intents();

    // Commands that both an intent (`carry_out`) and an operation (`execute_operation`)
    // ask for, one body each (app_commands.cpp). A device-sync intent runs its command only
    // while the device-sync resource of the tree offers it (`device_action_available`), as
    // the palette and outside callers see it.
    // A Search screen's query becomes the search field's text.
    void show_screen(model::Screen screen);
    // Opening what the library no longer has shows a notice and stays on the screen.
    void open_known_video(std::string_view video_id);
    void open_channel(std::string_view channel_id);
    void open_playlist(std::string_view playlist_id);
    // Asks first while the history holds anything; the clear itself is `clear_history_now`,
    // which answers whether the owner's history took it.
    void clear_history();
    bool clear_history_now();
    // Shows the question; `proceed` runs when the user confirms, never when they cancel.
    // A newer question replaces one still open (whose action then never runs).
    void ask_first(screens::Confirmation confirmation, std::function<void()> proceed);
    void toggle_sidebar();
    // Adds a video the library knows to the shared queue, or takes it out (the tree's "queue").
    void toggle_queue(std::string_view video_id);
    // Playback of the video on the Watch screen, also asked for by the desktop's media
    // controls (`MediaControls`). Each does nothing unless the screen's video has its controls
    // (`has_current_video_controls`); the seek, unless that video has a length.
    void toggle_playback();
    void start_playback();
    void pause_playback();
    // Pauses at the start.
    void stop_playback();
    // To `seconds` within the video (clamped to it), then skips a segment due there and
    // opens the next video when autoplay is on and the seek reached the end.
    void seek_playback(double seconds);
    void share_video(std::string_view video_id);
    // Whether the video on screen has its controls (play-pause, share): on the Watch screen
    // of a video the library knows, as the tree offers "lume.current:{}".
    [[nodiscard]] bool has_current_video_controls() const;
    // The device-sync commands answer whether the worker took them; a refusal shows a notice.
    bool pair_device(std::string invite);
    bool sync_devices();
    bool approve_device(std::string peer_id);
    bool revoke_device(std::string peer_id);
    // For an outside caller, who must hear whether it was done: revokes and waits (at most
    // `kOutsideRevokeWait`) until the worker has saved it; otherwise why not.
    std::expected<void, std::string> revoke_device_answered(std::string peer_id);
    // Local history changes; the library follows when the owner's history takes them.
    // Each answers whether it took.
    bool record_history(std::string_view video_id);
    bool remove_history(std::string_view video_id);

    // The owner's history and the shared library document, as `AppState` has them; a
    // refusal the user should see is shown (the error, the notice) on the next frame.
    bool apply_history_action(const history_store::OwnerHistoryAction& action);
    bool apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions);
    // A change the user makes to the library from a widget (the Like, Subscribe and settings
    // controls): into the shared document as the action tree's action would go, and mirrored
    // into the library as that action is (`AppState::change_library`), so both leave the same
    // state. A refusal shows a notice. Answers whether the document took it.
    bool change_library(const actions::LumeAction& action);
    // One batch of what a device-sync pass hands to the library: decided by the import plan,
    // then written to the history and the library document, one write each. For a batch
    // numbered `pass`, the worker is told what was stored once the writers have it on disk, or
    // failed to write it (`AppState::settle_imports`).
    void apply_pulled_snapshot(const device_sync::SyncSnapshot& snapshot, std::uint64_t pass = 0);
    // Sends the devices' worker the library as it is now; answers whether the worker took it.
    bool offer_library_to_devices();
    // Pulled batches wait while the history's writer is far behind.
    [[nodiscard]] bool import_waits_for_writer() const;
    // Tells the worker what was stored of the imported batches that are settled.
    void answer_device_sync();

    // Operations and controls.
    // The play-pause and share bindings of the video on the Watch screen: none on any other
    // screen; unchanged while the screen shows the video they were built for; built from the
    // tree's "lume.current:{}" resource otherwise (that resource alone, never the whole tree),
    // or none (searched again on the next call) while the library does not know the video.
    void refresh_current_controls();
    // How many action trees were built so far (the tree is built only when asked for whole).
    [[nodiscard]] std::uint64_t action_tree_builds() const { return action_tree_.builds(); }
    [[nodiscard]] const ControlSlot& play_pause_binding() const { return play_pause_binding_; }
    [[nodiscard]] const ControlSlot& share_binding() const { return share_binding_; }
    [[nodiscard]] const std::optional<std::string>& bindings_video() const { return bindings_video_; }
    // Whether the device-sync resource offers the action now (of the device `peer_id` when
    // given): present and not marked unavailable.
    [[nodiscard]] bool device_action_available(
        std::string_view action_name, const std::optional<std::string>& peer_id = std::nullopt) const;
    // Queues the invocation of a device-sync action ("pair" with the invite taken from the
    // field, "sync", or "approve" or "revoke" of the device `peer_id`) for the platform to
    // check against the tree and hand back as its operation; answers false, queuing nothing,
    // while the tree does not offer it or the field holds no invite.
    bool queue_device_action(std::string_view action_name, const std::optional<std::string>& peer_id);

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
    orvo_ui::Rect bounds() const override { return view_.viewport; }

    void handle_event(const orvo_ui::input::Event& event, orvo_ui::widget::EventContext& ctx,
        orvo_ui::layout::NodeId node) override;
    Children children() const override;
    std::optional<orvo_ui::widget::AccessNode> accessibility() const override;

    // The next invocation of the application's own queue, then of the play-pause binding,
    // then of the share binding, then the view tree's.
    std::optional<orvo_ui::control::ControlInvocation> take_control_invocation() override;
    // The current video's bindings (when built), then the view tree's.
    std::vector<orvo_ui::widget::ControlActionBinding> control_action_bindings() const override;
    void refresh_control_action_availability(const orvo_ui::control::AvailabilityCheck& check) override;
    // When the oldest notice on screen expires.
    std::optional<orvo_ui::widget::Deadline> next_wake_deadline() const override;
    bool needs_animation_frame() const override;
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void collect_damage(std::vector<orvo_ui::Rect>& damage) const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

    // ApplicationRoot.
    void attach_action_host(std::shared_ptr<orvo::actions::ActionHost> host) override;
    void save_before_exit() override;
    // The tree kept for the library, screen and device sync as they are now (built again only
    // when one of them changed), handed out without a copy.
    std::shared_ptr<const std::vector<orvo::actions::Resource>> action_resources() const override;
    // Any resource of the tree, also past the 100 entries a collection lists.
    std::optional<orvo::actions::Resource> action_resource(std::string_view id) const override;
    std::vector<std::string> operation_kinds() const override;
    orvo_ui::widget::OperationAnswer execute_operation(
        std::uint8_t kind, const orvo_ui::widget::OperationRecord& operation) override;
    // One provider over a catalogue built from the library as it is now.
    std::vector<std::unique_ptr<orvo_ui::search::SearchProvider>> search_providers() const override;
    std::optional<orvo_ui::launch::FocusRequest> take_focus_request() override;
    bool take_raise_request() override { return std::exchange(raise_requested_, false); }
    bool needs_idle_sync() const override;

    // PlayerBridge, on the shared player.
    std::optional<bool> toggle_state() const override;
    void set_toggle_state(bool on) override;
    orvo_ui::widget::PlayerDimensions dimensions() const override;

private:
    // The desktop's media controls, carried out by the commands above (app_playback.cpp).
    class MediaControls;
    // Runs what the media controls asked for since the last frame; once a frame.
    void pump_media_controls();

    void set_dirty() { view_.dirty = true; }
    [[nodiscard]] ViewSources view_sources() const;
    // Gives the player its real engine when it has none yet; before the first stream.
    void ensure_media_engine();
    void start_demo_playback(std::optional<orvo::media::MediaEngine> engine);
    void advance_demo_playback();
    void advance_player_goal(orvo_ui::widget::FrameContext& ctx);
    void sync_playback_state();
    void apply_player_setting_changes();
    bool open_stream(const api::FetchReply::Stream& stream);
    // "Try again" on the player: asks for the stream of the video on screen afresh.
    void retry_stream();
    // Queues one invocation of the binding, when there is one.
    static void queue_control(ControlSlot& binding);
    // Carries out an operation; answers why not when it did not do what it says.
    std::expected<void, std::string> execute(
        const actions::LumeOperation& operation, orvo_ui::control::InvocationOrigin origin);
    bool carry_out_library_intent(const UiIntent& intent);
    void carry_out_device_intent(const UiIntent& intent);
    // Arrow keys move the palette's selection and Enter opens the selected row; answers
    // whether the key was the palette's.
    bool palette_key(const orvo_ui::input::KeyPress& key);
    // A palette row that took the focus (Tab) becomes the selection; answers whether it
    // changed.
    bool follow_palette_focus();
    void palette_tab(std::size_t rows, bool backwards);
    // After a move to another screen the keyboard starts on the page.
    void focus_page_after_navigation();

    LumeAppOptions options_;
    // The desktop's media controls asked for the window.
    bool raise_requested_ = false;
    bool saved_before_exit_ = false;
    AppState state_;
    AppView view_;
    AppServices services_;
    IntentQueue intents_;
    widgets::SharedPlayer player_;
    // The player still waits for its real engine (made when the first stream opens).
    bool engine_wanted_ = false;
    bool mpris_enabled_ = false;
    DemoPlayback demo_;
    // The action tree, kept while what it is built from stays the same; the platform asks for
    // it through the const functions above, on the UI thread.
    mutable action_tree::ActionTreeCache action_tree_;
    // The application's own pending invocations (device sync), and the controls of the video
    // on the Watch screen with the id they were built for.
    std::deque<orvo_ui::control::ControlInvocation> control_invocations_;
    ControlSlot play_pause_binding_;
    ControlSlot share_binding_;
    std::optional<std::string> bindings_video_;
    // What the host's decoder of "lume.action" shares with this application: the library it
    // reads an unsubscribe against, and the actions it decoded for the platform to dispatch,
    // which the application mirrors once they are carried out. Released first thing by the
    // destructor, so its place among the members does not matter; the decoder decodes
    // without it once it is gone.
    struct DocumentDecoder {
        const AppState* state = nullptr;
        std::vector<actions::LumeAction> decoded;
        // The document's heads before the first of `decoded` was dispatched, and whether each
        // found the maps it writes there (`actions::mirrors_as_whole_read`).
        std::vector<orvo::automerge::ChangeHash> heads_before;
        bool as_whole_read = true;
    };
    // Mirrors what the platform dispatched through the decoder since the last call.
    void mirror_dispatched_actions();
    std::shared_ptr<DocumentDecoder> decoder_;
};

} // namespace app
