/*
 * Computes, from the library and settings as they stand now, the action each command sends. Each
 * function reads the current state and returns the action that flips or advances it, so a caller
 * only has to encode or dispatch the result.
 */
#include "action_tree/library_commands.hpp"

#include <algorithm>
#include <iterator>
#include <string>

namespace action_tree {

using actions::LumeAction;

LumeAction like_action(const model::Library& library, std::string_view video_id)
{
    return LumeAction::SetVideoLiked {std::string(video_id), !library.is_liked(video_id)};
}

LumeAction queue_action(const model::Library& library, std::string_view video_id)
{
    return LumeAction::SetQueueMembership {std::string(video_id), !library.is_queued(video_id)};
}

std::optional<LumeAction> subscribe_action(
    const model::Library& library, const model::SubscriptionIndex& subscribed, std::string_view channel_id)
{
    if (channel_id.empty())
        return std::nullopt;
    // Every position the index holds for this channel, under any spelling; an empty result means
    // the channel is not subscribed.
    const auto entries = subscribed.entries_of(channel_id);
    if (entries.empty())
        return LumeAction::SetSubscription {std::string(channel_id), true};
    // Unsubscribes with the text the library stores for the first of those positions rather than
    // the id asked for, so the removal names exactly what the library holds.
    return LumeAction::SetSubscription {library.subscriptions[entries.front()], false};
}

LumeAction setting_action(const model::Settings& settings, model::SettingFlag flag)
{
    return LumeAction::SetSetting {flag, !settings.flag(flag)};
}

LumeAction sponsor_category_action(const model::Settings& settings, model::SponsorCategory category)
{
    const auto found = settings.sponsor_categories.find(std::string(model::category_key(category)));
    const auto mode = found != settings.sponsor_categories.end() ? found->second : model::SegmentMode::Skip;
    // The cycle is Skip, then Show, then Disabled, then Skip; any mode other than Skip or Show
    // goes back to Skip.
    const auto next = mode == model::SegmentMode::Skip ? model::SegmentMode::Show
        : mode == model::SegmentMode::Show             ? model::SegmentMode::Disabled
                                                       : model::SegmentMode::Skip;
    return LumeAction::SetSponsorCategory {category, next};
}

LumeAction quality_cycle_action(const model::Settings& settings)
{
    const auto& qualities = model::preferred_qualities;
    const auto found = std::find(qualities.begin(), qualities.end(), settings.preferred_quality);
    // A stored quality outside the list starts the cycle over at "720p" instead of failing.
    if (found == qualities.end())
        return LumeAction::SetPreferredQuality {"720p"};
    // After the last listed quality the cycle wraps back to the first.
    const auto next = std::next(found) == qualities.end() ? qualities.begin() : std::next(found);
    return LumeAction::SetPreferredQuality {std::string(*next)};
}

} // namespace action_tree
