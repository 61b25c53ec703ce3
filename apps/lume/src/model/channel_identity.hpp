#pragma once

#include "model/service_endpoints.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace model {

struct Channel;
struct Library;

// One channel however a device or the library spells it. `key` is the same for every spelling
// of the channel that can be recognised without asking the service: "id:" and the channel id
// (ids are case-sensitive), "handle:" and the handle without its at-sign, lower-cased (the
// service ignores the case of handles), "c:" or "user:" and the lower-cased legacy name.
// `link` is the channel's address on the plain host, without a trailing slash, query or tab.
struct ChannelIdentity {
    std::string key;
    std::string link;

    friend bool operator==(const ChannelIdentity&, const ChannelIdentity&) = default;
};

// The identity of a channel address a device sent: a link of the service to a channel
// ("/channel/<id>", "/@handle", "/c/<name>", "/user/<name>", optionally followed by a slash or
// one of the channel's tabs, on the plain, "www.", "m." or "music." host, http or https), a bare
// channel id ("UC" and 22 characters) or a bare "@handle". None for anything else: a watch,
// short or playlist link, another site, text that is not a link.
[[nodiscard]] std::optional<ChannelIdentity> channel_identity(
    std::string_view text, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The identity keys of the library's channel records, worked out once for many entries. It
// points into the library and the endpoints, which must outlive it unchanged.
class ChannelKeyIndex {
public:
    explicit ChannelKeyIndex(
        const Library& library, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

    // The keys of one subscription entry or channel id: the text read as a channel address or a
    // bare id, and the id and handle of each library channel that the text names (by id or by
    // handle). Empty for a text that names no channel.
    [[nodiscard]] std::vector<std::string> entry_keys(std::string_view entry) const;
    // The id of the first library channel that the entry names (by id or by handle), or none.
    [[nodiscard]] std::optional<std::string_view> channel_of(std::string_view entry) const;
    // The record of that channel, or nullptr.
    [[nodiscard]] const Channel* record_of(std::string_view entry) const;
    // Both of the above, reading the entry once.
    struct Identified {
        std::vector<std::string> keys; // `entry_keys`
        const Channel* record = nullptr; // `record_of`
    };
    [[nodiscard]] Identified identify(std::string_view entry) const;

private:
    struct Known {
        const Channel* record;
        std::vector<std::string> keys; // the id's key, then the handle's when it has one
    };
    // The channels the entry names: by its text as an id, by its keys as an id or a handle.
    [[nodiscard]] std::vector<std::size_t> named_by(
        std::string_view entry, const std::vector<std::string>& own) const;

    std::vector<Known> known_;
    std::unordered_map<std::string_view, std::size_t> by_id_;
    std::unordered_map<std::string, std::size_t> by_key_; // the first channel with the key
    const ServiceEndpoints* endpoints_; // outlives the index, as the library does
};

// The library's subscription entries and channel records by identity: what
// `Library::subscription_lookup` keeps while neither list changes. It points into the library,
// which must outlive it unchanged.
struct SubscriptionLookup {
    SubscriptionLookup(const Library& library, const ServiceEndpoints& endpoints);
    SubscriptionLookup(const SubscriptionLookup&) = delete;
    SubscriptionLookup& operator=(const SubscriptionLookup&) = delete;
    ~SubscriptionLookup() = default;

    ServiceEndpoints endpoints; // the copy `channels` reads
    std::uint64_t subscriptions_revision;
    std::uint64_t channels_revision;
    ChannelKeyIndex channels;
    // Each own key of an entry (the entry read as an address or a bare id) with the positions
    // of the entries that have it, in list order.
    std::unordered_map<std::string, std::vector<std::size_t>> entries_by_key;
};

// The library's subscription entries by identity, worked out once for many channels (and kept
// by the library while its lists do not change). It points into the library, which must
// outlive it unchanged.
class SubscriptionIndex {
public:
    explicit SubscriptionIndex(
        const Library& library, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

    // The positions in `subscriptions` of the entries that stand for the channel, in list
    // order; none for an empty id.
    [[nodiscard]] std::vector<std::size_t> entries_of(std::string_view channel_id) const;

private:
    const Library* library_;
    std::shared_ptr<const SubscriptionLookup> lookup_;
};

// The keys a text has of itself, without asking the library: read as a channel address, else
// as a bare channel id; none for other text.
[[nodiscard]] std::vector<std::string> own_keys(
    std::string_view text, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());
// The keys of a channel record: its id's and, when it has one, its handle's.
[[nodiscard]] std::vector<std::string> channel_keys(
    const Channel& channel, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The identity keys of one subscription entry of the library: the entry read as a channel
// address or a bare id, and the id and handle of the library's channel that the entry names
// (by id or by handle).
[[nodiscard]] std::vector<std::string> entry_identity_keys(const Library& library, std::string_view entry,
    const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

} // namespace model
