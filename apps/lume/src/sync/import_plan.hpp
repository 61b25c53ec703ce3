#pragma once

#include "history_store/history_reading.hpp"
#include "history_store/owner_history_action.hpp"
#include "model/service_endpoints.hpp"
#include "sync/sync_snapshot.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace model {
struct Library;
} // namespace model

namespace device_sync {

inline constexpr std::size_t pulled_channel_limit = 100;
inline constexpr std::size_t pulled_history_limit = 100;
inline constexpr std::size_t pulled_link_max_bytes = 256;
inline constexpr std::size_t pulled_video_id_max_bytes = 256;

// What importing one pulled snapshot changes: the subscriptions to add (channel links, one per
// channel) and to remove (library entries), and the history entries to write.
struct ImportPlan {
    std::vector<std::string> subscribe;
    std::vector<std::string> unsubscribe;
    // When the device made each change of `subscribe` and `unsubscribe` (Unix seconds), by
    // entry; the library records the change at that time rather than at the import.
    std::map<std::string, std::int64_t> changed_at;
    std::vector<history_store::OwnerHistoryAction::SetEntry> history;
    // Channel addresses that name no channel (a watch link, another site) and were not taken.
    std::size_t refused_channels = 0;

    [[nodiscard]] bool is_empty() const
    {
        return subscribe.empty() && unsubscribe.empty() && history.empty();
    }
};

// Decides what a pulled snapshot changes in the library and the owner-local history. Nothing the
// user did here is undone by anything older:
// - per channel the newest event wins: a pulled subscription or removal is taken only when it
//   is newer than what the library records for the channel under any spelling (a removal beats
//   a subscription of the same time); a subscription the library holds takes a newer pulled
//   time (`subscribe` then names the library's entry); at most `pulled_channel_limit` channels
//   are added;
// - a pulled history entry is written only when the history file holds no record of the video at
//   all, so an entry that is there is never stamped again and one the user removed, or cleared,
//   stays away. New entries keep the device's watch time; one without is stamped `now_ms`
//   minus its position in the pulled list, as is one the device dates later than that.
// `history` is the reading of the whole history file, removed and cleared entries included.
[[nodiscard]] ImportPlan plan_import(const SyncSnapshot& pulled, const model::Library& library,
    const history_store::HistoryReading& history, std::uint64_t now_ms,
    const model::ServiceEndpoints& endpoints = model::ServiceEndpoints::public_default());

} // namespace device_sync
