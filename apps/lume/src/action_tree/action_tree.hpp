#pragma once

#include "model/library.hpp"
#include "model/screen.hpp"
#include "orvo/actions/action_spec.hpp"
#include "orvo/actions/resource.hpp"
#include "sync/sync_status.hpp"

#include <optional>
#include <string_view>
#include <vector>

// The tree of everything a user, the command palette or an outside caller can do, built from
// the library, the screen and device sync (`ActionTreeCache` keeps one while they stay the
// same). Collections list at most 100 entries, the current video
// at most 50 comments. An action whose payload cannot be encoded faithfully is left out.
namespace action_tree {

inline constexpr std::size_t collection_limit = 100;
inline constexpr std::size_t comment_limit = 50;

// The top-level resources: the "lume.app" tree with device sync as its last child.
// `sync_available` and `sync_status` are the device-sync handle's availability and status.
// `screen` is the screen shown, whose video (on a Watch screen) is the current one.
[[nodiscard]] std::vector<orvo::actions::Resource> action_registry(const model::Library& library,
    const model::Screen& screen, bool sync_available, const device_sync::SyncStatus& sync_status);

// The "lume.app" tree without device sync: the current video (on the watch screen only),
// navigation, the library and the settings.
[[nodiscard]] orvo::actions::Resource application_resource(
    const model::Library& library, const model::Screen& screen);

[[nodiscard]] orvo::actions::Resource device_sync_resource(
    bool sync_available, const device_sync::SyncStatus& sync_status);

[[nodiscard]] orvo::actions::Resource navigation_resource();

// The resource of a video the library knows ("lume.video:{}"), or of the current video
// ("lume.current:{}", with its comments and "play-pause"); none for an unknown video.
[[nodiscard]] std::optional<orvo::actions::Resource> video_resource(
    const model::Library& library, std::string_view video_id, bool current);

// The video the tree offers as the current one ("lume.current:{}", with "play-pause" and
// "share"): the Watch screen's, while the library knows it; null on any other screen.
[[nodiscard]] const model::Video* current_video(const model::Library& library, const model::Screen& screen);

// "pair": takes the invite as the parameter "invite" and encodes `PairDevice`.
[[nodiscard]] orvo::actions::ActionSpec pair_device_action();

// The parts of the library tree, in library_resources.cpp.
[[nodiscard]] orvo::actions::Resource library_resource(const model::Library& library);
[[nodiscard]] orvo::actions::Resource settings_resource(const model::Settings& settings);

// Adds the action to the resource when it could be encoded.
void add_action(orvo::actions::Resource& resource,
    std::expected<orvo::actions::ActionSpec, orvo::actions::ActionError> spec);

} // namespace action_tree
