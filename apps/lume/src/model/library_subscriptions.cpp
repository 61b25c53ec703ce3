// The parts of `Library` that ask which channels the user is subscribed to. Subscription
// entries are compared by channel identity, so every spelling of a channel counts as it.
#include "model/channel_identity.hpp"
#include "model/library.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace model {

namespace {

// What a subscription row shows for an entry no channel record stands for: the handle, name
// or id its address names, else the entry itself.
std::string entry_display_name(std::string_view entry, const ServiceEndpoints& endpoints)
{
    auto identity = channel_identity(entry, endpoints);
    if (!identity)
        return std::string(entry);
    std::string_view shown = identity->link;
    shown.remove_prefix(std::min(shown.size(), endpoints.channel_prefix().size()));
    if (auto const slash = shown.rfind('/'); slash != std::string_view::npos)
        shown.remove_prefix(slash + 1);
    return std::string(shown);
}

} // namespace

SubscriptionLookup::SubscriptionLookup(const Library& library, const ServiceEndpoints& endpoints_used)
    : endpoints(endpoints_used)
    , subscriptions_revision(library.subscriptions.revision())
    , channels_revision(library.channels.revision())
    , channels(library, endpoints)
{
    for (std::size_t i = 0; i < library.subscriptions.size(); ++i)
        for (auto& key : own_keys(library.subscriptions[i], endpoints))
            entries_by_key[std::move(key)].push_back(i);
}

std::shared_ptr<const SubscriptionLookup> Library::subscription_lookup(
    const ServiceEndpoints& endpoints) const
{
    auto& cached = subscription_cache.lookup_;
    if (!cached || cached->subscriptions_revision != subscriptions.revision()
        || cached->channels_revision != channels.revision()
        || cached->endpoints.main_host != endpoints.main_host)
        cached = std::make_shared<const SubscriptionLookup>(*this, endpoints);
    return cached;
}

const ChannelKeyIndex& Library::channel_key_index(const ServiceEndpoints& endpoints) const
{
    return subscription_lookup(endpoints)->channels;
}

SubscriptionIndex::SubscriptionIndex(const Library& library, const ServiceEndpoints& endpoints)
    : library_(&library)
    , lookup_(library.subscription_lookup(endpoints))
{ }

std::vector<std::size_t> SubscriptionIndex::entries_of(std::string_view channel_id) const
{
    std::vector<std::size_t> found;
    if (channel_id.empty())
        return found;
    // The channel's id and handle; for an id that is itself a handle or an address, also the
    // keys of the channel record it names.
    std::vector<std::string> keys = own_keys(channel_id, lookup_->endpoints);
    if (const Channel* const known = library_->channel(channel_id)) {
        for (auto& key : channel_keys(*known, lookup_->endpoints))
            if (std::ranges::find(keys, key) == keys.end())
                keys.push_back(std::move(key));
    } else if (!keys.empty()) {
        keys = lookup_->channels.entry_keys(channel_id);
    }
    if (auto const same = library_->subscriptions.index_of(channel_id))
        found.push_back(*same);
    for (auto const& key : keys)
        if (auto const entries = lookup_->entries_by_key.find(key); entries != lookup_->entries_by_key.end())
            found.insert(found.end(), entries->second.begin(), entries->second.end());
    std::ranges::sort(found);
    auto const repeated = std::ranges::unique(found);
    found.erase(repeated.begin(), repeated.end());
    // An empty entry stands for no channel.
    std::erase_if(found, [&](std::size_t i) { return library_->subscriptions[i].empty(); });
    return found;
}

const std::string* Library::subscription_entry(
    std::string_view channel_id, const ServiceEndpoints& endpoints) const
{
    auto const found = SubscriptionIndex(*this, endpoints).entries_of(channel_id);
    return found.empty() ? nullptr : &subscriptions[found.front()];
}

std::vector<std::string> Library::subscription_entries(
    std::string_view channel_id, const ServiceEndpoints& endpoints) const
{
    std::vector<std::string> entries;
    for (auto const i : SubscriptionIndex(*this, endpoints).entries_of(channel_id))
        entries.push_back(subscriptions[i]);
    return entries;
}

bool Library::is_subscribed(std::string_view channel_id, const ServiceEndpoints& endpoints) const
{
    return subscription_entry(channel_id, endpoints) != nullptr;
}

// What the Subscriptions page asks, worked out from a library's subscription entries and
// channel records (and the main host their addresses are read on), whose revisions are kept
// beside it to tell whether it still holds. Owns all it holds: nothing points into the library.
struct SubscriptionAnswers {
    std::string main_host;
    std::uint64_t subscriptions_revision = 0;
    std::uint64_t channels_revision = 0;
    // `subscribed_channels`.
    std::vector<Channel> rows;
    // The entries as they are, and every identity key of every entry.
    std::unordered_set<std::string> entry_texts;
    std::unordered_set<std::string> entry_keys;
    // Whether a video's channel id stands for a subscribed channel, for the ids asked so far.
    std::unordered_map<std::string, bool> by_channel;
    // `subscription_feed`, and the revision of the video list it was worked out from.
    std::optional<std::uint64_t> feed_videos_revision;
    std::vector<const Video*> feed;

    [[nodiscard]] bool holds_for(const Library& library, const ServiceEndpoints& endpoints) const
    {
        return main_host == endpoints.main_host && subscriptions_revision == library.subscriptions.revision()
            && channels_revision == library.channels.revision();
    }
};

SubscriptionAnswers& Library::subscription_answers(const ServiceEndpoints& endpoints) const
{
    auto& cached = subscription_answers_cache.answers_;
    if (cached && cached->holds_for(*this, endpoints))
        return *cached;
    auto answers = std::make_shared<SubscriptionAnswers>();
    answers->main_host = endpoints.main_host;
    answers->subscriptions_revision = subscriptions.revision();
    answers->channels_revision = channels.revision();
    auto const lookup = subscription_lookup(endpoints);
    ChannelKeyIndex const& index = lookup->channels;
    std::unordered_set<std::string> seen;
    seen.reserve(subscriptions.size());
    answers->entry_texts.reserve(subscriptions.size());
    answers->entry_keys.reserve(subscriptions.size());
    answers->rows.reserve(subscriptions.size());
    for (auto const& entry : subscriptions) {
        if (entry.empty())
            continue;
        answers->entry_texts.insert(entry);
        auto [keys, record] = index.identify(entry);
        answers->entry_keys.insert(keys.begin(), keys.end());
        // One row per channel, however many spellings of it the entries hold.
        if (keys.empty())
            keys.push_back("entry:" + entry);
        if (std::ranges::any_of(keys, [&](const std::string& key) { return seen.contains(key); }))
            continue;
        for (auto& key : keys)
            seen.insert(std::move(key));
        if (record != nullptr) {
            answers->rows.push_back(*record);
            continue;
        }
        Channel row;
        row.id = entry;
        row.name = entry_display_name(entry, endpoints);
        row.handle = entry;
        row.seed = entry;
        answers->rows.push_back(std::move(row));
    }
    cached = std::move(answers);
    return *cached;
}

const std::vector<Channel>& Library::subscribed_channels(const ServiceEndpoints& endpoints) const
{
    return subscription_answers(endpoints).rows;
}

const std::vector<const Video*>& Library::subscription_feed(const ServiceEndpoints& endpoints) const
{
    SubscriptionAnswers& answers = subscription_answers(endpoints);
    if (answers.feed_videos_revision == videos.revision())
        return answers.feed;
    // Looked up for the first channel id not asked before.
    std::shared_ptr<const SubscriptionLookup> lookup;
    std::vector<const Video*>& result = answers.feed;
    result.clear();
    for (auto const& candidate : videos) {
        if (candidate.channel_id.empty())
            continue;
        auto [known, inserted] = answers.by_channel.try_emplace(candidate.channel_id, false);
        if (inserted) {
            if (!lookup)
                lookup = subscription_lookup(endpoints);
            known->second = answers.entry_texts.contains(candidate.channel_id)
                || std::ranges::any_of(lookup->channels.entry_keys(candidate.channel_id),
                    [&](const std::string& key) { return answers.entry_keys.contains(key); });
        }
        if (known->second)
            result.push_back(&candidate);
    }
    answers.feed_videos_revision = videos.revision();
    return result;
}

} // namespace model
