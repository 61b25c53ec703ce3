#pragma once

#include "history_store/owner_history_store.hpp"
#include "orvo/automerge/document.hpp"

#include <string_view>

namespace history_store {

enum class LegacyMigrationOutcome {
    // The owner store already records the migration.
    AlreadyDone,
    // The store refuses every change until its file is recovered; trying would only fail.
    PersistenceDisabled,
    // The shared document holds no legacy history for this owner (yet).
    NoLegacyHistory,
    // A change was refused; the entries moved so far stay, and a later attempt goes on from there.
    Incomplete,
    Completed,
};

// Moves the history that older versions kept for `owner_id` in the shared library document
// ("lume" / "private_history" / owner id) into the owner store, once. Entries newer than the
// legacy clear are copied with the mutation id "legacy:{old id}"; an entry already copied by an
// earlier, interrupted attempt is not copied again. The legacy data itself stays where it is.
// Runs on the user-interface thread, like every change to the store.
// `host` is the dispatch host state kept beside the store.
[[nodiscard]] LegacyMigrationOutcome migrate_legacy_history(OwnerHistoryStore& store,
    orvo::actions::DispatchHostState& host, const orvo::automerge::Document& shared,
    std::string_view owner_id);

} // namespace history_store
