#pragma once

#include "action_tree/action_tree_cache.hpp"
#include "model/library.hpp"
#include "orvo/actions/resource.hpp"
#include "sync/sync_status.hpp"

#include <optional>
#include <string_view>

namespace action_tree {

// The resource of the action tree (`action_registry`) with this id, built alone; none when the
// tree has no such resource. The tree lists at most 100 entries of each collection, but every
// video, creator, playlist, subscription, queue and history entry and search result the
// library holds is found here, so that the control of any of them on screen (the queue
// button of the 5,000th video) and any result of the desktop's search reaches its action.
// An entry the tree lists is found exactly as listed. An entry of a collection is built alone;
// anything else (the root, navigation, the collections themselves, the settings, the current
// video's comments, device sync) is found in the tree that `tree` keeps for these inputs.
[[nodiscard]] std::optional<orvo::actions::Resource> resource_by_id(ActionTreeCache& tree,
    const model::Library& library, const model::Screen& screen, bool sync_available,
    const device_sync::SyncStatus& sync_status, std::string_view id);
// The same with a tree of its own, built for this one lookup when needed.
[[nodiscard]] std::optional<orvo::actions::Resource> resource_by_id(const model::Library& library,
    const model::Screen& screen, bool sync_available, const device_sync::SyncStatus& sync_status,
    std::string_view id);

} // namespace action_tree
