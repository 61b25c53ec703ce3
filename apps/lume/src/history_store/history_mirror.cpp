/*
 * Keeps a reading of the owner history document beside an ordered set of its present records, so
 * the newest visible videos can be listed without reading the document again. `read` rebuilds both
 * from the whole document. `follow` updates only the keys one applied action wrote, and `put`
 * keeps the set in step with the records map. `newest` walks the set from the newest end and stops
 * at the limit or at the latest clear.
 */
#include "history_store/history_mirror.hpp"

#include "history_store/history_keys.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace history_store {

void HistoryMirror::read(const orvo::automerge::Document& doc)
{
    // `present_` is cleared and refilled from the new reading, so no pair from an earlier reading
    // survives.
    reading_ = read_history_maps(doc, owner_history_maps(doc));
    present_.clear();
    for (const auto& [video_id, record] : reading_.records) {
        if (record.present) {
            present_.emplace(record.watched_at_ms, video_id);
        }
    }
}

void HistoryMirror::follow(const orvo::automerge::Document& doc, const OwnerHistoryAction& action)
{
    // `if constexpr` picks the branch by alternative type; the final else serves
    // `LegacyMigrationComplete`, the only remaining alternative.
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, OwnerHistoryAction::SetEntry>) {
                const auto entries = maps_under(doc, owner_history_maps(doc), keys::entries);
                // The record is read again over every concurrent value instead of taken from the
                // action, because the written value may lose to a concurrent one.
                put(value.video_id, winning_record(doc, entries, value.video_id));
            } else if constexpr (std::is_same_v<T, OwnerHistoryAction::Clear>) {
                // A clear is a key of its own: the latest is the greater of the two.
                reading_.latest_clear = std::max(reading_.latest_clear, value.cleared_at_ms);
            } else {
                // Read back from the document rather than set to true, so the mirror matches what
                // the document holds.
                reading_.legacy_migration_done = legacy_migration_done(doc);
            }
        },
        action.value);
}

void HistoryMirror::put(const std::string& video_id, std::optional<HistoryEntryRecord> record)
{
    const auto held = reading_.records.find(video_id);
    if (held != reading_.records.end()) {
        if (held->second.present) {
            // The set is keyed by watch time, so the old pair must go before the record changes.
            // Example: watch time 100 becomes 200, so {100,id} is erased and {200,id} inserted;
            // otherwise the video would be listed twice.
            present_.erase({held->second.watched_at_ms, video_id});
        }
        // No readable record remains, so the video leaves both the map and the set.
        if (!record) {
            reading_.records.erase(held);
            return;
        }
        held->second = std::move(*record);
        if (held->second.present) {
            present_.emplace(held->second.watched_at_ms, video_id);
        }
        return;
    }
    if (!record) {
        return;
    }
    if (record->present) {
        present_.emplace(record->watched_at_ms, video_id);
    }
    reading_.records.emplace(video_id, std::move(*record));
}

const HistoryEntryRecord* HistoryMirror::record(const std::string& video_id) const
{
    const auto found = reading_.records.find(video_id);
    // The pointer points into `reading_.records` and dangles once `put` erases that record or
    // `read` replaces the reading.
    return found == reading_.records.end() ? nullptr : &found->second;
}

std::vector<std::string> HistoryMirror::newest(std::size_t limit) const
{
    std::vector<std::string> ids;
    for (const auto& [watched_at, video_id] : present_) {
        // The set runs newest first, so the first time at or below the latest clear ends the walk.
        // Example: clear 150 and pairs {300,a} {200,b} {150,c} give a, b.
        if (ids.size() == limit || watched_at <= reading_.latest_clear) {
            break;
        }
        ids.push_back(video_id);
    }
    return ids;
}

} // namespace history_store
