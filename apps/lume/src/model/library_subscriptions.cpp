// The parts of `Library` that ask which channels the user is subscribed to. Subscription
// entries are compared by channel identity, so every spelling of a channel counts as it.
#include "model/channel_identity.hpp"
#include "model/library.hpp"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace model {

namespace {

bool shares_a_key(const std::vector<std::string>& keys, const std::vector<std::string>& others)
{
    return std::ranges::any_of(
        keys, [&](const std::string& key) { return std::ranges::find(others, key) != others.end(); });
}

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

SubscriptionIndex::SubscriptionIndex(const Library& library, const ServiceEndpoints& endpoints)
    : library_(&library)
    , endpoints_(&endpoints)
{
    entry_keys_.reserve(library.subscriptions.size());
    for (auto const& entry : library.subscriptions)
        entry_keys_.push_back(own_keys(entry, endpoints));
}

std::vector<std::size_t> SubscriptionIndex::entries_of(std::string_view channel_id) const
{
    std::vector<std::size_t> found;
    if (channel_id.empty())
        return found;
    // The channel's id and handle; for an id that is itself a handle or an address, also the
    // keys of the channel record it names.
    std::vector<std::string> keys = own_keys(channel_id, *endpoints_);
    if (const Channel* const known = library_->channel(channel_id)) {
        for (auto& key : channel_keys(*known, *endpoints_))
            if (std::ranges::find(keys, key) == keys.end())
                keys.push_back(std::move(key));
    } else if (!keys.empty()) {
        keys = ChannelKeyIndex(*library_, *endpoints_).entry_keys(channel_id);
    }
    for (std::size_t i = 0; i < library_->subscriptions.size(); ++i) {
        auto const& entry = library_->subscriptions[i];
        if (!entry.empty() && (entry == channel_id || shares_a_key(entry_keys_[i], keys)))
            found.push_back(i);
    }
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
// channel records (and the main host their addresses are read on), which are kept beside it
// to tell whether it still holds. Owns all it holds: nothing points into the library.
struct SubscriptionAnswers {
    std::string main_host;
    std::vector<std::string> entries;
    std::vector<Channel> channels;
    // `subscribed_channels`.
    std::vector<Channel> rows;
    // The entries as they are, and every identity key of every entry.
    std::unordered_set<std::string> entry_texts;
    std::unordered_set<std::string> entry_keys;
    // Whether a video's channel id stands for a subscribed channel, for the ids asked so far.
    std::unordered_map<std::string, bool> by_channel;

    [[nodiscard]] bool holds_for(const Library& library, const ServiceEndpoints& endpoints) const
    {
        return main_host == endpoints.main_host && std::ranges::equal(entries, library.subscriptions)
            && std::ranges::equal(channels, library.channels);
    }
};

SubscriptionAnswers& Library::subscription_answers(const ServiceEndpoints& endpoints) const
{
    auto& cached = subscription_answers_cache.answers_;
    if (cached && cached->holds_for(*this, endpoints))
        return *cached;
    auto answers = std::make_shared<SubscriptionAnswers>();
    answers->main_host = endpoints.main_host;
    answers->entries.assign(subscriptions.begin(), subscriptions.end());
    answers->channels.assign(channels.begin(), channels.end());
    ChannelKeyIndex const index(*this, endpoints);
    std::unordered_set<std::string> seen;
    for (auto const& entry : subscriptions) {
        if (entry.empty())
            continue;
        answers->entry_texts.insert(entry);
        auto keys = index.entry_keys(entry);
        answers->entry_keys.insert(keys.begin(), keys.end());
        // One row per channel, however many spellings of it the entries hold.
        if (keys.empty())
            keys.push_back("entry:" + entry);
        if (std::ranges::any_of(keys, [&](const std::string& key) { return seen.contains(key); }))
            continue;
        seen.insert(keys.begin(), keys.end());
        if (const Channel* const known = index.record_of(entry)) {
            answers->rows.push_back(*known);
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

std::vector<Channel> Library::subscribed_channels(const ServiceEndpoints& endpoints) const
{
    return subscription_answers(endpoints).rows;
}

std::vector<const Video*> Library::subscription_feed(const ServiceEndpoints& endpoints) const
{
    SubscriptionAnswers& answers = subscription_answers(endpoints);
    // Made for the first channel id not asked before.
    std::optional<ChannelKeyIndex> index;
    std::vector<const Video*> result;
    for (auto const& candidate : videos) {
        if (candidate.channel_id.empty())
            continue;
        auto [known, inserted] = answers.by_channel.try_emplace(candidate.channel_id, false);
        if (inserted) {
            if (!index)
                index.emplace(*this, endpoints);
            known->second = answers.entry_texts.contains(candidate.channel_id)
                || std::ranges::any_of(index->entry_keys(candidate.channel_id),
                    [&](const std::string& key) { return answers.entry_keys.contains(key); });
        }
        if (known->second)
            result.push_back(&candidate);
    }
    return result;
}

void Library::toggle_subscription(std::string_view channel_id, const ServiceEndpoints& endpoints)
{
    if (channel_id.empty())
        return;
    auto const found = SubscriptionIndex(*this, endpoints).entries_of(channel_id);
    if (found.empty()) {
        subscriptions.emplace_back(channel_id);
        return;
    }
    // Unsubscribing removes every spelling of the channel.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        subscriptions.erase(subscriptions.begin() + static_cast<std::ptrdiff_t>(*it));
}

} // namespace model
