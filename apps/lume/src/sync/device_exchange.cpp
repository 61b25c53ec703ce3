#include "sync/device_exchange.hpp"

#include "orvo/runtime/wall_clock.hpp"
#include "sync/channel_identity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace device_sync {

namespace {

// The identity key of an address, or the address itself when it names no channel.
std::string identity_key_or_text(const std::string& address)
{
    auto identity = channel_identity(address);
    return identity ? std::move(identity->key) : address;
}

std::int64_t time_of(const std::map<std::string, std::int64_t>& times, const std::string& address)
{
    auto found = times.find(address);
    return found == times.end() ? 0 : found->second;
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return fmt::format("{} {}", count, count == 1 ? one : many);
}

} // namespace

bool DeviceExchange::synced() const
{
    return pulled && pulled->completeness() == PullCompleteness::Complete && pushed && *pushed;
}

std::optional<std::string> DeviceExchange::problem() const
{
    if (!pulled)
        return pulled.error().to_string();
    switch (pulled->completeness()) {
    case PullCompleteness::Nothing:
        return std::string("nothing arrived from the device");
    case PullCompleteness::Partial: {
        auto const& snapshot = pulled->snapshot;
        std::string const received = fmt::format("only part of its data arrived ({}, {})",
            plural(snapshot.channels.size(), "channel", "channels"),
            plural(snapshot.history.size(), "watched video", "watched videos"));
        if (pulled->cut_short)
            return fmt::format("{}: {}", received, pulled->cut_short->to_string());
        if (pulled->history_error)
            return fmt::format(
                "{}: its watch history could not be read: {}", received, *pulled->history_error);
        return fmt::format("{}: the device stopped before sending its subscriptions", received);
    }
    case PullCompleteness::Complete:
        break;
    }
    if (pushed && !*pushed)
        return pushed->error().to_string();
    return std::nullopt;
}

SyncSnapshot offer_for_device(const SyncSnapshot& local, const SyncSnapshot& pulled)
{
    if (pulled.removals.empty())
        return local;
    std::map<std::string, std::int64_t> removed_at;
    for (auto const& [address, time] : pulled.removals) {
        auto [slot, inserted] = removed_at.try_emplace(identity_key_or_text(address), time);
        if (!inserted)
            slot->second = std::max(slot->second, time);
    }
    SyncSnapshot offer = local;
    offer.channels.clear();
    for (auto const& address : local.channels) {
        auto removed = removed_at.find(identity_key_or_text(address));
        if (removed != removed_at.end() && time_of(local.channel_times, address) < removed->second) {
            offer.channel_times.erase(address);
            continue;
        }
        offer.channels.push_back(address);
    }
    return offer;
}

DeviceExchange exchange_with_device(
    SyncTransport& transport, const std::string& peer_id, const SyncSnapshot& local, DeviceRecollection known)
{
    DeviceExchange exchange;
    exchange.peer_id = peer_id;
    exchange.recollection = std::move(known);
    exchange.pulled = transport.pull(peer_id);
    if (exchange.pulled)
        recall(exchange.recollection, *exchange.pulled, orvo::runtime::unix_seconds_now());
    if (exchange.pulled && exchange.pulled->completeness() != PullCompleteness::Nothing)
        exchange.pushed
            = transport.push_subscriptions(peer_id, offer_for_device(local, exchange.pulled->snapshot));
    return exchange;
}

void PassMerge::add(const DeviceExchange& exchange)
{
    if (!exchange.pulled || exchange.pulled->completeness() == PullCompleteness::Nothing) {
        ++nothing;
        return;
    }
    if (exchange.pulled->completeness() == PullCompleteness::Partial)
        ++partial;
    if (exchange.pushed && !*exchange.pushed)
        ++push_failed;

    auto const& pulled = exchange.pulled->snapshot;
    for (auto const& address : pulled.channels) {
        auto identity = channel_identity(address);
        if (!identity) {
            ++refused_channels;
            continue;
        }
        auto const time = time_of(pulled.channel_times, address);
        auto same = std::ranges::find_if(merged.channels, [&](const std::string& kept) {
            auto kept_identity = channel_identity(kept);
            return kept_identity && kept_identity->key == identity->key;
        });
        if (same == merged.channels.end()) {
            merged.channels.push_back(address);
            if (pulled.channel_times.contains(address))
                merged.channel_times.insert_or_assign(address, time);
        } else if (pulled.channel_times.contains(address)) {
            auto [slot, inserted] = merged.channel_times.try_emplace(*same, time);
            if (!inserted)
                slot->second = std::max(slot->second, time);
        }
    }
    for (auto const& [address, time] : pulled.removals) {
        auto [slot, inserted] = merged.removals.try_emplace(address, time);
        if (!inserted)
            slot->second = std::max(slot->second, time);
    }
    for (auto const& entry : pulled.history) {
        if (std::ranges::find(merged.history, entry) == merged.history.end())
            merged.history.push_back(entry);
        if (auto video = pulled.history_videos.find(entry); video != pulled.history_videos.end())
            merged.history_videos.try_emplace(entry, video->second);
        // The latest watch of the video on any device.
        if (auto time = pulled.history_times.find(entry); time != pulled.history_times.end()) {
            auto [slot, inserted] = merged.history_times.try_emplace(entry, time->second);
            if (!inserted)
                slot->second = std::max(slot->second, time->second);
        }
    }
    if (pulled.settings)
        merged.settings = pulled.settings;
}

std::string PassMerge::summary(std::size_t failures, const std::optional<SyncError>& save_error) const
{
    std::vector<std::string> parts;
    if (partial > 0)
        parts.push_back(fmt::format("{} sent only part of {} data", plural(partial, "device", "devices"),
            partial == 1 ? "its" : "their"));
    if (nothing > 0)
        parts.push_back(fmt::format("{} sent nothing", plural(nothing, "device", "devices")));
    if (push_failed > 0)
        parts.push_back(fmt::format(
            "{} did not take this device's subscriptions", plural(push_failed, "device", "devices")));
    if (save_error)
        parts.push_back(save_error->to_string());
    std::string refused;
    if (refused_channels > 0)
        refused = fmt::format(" {} that {} no channel {} refused.",
            plural(refused_channels, "address", "addresses"), refused_channels == 1 ? "names" : "name",
            refused_channels == 1 ? "was" : "were");
    if (failures == 0 && !save_error)
        return "Device sync is up to date." + refused;
    if (failures == 0)
        return save_error->to_string() + refused;
    std::string message = fmt::format("{} failed", plural(failures, "device operation", "device operations"));
    for (std::size_t index = 0; index < parts.size(); ++index)
        message += fmt::format("{}{}", index == 0 ? ": " : "; ", parts[index]);
    return message + "." + refused;
}

} // namespace device_sync
