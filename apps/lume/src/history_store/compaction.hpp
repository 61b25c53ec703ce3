#pragma once

#include "history_store/owner_history_action.hpp"
#include "orvo/automerge/document.hpp"

#include <expected>
#include <optional>

namespace history_store {

// A new document holding only what the history shows: the 50 newest visible entries (newest
// first, equal times by video id), one clear at the latest clear time named
// "compacted-clear:{time}", and the migration flag when it was set. Removed entries and entries
// older than the latest clear are dropped. None when the document has no "owner_history" map.
// The new document has a fresh actor id: its changes start a new history, and reusing the old
// actor's sequence numbers would collide with the old changes wherever both meet in a merge.
[[nodiscard]] std::expected<std::optional<orvo::automerge::Document>, orvo::actions::ActionError> compact(
    const orvo::automerge::Document& doc);

} // namespace history_store
