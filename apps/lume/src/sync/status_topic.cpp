/*
 * Turns a status topic into the words shown to the user, reading the device list as it is at that
 * moment. Device and list topics are worded from the records. A pass's outcome stands only while
 * the approved devices still match those at its end. An unsaved outcome shows its `now` text while
 * saves fail, and its `after` topic otherwise. A restore failure for an approved device turns a
 * ready status into one needing attention.
 */
#include "sync/status_topic.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace device_sync {
namespace {

bool is_approved(const PeerRecord& peer)
{
    // Approved means neither revoked nor still awaiting approval.
    return !peer.revoked_at && !peer.pending_approval;
}

const SyncError* restore_failure(
    std::span<const std::pair<std::string, SyncError>> unrestored, std::string_view peer_id)
{
    // The first entry with the id counts; nullptr means the device has no restore failure.
    auto found = std::ranges::find_if(unrestored, [&](const auto& entry) { return entry.first == peer_id; });
    return found == unrestored.end() ? nullptr : &found->second;
}

WordedStatus device_status(const std::string& peer_id, const std::vector<PeerRecord>& peers,
    std::span<const std::pair<std::string, SyncError>> unrestored)
{
    // A list written by hand may hold an id twice; a record that is not revoked speaks for it.
    const PeerRecord* record = nullptr;
    for (auto const& peer : peers) {
        if (peer.id != peer_id)
            continue;
        // The first match is taken, and a later unrevoked copy replaces a revoked one but never
        // the reverse. For example, revoked A followed by active A gives active A.
        if (record == nullptr || (record->revoked_at && !peer.revoked_at))
            record = &peer;
    }
    // Only declining takes a record out of the list.
    if (record == nullptr)
        return {SyncStatusKind::Ready, "Device declined. It was not given access."};
    if (record->revoked_at)
        return {SyncStatusKind::Ready, "Device revoked. Its key can no longer sync."};
    if (record->pending_approval)
        return {SyncStatusKind::Ready, "Device authenticated. Review its fingerprint and approve access."};
    // Reached only for an approved record, so restore failures of revoked or pending devices are
    // never shown.
    if (const SyncError* failure = restore_failure(unrestored, peer_id))
        return {SyncStatusKind::NeedsAttention,
            fmt::format("Could not restore {}: {}", record->name, failure->to_string())};
    return {SyncStatusKind::Ready, "Device approved. Sync is ready."};
}

WordedStatus list_status(const std::string& preface, const std::vector<PeerRecord>& peers,
    std::span<const std::pair<std::string, SyncError>> unrestored)
{
    // Goes through failures in their own order. The first one whose id belongs to an approved
    // device wins; ids that are unlisted or not approved are skipped.
    for (auto const& [id, failure] : unrestored) {
        auto peer = std::ranges::find_if(
            peers, [&](const PeerRecord& record) { return record.id == id && is_approved(record); });
        if (peer != peers.end())
            return {SyncStatusKind::NeedsAttention,
                fmt::format("{}Could not restore {}: {}", preface, peer->name, failure.to_string())};
    }
    std::string_view summary = "Paste a Grayjay pairing invite to add your first device.";
    // Any approved device comes first, then any pending unrevoked device. A list holding only
    // revoked devices gets the invite hint.
    if (std::ranges::any_of(peers, is_approved))
        summary = "Approved devices are ready to sync.";
    else if (std::ranges::any_of(
                 peers, [](const PeerRecord& peer) { return peer.pending_approval && !peer.revoked_at; }))
        summary = "Approve a paired device to start syncing.";
    return {SyncStatusKind::Ready, fmt::format("{}{}", preface, summary)};
}

// Ids in list order; `Pass` compares this vector directly, so order and duplicates count.
std::vector<std::string> approved_ids(const std::vector<PeerRecord>& peers)
{
    std::vector<std::string> ids;
    for (auto const& peer : peers)
        if (is_approved(peer))
            ids.push_back(peer.id);
    return ids;
}

} // namespace

WordedStatus word_status(const StatusTopic& topic, const std::vector<PeerRecord>& peers,
    std::span<const std::pair<std::string, SyncError>> unrestored, ListSaving saving)
{
    auto const word = [&](const auto& value) -> WordedStatus {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, StatusTopic::Said>)
            return {value.kind, value.message};
        else if constexpr (std::is_same_v<T, StatusTopic::Device>)
            return device_status(value.peer_id, peers, unrestored);
        else if constexpr (std::is_same_v<T, StatusTopic::List>)
            return list_status(value.preface, peers, unrestored);
        else if constexpr (std::is_same_v<T, StatusTopic::Pass>)
            return approved_ids(peers) == value.devices
                ? WordedStatus {value.outcome.kind, value.outcome.message}
                : list_status({}, peers, unrestored);
        else
            return {};
    };
    // Unsaved is unwrapped here because the `word` lambda has no branch for it. Its `after` holds
    // only Pass or List.
    if (auto const* unsaved = std::get_if<StatusTopic::Unsaved>(&topic.value)) {
        if (saving == ListSaving::Failing)
            return word(unsaved->now);
        return std::visit(word, unsaved->after);
    }
    return std::visit(word, topic.value);
}

} // namespace device_sync
