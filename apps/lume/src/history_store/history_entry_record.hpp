#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/record.hpp"
#include "orvo/base/json/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace history_store {

// What the history page needs to show a watched video without fetching it again: kept beside
// the entry so that a restart, or history that came from another device, lists every entry.
struct HistoryVideoDetails {
    std::string title;
    std::string channel_name;
    std::string channel_id;
    std::uint32_t duration_s = 0; // whole seconds; 0 when not known
    std::string thumbnail_url; // empty when not known

    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field_or_default("title", &HistoryVideoDetails::title),
            orvo::json::field_or_default("channel_name", &HistoryVideoDetails::channel_name),
            orvo::json::field_or_default("channel_id", &HistoryVideoDetails::channel_id),
            orvo::json::field_or_default("duration_s", &HistoryVideoDetails::duration_s),
            orvo::json::field_or_default("thumbnail_url", &HistoryVideoDetails::thumbnail_url)};
    }

    [[nodiscard]] orvo::json::Value to_value() const;
    // Reads an object; every field may be missing. None for anything else, or for details
    // without a title (nothing worth showing).
    [[nodiscard]] static std::optional<HistoryVideoDetails> from_value(const orvo::json::Value& value);

    friend bool operator==(const HistoryVideoDetails&, const HistoryVideoDetails&) = default;
};

void debug_fmt(std::string& out, const HistoryVideoDetails& details);

// One video's entry in the owner-local history, stored as JSON text under its video id.
struct HistoryEntryRecord {
    bool present = false; // false: removed from the history
    std::uint64_t watched_at_ms = 0; // milliseconds since the Unix epoch
    std::string mutation_id;
    // Optional, after the three fields and only in the object form: readers that do not know it
    // ignore it, and the three-element array form stays as it is.
    std::optional<HistoryVideoDetails> video = std::nullopt;

    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("present", &HistoryEntryRecord::present),
            orvo::json::field("watched_at_ms", &HistoryEntryRecord::watched_at_ms),
            orvo::json::field("mutation_id", &HistoryEntryRecord::mutation_id)};
    }

    // Compact JSON with the keys in the order present, watched_at_ms, mutation_id, then "video"
    // when there are details.
    [[nodiscard]] std::string to_json() const;

    // Reads an object (keys in any order, unknown keys ignored, all three required) or a
    // three-element array in field order. Details that do not read are left out; the entry
    // itself still reads.
    [[nodiscard]] static orvo::json::Result<HistoryEntryRecord> from_json(std::string_view text);

    // The order that picks a winner among concurrent records: watch time, then mutation id
    // compared bytewise.
    [[nodiscard]] bool precedes(const HistoryEntryRecord& other) const;

    friend bool operator==(const HistoryEntryRecord&, const HistoryEntryRecord&) = default;
};

void debug_fmt(std::string& out, const HistoryEntryRecord& record);

} // namespace history_store
