#pragma once

#include "history_store/history_file.hpp"
#include "history_store/history_mirror.hpp"
#include "history_store/owner_history_action.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/automerge/document.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace history_store {

struct HistoryStoreError {
    std::string message;
};

// The owner-local history: an Automerge document kept in a private file per owner.
//
// A store is persistent (it has a path), in memory (no path: changes are kept but never
// written) or disabled pending recovery (no path, and every change is refused because an
// existing file could not be read safely and must not be overwritten). It never changes state
// during a run. Owned by the user-interface thread; another process writing the same file is
// kept apart by a lock on the history folder and its changes are merged in before each write.
//
// A persistent store writes on the caller's thread until `write_in_background` hands its file
// to a writer thread: from then on a change is made to the document at once and written, with
// the changes that came close to it, within a second; what the writer merged in from another
// instance, or compacted, comes back through `poll`. Dropping the store writes what is pending.
class OwnerHistoryStore {
public:
    OwnerHistoryStore(OwnerHistoryStore&&) noexcept;
    OwnerHistoryStore& operator=(OwnerHistoryStore&&) noexcept;
    ~OwnerHistoryStore();

    // The store of `owner_id` under the user's local data directory; in memory when there is no
    // such directory. Never fails: a file that cannot be read safely gives a disabled store and
    // is left untouched.
    [[nodiscard]] static OwnerHistoryStore open(std::string_view owner_id);
    [[nodiscard]] static OwnerHistoryStore open(
        std::string_view owner_id, const std::optional<std::filesystem::path>& local_data_dir);

    // An empty store that never writes.
    [[nodiscard]] static OwnerHistoryStore in_memory();

    // "orvo" / "lume" / "history" / "{BLAKE3 of the owner id}.automerge" under the directory.
    [[nodiscard]] static std::filesystem::path history_path(
        const std::filesystem::path& local_data_dir, std::string_view owner_id);

    // Dispatches the action through `host` (the dispatch host state the caller keeps beside the
    // store), compacts the document when it has grown past 512 KiB and saves it. The change is
    // made on a copy that replaces the document only once it has been saved, so on any failure
    // the document is as before. Answers whether the action took effect; failures are logged.
    //
    // Writing in the background, the answer is whether the change was made; a write that fails
    // is retried and reported by `poll`.
    [[nodiscard]] bool apply(orvo::actions::DispatchHostState& host, const OwnerHistoryAction& action);

    // Applies the actions in order and writes them together, once. An action the document
    // refuses is logged and skipped. Answers how many took effect (none when the write failed,
    // which leaves the document as before).
    [[nodiscard]] std::size_t apply_all(
        orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions);

    // Moves the writing of a persistent store to a thread of its own; nothing changes for an
    // in-memory or disabled store.
    void write_in_background();
    [[nodiscard]] bool writes_in_background() const { return background_ != nullptr; }

    struct PollResult {
        // The document was replaced by the writer's (news from another instance, compaction).
        bool changed = false;
        // A write failed (it is retried); the message was logged.
        bool failed = false;
        // How the latest write reported here went; none when no write finished since.
        std::optional<bool> last_write_ok;
        // The replacing document read whole on the writer's thread, with the actions not yet
        // written followed on top: what the document now says. Only when `changed`.
        std::optional<HistoryMirror> mirror;
    };
    // Takes in what the writer reports; for the user-interface thread, once a frame. `host` is
    // the dispatch host state kept beside the store. The writer looks at the file as soon as a
    // watch on its folder says another instance replaced it; without a watch (none could be
    // set, or the folder does not exist yet) `poll` has it look every `look_interval`, so that
    // what another instance saved shows here while nothing is written here.
    PollResult poll(orvo::actions::DispatchHostState& host);
    // The writer thread also looks by itself after every `look_interval` without a write (the
    // value when `write_in_background` starts it), or ten times that once the file is watched,
    // in case a change escaped the watch.
    std::chrono::milliseconds look_interval {500};
    // Called on the writer's thread whenever it leaves a report for `poll` (a write done or
    // failed, another instance's news), so that an idle loop wakes to take it in; must be safe
    // to call from any thread. Nothing for a store that writes in place.
    void set_wake(std::function<void()> wake);
    // Waits until every change made so far is written; answers whether the last write worked.
    // Without a writer thread, there is nothing to wait for.
    bool flush();
    // A mark for the changes made so far; `stored` answers once they are all in the file, as
    // far as `poll` has heard from the writer. A store without a writer thread writes before
    // it answers (`apply_all` answers none for a failed write), so its marks are always stored.
    [[nodiscard]] std::uint64_t store_mark() const;
    [[nodiscard]] bool stored(std::uint64_t mark) const;
    // How many changes made here the writer has not yet reported written; none without a writer.
    [[nodiscard]] std::size_t unwritten() const;
    // A reading of the document no longer needed, freed on the writer's thread when there is one.
    void discard(HistoryMirror reading);

    // Writes the document to the history file, after merging in what another instance saved
    // there. Succeeds without writing for an in-memory store; fails for a disabled one.
    [[nodiscard]] std::expected<void, HistoryStoreError> persist();

    // Replaces the document with one loaded from `saved`; when loading fails the error is
    // logged and the document stays as it is.
    void restore(std::span<const std::uint8_t> saved);

    [[nodiscard]] const orvo::automerge::Document& document() const { return doc_; }
    // Grows whenever the document is replaced by one that is not the document before with this
    // store's actions applied: another instance's news merged in, a compaction, a restore. A
    // reader that followed the actions applied here reads the document whole when it moved.
    [[nodiscard]] std::uint64_t replacements() const { return replacements_; }
    [[nodiscard]] const std::optional<std::filesystem::path>& path() const { return path_; }
    [[nodiscard]] bool persistence_disabled() const { return disabled_; }

private:
    struct Background;
    // Starts the watch on the file's folder when there is none yet and the folder exists.
    void start_watch();
    enum class WriteFailure { Compaction, Persistence };
    struct WriteError {
        WriteFailure failure = WriteFailure::Persistence;
        std::string message;
    };
    enum class Compaction { WhenLarge, Never };

    OwnerHistoryStore(); // beside the destructor, where `Background` is complete

    // Merges the file's news into `candidate`, compacts it when asked and writes it. On success
    // `candidate` is what the file now holds.
    // `reshaped` tells whether the file's news were merged in or the document was compacted.
    [[nodiscard]] std::expected<std::optional<HistoryFileIdentity>, WriteError> write_candidate(
        orvo::automerge::Document& candidate, Compaction compaction, bool* reshaped = nullptr) const;
    // `apply_all` on the caller's thread; `reshaped` as above.
    [[nodiscard]] std::expected<std::size_t, WriteError> apply_and_write(
        orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions, bool* reshaped);
    // `apply_all` while the writer thread writes: into the document at once, then queued.
    std::size_t apply_in_background(
        orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions);
    // Dispatches into the document itself (no copy, no write); answers whether it took effect.
    bool apply_in_place(orvo::actions::DispatchHostState& host, const OwnerHistoryAction& action);
    // Merges into the document what another instance saved in the file since this store last
    // read or wrote it, without writing; answers whether there was anything to take in.
    [[nodiscard]] bool take_in_file_news();
    // A copy of the document that continues its history with the same actor.
    [[nodiscard]] std::expected<orvo::automerge::Document, HistoryStoreError> copy_document() const;
    // Gives the document a new actor once a change made under the current one was discarded, so
    // that the discarded change's sequence number is never reused for different content.
    void retire_actor();

    orvo::automerge::Document doc_ = orvo::automerge::Document::create();
    std::optional<std::filesystem::path> path_;
    bool disabled_ = false;
    std::uint64_t replacements_ = 0;
    std::chrono::steady_clock::time_point next_look_ {};
    // The file as this store last read or wrote it; a different file means another instance
    // saved in between.
    std::optional<HistoryFileIdentity> last_seen_;
    // The file's bytes as opened, while the document is still what they hold (handed to the
    // writer thread so that starting it saves nothing here).
    std::vector<std::uint8_t> opened_bytes_;
    // The writer thread and what it shares with this store; none while writing in place.
    std::unique_ptr<Background> background_;
};

} // namespace history_store
