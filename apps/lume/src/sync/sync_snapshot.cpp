#include "sync/sync_snapshot.hpp"

#include "model/channel_lookup.hpp"
#include "model/library.hpp"

namespace device_sync {

SyncSnapshot SyncSnapshot::capture(const model::Library& library)
{
    return capture(library, model::ServiceEndpoints::public_default());
}

SyncSnapshot SyncSnapshot::capture(const model::Library& library, const model::ServiceEndpoints& endpoints)
{
    SyncSnapshot snapshot;
    for (auto const& entry : library.subscriptions)
        if (auto url = model::channel_url(library, entry, endpoints))
            snapshot.channels.push_back(std::move(*url));
    snapshot.history = library.history;
    snapshot.settings = library.settings;
    return snapshot;
}

} // namespace device_sync
