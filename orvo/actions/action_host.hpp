#pragma once

#include "orvo/actions/action_context.hpp"
#include "orvo/actions/action_error.hpp"
#include "orvo/actions/action_registry.hpp"
#include "orvo/actions/dispatch_host_state.hpp"
#include "orvo/actions/document_operation.hpp"
#include "orvo/actions/encoded_action.hpp"
#include "orvo/automerge/document.hpp"
#include "orvo/runtime/background_writer.hpp"
#include "orvo/runtime/file_watch.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvo::actions {

// Holds a shared document, the decoders of its action types and the state of the dispatches
// into it. A host opened on a file keeps the document there: loaded when
// the host is opened and written (owner-only, replaced whole) by a writer thread of its own,
// so that the user's library survives a restart while the UI thread never waits on the disk.
//
// The writer keeps a copy of the document that it brings up to date with the changes each
// dispatch hands over; changes that come close together are written once, within a fraction
// of a second. Dropping the host (at exit) writes whatever is still pending.
//
// Several programs may hold the same file (two windows of one user). Each write takes a lock
// on the file's folder, merges in what another program saved since this host last read or
// wrote the file, and only then replaces it, so nothing one program saved is undone by
// another. The writer also looks at the file when another program replaced it (told by a
// watch on the file's folder) and, as a fallback, now and then (`poll`); what it merged in
// comes back to the host's document there. A document file that is a symbolic link stays one:
// its target is read and replaced.
//
// Lives on the UI thread; dispatches run one at a time.
class ActionHost {
public:
    ActionHost(ActionHost&&) noexcept;
    ActionHost& operator=(ActionHost&&) noexcept;
    ~ActionHost();

    // Moves an unreadable document file out of the way: its new name, or what went wrong.
    using MoveAside
        = std::function<std::expected<std::filesystem::path, std::string>(const std::filesystem::path&)>;

    // Renames `path` beside itself to a name that nothing holds yet
    // ("<name>.unreadable-<seconds>[-<n>]"); never replaces an existing file.
    [[nodiscard]] static std::expected<std::filesystem::path, std::string> rename_aside(
        const std::filesystem::path& path);

    // Why the file could not be used when the host was opened.
    struct OpenProblem {
        enum class Kind : std::uint8_t {
            // Read, but not a document: it was moved aside (`kept`) and the host starts a new
            // file, or it stayed where it was and the host keeps the document in memory.
            Damaged,
            // Not read (no permission, an I/O error, a folder, too large): left where it is,
            // untouched, and the host keeps the document in memory this run.
            Unreadable,
        };
        Kind kind = Kind::Unreadable;
        std::string error;
        // Where the old file is now.
        std::filesystem::path kept;
    };

    // Loads the document kept in the file `document` (the application names it), or starts
    // empty when there is none. A file that was read but does not load is moved aside with
    // `move_aside` (never deleted or overwritten) and the host starts empty; when it cannot
    // even be moved aside, and for a file that could not be read at all, the host keeps the
    // document in memory only, so that the old file is never replaced.
    [[nodiscard]] static ActionHost open_at(
        const std::filesystem::path& document, const MoveAside& move_aside = rename_aside);
    // An empty document that is never saved.
    [[nodiscard]] static ActionHost in_memory();

    [[nodiscard]] orvo::automerge::Document& document() { return document_; }
    [[nodiscard]] const orvo::automerge::Document& document() const { return document_; }
    [[nodiscard]] DispatchHostState& state() { return state_; }
    [[nodiscard]] const DispatchHostState& state() const { return state_; }
    [[nodiscard]] ActionRegistry& action_registry_mut() { return registry_; }
    [[nodiscard]] const ActionRegistry& action_registry() const { return registry_; }

    // The file the document is saved to; none for a host that keeps it in memory.
    [[nodiscard]] const std::optional<std::filesystem::path>& path() const { return path_; }
    // Where an unreadable file was moved when this host was opened.
    [[nodiscard]] const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }
    // What kept the file from being used at open; none when it was used or missing.
    [[nodiscard]] const std::optional<OpenProblem>& open_problem() const { return open_problem_; }

    // Dispatches the operation's action under `action_type`, then has the document saved. A
    // failure is logged (labels only, never the action's arguments) and otherwise dropped:
    // the document and the host state stay as they were.
    void dispatch_with_context(
        std::string_view action_type, const DocumentOperation& operation, const ActionContext& context);

    // The same, answering what went wrong so that the caller can tell the user; the failure
    // is logged too.
    [[nodiscard]] std::expected<void, ActionError> dispatch_operation(
        std::string_view action_type, const DocumentOperation& operation, const ActionContext& context);

    // Decodes an encoded action with the registered decoder of its type and dispatches it;
    // saves on success. Returns what went wrong.
    [[nodiscard]] std::expected<void, ActionError> dispatch_encoded(
        const EncodedAction& encoded, const ActionContext& context);

    // Dispatches each operation under `action_type` with its context, one after another, and
    // hands all of them to the writer at once: one write however many there are. A refused
    // operation is logged and answered in its place; the others still apply.
    using BatchItem = std::pair<const DocumentOperation*, ActionContext>;
    [[nodiscard]] std::vector<std::expected<void, ActionError>> dispatch_batch(
        std::string_view action_type, const std::vector<BatchItem>& items);

    // Writes the whole document to the host's file now, on the caller's thread (mode 0600,
    // folder 0700). Nothing to do for a host without a file.
    [[nodiscard]] std::expected<void, std::string> save() const;
    // Waits until every change dispatched so far is in the file; answers whether the last
    // write succeeded. Nothing to wait for without a file.
    bool flush();
    // Writes finished by the writer thread so far.
    [[nodiscard]] std::uint64_t writes() const;
    // A mark for the changes dispatched so far; `stored` answers once they are all in the file.
    // A host without a file stores nothing, and its marks count as stored.
    [[nodiscard]] std::uint64_t store_mark() const { return hand_overs_; }
    [[nodiscard]] bool stored(std::uint64_t mark) const;

    struct PollResult {
        // Changes another program saved were merged into the document.
        bool changed = false;
        // Whether the last write failed (it is retried), and why.
        bool failing = false;
        std::string error;
    };
    // For the UI thread, once a frame: takes in what the writer merged from the file and how
    // its last write went. The writer looks at the file as soon as the watch on its folder
    // says another program replaced it. Without a watch (none could be set, or the folder
    // does not exist yet) `poll` has it look every `look_interval`, and it also looks by itself
    // after every `look_interval` without a change; with one, only after ten times that, in
    // case a change escaped the watch (set before the first dispatch or poll, which start it).
    PollResult poll();
    std::chrono::milliseconds look_interval {500};
    // Whether the writer is told when the file changes (for tests).
    [[nodiscard]] bool watching() const { return watch_.has_value(); }
    // Called on the writer's thread when it brought news for `poll` (another program's
    // changes, a write that started or stopped failing), so that an idle loop wakes to take it
    // in; must be safe to call from any thread.
    void set_wake(std::function<void()> wake);

private:
    struct Replica;
    ActionHost(orvo::automerge::Document document, std::optional<std::filesystem::path> path,
        std::vector<std::uint8_t> loaded_bytes);
    // Hands the changes made since the last hand-over to the writer.
    void hand_over();
    void start_writer();
    // Starts the watch on the file's folder when there is none yet and the folder exists.
    void start_watch();

    orvo::automerge::Document document_;
    DispatchHostState state_;
    ActionRegistry registry_;
    std::optional<std::filesystem::path> path_;
    std::optional<std::filesystem::path> set_aside_;
    std::optional<OpenProblem> open_problem_;
    std::chrono::steady_clock::time_point next_look_ {};
    // The writer's copy of the document and the writer itself, made on the first change.
    std::shared_ptr<Replica> replica_;
    std::unique_ptr<orvo::BackgroundWriter> writer_;
    // Tells the writer to look when the file changes; goes before the writer it calls.
    std::optional<orvo::FileWatch> watch_;
    bool watch_refused_ = false;
    // How many of the document's changes the writer has been given (or loads itself).
    std::size_t handed_over_ = 0;
    // Hand-overs to the writer so far.
    std::uint64_t hand_overs_ = 0;
};

} // namespace orvo::actions
