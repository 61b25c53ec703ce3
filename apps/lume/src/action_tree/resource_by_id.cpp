/*
 * Finds the resource with a given id without listing the whole library. Ids whose prefix names a
 * collection entry are parsed and that one entry is built, after checking that the library still
 * holds it. Any other id is looked up in the tree the cache keeps for the same inputs. Entries are
 * built with the same builders the collections use, so a found entry matches its listed form.
 */
#include "action_tree/resource_by_id.hpp"

#include "action_tree/action_tree.hpp"
#include "action_tree/library_resources.hpp"
#include "model/channel_identity.hpp"

#include <algorithm>
#include <span>

namespace action_tree {
namespace {

using orvo::actions::Resource;

// The text after `prefix` when `id` starts with it.
std::optional<std::string_view> after(std::string_view id, std::string_view prefix)
{
    // With no prefix match the caller tries the next prefix. An empty remainder is still returned.
    if (!id.starts_with(prefix))
        return std::nullopt;
    return id.substr(prefix.size());
}

// The first resource with the id, depth first, as the platform searches the whole tree.
const Resource* find_in(std::span<const Resource> resources, std::string_view id)
{
    // Searches in pre-order, checking each resource before its children. The pointer returned
    // points into `resources`.
    for (const auto& resource : resources) {
        if (resource.id == id)
            return &resource;
        if (const auto* found = find_in(resource.children, id))
            return found;
    }
    return nullptr;
}

// Copies the resource so the result does not depend on the cached tree staying unchanged after the
// call.
std::optional<Resource> copy_of(const Resource* resource)
{
    if (resource == nullptr)
        return std::nullopt;
    return *resource;
}

// A linear scan over the search results; the first match wins.
template<class Item, class Matches>
const Item* first_matching(const std::vector<const Item*>& items, Matches matches)
{
    const auto found = std::ranges::find_if(items, matches);
    return found == items.end() ? nullptr : *found;
}

// The search results of the query the library holds, by kind.
std::optional<Resource> search_result(const model::Library& library, std::string_view rest)
{
    // With no query there are no results, so every search-result id fails.
    const auto& query = library.search_query;
    if (query.empty())
        return std::nullopt;
    // The remainder must start with "video:", "playlist:" or "channel:". Any other kind, or an id
    // the current search did not return, gives none.
    if (auto const video_id = after(rest, "video:")) {
        if (const auto* video = first_matching(
                library.search_results(query), [&](const model::Video* v) { return v->id == *video_id; }))
            return search_result_resource(*video);
    } else if (auto const playlist_id = after(rest, "playlist:")) {
        if (const auto* playlist = first_matching(library.search_playlists(query),
                [&](const model::Playlist* p) { return p->id == *playlist_id; }))
            return search_result_resource(*playlist);
    } else if (auto const channel_id = after(rest, "channel:")) {
        if (const auto* channel = first_matching(library.search_channels(query),
                [&](const model::Channel* c) { return c->id == *channel_id; }))
            return search_result_resource(*channel);
    }
    return std::nullopt;
}

} // namespace

std::optional<Resource> resource_by_id(ActionTreeCache& tree, const model::Library& library,
    const model::Screen& screen, bool sync_available, const device_sync::SyncStatus& sync_status,
    std::string_view id)
{
    // A video id is built like a listed video, with its last argument set to false, the value the
    // videos collection uses.
    if (auto const video_id = after(id, "lume.video:"))
        return video_resource(library, *video_id, false);
    if (auto const video_id = after(id, "lume.current:")) {
        const model::Video* const current = current_video(library, screen);
        // Only the video currently shown matches; a stale "lume.current:" id for another video
        // gives none.
        if (current == nullptr || current->id != *video_id)
            return std::nullopt;
        return video_resource(library, *video_id, true);
    }
    if (auto const channel_id = after(id, "lume.channel:")) {
        const model::Channel* const channel = library.channel(*channel_id);
        if (channel == nullptr)
            return std::nullopt;
        // Builds a subscription index for this single lookup, because no index is passed in.
        return creator_resource(library, model::SubscriptionIndex(library), *channel);
    }
    if (auto const playlist_id = after(id, "lume.playlist:")) {
        const model::Playlist* const playlist = library.playlist(*playlist_id);
        return playlist != nullptr ? std::optional(playlist_resource(*playlist)) : std::nullopt;
    }
    if (auto const entry = after(id, "lume.subscription:")) {
        // Subscription, queue and history ids must still be in the library, so an entry removed
        // since it was listed is not found.
        if (!library.subscriptions.contains(*entry))
            return std::nullopt;
        return subscription_resource(library, *library.channel_key_index(), std::string(*entry));
    }
    if (auto const video_id = after(id, "lume.queue:")) {
        if (!library.queue.contains(*video_id))
            return std::nullopt;
        return queue_entry_resource(library, std::string(*video_id));
    }
    if (auto const video_id = after(id, "lume.history:")) {
        if (!library.history.contains(*video_id))
            return std::nullopt;
        return history_entry_resource(library, std::string(*video_id));
    }
    // Checked last among the prefixes; its remainder is then parsed by kind.
    if (auto const rest = after(id, "lume.search-result:"))
        return search_result(library, *rest);
    // The rest (the root, navigation, the collections, the settings, the current video's
    // comments, device sync) is small: the tree itself, built again only when what it is built
    // from changed.
    return copy_of(find_in(tree.tree(library, screen, sync_available, sync_status), id));
}

std::optional<Resource> resource_by_id(const model::Library& library, const model::Screen& screen,
    bool sync_available, const device_sync::SyncStatus& sync_status, std::string_view id)
{
    // A fresh cache is created for each call, so the tree is built again whenever the lookup falls
    // through to it.
    ActionTreeCache tree;
    return resource_by_id(tree, library, screen, sync_available, sync_status, id);
}

} // namespace action_tree
