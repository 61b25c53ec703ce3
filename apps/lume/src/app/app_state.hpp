#pragma once

#include "actions/lume_action.hpp"
#include "app/navigation.hpp"
#include "app/skip_pass.hpp"
#include "app/video_lookups.hpp"
#include "history_store/history_mirror.hpp"
#include "history_store/owner_history_action.hpp"
#include "history_store/owner_history_store.hpp"
#include "model/library.hpp"
#include "orvo/actions/action_host.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/ui/local_state/text_state.hpp"
#include "screens/confirmation.hpp"
#include "screens/palette_index.hpp"
#include "sync/sync_command.hpp"
#include "sync/sync_event.hpp"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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
    // The document is read only when it changed since the last read (its heads moved) for a
    // reason other than a change written here (another window's, a device's merged in by the
    // writer), when the video list changed (the liked list holds only known videos), or when
    // the library was replaced (`want_mirrors`).
    bool read_library_document();
    // Asks the next mirrors of the shared document and of the owner's history to read them
    // whole whether or not they changed: the library was replaced or changed from outside
    // (a new library, a test), and what the files hold is what the library must show.
    void want_mirrors();
    // The one way a change made in this window goes into the shared library document, one
    // action or many (a click, the palette, a setting the player changed, a pulled device
    // snapshot): each action is expanded for this library (`actions::expand_for_library`: an
    // unsubscribe leaves every spelling), all are dispatched together (one hand-over to the
    // writer), the library mirrors the keys they wrote (`actions::mirror_action`) and, when
    // the library mirrored the whole document before, the mirror's mark moves past them, so
    // the next frame reads nothing. A refusal leaves a notice for the user's own changes and
    // is logged for a device's. Answers how many the document took.
    enum class ChangeOrigin : std::uint8_t { User, Device };
    std::size_t change_library(
        std::span<const actions::LumeAction> changes, ChangeOrigin origin = ChangeOrigin::User);
    bool change_library(const actions::LumeAction& action)
    {
        return change_library(std::span(&action, 1)) == 1;
    }
    // What the platform dispatched from the action tree for an outside caller (the desktop's
    // search, a bound control), as the registered decoder expanded it: mirrored as
    // `change_library` mirrors its own, with the mark moved on when the library mirrored the
    // document as it was before the first of them (`heads_before`). Answers whether the
    // library changed.
    bool mirror_dispatched(const std::vector<actions::LumeAction>& written,
        const std::vector<orvo::automerge::ChangeHash>& heads_before);

    // The one way this window writes the owner's history, one action or many (opening a
    // video, a removal, a clear, a pulled device snapshot, the details a known video gives an
    // entry): applied to the store together, then followed in place by the history mirror
    // (only the keys they wrote are read) when the mirror held the whole document before and
    // the store did not replace its document meanwhile; otherwise the next frame reads it
    // whole. The library's history follows the mirror. A write that fails leaves the reason in
    // the library. Answers how many took effect.
    std::size_t write_history(std::span<const history_store::OwnerHistoryAction> actions);
    bool apply_history_action(const history_store::OwnerHistoryAction& action)
    {
        return write_history(std::span(&action, 1)) == 1;
    }
    bool apply_history_actions(const std::vector<history_store::OwnerHistoryAction>& actions)
    {
        return write_history(actions) > 0;
    }
    // The batches a device-sync pass handed over that this window has not imported yet, in
    // arrival order: one is imported a frame, so that a long history keeps frames short.
    std::deque<device_sync::SyncEvent::Pulled> pulled_batches;
    // What an imported batch handed to the history and the library document, until both
    // writers have stored it or failed to: the marks of the writes (`store_mark`, taken after
    // the batch's own writes, so they also cover what was written before), and whether the
    // history write failed at once. Oldest first.
    struct PendingImport {
        std::uint64_t pass = 0;
        std::uint64_t history_mark = 0;
        std::uint64_t library_mark = 0;
        bool watches_failed = false;
    };
    std::deque<PendingImport> pending_imports;
    // What the worker is to hear about the pending imports that are settled, oldest first, in
    // as few answers as their outcomes allow: a part is stored when its writer has written
    // every change up to its mark, and failed when the write failed at once or its writer
    // reports failing writes (`poll_saving`); what failed comes again with the next pass. A
    // batch still being written holds back the answers of those after it.
    [[nodiscard]] std::vector<device_sync::SyncCommand::Stored> settle_imports();
    // Answers the worker could not take yet (its queue was full), sent again on later frames.
    std::deque<device_sync::SyncCommand::Stored> unsent_answers;
    // The history's mark of a clear not yet known to be written: `poll_saving` says it is done
    // once it is, and forgets it when the write fails.
    std::optional<std::uint64_t> clear_to_confirm;

    // The library's history follows the visible entries of the owner's history; answers
    // whether it changed. It reads the whole history document only when that changed other
    // than by `write_history` (another window's news, compaction) or was never read; when
    // only the known videos changed, just the entries still without details are looked at.
    bool sync_history_from_store();
    // The writer replaced the history document and read the replacement (`next`): the library
    // takes in the entries it changed or brought, without reading the document here. Only for
    // a mirror that followed the document before; answers whether the library changed.
    bool follow_replaced_history(history_store::HistoryMirror next);
    // Moves the legacy history into the owner's history, retrying with a growing pause
    // while it cannot complete; answers whether it completed now.
    bool run_legacy_migration();

    // Stamps notices that appeared since the last call and removes those shown for the
    // notice lifetime (pinned ones stay); answers whether the notices on screen changed.
    bool expire_notices();
    // A notice that stays on screen until it is unpinned.
    void pin_notice(std::string text, model::NoticeTone tone = model::NoticeTone::Problem);
    void unpin_notice(std::string_view text);

    // Hands the frame loop's wake-up to the library's and the history's writers (once each),
    // so that what they bring from another window, or a failing write, wakes an idle window.
    void install_wake(const std::function<void()>& wake);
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
    // When the oldest notice on screen that is not pinned expires.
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
    // The host and the history store given the frame loop's wake-up.
    const orvo::actions::ActionHost* woken_host = nullptr;
    bool history_woken = false;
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
    // A state built from launch arguments, whose document lives in memory.
    bool demonstration = false;
    bool first_sync_sent = false;
    // The live application: services started, every video streams.
    bool live = false;

    // The video the player is on, and the video whose stream it holds.
    std::optional<std::string> player_video;
    std::optional<std::string> stream_video;
    // Where the video on screen stopped when its stream was asked for again (Try again, or
    // Play after a failure): the new stream goes there once it plays and can seek.
    std::optional<double> resume_at;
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

    // The owner's history as last read, followed in place by `write_history`.
    history_store::HistoryMirror history_mirror;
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
    std::map<std::string, UndetailedEntry, std::less<>> history_undetailed;
    // What the mirror says of the video's entry, taken into the library: a visible entry's
    // details keep its video, one without gets the known video's details (into `details`, to
    // be written) or waits in `history_undetailed`.
    void take_history_entry(
        const std::string& video_id, std::vector<history_store::OwnerHistoryAction>& details);
    // The library's history list: the mirror's newest visible entries.
    void show_newest_history();
    // The mirror now follows the history document as it is: its mark moves to the document's
    // heads (and to the kept videos, when it had followed them before, `kept_current`), the
    // library shows the newest entries, and the details found on the way are written.
    void settle_history_follow(bool kept_current, std::vector<history_store::OwnerHistoryAction>& details);
    // Gives the entry its video's details when the library knows the video (into `details`,
    // once a run); answers whether it knows it.
    bool give_details(const UndetailedEntry& entry, std::vector<history_store::OwnerHistoryAction>& details);
    // The details of queued and watched videos the library lacks, asked in the background.
    VideoLookups video_lookups;
    // What the file of fetched videos' details held, by video id, less what the library has
    // taken from it since; read once a run, before anything is asked in the background.
    std::unordered_map<std::string, history_store::HistoryVideoDetails> stored_details;
    bool stored_details_read = false;
    // The revisions of the queue and the history when the stored details were last given to
    // every video of them the library lacked.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> stored_details_revisions;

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
