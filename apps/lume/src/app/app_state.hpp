#pragma once

#include "actions/lume_action.hpp"
#include "app/navigation.hpp"
#include "app/skip_pass.hpp"
#include "app/video_lookups.hpp"
#include "history_store/owner_history_action.hpp"
#include "history_store/owner_history_store.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "screens/confirmation.hpp"
#include "screens/palette_index.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

inline constexpr std::string_view kHistoryOpenErrorText
    = "Watch history couldn't be opened. The existing local file was preserved; new history will not "
      "save. Restore or replace it in Lume's local data folder, then restart.";
inline constexpr std::string_view kHistorySaveErrorText
    = "Watch history could not be saved locally. Your shared library was not changed; retry after "
      "checking local storage.";

inline constexpr std::string_view kDemonstrationNoticeText
    = "Demonstration: nothing you do in this window is saved. Start Lume without options to use your "
      "library.";

// The application's state: the library and the shared document it mirrors, the owner's
// local history, the navigation, the notices on screen, what was asked of the workers and
// where the player stands. It holds no widget and no worker; the root widget (`LumeApp`)
// reads and changes it on the UI thread and rebuilds its view when an operation here
// answers that something changed.
struct AppState {
    // Opens the history store and starts its writer thread; a store that could not be
    // opened leaves `kHistoryOpenErrorText` in the library.
    AppState(model::Library library, history_store::OwnerHistoryStore history);

    // The screen shown: the navigation's current one, its only owner.
    [[nodiscard]] const model::Screen& screen() const { return navigation.current(); }

    // Mirrors the shared document into the library; answers whether it changed anything.
    // The document is read only when it changed since the last read (its heads moved), when
    // the video list changed (the liked list holds only known videos), or when a change made
    // here asks for it (`mirror_wanted`).
    bool read_library_document();
    // Asks the next mirrors of the shared document and of the owner's history to read them
    // again whether or not they changed: the library was changed here (a dispatch, a new
    // library), and what the files hold is what the library must show.
    void want_mirrors();
    // Dispatches a change to the shared library document; a refusal leaves a notice.
    // Answers whether it was applied.
    bool dispatch_library_action(const actions::LumeAction& action);
    // A change the user made: the action, expanded for this library
    // (`actions::expand_for_library`: an unsubscribe leaves every spelling), goes into the
    // shared document in one change, and the library mirrors what it wrote
    // (`mirror_actions`), as for an action the platform dispatched from the action tree. A
    // refusal leaves a notice. Answers whether the document took it.
    bool change_library(const actions::LumeAction& action);
    // Mirrors what these actions wrote into the shared document (`actions::mirror_action`);
    // answers whether the library changed.
    bool mirror_actions(const std::vector<actions::LumeAction>& written);
    // The same for actions built from data pulled from a paired device: a refusal is
    // logged only.
    bool apply_pulled_sync_action(const actions::LumeAction& action);
    // Several, written together; answers how many were applied.
    std::size_t apply_pulled_sync_actions(const std::vector<actions::LumeAction>& pulled);

    // Writes to the owner's history; a write that fails leaves the reason in the library.
    // Answers whether it took effect.
    bool apply_history_action(const history_store::OwnerHistoryAction& action);
    // Several at once, written together; answers whether any took effect.
    bool apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions);
    // The library's history follows the visible entries of the owner's history; answers
    // whether it changed. Like the library's mirror, it reads the history document only when
    // that or the video list changed, or a change made here asks for it.
    bool sync_history_from_store();
    // Moves the legacy history into the owner's history, retrying with a growing pause
    // while it cannot complete; answers whether it completed now.
    bool run_legacy_migration();

    // Stamps notices that appeared since the last call and removes those shown for the
    // notice lifetime (pinned ones stay); answers whether the notices on screen changed.
    bool expire_notices();
    // A notice that stays on screen until it is unpinned.
    void pin_notice(std::string text);
    void unpin_notice(std::string_view text);

    // Takes in what the library's and the history's writers report: changes another window
    // saved, and whether saving works. While a write fails a pinned notice says so; it goes
    // once every retry has worked. Answers whether anything shown changed.
    bool poll_saving();
    // The same for the device list, whose saves the device-sync worker reports.
    bool follow_device_saving(bool failing);
    // Names an unreadable library file and how to restore it, in a pinned notice.
    void report_library_open_problem();
    // At exit: waits for the writers, retrying failed writes until `budget` has passed, then
    // writes what is still unsaved to recovery copies in the first of `folders` that takes
    // them. Answers the copies written (none when everything was saved).
    std::vector<std::filesystem::path> save_before_exit(
        std::chrono::milliseconds budget, const std::vector<std::filesystem::path>& folders);
    // When the oldest notice on screen expires.
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> next_notice_expiry() const;

    // The query becomes the library's search query and the search field's text.
    void publish_search(std::string query);
    // Takes the palette field's text into the library; a new text selects the first row.
    // Answers whether it changed.
    bool follow_palette_text();

    model::Library library;
    history_store::OwnerHistoryStore history;
    // Whether the history store opened; a store that did not keeps nothing.
    bool history_opened = true;
    orvo::actions::DispatchHostState history_actions;
    // The host of the shared library document (in memory until the platform attaches one).
    std::shared_ptr<orvo::actions::ActionHost> action_host;
    orvo_ui::local_state::SharedTextState search_cell;
    orvo_ui::local_state::SharedTextState palette_cell;
    Navigation navigation;
    screens::PaletteIndex palette_index;
    // The palette row Enter opens.
    std::size_t palette_selection = 0;
    // The question on screen before a removal of many things, and what confirming it does.
    std::optional<screens::Confirmation> confirmation;
    std::function<void()> on_confirm;

    // When each notice of the library (same order) was first seen.
    struct NoticeStamp {
        std::string text;
        std::chrono::steady_clock::time_point shown;
    };
    std::vector<NoticeStamp> notice_stamps;
    // The library's `notice_pushes` when the notices were last stamped.
    std::uint64_t notice_pushes_seen = 0;
    std::chrono::milliseconds notice_lifetime {6000};
    std::vector<std::string> pinned_notices;

    // Which files cannot be written right now, and the notice that says so.
    struct SaveTrouble {
        bool library = false;
        bool history = false;
        bool devices = false;
        friend bool operator==(const SaveTrouble&, const SaveTrouble&) = default;
    };
    SaveTrouble save_trouble;
    std::string save_notice;
    // Shows `trouble` in the save notice when it differs from what is shown; answers whether
    // the notices changed.
    bool show_save_trouble(const SaveTrouble& trouble);

    // Creators asked for once (for their avatars).
    std::set<std::string, std::less<>> requested_channels;
    bool trending_requested = false;
    bool first_sync_sent = false;
    // The live application: services started, every video streams.
    bool live = false;

    // The video the player is on, and the video whose stream it holds.
    std::optional<std::string> player_video;
    std::optional<std::string> stream_video;
    // The end of the Show-mode segment the position is in, for its skip button.
    std::optional<double> active_segment;
    SkipPass skip_pass;

    // What a mirror last read: the document's heads and the video list's revision.
    struct MirrorStamp {
        std::vector<orvo::automerge::ChangeHash> heads;
        std::uint64_t videos_revision = 0;
        // The history's entries take their details from kept videos too; the library's do not.
        std::uint64_t kept_revision = 0;
        friend bool operator==(const MirrorStamp&, const MirrorStamp&) = default;
    };
    std::optional<MirrorStamp> library_mirrored;
    std::optional<MirrorStamp> history_mirrored;

    // History entries given their video's details this run (written once each).
    std::set<std::string, std::less<>> details_written;
    // A visible history entry without its video's details, as the last reading found it.
    struct UndetailedEntry {
        std::string video_id;
        std::uint64_t watched_at_ms = 0;
        std::string mutation_id;
    };
    // Those the library could not give details to at the last reading: when only the video
    // list changes, they alone are looked at again, not the whole history.
    std::vector<UndetailedEntry> history_undetailed;
    // The details of queued and watched videos the library lacks, asked in the background.
    VideoLookups video_lookups;
    // What the file of fetched videos' details held, by video id, less what the library has
    // taken from it since; read once a run, before anything is asked in the background.
    std::unordered_map<std::string, history_store::HistoryVideoDetails> stored_details;
    bool stored_details_read = false;

    // While the legacy history migration cannot complete it is retried only after this.
    std::optional<std::chrono::steady_clock::time_point> migration_retry_at;
    std::chrono::milliseconds migration_backoff {0};
    bool migration_reported = false;
};

// What a history entry keeps of its video, and the video shown from it.
[[nodiscard]] history_store::HistoryVideoDetails history_details(const model::Video& video);
[[nodiscard]] model::Video video_from_details(
    std::string_view video_id, const history_store::HistoryVideoDetails& details);

} // namespace app
