/*
 * Rebuilds a history document as a fresh one. It reads the owner history maps and splits the
 * records: visible ones are kept with their details, and the rest are remembered as not present.
 * Both groups are capped, then replayed with the latest clear and the migration flag as owner
 * history actions in one transaction on a new document. The input document is only read.
 */
#include "history_store/compaction.hpp"

#include "history_store/history_keys.hpp"
#include "history_store/history_reading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

namespace history_store {

namespace am = orvo::automerge;

std::expected<std::optional<am::Document>, orvo::actions::ActionError> compact(const am::Document& doc)
{
    const auto maps = owner_history_maps(doc);
    if (maps.empty()) {
        return std::nullopt;
    }
    const HistoryReading reading = read_history_maps(doc, maps);

    using Entry = std::pair<std::string, const HistoryEntryRecord*>;
    std::vector<Entry> kept;
    std::vector<Entry> remembered;
    // `is_visible` decides the split. Visible records beyond the keep limit are moved to the
    // remembered side below.
    for (const auto& [video_id, record] : reading.records) {
        (reading.is_visible(record) ? kept : remembered).emplace_back(video_id, &record);
    }
    // Newer watch time comes first, and equal times fall back to ascending video id. The resulting
    // order is therefore fixed for any given set of records.
    const auto newest_first = [](const Entry& a, const Entry& b) {
        if (a.second->watched_at_ms != b.second->watched_at_ms) {
            return a.second->watched_at_ms > b.second->watched_at_ms;
        }
        return a.first < b.first;
    };
    std::sort(kept.begin(), kept.end(), newest_first);
    if (kept.size() > keys::compaction_keep) {
        remembered.insert(remembered.end(), kept.begin() + keys::compaction_keep, kept.end());
        kept.resize(keys::compaction_keep);
    }
    std::sort(remembered.begin(), remembered.end(), newest_first);
    std::size_t remembered_count = 0;
    std::size_t remembered_bytes = 0;
    // Bytes are added before the check, so the loop stops at the first entry that would reach the
    // count limit or push the byte total past its limit. For example, with a 100-byte limit and
    // entries of 40, 40 and 30 bytes, the third brings the total to 110 and two are kept.
    for (const auto& [video_id, record] : remembered) {
        remembered_bytes += video_id.size() + record->mutation_id.size();
        if (remembered_count == keys::compaction_remember
            || remembered_bytes > keys::compaction_remember_bytes) {
            break;
        }
        ++remembered_count;
    }
    remembered.resize(remembered_count);

    std::vector<OwnerHistoryAction> actions;
    actions.reserve(kept.size() + remembered.size() + 2);
    for (const auto& [video_id, record] : kept) {
        actions.emplace_back(OwnerHistoryAction::SetEntry {
            video_id, record->watched_at_ms, true, record->mutation_id, record->video});
    }
    // What leaves the view stays known, as not present, with its time and mutation id.
    for (const auto& [video_id, record] : remembered) {
        actions.emplace_back(
            OwnerHistoryAction::SetEntry {video_id, record->watched_at_ms, false, record->mutation_id});
    }
    if (reading.latest_clear != 0) {
        actions.emplace_back(OwnerHistoryAction::Clear {
            reading.latest_clear, fmt::format("compacted-clear:{}", reading.latest_clear)});
    }
    if (reading.legacy_migration_done) {
        actions.emplace_back(OwnerHistoryAction::LegacyMigrationComplete {});
    }

    auto compacted = am::Document::create();
    {
        auto tx = compacted.transaction();
        for (const auto& action : actions) {
            // If any action fails, the transaction is rolled back and that error is returned, so
            // no partial document is produced.
            if (auto written = action.apply(compacted, tx); !written) {
                tx.rollback();
                return std::unexpected(std::move(written).error());
            }
        }
        tx.commit();
    }
    return std::optional<am::Document>(std::move(compacted));
}

} // namespace history_store
