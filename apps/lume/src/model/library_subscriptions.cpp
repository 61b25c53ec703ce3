// The parts of `Library` that ask which channels the user is subscribed to. Subscription
// entries are compared by channel identity, so every spelling of a channel counts as it.
#include "model/channel_identity.hpp"
#include "model/library.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>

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
{
    entries_by_key.reserve(library.subscriptions.size());
    for (std::size_t i = 0; i < library.subscriptions.size(); ++i)
        if (auto const own = own_key(library.subscriptions[i], endpoints))
            entries_by_key.emplace(*own, static_cast<std::uint32_t>(i));
}

std::shared_ptr<const SubscriptionLookup> Library::subscription_lookup(
    const ServiceEndpoints& endpoints) const
{
    auto& cached = subscription_cache.lookup_;
    if (!cached || cached->subscriptions_revision != subscriptions.revision()
        || cached->endpoints.main_host != endpoints.main_host)
        cached = std::make_shared<const SubscriptionLookup>(*this, endpoints);
    return cached;
}

std::shared_ptr<const ChannelKeyIndex> Library::channel_key_index(const ServiceEndpoints& endpoints) const
{
    auto& cache = subscription_cache;
    if (!cache.channels_ || cache.channels_revision_ != channels.revision()
        || cache.channels_->endpoints().main_host != endpoints.main_host) {
        cache.channels_ = std::make_shared<const ChannelKeyIndex>(*this, endpoints);
        cache.channels_revision_ = channels.revision();
    }
    return cache.channels_;
}

std::shared_ptr<const ChannelEntryIndex> Library::channel_entries(const ServiceEndpoints& endpoints) const
{
    auto& cache = channel_entries_cache;
    auto const now = channel_entries_stamp();
    if (!cache.index_ || cache.stamp_ != now || cache.index_->endpoints().main_host != endpoints.main_host) {
        auto index = std::make_shared<ChannelEntryIndex>(endpoints);
        for (auto const& entry : subscriptions)
            index->add(entry);
        for (auto const& [entry, time] : subscription_changes)
            index->add(entry);
        cache.index_ = std::move(index);
        cache.stamp_ = now;
    }
    return cache.index_;
}

void Library::note_channel_entry(std::string_view entry, ChannelEntriesCache::Stamp before) const
{
    auto& cache = channel_entries_cache;
    auto const now = channel_entries_stamp();
    // One entry changes the list once at most, and the recorded changes by one at most; more
    // means something else changed too.
    const bool one_change = now.subscriptions_revision <= before.subscriptions_revision + 1
        && now.changes <= before.changes + 1 && now.changes + 1 >= before.changes;
    if (!cache.index_ || cache.stamp_ != before || !one_change) {
        cache.index_.reset();
        return;
    }
    cache.index_->add(entry);
    cache.stamp_ = now;
}

SubscriptionIndex::SubscriptionIndex(const Library& library, const ServiceEndpoints& endpoints)
    : library_(&library)
    , lookup_(library.subscription_lookup(endpoints))
    , channels_(library.channel_key_index(endpoints))
{ }

std::vector<std::size_t> SubscriptionIndex::entries_of(std::string_view channel_id) const
{
    std::vector<std::size_t> found;
    if (channel_id.empty())
        return found;
    // The channel's id and handle; for an id that is itself a handle or an address, also the
    // keys of the channel record it names.
    ChannelKeys keys;
    auto const own = own_key(channel_id, lookup_->endpoints);
    if (own)
        keys.add(*own);
    if (const Channel* const known = library_->channel(channel_id)) {
        for (auto const& key : record_keys(*known, lookup_->endpoints))
            keys.add(key);
    } else if (own) {
        keys = channels_->identify(channel_id).keys;
    }
    if (auto const same = library_->subscriptions.index_of(channel_id))
        found.push_back(*same);
    for (auto const& key : keys) {
        auto const [first, last] = lookup_->entries_by_key.equal_range(key);
        for (auto entry = first; entry != last; ++entry)
            found.push_back(entry->second);
    }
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
// beside it to tell whether it still holds: it views the entries and the records, which the
// revisions show unchanged whenever it is read.
struct SubscriptionAnswers {
    std::string main_host;
    std::uint64_t subscriptions_revision = 0;
    std::uint64_t channels_revision = 0;
    // `subscribed_channels`: the library's records, and the rows made for entries that no record
    // stands for.
    std::vector<const Channel*> rows;
    std::deque<Channel> entry_rows;
    // Every identity key of every entry, and whether an entry with that key got a row; its
    // nodes come from one buffer freed as a whole.
    std::pmr::monotonic_buffer_resource key_nodes;
    std::pmr::unordered_map<ChannelKey, bool, ChannelKey::Hash> entry_keys {&key_nodes};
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
    auto const index = channel_key_index(endpoints);
    answers->entry_keys.reserve(2 * subscriptions.size());
    answers->rows.reserve(subscriptions.size());
    for (auto const& entry : subscriptions) {
        if (entry.empty())
            continue;
        auto [keys, record] = index->identify(entry);
        // One row per channel, however many spellings of it the entries hold: an entry is a
        // channel of its own unless a key of it belongs to an entry that got a row.
        if (keys.empty())
            keys.add(ChannelKey {ChannelKey::Kind::Entry, entry});
        std::array<bool*, ChannelKeys::capacity> got_row {};
        bool repeated = false;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            auto const [slot, inserted] = answers->entry_keys.try_emplace(keys.begin()[k], false);
            got_row[k] = &slot->second;
            repeated = repeated || slot->second;
        }
        for (std::size_t k = 0; k < keys.size(); ++k)
            *got_row[k] = *got_row[k] || !repeated;
        if (repeated)
            continue;
        if (record != nullptr) {
            answers->rows.push_back(record);
            continue;
        }
        Channel& row = answers->entry_rows.emplace_back();
        row.id = entry;
        row.name = entry_display_name(entry, endpoints);
        row.handle = entry;
        row.seed = entry;
        answers->rows.push_back(&row);
    }
    cached = std::move(answers);
    return *cached;
}

const std::vector<const Channel*>& Library::subscribed_channels(const ServiceEndpoints& endpoints) const
{
    return subscription_answers(endpoints).rows;
}

const std::vector<const Video*>& Library::subscription_feed(const ServiceEndpoints& endpoints) const
{
    SubscriptionAnswers& answers = subscription_answers(endpoints);
    if (answers.feed_videos_revision == videos.revision())
        return answers.feed;
    // Looked up for the first channel id not asked before.
    std::shared_ptr<const ChannelKeyIndex> index;
    std::vector<const Video*>& result = answers.feed;
    result.clear();
    for (auto const& candidate : videos) {
        if (candidate.channel_id.empty())
            continue;
        auto [known, inserted] = answers.by_channel.try_emplace(candidate.channel_id, false);
        if (inserted) {
            if (!index)
                index = channel_key_index(endpoints);
            known->second = subscriptions.contains(candidate.channel_id)
                || std::ranges::any_of(index->identify(candidate.channel_id).keys,
                    [&](const ChannelKey& key) { return answers.entry_keys.contains(key); });
        }
        if (known->second)
            result.push_back(&candidate);
    }
    answers.feed_videos_revision = videos.revision();
    return result;
}

} // namespace model
