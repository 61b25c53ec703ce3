#include "sync/sync_snapshot.hpp"

#include "model/channel_identity.hpp"
#include "model/channel_lookup.hpp"
#include "model/library.hpp"

#include <algorithm>
#include <set>

namespace device_sync {

namespace {

// The address a device is sent for an entry; a bare "@handle" has no service link of its own
// but names the channel all the same.
std::optional<std::string> address_of(
    const model::Library& library, const std::string& entry, const model::ServiceEndpoints& endpoints)
{
    if (auto url = model::channel_url(library, entry, endpoints))
        return url;
    if (auto identity = model::channel_identity(entry, endpoints))
        return std::move(identity->link);
    return std::nullopt;
}

} // namespace

SyncSnapshot SyncSnapshot::capture(const model::Library& library)
{
    return capture(library, model::ServiceEndpoints::public_default());
}

SyncSnapshot SyncSnapshot::capture(const model::Library& library, const model::ServiceEndpoints& endpoints)
{
    SyncSnapshot snapshot;
    // One address per channel: the library may hold several spellings of one. The library keeps
    // the channel records' keys between calls while the records do not change.
    auto const index_held = library.channel_key_index(endpoints);
    model::ChannelKeyIndex const& index = *index_held;
    std::set<std::string, std::less<>> sent_keys;
    std::set<std::string, std::less<>> sent_addresses;
    for (auto const& entry : library.subscriptions) {
        if (entry.empty())
            continue;
        auto keys = index.entry_keys(entry);
        if (std::ranges::any_of(keys, [&](const std::string& key) { return sent_keys.contains(key); }))
            continue;
        auto url = address_of(library, entry, endpoints);
        if (!url)
            continue;
        sent_keys.insert(std::make_move_iterator(keys.begin()), std::make_move_iterator(keys.end()));
        if (auto time = library.subscription_changes.find(entry); time != library.subscription_changes.end())
            snapshot.channel_times.insert_or_assign(*url, time->second);
        sent_addresses.insert(*url);
        snapshot.channels.push_back(std::move(*url));
    }
    for (auto const& [entry, time] : library.subscription_changes) {
        if (entry.empty() || library.subscriptions.contains(entry))
            continue;
        // Another spelling of the channel is still subscribed.
        if (std::ranges::any_of(
                index.entry_keys(entry), [&](const std::string& key) { return sent_keys.contains(key); }))
            continue;
        auto url = address_of(library, entry, endpoints);
        if (!url || sent_addresses.contains(*url))
            continue;
        auto [slot, inserted] = snapshot.removals.try_emplace(std::move(*url), time);
        if (!inserted)
            slot->second = std::max(slot->second, time);
    }
    snapshot.history = library.history.items();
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
