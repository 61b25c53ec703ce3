#include "sync/sync_snapshot.hpp"

#include "model/channel_lookup.hpp"
#include "model/library.hpp"

#include <algorithm>

namespace device_sync {

SyncSnapshot SyncSnapshot::capture(const model::Library& library)
{
    return capture(library, model::ServiceEndpoints::public_default());
}

SyncSnapshot SyncSnapshot::capture(const model::Library& library, const model::ServiceEndpoints& endpoints)
{
    SyncSnapshot snapshot;
    for (auto const& entry : library.subscriptions) {
        auto url = model::channel_url(library, entry, endpoints);
        if (!url)
            continue;
        if (auto time = library.subscription_changes.find(entry); time != library.subscription_changes.end())
            snapshot.channel_times.insert_or_assign(*url, time->second);
        snapshot.channels.push_back(std::move(*url));
    }
    for (auto const& [entry, time] : library.subscription_changes) {
        if (std::ranges::find(library.subscriptions, entry) != library.subscriptions.end())
            continue;
        auto url = model::channel_url(library, entry, endpoints);
        if (!url || std::ranges::find(snapshot.channels, *url) != snapshot.channels.end())
            continue;
        auto [slot, inserted] = snapshot.removals.try_emplace(std::move(*url), time);
        if (!inserted)
            slot->second = std::max(slot->second, time);
    }
    snapshot.history = library.history;
    snapshot.settings = library.settings;
    return snapshot;
}

void SyncSnapshot::bound_times(std::int64_t arrival)
{
    for (auto* times : {&channel_times, &removals, &history_times})
        for (auto& [key, time] : *times)
            time = std::min(time, arrival);
}

} // namespace device_sync
