#pragma once

#include "orvo/base/json/error.hpp"
#include "orvo/base/json/record.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

namespace history_store {

// One video's entry in the owner-local history, stored as JSON text under its video id.
struct HistoryEntryRecord {
    bool present = false; // false: removed from the history
    std::uint64_t watched_at_ms = 0; // milliseconds since the Unix epoch
    std::string mutation_id;

    static constexpr auto fields()
    {
        return std::tuple {orvo::json::field("present", &HistoryEntryRecord::present),
            orvo::json::field("watched_at_ms", &HistoryEntryRecord::watched_at_ms),
            orvo::json::field("mutation_id", &HistoryEntryRecord::mutation_id)};
    }

    // Compact JSON with the keys in the order present, watched_at_ms, mutation_id.
    [[nodiscard]] std::string to_json() const;

    // Reads an object (keys in any order, unknown keys ignored, all three required) or a
    // three-element array in field order.
    [[nodiscard]] static orvo::json::Result<HistoryEntryRecord> from_json(std::string_view text);

    // The order that picks a winner among concurrent records: watch time, then mutation id
    // compared bytewise.
    [[nodiscard]] bool precedes(const HistoryEntryRecord& other) const;

    friend bool operator==(const HistoryEntryRecord&, const HistoryEntryRecord&) = default;
};

void debug_fmt(std::string& out, const HistoryEntryRecord& record);

} // namespace history_store
