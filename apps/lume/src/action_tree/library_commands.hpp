#pragma once

#include "actions/lume_action.hpp"
#include "model/channel_identity.hpp"
#include "model/library.hpp"
#include "model/setting_flag.hpp"
#include "model/settings.hpp"
#include "model/sponsor_category.hpp"

#include <optional>
#include <string_view>

// The change each library command makes, from the library as it is now: one body for the
// command's button or intent and for its action in the tree.
namespace action_tree {

// Like or unlike: the opposite of the video's like state.
[[nodiscard]] actions::LumeAction like_action(const model::Library& library, std::string_view video_id);
// Add to or remove from the shared queue.
[[nodiscard]] actions::LumeAction queue_action(const model::Library& library, std::string_view video_id);
// Subscribe when no entry stands for the channel; else unsubscribe the first stored spelling
// (the dispatch leaves every other spelling too, `actions::expand_for_library`). None for an
// empty channel id.
[[nodiscard]] std::optional<actions::LumeAction> subscribe_action(
    const model::Library& library, const model::SubscriptionIndex& subscribed, std::string_view channel_id);
// Turns the setting over.
[[nodiscard]] actions::LumeAction setting_action(const model::Settings& settings, model::SettingFlag flag);
// The category's next mode from the stored one: skip, show, disabled, skip (a category the
// settings lack counts as skip, whatever is in effect while segment skipping is off).
[[nodiscard]] actions::LumeAction sponsor_category_action(
    const model::Settings& settings, model::SponsorCategory category);
// The next of "1080p", "720p", "480p", "auto" and round again; "720p" after an unknown value.
[[nodiscard]] actions::LumeAction quality_cycle_action(const model::Settings& settings);

} // namespace action_tree
