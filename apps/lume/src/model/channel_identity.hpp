#pragma once

#include "model/indexed_list.hpp"
#include "model/service_endpoints.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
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

// A channel identity key without its text copied: the kind of name and a view of the name
// in the text it was read from (a library record, a subscription entry or the caller's text,
// which must outlive the key). `text` spells it as `ChannelIdentity::key` does. Ids compare
// exactly; handles and legacy names ignore case as the service does (the case-folding of
// `orvo::text::to_lower`, worked out on the fly for ASCII names). `Entry` is a subscription
// entry that names no channel, known by its text as it is.
struct ChannelKey {
    enum class Kind : std::uint8_t { Id, Handle, Custom, User, Entry };
    Kind kind = Kind::Id;
    std::string_view name;

    [[nodiscard]] std::string text() const;
    friend bool operator==(const ChannelKey& a, const ChannelKey& b);
    struct Hash {
        std::size_t operator()(const ChannelKey& key) const;
    };
};

// The few keys one entry has (its own, and those of the at most two channel records it names),
// held in place.
class ChannelKeys {
public:
    static constexpr std::size_t capacity = 5;
    // Adds the key unless it is already held.
    void add(const ChannelKey& key);
    [[nodiscard]] bool contains(const ChannelKey& key) const;
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] std::size_t size() const { return count_; }
    [[nodiscard]] const ChannelKey* begin() const { return keys_.data(); }
    [[nodiscard]] const ChannelKey* end() const { return keys_.data() + count_; }

private:
    std::array<ChannelKey, capacity> keys_ {};
    std::size_t count_ = 0;
};

// The key a text has of itself, without asking the library: read as a channel address, else
// as a bare channel id; none for other text. A view into `text`.
[[nodiscard]] std::optional<ChannelKey> own_key(
    std::string_view text, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The keys of a channel record (its id's and, when it has one, its handle's), viewing the record.
[[nodiscard]] ChannelKeys record_keys(
    const Channel& channel, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

// The identity keys of the library's channel records, worked out once for many entries. It
// points into the library's channel records, which must outlive it unchanged; it keeps its own
// copy of the endpoints.
class ChannelKeyIndex {
public:
    explicit ChannelKeyIndex(
        const Library& library, const ServiceEndpoints& endpoints = ServiceEndpoints::public_default());

    [[nodiscard]] const ServiceEndpoints& endpoints() const { return endpoints_; }

    // The keys of one subscription entry or channel id: the text read as a channel address or a
    // bare id, and the id and handle of each library channel that the text names (by id or by
    // handle). Empty for a text that names no channel.
    [[nodiscard]] std::vector<std::string> entry_keys(std::string_view entry) const;
    // The id of the first library channel that the entry names (by id or by handle), or none.
    [[nodiscard]] std::optional<std::string_view> channel_of(std::string_view entry) const;
    // The record of that channel, or nullptr.
    [[nodiscard]] const Channel* record_of(std::string_view entry) const;
    // Both of the above, reading the entry once; the keys view the entry and the records.
    struct Identified {
        ChannelKeys keys; // `entry_keys`
        const Channel* record = nullptr; // `record_of`
    };
    [[nodiscard]] Identified identify(std::string_view entry) const;

private:
    ServiceEndpoints endpoints_;
    const IndexedList<Channel>* channels_; // the library's, which finds a record by its id
    // The handle's key of each record, by position in the list, when it has one that differs
    // from its id's.
    std::vector<std::optional<ChannelKey>> known_;
    // Every handle's key with the first record (with an id) that has it. Its nodes come from one
    // buffer that the index frees as a whole.
    std::pmr::monotonic_buffer_resource nodes_;
    std::pmr::unordered_map<ChannelKey, std::uint32_t, ChannelKey::Hash> by_handle_ {&nodes_};
};

// The library's subscription entries by identity: what `Library::subscription_lookup` keeps
// while the entries do not change. It points into the library's entries, which must outlive it
// unchanged.
struct SubscriptionLookup {
    SubscriptionLookup(const Library& library, const ServiceEndpoints& endpoints);
    SubscriptionLookup(const SubscriptionLookup&) = delete;
    SubscriptionLookup& operator=(const SubscriptionLookup&) = delete;
    ~SubscriptionLookup() = default;

    ServiceEndpoints endpoints; // the copy the entries were read on
    std::uint64_t subscriptions_revision;
    // The own key of each entry (the entry read as an address or a bare id) with the positions
    // of the entries that have it.
    std::unordered_multimap<ChannelKey, std::uint32_t, ChannelKey::Hash> entries_by_key;
};

// Every subscription entry, and every entry with a recorded change (a removal keeps its time
// after the entry goes), by the keys it is found by without the channel records: its own key
// (`own_key`) and its text taken as a channel id. An entry whose keys share one with a channel's
// (`entry_identity_keys`) is under one of those keys of the channel, so a lookup of the
// channel's keys finds every entry that may stand for it, and perhaps entries that went since:
// the caller checks what it finds against the library. What `Library::channel_entries` keeps
// and follows entry by entry as the mirror changes them, so that a device's channels are
// weighed against the library without reading every entry.
class ChannelEntryIndex {
public:
    explicit ChannelEntryIndex(const ServiceEndpoints& endpoints)
        : endpoints_(endpoints)
    { }

    [[nodiscard]] const ServiceEndpoints& endpoints() const { return endpoints_; }
    // Files the entry under its keys (once).
    void add(std::string_view entry);
    // The entries filed under any of `keys` (key texts as `ChannelKey::text` spells them), each
    // once.
    [[nodiscard]] std::vector<std::string_view> entries_under(const std::vector<std::string>& keys) const;

private:
    ServiceEndpoints endpoints_;
    std::unordered_map<std::string, std::vector<std::string>> entries_by_key_;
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
    std::shared_ptr<const ChannelKeyIndex> channels_;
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
