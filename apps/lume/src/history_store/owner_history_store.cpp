/*
 * Opens the owner's history file and writes changes to it. `open` reads the file through a
 * descriptor on its folder and settles whether the store is persistent, in memory or disabled.
 * `apply_all` either queues changes for the writer thread or calls `apply_and_write`, which
 * dispatches onto a copy of the document and keeps it only after `write_candidate` has locked the
 * folder, merged another instance's file, compacted when large and replaced the file. `last_seen_`
 * holds the file identity of each read or write, so `write_candidate` and `take_in_file_news` can
 * tell when someone else wrote in between.
 */
#include "history_store/owner_history_store.hpp"

#include "actions/dispatch.hpp"
#include "history_store/compaction.hpp"
#include "history_store/history_file.hpp"
#include "history_store/history_keys.hpp"
#include "history_store/logger.hpp"
#include "history_store/owner_history_operation.hpp"
#include "orvo/base/try.hpp"
#include "orvo/crypto/blake3.hpp"
#include "orvo/crypto/random.hpp"
#include "orvo/runtime/atomic_file.hpp"
#include "orvo/runtime/unique_fd.hpp"
#include "orvo/runtime/xdg_paths.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace history_store {
namespace {

namespace am = orvo::automerge;
using orvo::runtime::UniqueFd;

} // namespace

std::filesystem::path OwnerHistoryStore::history_path(
    const std::filesystem::path& local_data_dir, std::string_view owner_id)
{
    // Hashing the owner id gives a fixed-length hex file name whatever characters the id holds,
    // and the same id always gives the same path.
    return local_data_dir / "orvo" / "lume" / "history"
        / fmt::format("{}.automerge", orvo::crypto::blake3_hex(owner_id));
}

OwnerHistoryStore OwnerHistoryStore::in_memory()
{
    return OwnerHistoryStore();
}

OwnerHistoryStore OwnerHistoryStore::open(std::string_view owner_id)
{
    return open(owner_id, orvo::xdg_paths::data_local_dir());
}

OwnerHistoryStore OwnerHistoryStore::open(
    std::string_view owner_id, const std::optional<std::filesystem::path>& local_data_dir)
{
    if (!local_data_dir) {
        return in_memory();
    }
    const auto path = history_path(*local_data_dir, owner_id);

    // Every refusal below returns this store, which has no path and refuses every change.
    OwnerHistoryStore disabled;
    disabled.disabled_ = true;

    // Starts as "no file", so a history folder that does not exist yet (ENOENT) reads as an empty
    // history rather than an error.
    std::expected<std::optional<HistoryFileContents>, HistoryFileError> contents = std::nullopt;
    UniqueFd folder(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) {
        contents = read_history_file(folder.get(), path.filename().string(), PermissionRepair::Enforce);
    } else if (errno != ENOENT) {
        // Any other failure to open the folder is an Inspect error: persistence is disabled, but
        // the file is not reported as needing recovery.
        contents = std::unexpected(HistoryFileError {HistoryFileError::Kind::Inspect,
            fmt::format("could not inspect history folder: {}", errno_text(errno))});
    }
    if (!contents) {
        if (contents.error().kind == HistoryFileError::Kind::Inspect) {
            logger()->warn("could not inspect owner history store; persistence disabled: error={}",
                contents.error().message);
        } else {
            logger()->warn("owner history recovery required; refusing to overwrite existing store: error={}",
                contents.error().message);
        }
        return disabled;
    }

    OwnerHistoryStore store;
    store.path_ = path;
    // With no file yet, the store keeps its path, a new empty document and no `last_seen_`; the
    // first write creates the file.
    if (!*contents) {
        return store;
    }
    // A file that exists but does not load is handled like an unreadable one: the store is
    // disabled and the file is left untouched.
    auto loaded = am::Document::load((*contents)->bytes);
    if (!loaded) {
        logger()->warn("owner history recovery required; refusing to overwrite existing store: error={}",
            loaded.error().message);
        return disabled;
    }
    store.doc_ = std::move(*loaded);
    store.last_seen_ = (*contents)->identity;
    // Kept so that `write_in_background` can hand these bytes to the writer instead of saving the
    // document again; any later change clears them.
    store.opened_bytes_ = std::move((*contents)->bytes);
    return store;
}

std::expected<am::Document, HistoryStoreError> OwnerHistoryStore::copy_document() const
{
    // A save and load round trip gives an independent document. Restoring the actor afterwards
    // lets changes on the copy continue the same actor's sequence, so the copy can replace `doc_`
    // as its continuation.
    auto copy = am::Document::load(doc_.save());
    if (!copy) {
        return std::unexpected(HistoryStoreError {copy.error().message});
    }
    copy->set_actor(doc_.actor());
    return std::move(*copy);
}

void OwnerHistoryStore::retire_actor()
{
    am::ActorId actor(16);
    if (orvo::crypto::fill_random(actor)) {
        doc_.set_actor(std::move(actor));
    }
}

bool OwnerHistoryStore::apply(orvo::actions::DispatchHostState& host, const OwnerHistoryAction& action)
{
    return apply_all(host, std::span(&action, 1)) == 1;
}

std::size_t OwnerHistoryStore::apply_all(
    orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions)
{
    // With a writer thread, the change goes into `doc_` at once and the writing is left to that
    // thread.
    if (background_) {
        return apply_in_background(host, actions);
    }
    bool reshaped = false;
    auto applied = apply_and_write(host, actions, &reshaped);
    if (!applied) {
        if (applied.error().failure == WriteFailure::Compaction) {
            logger()->warn("could not compact owner-local Lume history: error={}", applied.error().message);
        } else {
            logger()->warn("could not persist owner-local Lume history: error={}", applied.error().message);
        }
        return 0;
    }
    return *applied;
}

bool OwnerHistoryStore::apply_in_place(
    orvo::actions::DispatchHostState& host, const OwnerHistoryAction& action)
{
    if (auto dispatched = history_store::dispatch_owner_history_action(
            host, doc_, keys::action_type, action, owner_history_context(action));
        !dispatched) {
        logger()->warn("refused owner-local Lume history action: error={}", dispatched.error().log_text());
        return false;
    }
    // The document no longer matches the bytes it was opened from, so those bytes must not be
    // handed on as its state.
    opened_bytes_ = {};
    return true;
}

std::expected<std::size_t, OwnerHistoryStore::WriteError> OwnerHistoryStore::apply_and_write(
    orvo::actions::DispatchHostState& host, std::span<const OwnerHistoryAction> actions, bool* reshaped)
{
    auto candidate = copy_document();
    if (!candidate) {
        logger()->warn("refused owner-local Lume history action: error={}", candidate.error().message);
        // A copy that cannot be made counts as nothing taken rather than as a write failure, so
        // `apply_all` returns 0 without a persistence warning.
        return 0;
    }
    // The host state is kept with the document it describes: both change only once saved.
    auto candidate_host = host;
    // Refused actions are skipped and the rest still go in. For example, three actions with the
    // second refused give `taken` = 2 and one write holding the first and third.
    std::size_t taken = 0;
    for (const auto& action : actions) {
        if (auto dispatched = history_store::dispatch_owner_history_action(
                candidate_host, *candidate, keys::action_type, action, owner_history_context(action));
            !dispatched) {
            logger()->warn(
                "refused owner-local Lume history action: error={}", dispatched.error().log_text());
            continue;
        }
        ++taken;
    }
    if (taken == 0) {
        return 0;
    }
    auto written = write_candidate(*candidate, Compaction::WhenLarge, reshaped);
    if (!written) {
        // The candidate's changes were made under the current actor and are now thrown away, so
        // the actor is replaced before the error is returned.
        retire_actor();
        return std::unexpected(std::move(written).error());
    }
    // Only once the file holds the candidate do the document, the host state and `last_seen_` move
    // on together.
    doc_ = std::move(*candidate);
    opened_bytes_ = {};
    if (reshaped != nullptr && *reshaped) {
        // After a merge or compaction the document is no longer just the old one plus these
        // actions, so readers must read it again.
        ++replacements_;
    }
    host = std::move(candidate_host);
    // When no identity comes back, `last_seen_` keeps its previous value.
    if (*written) {
        last_seen_ = *written;
    }
    return taken;
}

std::expected<void, HistoryStoreError> OwnerHistoryStore::persist()
{
    if (background_) {
        if (!flush()) {
            return std::unexpected(HistoryStoreError {"the owner history could not be written"});
        }
        return {};
    }
    if (!path_) {
        if (disabled_) {
            return std::unexpected(
                HistoryStoreError {"owner history persistence is disabled pending recovery"});
        }
        return {};
    }
    ORVO_TRY(candidate, copy_document());
    auto written = write_candidate(*candidate, Compaction::Never);
    if (!written) {
        return std::unexpected(HistoryStoreError {std::move(written).error().message});
    }
    doc_ = std::move(*candidate);
    opened_bytes_ = {};
    // Counted every time, because the merge may have changed the document and no `reshaped` flag
    // is requested here.
    ++replacements_;
    last_seen_ = *written;
    return {};
}

std::expected<std::optional<HistoryFileIdentity>, OwnerHistoryStore::WriteError>
OwnerHistoryStore::write_candidate(am::Document& candidate, Compaction compaction, bool* reshaped) const
{
    const auto persistence_error = [](std::string message) {
        return std::unexpected(WriteError {WriteFailure::Persistence, std::move(message)});
    };
    const auto compact_if_large = [&]() -> std::expected<void, WriteError> {
        // Compaction is decided by saved size: with threshold T, a document that saves to T bytes
        // is left alone and one that saves to T+1 bytes is compacted.
        if (compaction == Compaction::Never || candidate.save().size() <= keys::compaction_threshold_bytes) {
            return {};
        }
        auto compacted = compact(candidate);
        if (!compacted) {
            return std::unexpected(WriteError {WriteFailure::Compaction, compacted.error().log_text()});
        }
        // `compact` can succeed without returning a document, and then the candidate stays as it
        // was.
        if (*compacted) {
            candidate = std::move(**compacted);
            if (reshaped != nullptr) {
                *reshaped = true;
            }
        }
        return {};
    };

    if (!path_) {
        // Without a path, the candidate is still compacted when large, so an in-memory document
        // stays bounded; a disabled store then reports failure instead of writing.
        ORVO_TRY_VOID(compact_if_large());
        if (disabled_) {
            return persistence_error("owner history persistence is disabled pending recovery");
        }
        return std::nullopt;
    }

    const auto folder_path = path_->parent_path();
    if (folder_path.empty()) {
        return persistence_error("history path has no parent");
    }
    if (auto created = create_folders(folder_path); !created) {
        return persistence_error(created.error());
    }
    UniqueFd folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return persistence_error(
            fmt::format("could not open {}: {}", folder_path.string(), errno_text(errno)));
    }
    // The folder is made owner-only on every write, even if it already existed with wider
    // permissions.
    if (::fchmod(folder.get(), 0700) != 0) {
        return persistence_error(
            fmt::format("could not make {} owner-only: {}", folder_path.string(), errno_text(errno)));
    }
    // The lock is on the folder because each write replaces the file with a new one; a lock on
    // the old file would not keep the next writer out. It is released when `folder` closes.
    if (::flock(folder.get(), LOCK_EX) != 0) {
        return persistence_error(
            fmt::format("could not lock {}: {}", folder_path.string(), errno_text(errno)));
    }

    const std::string name = path_->filename().string();
    // An identity that differs from `last_seen_` means another instance wrote since this store
    // last read or wrote; a missing file gives no identity and nothing is merged.
    if (auto current = history_file_identity(folder.get(), name); current && current != last_seen_) {
        auto contents = read_history_file(folder.get(), name, PermissionRepair::Leave);
        if (!contents) {
            return persistence_error(fmt::format(
                "history file changed on disk and cannot be merged: {}", contents.error().message));
        }
        if (*contents) {
            auto theirs = am::Document::load((*contents)->bytes);
            if (!theirs) {
                return persistence_error(fmt::format(
                    "history file changed on disk and cannot be merged: {}", theirs.error().message));
            }
            // The merge happens under the folder lock, so the file written next holds both this
            // store's changes and the other instance's.
            if (auto merged = candidate.merge(*theirs); !merged) {
                return persistence_error(fmt::format(
                    "history file changed on disk and cannot be merged: {}", merged.error().message));
            }
            if (reshaped != nullptr) {
                *reshaped = true;
            }
        }
    }

    // Compacting after the merge lets compaction work on the merged document at its full size.
    ORVO_TRY_VOID(compact_if_large());
    const auto bytes = candidate.save();
    if (bytes.size() > keys::max_file_bytes) {
        return persistence_error("history store exceeds its size limit");
    }
    // The old file is replaced by a new one while the lock is held, and mode 0600 keeps the file
    // owner-only.
    if (auto written = orvo::atomic_file::write_creating_parent_with_mode(*path_, bytes, 0600); !written) {
        return persistence_error(written.error().message);
    }
    // The identity is read while the folder is still locked, so it names exactly the file just
    // written.
    return history_file_identity(folder.get(), name);
}

bool OwnerHistoryStore::take_in_file_news()
{
    if (!path_) {
        return false;
    }
    // No lock: every write replaces the file whole, so what is read is one complete version.
    UniqueFd folder(::open(path_->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return false;
    }
    const std::string name = path_->filename().string();
    // A cheap identity check comes first, so reading and loading are skipped when the file is the
    // one last seen.
    if (history_file_identity(folder.get(), name) == last_seen_) {
        return false;
    }
    auto contents = read_history_file(folder.get(), name, PermissionRepair::Leave);
    // The identity is checked again on what was read, because the file can be replaced between the
    // two steps.
    if (!contents || !*contents || (*contents)->identity == last_seen_) {
        return false;
    }
    auto theirs = am::Document::load((*contents)->bytes);
    if (!theirs) {
        // A write here reports it; the file is not read again until it changes.
        last_seen_ = (*contents)->identity;
        return false;
    }
    // Comparing change counts before and after tells a merge that brought news apart from one that
    // only repeated changes already held.
    const auto before = doc_.change_count();
    if (auto merged = doc_.merge(*theirs); !merged) {
        logger()->warn(
            "could not take in the history another instance saved: error={}", merged.error().message);
        return false;
    }
    last_seen_ = (*contents)->identity;
    // A merge that added nothing still records the identity, so the same file is not read again,
    // but it does not count as a replacement.
    if (doc_.change_count() == before) {
        return false;
    }
    ++replacements_;
    return true;
}

void OwnerHistoryStore::restore(std::span<const std::uint8_t> saved)
{
    auto loaded = am::Document::load(saved);
    if (!loaded) {
        logger()->error(
            "could not restore owner history after persistence failure: error={}", loaded.error().message);
        return;
    }
    doc_ = std::move(*loaded);
    opened_bytes_ = {};
    ++replacements_;
}

} // namespace history_store
