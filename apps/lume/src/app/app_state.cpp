// The application's state and the operations that touch nothing else: the shared document,
// the owner's history, the legacy migration and the notices' lifetime.

#include "app/app_state.hpp"

#include "actions/dispatch.hpp"
#include "actions/lume_action_operation.hpp"
#include "actions/read_library_document.hpp"
#include "app/log.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/legacy_migration.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/wall_clock.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <map>
#include <span>
#include <thread>

namespace app {
namespace {

// After a migration attempt that cannot complete, the wait before the next one starts here and
// doubles with each later failure: 1 s, 2 s, 4 s and so on up to 256 s at the ninth failure. The
// tenth would be 512 s, so it is capped.
constexpr std::chrono::milliseconds kMigrationFirstBackoff {1000};
// Cap on the migration retry wait, reached at the tenth failure in a row and kept from then on.
constexpr std::chrono::milliseconds kMigrationMaxBackoff {300'000};

} // namespace

AppState::AppState(model::Library library_value, history_store::OwnerHistoryStore history_value)
    : library(std::move(library_value))
    , history(std::move(history_value))
    , action_host(std::make_shared<orvo::actions::ActionHost>(orvo::actions::ActionHost::in_memory()))
    , search_cell(orvo_ui::local_state::new_text_state(""))
    , palette_cell(orvo_ui::local_state::new_text_state(""))
{
    // From here on the history file is written by a thread of its own.
    history.write_in_background();
    // Whether the history file opened is read once, here. `write_history` and `poll_saving` use it
    // to choose between the open-error and save-error texts, and a history that never opened never
    // shows the save error.
    history_opened = !history.persistence_disabled();
    if (!history_opened) {
        library.history_error = std::string(kHistoryOpenErrorText);
    }
}

// An empty stamp never equals a real one. After this call, the next `read_library_document` and
// `sync_history_from_store` therefore read their documents whole instead of following them.
void AppState::want_mirrors()
{
    library_mirrored.reset();
    history_mirrored.reset();
}

bool AppState::read_library_document()
{
    // The library counts as mirrored only for these document heads together with this videos
    // revision. A change to either one makes the next call read the document again.
    MirrorStamp now {action_host->document().heads(), library.videos.revision()};
    if (library_mirrored == now) {
        return false;
    }
    // The stamp is stored before the read. A read that reports no change still marks these heads
    // and this revision as seen, so they are not read again.
    library_mirrored = std::move(now);
    if (!actions::read_library_document(library, action_host->document())) {
        return false;
    }
    palette_index.mark_stale();
    return true;
}

std::size_t AppState::change_library(std::span<const actions::LumeAction> changes, ChangeOrigin origin)
{
    if (changes.empty()) {
        return 0;
    }
    const auto& document = action_host->document();
    // The batch can only leave the library whole-mirrored if it was whole-mirrored before. Each
    // expanded step must also be one that mirroring reproduces exactly as a whole read would.
    bool mirrored = library_mirrored == MirrorStamp {document.heads(), library.videos.revision()};
    const auto source = origin == ChangeOrigin::User ? actions::ui_source : actions::device_sync_source;
    std::vector<std::vector<actions::LumeAction>> expanded;
    std::vector<std::unique_ptr<orvo::actions::DocumentOperation>> operations;
    std::vector<orvo::actions::ActionHost::BatchItem> items;
    expanded.reserve(changes.size());
    operations.reserve(changes.size());
    items.reserve(changes.size());
    for (const auto& action : changes) {
        expanded.push_back(actions::expand_for_library(action, library));
        for (const auto& step : expanded.back()) {
            mirrored = mirrored && actions::mirrors_as_whole_read(document, step);
        }
        // The items hold raw pointers to the operations. `operations` must therefore outlive
        // `dispatch_batch`, and `expanded` is kept so each accepted action's steps can be mirrored
        // by index afterwards.
        operations.push_back(actions::library_operation(action, expanded.back()));
        items.emplace_back(operations.back().get(),
            actions::encode_action_for_dispatch(actions::application_id, source, action));
    }
    // The results line up with `changes` by index. A refused entry is skipped, and only accepted
    // actions are mirrored and counted in the returned number.
    const auto dispatched = action_host->dispatch_batch(actions::lume_action_type, items);
    std::size_t applied = 0;
    bool refused = false;
    bool changed = false;
    for (std::size_t index = 0; index < dispatched.size(); ++index) {
        if (!dispatched[index]) {
            refused = true;
            if (origin == ChangeOrigin::Device) {
                logger()->warn(
                    "refused a pulled Lume device-sync action: {}", dispatched[index].error().log_text());
            }
            continue;
        }
        ++applied;
        for (const auto& action : expanded[index]) {
            changed |= actions::mirror_action(library, document, action);
        }
    }
    // One notice covers the whole batch, however many of its user actions were refused. Refused
    // device actions are only logged, one line each.
    if (refused && origin == ChangeOrigin::User) {
        library.push_notice("That change could not be saved to your library. Please try again.");
    }
    if (changed) {
        palette_index.mark_stale();
    }
    // The library holds the whole document again: what was mirrored before and what was just
    // written. Anything else that moves the heads from here on is read whole.
    if (mirrored) {
        library_mirrored = MirrorStamp {document.heads(), library.videos.revision()};
    }
    return applied;
}

bool AppState::mirror_dispatched(const std::vector<actions::LumeAction>& written,
    const std::vector<orvo::automerge::ChangeHash>& heads_before)
{
    const auto& document = action_host->document();
    // The stamp is compared against the heads from before the caller's write. The library counts
    // as whole again only if it matched the document just before these actions were written.
    const bool mirrored = library_mirrored == MirrorStamp {heads_before, library.videos.revision()};
    bool changed = false;
    for (const auto& action : written) {
        changed |= actions::mirror_action(library, document, action);
    }
    if (changed) {
        palette_index.mark_stale();
    }
    if (mirrored) {
        library_mirrored = MirrorStamp {document.heads(), library.videos.revision()};
    }
    return changed;
}

std::size_t AppState::write_history(std::span<const history_store::OwnerHistoryAction> written)
{
    if (written.empty()) {
        return 0;
    }
    const auto& doc = history.document();
    // Incremental following is only possible when the mirror was read at the current heads.
    // `replacements` is captured so that a new reading the store installs during `apply_all` is
    // also detected.
    const bool mirrored = history_mirrored && history_mirrored->heads == doc.heads();
    const auto replacements = history.replacements();
    const auto applied = history.apply_all(history_actions, written);
    // No action applied: the history error says why. It uses the save text when the file had
    // opened and the open text when it never did.
    if (applied == 0) {
        library.history_error = std::string(history_opened ? kHistorySaveErrorText : kHistoryOpenErrorText);
        return 0;
    }
    // Either the mirror was stale, or the store swapped in a new reading during the apply.
    // Dropping the stamp makes the next `sync_history_from_store` read the document whole.
    if (!mirrored || history.replacements() != replacements) {
        history_mirrored.reset();
        return applied;
    }
    // The kept revision is advanced only if it was current before this follow. A kept-videos
    // change made elsewhere still triggers a details retry in `sync_history_from_store`.
    const bool kept_current = history_mirrored->kept_revision == library.kept_videos.revision();
    std::vector<history_store::OwnerHistoryAction> details;
    for (const auto& action : written) {
        history_mirror.follow(doc, action);
        if (const auto* entry = action.get_if<history_store::OwnerHistoryAction::SetEntry>()) {
            take_history_entry(entry->video_id, details);
        } else if (action.get_if<history_store::OwnerHistoryAction::Clear>() != nullptr) {
            // A clear hides every entry watched at or before its time. Entries waiting for details
            // with such a time are dropped, since nothing will show them.
            const auto cleared = history_mirror.reading().latest_clear;
            std::erase_if(history_undetailed,
                [cleared](const auto& held) { return held.second.watched_at_ms <= cleared; });
        }
    }
    settle_history_follow(kept_current, details);
    return applied;
}

void AppState::show_newest_history()
{
    // Assigning only when the newest entries differ leaves `library.history` untouched otherwise.
    // The revision comparisons in the sync and replace paths then report no change.
    if (auto newest = history_mirror.newest(model::history_limit); library.history != newest) {
        library.history = std::move(newest);
    }
}

void AppState::settle_history_follow(
    bool kept_current, std::vector<history_store::OwnerHistoryAction>& details)
{
    // Requires a stamp. The heads are taken after the applies, so the stamp matches the document
    // that now holds the written actions. The nested `write_history` of the details then follows
    // them in place, and the recursion ends once `details` is empty.
    history_mirrored->heads = history.document().heads();
    if (kept_current) {
        history_mirrored->kept_revision = library.kept_videos.revision();
    }
    show_newest_history();
    static_cast<void>(write_history(details));
}

bool AppState::give_details(
    const UndetailedEntry& entry, std::vector<history_store::OwnerHistoryAction>& details)
{
    // An unknown video leaves the entry waiting (false). A known one answers true even if its
    // details were written before, so the waiting entry is released.
    const auto* known = library.video(entry.video_id);
    if (known == nullptr) {
        return false;
    }
    // `details_written` allows at most one details action per video id for this state's lifetime.
    // This also keeps the details written by `settle_history_follow` from producing further
    // details.
    if (details_written.insert(entry.video_id).second) {
        details.emplace_back(history_store::OwnerHistoryAction::SetEntry {
            entry.video_id, entry.watched_at_ms, true, entry.mutation_id, history_details(*known)});
    }
    return true;
}

void AppState::take_history_entry(
    const std::string& video_id, std::vector<history_store::OwnerHistoryAction>& details)
{
    // Any older wait for this video is dropped first. A hidden or missing record then waits for
    // nothing.
    history_undetailed.erase(video_id);
    const auto* record = history_mirror.record(video_id);
    if (record == nullptr || !history_mirror.reading().is_visible(*record)) {
        return;
    }
    if (record->video) {
        // What the entry keeps shows it when this run's feed does not hold the video.
        static_cast<void>(library.keep_video(video_from_details(video_id, *record->video)));
    } else if (UndetailedEntry entry {video_id, record->watched_at_ms, record->mutation_id};
               !give_details(entry, details)) {
        // The library does not know the video yet. The entry waits, replacing any earlier wait for
        // the same id, and is retried when the videos or kept revisions move.
        history_undetailed.insert_or_assign(video_id, std::move(entry));
    }
}

bool AppState::sync_history_from_store()
{
    const auto& doc = history.document();
    const auto kept_before = library.kept_videos.revision();
    const auto history_before = library.history.revision();
    std::vector<history_store::OwnerHistoryAction> details;
    // Same heads: the entries are unchanged, so only waiting entries can make progress, and only
    // if the known or kept videos moved since the stamp.
    if (history_mirrored && history_mirrored->heads == doc.heads()) {
        if (history_mirrored->videos_revision == library.videos.revision()
            && history_mirrored->kept_revision == library.kept_videos.revision()) {
            return false;
        }
        // Only the known videos changed: the entries stay as they were read.
        history_mirrored->videos_revision = library.videos.revision();
        history_mirrored->kept_revision = library.kept_videos.revision();
        std::erase_if(
            history_undetailed, [&](const auto& held) { return give_details(held.second, details); });
    } else {
        // New heads: the document is read whole, and every waiting entry is rebuilt from the
        // visible records.
        history_mirrored
            = MirrorStamp {doc.heads(), library.videos.revision(), library.kept_videos.revision()};
        history_undetailed.clear();
        history_mirror.read(doc);
        for (const auto& [video_id, record] : history_mirror.reading().records) {
            if (history_mirror.reading().is_visible(record)) {
                take_history_entry(video_id, details);
            }
        }
        // `keep_video` in the loop above may have moved the kept revision. Stamping it afterwards
        // keeps this pass's own changes from causing another pass.
        history_mirrored->kept_revision = library.kept_videos.revision();
        show_newest_history();
    }
    // Written as any change made here, and followed in place.
    static_cast<void>(write_history(details));
    // True when this call changed what the library shows, either kept videos or the history list.
    return library.kept_videos.revision() != kept_before || library.history.revision() != history_before;
}

bool AppState::follow_replaced_history(history_store::HistoryMirror next)
{
    const auto kept_before = library.kept_videos.revision();
    const auto history_before = library.history.revision();
    // Requires a stamp. `poll_saving` calls this only when the mirror was current before the poll.
    const bool kept_current = history_mirrored->kept_revision == kept_before;
    // `was` refers into `before`, which stays alive until `discard` below. The cleanup after the
    // walk reads only `now` and the new mirror.
    auto before = std::exchange(history_mirror, std::move(next));
    const auto& was = before.reading();
    const auto& now = history_mirror.reading();
    // Both readings are ordered by video id: one walk finds what the replacement changed.
    std::vector<history_store::OwnerHistoryAction> details;
    auto held = was.records.begin();
    for (const auto& [video_id, record] : now.records) {
        // Merge walk over the two ordered maps. With ids a,c before and a,b,c now, `held` stops at
        // c for b, so b is taken as new while a and c are compared entry by entry.
        while (held != was.records.end() && held->first < video_id) {
            ++held;
        }
        const bool unchanged = held != was.records.end() && held->first == video_id && held->second == record
            && was.is_visible(held->second) == now.is_visible(record);
        if (!unchanged && now.is_visible(record)) {
            take_history_entry(video_id, details);
        }
    }
    // A long history's reading takes a while to free: the writer's thread does it.
    history.discard(std::move(before));
    // An entry the replacement hid waits for no details.
    std::erase_if(history_undetailed, [&](const auto& waiting) {
        const auto* record = history_mirror.record(waiting.first);
        return record == nullptr || !now.is_visible(*record);
    });
    settle_history_follow(kept_current, details);
    return library.kept_videos.revision() != kept_before || library.history.revision() != history_before;
}

bool AppState::run_legacy_migration()
{
    // Once the document records the migration, nothing is tried and no backoff is touched.
    if (history_store::legacy_migration_done(history.document())) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // A retry is allowed only after the backoff time set by the last failed attempt.
    if (migration_retry_at && now < *migration_retry_at) {
        return false;
    }
    const auto outcome = history_store::migrate_legacy_history(
        history, history_actions, action_host->document(), library.profile);
    switch (outcome) {
    // Only `Completed` answers true. `AlreadyDone` leaves the retry state as it was.
    case history_store::LegacyMigrationOutcome::AlreadyDone:
        return false;
    case history_store::LegacyMigrationOutcome::Completed:
        migration_retry_at.reset();
        return true;
    case history_store::LegacyMigrationOutcome::PersistenceDisabled:
    case history_store::LegacyMigrationOutcome::NoLegacyHistory:
    case history_store::LegacyMigrationOutcome::Incomplete:
        break;
    }
    // It cannot complete now; try again later, less and less often, and say so once.
    migration_backoff = migration_backoff.count() == 0
        ? kMigrationFirstBackoff
        : std::min(migration_backoff * 2, kMigrationMaxBackoff);
    migration_retry_at = now + migration_backoff;
    // Having no legacy history also backs off, but it never logs. Every other failure logs a
    // single warning for the whole run.
    if (outcome != history_store::LegacyMigrationOutcome::NoLegacyHistory && !migration_reported) {
        migration_reported = true;
        logger()->warn(
            "the legacy watch history could not be moved to the local history yet; retrying later");
    }
    return false;
}

bool AppState::expire_notices()
{
    const auto now = std::chrono::steady_clock::now();
    const auto& notices = library.notices;
    // No two notices are alike, so a notice keeps the stamp of its text; a text without one
    // is new (or came back to the front after it was stamped further back).
    std::vector<NoticeStamp> stamps;
    stamps.reserve(notices.size());
    // A different count alone means a notice was added or removed since the last look, which the
    // caller must redraw even if no notice is fresh.
    bool changed = notices.size() != notice_stamps.size();
    // A push since the last look put its notice in front: shown again, it starts afresh.
    const bool pushed = library.notice_pushes != notice_pushes_seen;
    notice_pushes_seen = library.notice_pushes;
    for (std::size_t i = 0; i < notices.size(); ++i) {
        const auto known = std::ranges::find(notice_stamps, notices[i], &NoticeStamp::text);
        const bool fresh = known == notice_stamps.end() || (i == 0 && pushed);
        stamps.push_back(NoticeStamp {notices[i], fresh ? now : known->shown});
        changed = changed || fresh;
    }
    // A notice pushed again keeps its place in front with a new stamp, so the stamps are not
    // in order: each goes at its own time. A pinned notice (a save that keeps failing) stays.
    for (std::size_t i = stamps.size(); i-- > 0;) {
        if (stamps[i].shown + notice_lifetime > now
            || std::ranges::find(pinned_notices, stamps[i].text) != pinned_notices.end()) {
            continue;
        }
        stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(i));
        library.notices.erase(library.notices.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    notice_stamps = std::move(stamps);
    return changed;
}

void AppState::pin_notice(std::string text, model::NoticeTone tone)
{
    // A text is pinned and pushed only once. Pinning it again while it is pinned does nothing.
    if (std::ranges::find(pinned_notices, text) != pinned_notices.end()) {
        return;
    }
    pinned_notices.push_back(text);
    library.push_notice(std::move(text), tone);
}

void AppState::unpin_notice(std::string_view text)
{
    // Removes every notice with this text, pinned or not.
    std::erase(pinned_notices, text);
    std::erase(library.notices, text);
}

void AppState::install_wake(const std::function<void()>& wake)
{
    if (!wake) {
        return;
    }
    // The host is compared by address, so an `action_host` replaced later is given the wake again.
    // The history store gets it once.
    if (woken_host != action_host.get()) {
        woken_host = action_host.get();
        action_host->set_wake(wake);
    }
    if (!history_woken) {
        history_woken = true;
        history.set_wake(wake);
    }
}

bool AppState::poll_saving()
{
    bool changed = false;
    auto trouble = save_trouble;
    const auto library_saving = action_host->poll();
    // `trouble` starts as a copy of the current state. Only the flags polled here change, and
    // `show_save_trouble` reports whether the result differs.
    trouble.library = library_saving.failing;

    // Checked before `history.poll`, so a replaced reading is followed only if the mirror matched
    // the document before this poll.
    const bool history_followed = history_mirrored && history_mirrored->heads == history.document().heads();
    auto written = history.poll(history_actions);
    if (written.changed) {
        changed = true;
        if (written.mirror && history_followed) {
            follow_replaced_history(std::move(*written.mirror));
        }
    }
    if (written.last_write_ok) {
        // `last_write_ok` is present only when a write finished. Only the save error is cleared on
        // success; an open error stays.
        trouble.history = !*written.last_write_ok;
        if (*written.last_write_ok && library.history_error == kHistorySaveErrorText) {
            library.history_error.reset();
            changed = true;
        }
    }
    if (written.failed && history_opened) {
        library.history_error = std::string(kHistorySaveErrorText);
        changed = true;
    }
    // A clear is said to be done once it is in the file; a write that fails says why instead.
    if (clear_to_confirm) {
        // A failing write ends the wait without the success notice. The save-trouble notice says
        // what went wrong instead.
        if (trouble.history || written.failed) {
            clear_to_confirm.reset();
        } else if (history.stored(*clear_to_confirm)) {
            clear_to_confirm.reset();
            library.push_notice_str("Watch history cleared for this profile", model::NoticeTone::Done);
            changed = true;
        }
    }
    return show_save_trouble(trouble) || changed;
}

std::vector<device_sync::SyncCommand::Stored> AppState::settle_imports()
{
    std::vector<device_sync::SyncCommand::Stored> answers;
    while (!pending_imports.empty()) {
        const auto& pending = pending_imports.front();
        // A pass is settled once each part is either stored or known to fail. A failing store
        // therefore cannot hold up the queue, and its part is answered false.
        const bool watches_stored = !pending.watches_failed && history.stored(pending.history_mark);
        const bool channels_stored = action_host->stored(pending.library_mark);
        const bool watches_settled = watches_stored || pending.watches_failed || save_trouble.history;
        const bool channels_settled = channels_stored || save_trouble.library;
        // Passes are answered in order. The first unsettled one stops the loop, and everything
        // behind it waits for a later call.
        if (!watches_settled || !channels_settled) {
            break;
        }
        // Consecutive passes with the same outcome merge. Passes 3 and 4 both fully stored become
        // one answer running through 4, and a pass 5 whose channels failed starts a new answer.
        if (!answers.empty() && answers.back().watches == watches_stored
            && answers.back().channels == channels_stored && answers.back().through + 1 == pending.pass) {
            answers.back().through = pending.pass;
        } else {
            answers.push_back({pending.pass, watches_stored, channels_stored, pending.pass});
        }
        pending_imports.pop_front();
    }
    return answers;
}

bool AppState::follow_device_saving(bool failing)
{
    auto trouble = save_trouble;
    trouble.devices = failing;
    return show_save_trouble(trouble);
}

// Answers true whenever the trouble set changed, including when it cleared. The old notice is
// unpinned before the new one is written.
bool AppState::show_save_trouble(const SaveTrouble& trouble)
{
    if (trouble == save_trouble) {
        return false;
    }
    const bool was_failing = !save_notice.empty();
    if (was_failing) {
        unpin_notice(save_notice);
        save_notice.clear();
    }
    save_trouble = trouble;
    std::vector<std::string_view> what;
    if (trouble.library) {
        what.emplace_back("your library");
    }
    if (trouble.history) {
        what.emplace_back("your watch history");
    }
    if (trouble.devices) {
        what.emplace_back("your device list");
    }
    if (what.empty()) {
        if (was_failing) {
            library.push_notice_str("Your changes are saved again.", model::NoticeTone::Done);
        }
        return true;
    }
    std::string list(what.front());
    // The names are joined as an English list. Library and devices read "your library and your
    // device list"; all three read "your library, your watch history and your device list".
    for (std::size_t i = 1; i < what.size(); ++i) {
        list += i + 1 == what.size() ? " and " : ", ";
        list += what[i];
    }
    save_notice
        = fmt::format("Changes to {} are not being saved: the disk refused the last write. Lume keeps "
                      "trying; free some space or make Lume's data folder writable.",
            list);
    pin_notice(save_notice);
    return true;
}

void AppState::report_library_open_problem()
{
    const auto& problem = action_host->open_problem();
    if (!problem) {
        return;
    }
    // A damaged file that the host could set aside gets the restore notice. The library path falls
    // back to the kept path when the host has none. Any other problem gets the untouched-file
    // notice.
    if (problem->kind == orvo::actions::ActionHost::OpenProblem::Kind::Damaged && action_host->set_aside()) {
        pin_notice(
            fmt::format("Your library file was damaged and was kept as {}. Lume started a new library. To "
                        "restore, quit Lume and copy a backup of library.automerge over {}.",
                problem->kept.string(), action_host->path().value_or(problem->kept).string()));
        return;
    }
    pin_notice(
        fmt::format("Your library file {} could not be read ({}). It was left untouched and changes made "
                    "now are not saved. Fix its permissions or replace it from a backup, then restart Lume.",
            problem->kept.string(), problem->error));
}

std::optional<std::chrono::steady_clock::time_point> AppState::next_notice_expiry() const
{
    // Empty when there are no notices or every notice is pinned. The frame loop then needs no
    // wake-up for notices.
    std::optional<std::chrono::steady_clock::time_point> soonest;
    for (const auto& stamp : notice_stamps) {
        // A pinned notice stays until it is unpinned: its lifetime wakes nothing.
        if (std::ranges::find(pinned_notices, stamp.text) != pinned_notices.end()) {
            continue;
        }
        const auto at = stamp.shown + notice_lifetime;
        if (!soonest || at < *soonest) {
            soonest = at;
        }
    }
    return soonest;
}

void AppState::publish_search(std::string query)
{
    // The library copy is taken before `query` is moved into the cell, so both hold the same text.
    library.search_query = query;
    static_cast<void>(orvo_ui::local_state::publish_text(search_cell, std::move(query)));
}

bool AppState::follow_palette_text()
{
    auto text = orvo_ui::local_state::local_state_text(palette_cell);
    if (text == library.palette_query) {
        return false;
    }
    library.palette_query = std::move(text);
    // The selection starts over at the first entry whenever the palette text changes.
    palette_selection = 0;
    return true;
}

namespace {

// Writes `bytes` to a new file named after `stem` in the first folder that takes it.
std::optional<std::filesystem::path> write_recovery_copy(const std::vector<std::filesystem::path>& folders,
    std::string_view stem, std::span<const std::uint8_t> bytes)
{
    // One timestamp serves every folder tried, so the name is the same wherever the copy lands.
    const auto seconds = orvo::runtime::unix_seconds_now();
    for (const auto& folder : folders) {
        const auto path = folder / fmt::format("{}-{}.automerge", stem, seconds);
        if (auto written = orvo::atomic_file::write_private(path, bytes); written) {
            return path;
        } else {
            logger()->warn(
                "could not write a recovery copy: path={} error={}", path.string(), written.error().message);
        }
    }
    // Every folder failed, or none was given. Each failure has been logged with its path.
    return std::nullopt;
}

} // namespace

std::vector<std::filesystem::path> AppState::save_before_exit(
    std::chrono::milliseconds budget, const std::vector<std::filesystem::path>& folders)
{
    const auto deadline = std::chrono::steady_clock::now() + budget;
    bool library_saved = action_host->flush();
    bool history_saved = history.flush();
    // A flush that finds a failed write asks for another try at once.
    while ((!library_saved || !history_saved) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        library_saved = library_saved || action_host->flush();
        history_saved = history_saved || history.flush();
    }
    std::vector<std::filesystem::path> copies;
    const auto keep = [&](std::string_view stem, std::span<const std::uint8_t> bytes, std::string_view what) {
        if (auto copy = write_recovery_copy(folders, stem, bytes)) {
            logger()->error(
                "{} could not be saved; a recovery copy was written: path={}", what, copy->string());
            copies.push_back(std::move(*copy));
        } else {
            logger()->error("{} could not be saved, and no recovery copy could be written", what);
        }
    };
    // Only a store that is still unsaved gets a recovery copy. The returned paths are the copies
    // actually written.
    if (!library_saved) {
        keep("lume-library-recovery", action_host->document().save(), "the shared library");
    }
    if (!history_saved) {
        keep("lume-history-recovery", history.document().save(), "the watch history");
    }
    return copies;
}

history_store::HistoryVideoDetails history_details(const model::Video& video)
{
    // The fields are copied by position, so their order must match `HistoryVideoDetails`.
    return history_store::HistoryVideoDetails {
        video.title, video.channel_name, video.channel_id, video.duration, video.thumbnail_url};
}

model::Video video_from_details(std::string_view video_id, const history_store::HistoryVideoDetails& details)
{
    // The reverse of `history_details`. The seeds are taken from the ids, and every field the
    // details do not carry stays at its default.
    model::Video video;
    video.id = std::string(video_id);
    video.seed = video.id;
    video.title = details.title;
    video.channel_id = details.channel_id;
    video.channel_name = details.channel_name;
    video.channel_seed = details.channel_id;
    video.duration = details.duration_s;
    video.thumbnail_url = details.thumbnail_url;
    return video;
}

} // namespace app
