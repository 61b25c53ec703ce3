/*
 * Turns history maps of an Automerge document into a `HistoryReading`, weighing every concurrent
 * map and every concurrent value of a key. Clears reduce to the largest decimal time, entries to
 * one winning record per video id, and the migration flag to whether any map holds true. Helpers
 * such as `winning_record` and `legacy_migration_done` also serve single-key reads in the mirror,
 * the migration and action code.
 */
#include "history_store/history_reading.hpp"

#include "history_store/history_keys.hpp"

#include <charconv>
#include <set>

namespace history_store {
namespace {

namespace am = orvo::automerge;

std::optional<std::uint64_t> parse_decimal(std::string_view text)
{
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    // `from_chars` reads unsigned digits with no sign or whitespace. "250" gives 250; "25x" stops
    // early and "-1" or an out-of-range value sets an error, so each of those gives none.
    auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::vector<am::ObjId> owner_history_maps(const am::Document& doc)
{
    const am::ObjId root = am::ObjId::root();
    // The root is wrapped as a one-element span so the general `maps_under` lookup can serve it.
    return maps_under(doc, std::span(&root, 1), keys::owner_history);
}

std::uint64_t latest_clear(const am::Document& doc, std::span<const am::ObjId> clears_maps)
{
    // Starting at 0 means that with no readable clear, only a record watched at 0 is hidden.
    std::uint64_t latest = 0;
    for (const auto& clears : clears_maps) {
        for (const auto& clear_id : doc.keys(clears)) {
            for (const auto& value : doc.get_all(clears, clear_id)) {
                // Values that are not strings, or strings that do not parse, are skipped. Example:
                // "100", "abc", "250" give 250.
                const std::string* text = value.as_string();
                if (text == nullptr) {
                    continue;
                }
                if (auto time = parse_decimal(*text); time && *time > latest) {
                    latest = *time;
                }
            }
        }
    }
    return latest;
}

std::optional<HistoryEntryRecord> winning_record(
    const am::Document& doc, std::span<const am::ObjId> entries_maps, std::string_view video_id)
{
    std::optional<HistoryEntryRecord> best;
    // The details of the greatest record that has some: a concurrent record written without
    // details (by a device that sends none) must not hide what another one knows.
    std::optional<HistoryEntryRecord> best_detailed;
    for (const auto& entries : entries_maps) {
        for (const auto& value : doc.get_all(entries, video_id)) {
            const std::string* text = value.as_string();
            if (text == nullptr) {
                continue;
            }
            // A value whose JSON does not read as a record is skipped, so it can never win.
            auto record = HistoryEntryRecord::from_json(*text);
            if (!record) {
                continue;
            }
            // Both picks use `!precedes`, so on a full tie the record read later replaces the
            // earlier one.
            if (record->video && (!best_detailed || !record->precedes(*best_detailed))) {
                best_detailed = *record;
            }
            if (!best || !record->precedes(*best)) {
                best = std::move(*record);
            }
        }
    }
    // Example: A at time 200 without details beats B at time 100 with details; the result is A
    // carrying B's details.
    if (best && !best->video && best_detailed) {
        best->video = std::move(best_detailed->video);
    }
    return best;
}

HistoryReading read_history_maps(const am::Document& doc, std::span<const am::ObjId> history_maps)
{
    HistoryReading reading;
    const auto clears = maps_under(doc, history_maps, keys::clears);
    const auto entries = maps_under(doc, history_maps, keys::entries);
    reading.latest_clear = latest_clear(doc, clears);

    // A video id may appear in several concurrent entries maps. The set reads each id once,
    // because `winning_record` already looks across all the maps, and it sorts the ids.
    std::set<std::string> video_ids;
    for (const auto& map : entries) {
        for (auto& key : doc.keys(map)) {
            video_ids.insert(std::move(key));
        }
    }
    for (const auto& video_id : video_ids) {
        // An id whose values all fail to read gets no record.
        if (auto record = winning_record(doc, entries, video_id)) {
            reading.records.emplace(video_id, std::move(*record));
        }
    }
    for (const auto& map : history_maps) {
        // Comparing the optional with true holds only for a stored boolean true; a missing value,
        // false, or a string "true" does not count.
        if (read_bool(doc.get(map, keys::legacy_migration)) == true) {
            reading.legacy_migration_done = true;
        }
    }
    return reading;
}

bool legacy_migration_done(const am::Document& doc)
{
    // The same flag rule as `read_history_maps`, applied to the document's own "owner_history"
    // maps.
    for (const auto& map : owner_history_maps(doc)) {
        if (read_bool(doc.get(map, keys::legacy_migration)) == true) {
            return true;
        }
    }
    return false;
}

std::optional<bool> read_bool(const std::optional<am::Value>& value)
{
    if (!value) {
        return std::nullopt;
    }
    // `as_bool` yields null for any other kind of value, which maps to none.
    if (const bool* flag = value->as_bool()) {
        return *flag;
    }
    return std::nullopt;
}

} // namespace history_store
