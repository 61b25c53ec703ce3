#pragma once

#include "actions/document.hpp"
#include "history_store/history_entry_record.hpp"
#include "orvo/automerge/document.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace history_store {

// What a history map says: its latest clear and the winning record of every video id.
//
// A key may hold several concurrent values, and two documents that were started apart and then
// merged hold several concurrent "owner_history" (or "entries", "clears") maps under one key.
// Every value of every such map is considered, so a merge never hides an entry.
struct HistoryReading {
    // The largest clear time over all clears; 0 when there is none.
    std::uint64_t latest_clear = 0;
    // The winning record of each video id that has a readable one, in key order.
    std::map<std::string, HistoryEntryRecord> records;
    // Whether some history map holds the boolean true as its migration flag.
    bool legacy_migration_done = false;

    // Present, and watched after the latest clear.
    [[nodiscard]] bool is_visible(const HistoryEntryRecord& record) const
    {
        return record.present && record.watched_at_ms > latest_clear;
    }
};

// The maps held under `key` in any of `parents`, every concurrent value included.
using actions::document::maps_under;

// The "owner_history" maps under the document root; empty when there is none.
[[nodiscard]] std::vector<orvo::automerge::ObjId> owner_history_maps(const orvo::automerge::Document& doc);

// Reads history maps laid out as "clears" / clear id and "entries" / video id.
[[nodiscard]] HistoryReading read_history_maps(
    const orvo::automerge::Document& doc, std::span<const orvo::automerge::ObjId> history_maps);

// The largest clear time among the values of the given "clears" maps that parse as unsigned
// decimal integers; 0 when there is none.
[[nodiscard]] std::uint64_t latest_clear(
    const orvo::automerge::Document& doc, std::span<const orvo::automerge::ObjId> clears_maps);

// Among the values of `video_id` that read as a record, the greatest by watch time and then
// mutation id; on a full tie the one read last. None when no value reads.
[[nodiscard]] std::optional<HistoryEntryRecord> winning_record(const orvo::automerge::Document& doc,
    std::span<const orvo::automerge::ObjId> entries_maps, std::string_view video_id);

// True only when "owner_history" / "legacy_shared_migration_v1" holds the boolean true.
[[nodiscard]] bool legacy_migration_done(const orvo::automerge::Document& doc);

// The boolean a value holds; none for a missing value or any other kind.
[[nodiscard]] std::optional<bool> read_bool(const std::optional<orvo::automerge::Value>& value);

} // namespace history_store
