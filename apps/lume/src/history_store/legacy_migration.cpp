/*
 * Copies one owner's history from the shared library document into the owner store as ordinary
 * `SetEntry` actions, then marks the work done with a `LegacyMigrationComplete` action. Each entry
 * is applied on its own, so a refusal keeps what went in before it. A later run skips entries
 * whose "legacy:" mutation id is already stored.
 */
#include "history_store/legacy_migration.hpp"

#include "history_store/history_keys.hpp"
#include "history_store/history_reading.hpp"
#include "history_store/logger.hpp"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <array>
#include <string>

namespace history_store {
namespace {

namespace am = orvo::automerge;

// Whether the store already holds, for `video_id`, a record written under `mutation_id`.
bool already_copied(const am::Document& doc, const std::string& video_id, const std::string& mutation_id)
{
    // Every concurrent value of every entries map is checked, not only the winning one.
    const auto entries = maps_under(doc, owner_history_maps(doc), keys::entries);
    for (const auto& map : entries) {
        for (const auto& value : doc.get_all(map, video_id)) {
            const std::string* text = value.as_string();
            if (text == nullptr) {
                continue;
            }
            if (auto record = HistoryEntryRecord::from_json(*text);
                record && record->mutation_id == mutation_id) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

LegacyMigrationOutcome migrate_legacy_history(OwnerHistoryStore& store,
    orvo::actions::DispatchHostState& host, const am::Document& shared, std::string_view owner_id)
{
    // The flag is checked first, so a finished migration reports `AlreadyDone` even when
    // persistence is disabled.
    if (legacy_migration_done(store.document())) {
        return LegacyMigrationOutcome::AlreadyDone;
    }
    if (store.persistence_disabled()) {
        return LegacyMigrationOutcome::PersistenceDisabled;
    }

    const std::array<am::ObjId, 1> root {am::ObjId::root()};
    const auto lume = maps_under(shared, root, "lume");
    const auto private_history = maps_under(shared, lume, "private_history");
    // Each step of "lume" / "private_history" / owner id follows every concurrent map; a missing
    // step leaves the result empty.
    const auto legacy = maps_under(shared, private_history, owner_id);
    if (legacy.empty()) {
        return LegacyMigrationOutcome::NoLegacyHistory;
    }

    const HistoryReading reading = read_history_maps(shared, legacy);
    for (const auto& [video_id, record] : reading.records) {
        // Entries at or before the legacy clear were hidden where they were, so they are not
        // copied. With clear 500, a video watched at 400 is skipped and one at 600 is copied, even
        // when not present.
        if (record.watched_at_ms <= reading.latest_clear) {
            continue;
        }
        // Example: old id "m7" becomes "legacy:m7", the same id `already_copied` looks for on a
        // retry.
        std::string mutation_id = fmt::format("legacy:{}", record.mutation_id);
        if (already_copied(store.document(), video_id, mutation_id)) {
            continue;
        }
        const OwnerHistoryAction action = OwnerHistoryAction::SetEntry {
            video_id, record.watched_at_ms, record.present, std::move(mutation_id)};
        // The first refusal stops the loop before the flag is written, so a later run resumes with
        // the entries not yet copied.
        if (!store.apply(host, action)) {
            return LegacyMigrationOutcome::Incomplete;
        }
    }

    logger()->warn("migrated legacy shared Lume history locally; existing shared replicas and exports "
                   "cannot be recalled");
    // The flag is written only after every entry went in, and the warning above is logged even if
    // this write then fails.
    if (!store.apply(host, OwnerHistoryAction::LegacyMigrationComplete {})) {
        return LegacyMigrationOutcome::Incomplete;
    }
    return LegacyMigrationOutcome::Completed;
}

} // namespace history_store
