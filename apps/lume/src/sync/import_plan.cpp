#include "sync/import_plan.hpp"

#include "model/library.hpp"
#include "orvo/base/text.hpp"
#include "sync/channel_identity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace device_sync {

namespace {

// What the library says about the channels of some keys, by identity key: the subscription
// entry that holds each (the first in list order) and when each was last removed. Only the
// entries that may stand for those channels are read (`Library::channel_entries`), so what it
// costs does not grow with the library.
struct LocalChannels {
    std::map<std::string, const std::string*, std::less<>> subscribed; // the entry that holds it
    std::map<std::string, std::int64_t, std::less<>> removed_at;
};

LocalChannels local_channels(const model::Library& library, const std::vector<std::string>& keys,
    const model::ServiceEndpoints& endpoints)
{
    LocalChannels local;
    std::vector<std::pair<std::size_t, const std::string*>> subscribed;
    for (auto const entry : library.channel_entries(endpoints)->entries_under(keys)) {
        if (auto const at = library.subscriptions.index_of(entry)) {
            subscribed.emplace_back(*at, &library.subscriptions[*at]);
            continue;
        }
        auto const change = library.subscription_changes.find(std::string(entry));
        if (change == library.subscription_changes.end())
            continue;
        for (auto& key : entry_identity_keys(library, change->first, endpoints)) {
            auto [slot, inserted] = local.removed_at.try_emplace(std::move(key), change->second);
            if (!inserted)
                slot->second = std::max(slot->second, change->second);
        }
    }
    std::ranges::sort(subscribed);
    for (auto const& [at, entry] : subscribed)
        for (auto& key : entry_identity_keys(library, *entry, endpoints))
            local.subscribed.try_emplace(std::move(key), entry);
    return local;
}

std::int64_t time_or_zero(const std::map<std::string, std::int64_t>& times, const std::string& key)
{
    auto found = times.find(key);
    return found == times.end() ? 0 : found->second;
}

// One rule for every channel: the newest event wins. A device's subscription or removal is
// taken only when it is newer than what the library records for the channel (an entry without
// a recorded time counts as 0); a subscription the library already holds takes the device's
// newer time, so that an older removal sent later cannot undo it.
void plan_channels(ImportPlan& plan, const SyncSnapshot& pulled, const model::Library& library,
    const model::ServiceEndpoints& endpoints)
{
    // The newest pulled removal of each channel, by identity key.
    std::map<std::string, std::int64_t, std::less<>> pulled_removed_at;
    for (auto const& [address, removed_at] : pulled.removals) {
        auto identity = channel_identity(address, endpoints);
        if (!identity)
            continue;
        auto [slot, inserted] = pulled_removed_at.try_emplace(identity->key, removed_at);
        if (!inserted)
            slot->second = std::max(slot->second, removed_at);
    }

    std::set<std::string, std::less<>> seen;
    std::size_t new_channels = 0;
    for (auto const& address : pulled.channels) {
        auto identity = channel_identity(address, endpoints);
        if (!identity || identity->link.size() > pulled_link_max_bytes) {
            ++plan.refused_channels;
            continue;
        }
        // Every key of the channel: a handle also stands for the id of the library's channel
        // with that handle, and the other way round.
        auto keys = entry_identity_keys(library, identity->link, endpoints);
        auto any_key = [&](auto&& test) { return std::ranges::any_of(keys, test); };
        if (any_key([&](const std::string& key) { return seen.contains(key); }))
            continue;
        seen.insert(keys.begin(), keys.end());
        auto const local = local_channels(library, keys, endpoints);
        // A device that does not say when it subscribed counts as having done so before
        // anything it could be compared with.
        const std::int64_t subscribed_at = time_or_zero(pulled.channel_times, address);
        if (any_key([&](const std::string& key) {
                auto removed = pulled_removed_at.find(key);
                return removed != pulled_removed_at.end() && subscribed_at <= removed->second;
            }))
            continue;
        const std::string* held = nullptr;
        for (auto const& key : keys)
            if (auto found = local.subscribed.find(key); found != local.subscribed.end() && held == nullptr)
                held = found->second;
        if (held != nullptr) {
            if (pulled.channel_times.contains(address)
                && time_or_zero(library.subscription_changes, *held) < subscribed_at) {
                plan.changed_at.insert_or_assign(*held, subscribed_at);
                plan.subscribe.push_back(*held);
            }
            continue;
        }
        if (any_key([&](const std::string& key) {
                auto removed = local.removed_at.find(key);
                return removed != local.removed_at.end() && subscribed_at <= removed->second;
            }))
            continue;
        if (new_channels == pulled_channel_limit)
            continue;
        ++new_channels;
        plan.changed_at.insert_or_assign(identity->link, subscribed_at);
        plan.subscribe.push_back(std::move(identity->link));
    }

    // Removals: the device unsubscribed after this library subscribed, and after any device's
    // subscription that this pass takes.
    for (auto const& [address, removed_at] : pulled.removals) {
        auto identity = channel_identity(address, endpoints);
        if (!identity)
            continue;
        auto const keys = entry_identity_keys(library, identity->link, endpoints);
        auto const local = local_channels(library, keys, endpoints);
        for (auto const& key : keys) {
            auto held = local.subscribed.find(key);
            if (held == local.subscribed.end())
                continue;
            const std::string& entry = *held->second;
            auto restamped = plan.changed_at.find(entry);
            const std::int64_t kept_at = restamped != plan.changed_at.end()
                ? restamped->second
                : time_or_zero(library.subscription_changes, entry);
            if (kept_at < removed_at
                && std::ranges::find(plan.unsubscribe, entry) == plan.unsubscribe.end()) {
                std::erase(plan.subscribe, entry);
                plan.unsubscribe.push_back(entry);
                plan.changed_at.insert_or_assign(entry, removed_at);
            }
        }
    }
}

// What the history page shows of a video the device described: its title at least.
std::optional<history_store::HistoryVideoDetails> video_details(
    const std::map<std::string, Vid>& videos, const std::string& entry)
{
    auto found = videos.find(entry);
    if (found == videos.end() || !found->second.name)
        return std::nullopt;
    const Vid& video = found->second;
    history_store::HistoryVideoDetails details;
    details.title = *video.name;
    details.channel_name = video.author_name.value_or("");
    if (video.author_url)
        if (auto identity = channel_identity(*video.author_url); identity && identity->key.starts_with("id:"))
            details.channel_id = identity->key.substr(3);
    details.duration_s = video.duration_s.value_or(0);
    details.thumbnail_url = video.thumbnail_url.value_or("");
    return details;
}

void plan_history(ImportPlan& plan, const SyncSnapshot& pulled, const model::Library& library,
    const history_store::HistoryReading& history, std::uint64_t now_ms)
{
    std::set<std::string, std::less<>> seen;
    const std::size_t count = std::min(pulled.history.size(), pulled_history_limit);
    for (std::size_t index = 0; index < count; ++index) {
        const std::string_view id = orvo::text::trim(pulled.history[index]);
        if (id.empty() || id.size() > pulled_video_id_max_bytes || orvo::text::has_control_character(id))
            continue;
        if (!seen.emplace(id).second)
            continue;
        // Any record counts, removed ones and those older than a clear included: the video is
        // known here, and what the user did with it stands.
        if (history.records.contains(std::string(id))
            || std::ranges::find(library.history, id) != library.history.end())
            continue;
        std::uint64_t watched_at = now_ms >= index ? now_ms - index : 0;
        if (auto time = pulled.history_times.find(pulled.history[index]);
            time != pulled.history_times.end()) {
            // A time at or before 1970 still makes a watch, the oldest there is.
            const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(time->second, 0));
            if (seconds < watched_at / 1000)
                watched_at = std::max<std::uint64_t>(seconds * 1000, 1);
        }
        plan.history.push_back(history_store::OwnerHistoryAction::SetEntry {std::string(id), watched_at, true,
            fmt::format("{}:device-sync:{}:{}", library.profile, id, watched_at),
            video_details(pulled.history_videos, pulled.history[index])});
    }
}

} // namespace

ImportPlan plan_import(const SyncSnapshot& pulled, const model::Library& library,
    const history_store::HistoryReading& history, std::uint64_t now_ms,
    const model::ServiceEndpoints& endpoints)
{
    ImportPlan plan;
    plan_channels(plan, pulled, library, endpoints);
    plan_history(plan, pulled, library, history, now_ms);
    return plan;
}

} // namespace device_sync
