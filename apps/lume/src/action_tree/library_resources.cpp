/*
 * Builds the resources of the library part of the action tree: one per video, creator, playlist,
 * subscription, queue entry, history entry and search result, each with its open, remove or toggle
 * actions. The entry builders are public so that a lookup by id can build one entry alone, exactly
 * as its collection lists it. Private helpers group the entries into capped collections, and
 * `library_resource` joins those collections under one root. `settings_resource` turns the
 * settings into toggle and cycle actions whose payloads come from the library commands, so a
 * button and its tree action send the same change.
 */
#include "action_tree/library_resources.hpp"

#include "action_tree/action_tree.hpp"
#include "action_tree/library_commands.hpp"
#include "actions/command_title.hpp"
#include "actions/encode.hpp"
#include "actions/label.hpp"
#include "model/channel_identity.hpp"
#include "model/sponsor_category.hpp"

#include <fmt/format.h>

namespace action_tree {
namespace {

using actions::Command;
using actions::command_title;
using actions::encode_action;
using actions::encode_operation;
using actions::label;
using actions::LumeAction;
using actions::LumeOperation;
using model::category_key;
using model::category_label;
using model::SegmentMode;
using orvo::actions::ActionError;
using orvo::actions::ActionSpec;
using orvo::actions::Resource;

// Adds one child per item, in the container's order, stopping at `collection_limit`. The item at
// index `collection_limit` ends the loop before it is built, so a limit of 100 keeps items 0 to
// 99.
template<class List, class Build> void add_children(Resource& parent, const List& items, Build build)
{
    std::size_t count = 0;
    for (auto const& item : items) {
        if (count++ == collection_limit)
            break;
        parent.children.push_back(build(item));
    }
}

} // namespace

Resource creator_resource(
    const model::Library& library, const model::SubscriptionIndex& subscribed, const model::Channel& channel)
{
    // The id joins the "lume.channel:" prefix and the channel id, the same form the lookup by id
    // reads back.
    Resource child(fmt::format("lume.channel:{}", channel.id), "lume.channel", label(channel.name));
    add_action(child,
        encode_operation(
            "open", command_title(Command::OpenCreator), LumeOperation::OpenChannel {channel.id}));
    // The subscribe action is left out when `subscribe_action` returns none, which happens for an
    // empty channel id.
    if (auto subscribe = subscribe_action(library, subscribed, channel.id))
        add_action(child, encode_action("subscribe", command_title(Command::Subscribe), *subscribe));
    return child;
}

Resource playlist_resource(const model::Playlist& playlist)
{
    Resource child(fmt::format("lume.playlist:{}", playlist.id), "lume.playlist", label(playlist.title));
    add_action(child,
        encode_operation(
            "open", command_title(Command::OpenPlaylist), LumeOperation::OpenPlaylist {playlist.id}));
    return child;
}

Resource subscription_resource(
    const model::Library& library, const model::ChannelKeyIndex& identities, const std::string& entry)
{
    // An entry names its channel however it spells it: by id, handle or address.
    const auto channel_id = identities.channel_of(entry);
    // An entry that names no known channel gets no channel, which makes the label fall back to the
    // raw entry and drops the open action.
    const model::Channel* const channel = channel_id ? library.channel(*channel_id) : nullptr;
    Resource child(fmt::format("lume.subscription:{}", entry), "lume.subscription",
        label(channel != nullptr ? channel->name : fmt::format("Subscribed creator {}", entry)));
    // Unsubscribe is always offered and names the entry exactly as stored, so it works even when
    // the channel is not known.
    add_action(
        child, encode_action("unsubscribe", "Unsubscribe", LumeAction::SetSubscription {entry, false}));
    if (channel != nullptr)
        add_action(child,
            encode_operation(
                "open", command_title(Command::OpenCreator), LumeOperation::OpenChannel {channel->id}));
    return child;
}

Resource queue_entry_resource(const model::Library& library, const std::string& video_id)
{
    const model::Video* const video = library.video(video_id);
    // An unknown video still gets an entry, labelled by its id, so the queue can still be cleaned
    // of it.
    Resource child(fmt::format("lume.queue:{}", video_id), "lume.queue-entry",
        label(video != nullptr ? video->title : fmt::format("Queued video {}", video_id)));
    add_action(child,
        encode_action("remove", "Remove from queue", LumeAction::SetQueueMembership {video_id, false}));
    // Open is only added for a known video.
    if (video != nullptr)
        add_action(child,
            encode_operation("open", command_title(Command::OpenVideo), LumeOperation::OpenVideo {video_id}));
    return child;
}

Resource history_entry_resource(const model::Library& library, const std::string& video_id)
{
    const model::Video* const video = library.video(video_id);
    Resource child(fmt::format("lume.history:{}", video_id), "lume.history-entry",
        label(video != nullptr ? video->title : fmt::format("Watched video {}", video_id)));
    // History entries offer open even for a video the library does not know, unlike queue entries.
    add_action(child,
        encode_operation("open", command_title(Command::OpenVideo), LumeOperation::OpenVideo {video_id}));
    add_action(
        child, encode_operation("remove", "Remove from history", LumeOperation::RemoveHistory {video_id}));
    return child;
}

Resource search_result_resource(const model::Video& video)
{
    Resource child(
        fmt::format("lume.search-result:video:{}", video.id), "lume.search-result", label(video.title));
    add_action(child,
        encode_operation("open", command_title(Command::OpenVideo), LumeOperation::OpenVideo {video.id}));
    return child;
}

Resource search_result_resource(const model::Playlist& playlist)
{
    Resource child(fmt::format("lume.search-result:playlist:{}", playlist.id), "lume.search-result",
        label(playlist.title));
    add_action(child,
        encode_operation(
            "open", command_title(Command::OpenPlaylist), LumeOperation::OpenPlaylist {playlist.id}));
    return child;
}

Resource search_result_resource(const model::Channel& channel)
{
    Resource child(
        fmt::format("lume.search-result:channel:{}", channel.id), "lume.search-result", label(channel.name));
    add_action(child,
        encode_operation(
            "open", command_title(Command::OpenCreator), LumeOperation::OpenChannel {channel.id}));
    return child;
}

namespace {

// Counts only the videos that `video_resource` actually built. A video it returns none for is
// skipped and does not use up the limit, so this loop cannot use `add_children`.
Resource videos(const model::Library& library)
{
    Resource resource("lume.videos", "lume.collection", "Videos");
    std::size_t count = 0;
    for (auto const& video : library.videos) {
        if (count == collection_limit)
            break;
        if (auto child = video_resource(library, video.id, false)) {
            resource.children.push_back(std::move(*child));
            ++count;
        }
    }
    return resource;
}

Resource creators(const model::Library& library)
{
    Resource resource("lume.creators", "lume.collection", "Creators");
    // Built once here and shared by every creator entry, so the subscription state is not indexed
    // again for each channel.
    const model::SubscriptionIndex subscribed(library);
    add_children(resource, library.channels,
        [&](const model::Channel& channel) { return creator_resource(library, subscribed, channel); });
    return resource;
}

Resource playlists(const model::Library& library)
{
    Resource resource("lume.playlists", "lume.collection", "Playlists");
    add_children(resource, library.playlists, playlist_resource);
    return resource;
}

Resource subscriptions(const model::Library& library)
{
    Resource resource("lume.subscriptions", "lume.collection", "Subscriptions");
    // The index maps each way a subscription entry can spell a channel onto that channel; it is
    // built once for the whole collection.
    const auto identities = library.channel_key_index();
    add_children(resource, library.subscriptions,
        [&](const std::string& entry) { return subscription_resource(library, *identities, entry); });
    return resource;
}

Resource queue(const model::Library& library)
{
    Resource resource("lume.queue", "lume.collection", "Shared watch queue");
    add_children(resource, library.queue,
        [&](const std::string& video_id) { return queue_entry_resource(library, video_id); });
    return resource;
}

Resource history(const model::Library& library)
{
    Resource resource("lume.history", "lume.collection", "Watch history");
    auto clear
        = encode_operation("clear", command_title(Command::ClearHistory), LumeOperation::ClearHistory {});
    // The clear action is added only when encoding succeeded, and it is marked destructive with a
    // description. If encoding fails, the collection simply has no clear action.
    if (clear) {
        add_action(resource,
            std::move(*clear)
                .with_description("Clear owner-local, device-synchronised watch history")
                .destructive());
    }
    add_children(resource, library.history,
        [&](const std::string& video_id) { return history_entry_resource(library, video_id); });
    return resource;
}

Resource search_results(const model::Library& library)
{
    auto const& query = library.search_query;
    // With no query the collection stays empty and the library is not searched.
    if (query.empty())
        return Resource("lume.search-results", "lume.collection", "Search results");
    Resource resource(
        "lume.search-results", "lume.collection", label(fmt::format("Search results: {}", query)));
    // Each kind is capped on its own, so the results can hold up to three times `collection_limit`
    // children: videos first, then playlists, then channels.
    add_children(resource, library.search_results(query),
        [](const model::Video* video) { return search_result_resource(*video); });
    add_children(resource, library.search_playlists(query),
        [](const model::Playlist* playlist) { return search_result_resource(*playlist); });
    add_children(resource, library.search_channels(query),
        [](const model::Channel* channel) { return search_result_resource(*channel); });
    return resource;
}

std::string_view mode_display(SegmentMode mode)
{
    // The text each mode shows in the setting's label.
    switch (mode) {
    case SegmentMode::Skip:
        return "Auto-skip";
    case SegmentMode::Show:
        return "Show";
    case SegmentMode::Disabled:
        return "Off";
    }
    // Reached only by a value outside the three named modes, which is shown as "Off".
    return "Off";
}

} // namespace

// The children come in a fixed order. The downloads collection is always added, and always without
// entries.
Resource library_resource(const model::Library& library)
{
    return Resource("lume.library", "lume.library", "Known library")
        .with_child(videos(library))
        .with_child(creators(library))
        .with_child(playlists(library))
        .with_child(subscriptions(library))
        .with_child(queue(library))
        .with_child(history(library))
        .with_child(search_results(library))
        .with_child(Resource("lume.downloads", "lume.collection", "Downloads (none available)"));
}

// The five flag toggles become actions on the settings resource itself, while the preferred
// quality and each sponsor category become child resources with their own cycle action.
Resource settings_resource(const model::Settings& settings)
{
    struct Toggle {
        std::string_view id;
        std::string_view title;
        model::SettingFlag flag;
    };
    Toggle const toggles[] {
        {"autoplay", "Toggle autoplay", model::SettingFlag::Autoplay},
        {"comments", "Toggle comments", model::SettingFlag::ShowComments},
        {"sponsorblock", "Toggle SponsorBlock", model::SettingFlag::SponsorBlock},
        {"dearrow", "Toggle DeArrow", model::SettingFlag::DeArrow},
        {"dislikes", "Toggle dislike counts", model::SettingFlag::ReturnDislike},
    };
    Resource resource("lume.settings", "lume.settings", "Playback settings");
    for (auto const& toggle : toggles) {
        // Each toggle's payload comes from `setting_action`, so the action carries the opposite of
        // the flag's current value.
        add_action(resource,
            encode_action(std::string(toggle.id), toggle.title, setting_action(settings, toggle.flag)));
    }

    Resource quality("lume.setting:preferred-quality", "lume.setting",
        fmt::format("Preferred quality: {}", settings.preferred_quality));
    add_action(quality, encode_action("cycle", "Cycle preferred quality", quality_cycle_action(settings)));
    resource.children.push_back(std::move(quality));

    for (auto const category : model::all_sponsor_categories) {
        auto const key = category_key(category);
        auto const found = settings.sponsor_categories.find(std::string(key));
        // A category the settings lack counts as Skip, the same default `sponsor_category_action`
        // uses, so the label matches where the cycle starts.
        SegmentMode const mode
            = found != settings.sponsor_categories.end() ? found->second : SegmentMode::Skip;
        Resource child(fmt::format("lume.setting:sponsor-category:{}", key), "lume.setting",
            fmt::format("SponsorBlock {}: {}", category_label(category), mode_display(mode)));
        // The cycle action sets the mode that follows the one shown in the label.
        add_action(child,
            encode_action("cycle", fmt::format("Cycle {} handling", category_label(category)),
                sponsor_category_action(settings, category)));
        resource.children.push_back(std::move(child));
    }
    return resource;
}

} // namespace action_tree
