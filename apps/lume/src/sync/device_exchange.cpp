/*
 * Runs one sync pass with paired devices and merges what they sent into the library.
 * pull_from_device fills a DeviceExchange and updates its recollection through recall;
 * push_to_device must follow it and pushes only once something arrived. settle_pass merges all
 * pulls: channels by identity key under newest-event rules, and history as a union sorted newest
 * first. It also edits the offer of local subscriptions and gives each exchange two records: the
 * live one, and once_stored, the state after the whole merge is stored. split_hand_over cuts the
 * merge into batches with each device's share, remember_stored moves a share into the live record
 * once the library stores its batch, and summary turns the pass counters into a message.
 */
#include "sync/device_exchange.hpp"

#include "orvo/runtime/wall_clock.hpp"
#include "sync/channel_identity.hpp"
#include "sync/count_text.hpp"
#include "sync/import_plan.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <set>

namespace device_sync {

namespace {

// The identity key of an address, or the address itself when it names no channel.
std::string identity_key_or_text(const std::string& address)
{
    auto identity = channel_identity(address);
    return identity ? std::move(identity->key) : address;
}

// Gives 0 for an address with no recorded time, the same value ChannelEvent uses for an unknown
// time.
std::int64_t time_of(const std::map<std::string, std::int64_t>& times, const std::string& address)
{
    auto found = times.find(address);
    return found == times.end() ? 0 : found->second;
}

// A failed save after a pass, in words: the device list's, or the record of what devices sent.
std::string save_error_text(const SyncError& error)
{
    // Only peer-store errors are reworded; other kinds keep their own text.
    if (error.kind() != SyncError::Kind::PeerStore)
        return error.to_string();
    std::string text = error.text();
    // A message about the record of what devices sent already names its subject, so it only gets a
    // capital first letter; the match makes the text non-empty. Other peer-store messages get the
    // device-list prefix.
    if (text.starts_with("the record of what devices sent")) {
        text.front() = 'T';
        return text;
    }
    return fmt::format("The list of paired devices could not be saved: {}", text);
}

std::string plural(std::size_t count, std::string_view one, std::string_view many)
{
    return counted(count, one, many);
}

} // namespace

// True only when the whole pull arrived and a push was made and succeeded; with no push attempted,
// `pushed` is empty and this is false.
bool DeviceExchange::synced() const
{
    return pulled && pulled->completeness() == PullCompleteness::Complete && pushed && *pushed;
}

// Reports the first problem in this order: failed pull, empty pull, partial pull with its cause,
// failed push. A complete pull with no push attempted gives nullopt.
std::optional<std::string> DeviceExchange::problem() const
{
    if (!pulled)
        return pulled.error().to_string();
    switch (pulled->completeness()) {
    case PullCompleteness::Nothing:
        return std::string("nothing arrived from the device");
    // A partial pull names what did arrive, then the reason. A transport cut comes before a
    // history read error, and with neither the device is said to have stopped before its
    // subscriptions.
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

// The recollection is updated only from a successful pull, stamped with the current Unix time;
// after a failed pull it stays as given.
DeviceExchange pull_from_device(
    SyncTransport& transport, const std::string& peer_id, DeviceRecollection known)
{
    DeviceExchange exchange;
    exchange.peer_id = peer_id;
    exchange.recollection = std::move(known);
    exchange.pulled = transport.pull(peer_id);
    if (exchange.pulled)
        recall(exchange.recollection, *exchange.pulled, orvo::runtime::unix_seconds_now());
    return exchange;
}

void push_to_device(SyncTransport& transport, DeviceExchange& exchange, const SyncSnapshot& offer)
{
    // A failed or empty pull leaves `pushed` empty, so synced() stays false and problem() reports
    // the pull.
    if (exchange.pulled && exchange.pulled->completeness() != PullCompleteness::Nothing)
        exchange.pushed = transport.push_subscriptions(exchange.peer_id, offer);
}

// Counts only pushes that were attempted and failed; a push that was never made is not counted.
void PassMerge::add_push(const DeviceExchange& exchange)
{
    if (exchange.pushed && !*exchange.pushed)
        ++push_failed;
}

namespace {

// One subscription or removal of a channel, by the library or a device.
struct ChannelEvent {
    enum class Kind : std::uint8_t { Subscribed, Removed };
    Kind kind = Kind::Subscribed;
    std::int64_t time = 0; // 0 when not known
    std::string address;
    bool timed = true; // whether the time was given
};

// Whether `candidate` is newer than `held`: a later time, or a removal at the same time.
bool newer(const ChannelEvent& candidate, const ChannelEvent& held)
{
    // Example: a removal and a subscription both at time 100 give the removal, so a tie between
    // them goes to removed. Two events of the same kind at the same time keep the held one.
    if (candidate.time != held.time)
        return candidate.time > held.time;
    return candidate.kind == ChannelEvent::Kind::Removed && held.kind == ChannelEvent::Kind::Subscribed;
}

// The newest device event of each channel, by identity key, in order of first appearance.
struct DeviceChannels {
    std::vector<std::string> order;
    std::map<std::string, ChannelEvent> newest;

    // The first event for a key fixes its place in `order`; later ones replace it only when newer,
    // so equal duplicates keep the earliest.
    void offer(std::string key, ChannelEvent event)
    {
        auto [slot, inserted] = newest.try_emplace(key, event);
        if (inserted)
            order.push_back(std::move(key));
        else if (newer(event, slot->second))
            slot->second = std::move(event);
    }
};

// The library's own event of each channel, by identity key.
std::map<std::string, ChannelEvent> local_events(const SyncSnapshot& local)
{
    std::map<std::string, ChannelEvent> events;
    // Subscriptions go in first, so a channel that is both subscribed and removed locally is held
    // as subscribed. A removal replaces only an older held removal, and the first address of a key
    // wins.
    for (auto const& address : local.channels)
        events.try_emplace(identity_key_or_text(address),
            ChannelEvent {ChannelEvent::Kind::Subscribed, time_of(local.channel_times, address), address});
    for (auto const& [address, time] : local.removals) {
        ChannelEvent event {ChannelEvent::Kind::Removed, time, address};
        auto [slot, inserted] = events.try_emplace(identity_key_or_text(address), event);
        if (!inserted && slot->second.kind == ChannelEvent::Kind::Removed && newer(event, slot->second))
            slot->second = std::move(event);
    }
    return events;
}

// A watch of one video as the devices of a pass sent it.
struct Watch {
    std::string id;
    std::optional<std::int64_t> time; // the latest any device gives
};

// Newest first. A watch without a time is taken as watched on arrival, before the dated ones,
// in the order the devices sent them.
void sort_newest_first(std::vector<Watch>& watches)
{
    // Example: times {none, 50, none, 80} sort to none, none, 80, 50; stable_sort keeps the
    // undated ones in arrival order.
    std::ranges::stable_sort(watches, [](const Watch& left, const Watch& right) {
        if (left.time.has_value() != right.time.has_value())
            return !left.time.has_value();
        return left.time.value_or(0) > right.time.value_or(0);
    });
}

// Collects the newest device event for each identity key across the taken pulls, then weighs each
// against the library's event. The winners go into pass.merged for the library and are written
// into pass.offer, which settle_pass sets to a copy of the local snapshot beforehand.
void settle_channels(
    PassMerge& pass, const SyncSnapshot& local, std::vector<DeviceExchange*> const& exchanges)
{
    auto const library = local_events(local);
    DeviceChannels devices;
    for (auto const* exchange : exchanges) {
        auto const& pulled = exchange->pulled->snapshot;
        // Without its earlier record, a change the device dates later than its arrival (its
        // clock runs ahead) may be an old one that record kept out: of a channel the library
        // knows, only changes with a believable time are weighed.
        auto const doubtful = [&](const std::map<std::string, DeviceRecollection::Dated>& known,
                                  const std::string& address, const std::string& key) {
            // Example: while relearning, for a channel the library has, a record entry with sent
            // 200 and taken 150 is skipped. An address absent from the record is skipped too.
            if (!exchange->recollection.relearn || !library.contains(key))
                return false;
            auto found = known.find(address);
            return found == known.end() || found->second.sent != found->second.taken;
        };
        for (auto const& address : pulled.channels) {
            auto identity = channel_identity(address);
            // Subscriptions whose address names no channel are counted as refused; removals that
            // name no channel are dropped without being counted.
            if (!identity) {
                ++pass.refused_channels;
                continue;
            }
            if (doubtful(exchange->recollection.subscriptions, address, identity->key))
                continue;
            // An untimed subscription carries time 0, so it loses to any event of its key dated
            // after 0.
            devices.offer(std::move(identity->key),
                ChannelEvent {ChannelEvent::Kind::Subscribed, time_of(pulled.channel_times, address), address,
                    pulled.channel_times.contains(address)});
        }
        for (auto const& [address, time] : pulled.removals) {
            auto identity = channel_identity(address);
            if (identity && !doubtful(exchange->recollection.removals, address, identity->key))
                devices.offer(
                    std::move(identity->key), ChannelEvent {ChannelEvent::Kind::Removed, time, address});
        }
    }

    // Keys are walked in order of first appearance, so merged.channels lists channels in the order
    // devices first sent them.
    for (auto const& key : devices.order) {
        auto const& event = devices.newest.at(key);
        auto const held = library.find(key);
        const bool subscribed_here
            = held != library.end() && held->second.kind == ChannelEvent::Kind::Subscribed;
        // The library's own time stands against any device time that is not newer.
        if (held != library.end() && !newer(event, held->second))
            continue;
        if (event.kind == ChannelEvent::Kind::Removed) {
            auto [slot, inserted] = pass.merged.removals.try_emplace(event.address, event.time);
            if (!inserted)
                slot->second = std::max(slot->second, event.time);
            // The offer drops the library's own address for the channel, which may be spelt
            // differently from the device's, and records the removal under the device's address.
            if (subscribed_here) {
                std::erase(pass.offer.channels, held->second.address);
                pass.offer.channel_times.erase(held->second.address);
            }
            pass.offer.removals.insert_or_assign(event.address, event.time);
            continue;
        }
        // A winning subscription reaches the library under the device's address, with its time
        // only if the device gave one.
        pass.merged.channels.push_back(event.address);
        if (event.timed)
            pass.merged.channel_times.insert_or_assign(event.address, event.time);
        // When the channel is already subscribed here, only the time in the offer moves. Otherwise
        // any removal held for it is lifted and the device's address is added.
        if (subscribed_here) {
            if (event.timed)
                pass.offer.channel_times.insert_or_assign(held->second.address, event.time);
        } else {
            if (held != library.end())
                pass.offer.removals.erase(held->second.address);
            pass.offer.channels.push_back(event.address);
            if (event.timed)
                pass.offer.channel_times.insert_or_assign(event.address, event.time);
        }
    }
}

// Joins all pulled histories by video id, keeping the latest time any device gives and the first
// video record seen. Then it writes them into pass.merged newest first.
void settle_history(PassMerge& pass, std::vector<DeviceExchange*> const& exchanges)
{
    std::vector<Watch> watches;
    std::map<std::string, std::size_t> index;
    for (auto const* exchange : exchanges) {
        auto const& pulled = exchange->pulled->snapshot;
        for (auto const& id : pulled.history) {
            std::optional<std::int64_t> time;
            if (auto found = pulled.history_times.find(id); found != pulled.history_times.end())
                time = found->second;
            // Example: device A sends v1 without a time and device B sends v1 at 300. The entry
            // keeps A's arrival place but takes time 300.
            auto [slot, inserted] = index.try_emplace(id, watches.size());
            if (inserted) {
                watches.push_back(Watch {id, time});
            } else if (time) {
                auto& held = watches[slot->second].time;
                held = std::max(held.value_or(*time), *time);
            }
            if (auto video = pulled.history_videos.find(id); video != pulled.history_videos.end())
                pass.merged.history_videos.try_emplace(id, video->second);
        }
    }
    sort_newest_first(watches);
    for (auto& watch : watches) {
        if (watch.time)
            pass.merged.history_times.insert_or_assign(watch.id, *watch.time);
        pass.merged.history.push_back(std::move(watch.id));
    }
}

} // namespace

// Pulls that failed or brought nothing are counted and left out; partial pulls are counted but
// still weighed.
PassMerge settle_pass(const SyncSnapshot& local, std::vector<DeviceExchange*> const& exchanges)
{
    PassMerge pass;
    std::vector<DeviceExchange*> taken;
    for (auto* exchange : exchanges) {
        if (!exchange->pulled || exchange->pulled->completeness() == PullCompleteness::Nothing) {
            ++pass.nothing;
            continue;
        }
        if (exchange->pulled->completeness() == PullCompleteness::Partial)
            ++pass.partial;
        if (exchange->recollection.relearn)
            ++pass.relearned;
        taken.push_back(exchange);
    }
    // The offer must start as the local snapshot before settle_channels edits it.
    pass.offer = local;

    settle_channels(pass, local, taken);
    settle_history(pass, taken);
    // What the library is handed: remembered only once it is stored.
    std::set<std::string> channels_handed;
    for (auto const& address : pass.merged.channels)
        channels_handed.insert(identity_key_or_text(address));
    for (auto const& [address, time] : pass.merged.removals)
        channels_handed.insert(identity_key_or_text(address));
    std::set<std::string> const watches_handed(pass.merged.history.begin(), pass.merged.history.end());
    // Marks every entry offered unless its channel's key is in not_yet; an address that names no
    // channel is always marked offered.
    auto mark_offered = [](std::map<std::string, DeviceRecollection::Dated>& dated_entries,
                            const std::set<std::string>& not_yet) {
        for (auto& [address, dated] : dated_entries) {
            auto identity = channel_identity(address);
            dated.offered = !identity || !not_yet.contains(identity->key);
        }
    };
    for (auto* exchange : taken) {
        // A later taken pull's settings replace an earlier one's, so the last in exchange order
        // wins.
        if (exchange->pulled->snapshot.settings)
            pass.merged.settings = exchange->pulled->snapshot.settings;
        auto& recollection = exchange->recollection;
        // Relearnt once a whole pull has been weighed.
        if (exchange->pulled->completeness() == PullCompleteness::Complete)
            recollection.relearn = false;
        // With an empty set every entry is marked offered; that copy becomes once_stored, the
        // record after the whole merge is stored.
        mark_offered(recollection.subscriptions, {});
        mark_offered(recollection.removals, {});
        exchange->once_stored = recollection;
        // The live record then holds handed channels as not yet offered and drops handed watches,
        // until remember_stored puts back each batch the library stores.
        mark_offered(recollection.subscriptions, channels_handed);
        mark_offered(recollection.removals, channels_handed);
        std::erase_if(
            recollection.history, [&](const auto& entry) { return watches_handed.contains(entry.first); });
    }
    // A device whose pull was not taken in keeps the same record either way.
    for (auto* exchange : exchanges)
        if (std::ranges::find(taken, exchange) == taken.end())
            exchange->once_stored = exchange->recollection;
    return pass;
}

// Sizes of 0 count as 1. Example: 5 channel changes in batches of 2 and 3 watches in batches of 10
// give 3 batches, and all the watches go into the first.
std::vector<HandOver> split_hand_over(const PassMerge& merge, std::vector<DeviceExchange*> const& exchanges,
    std::size_t channels, std::size_t watches)
{
    auto const& merged = merge.merged;
    // An empty merge gives no batches at all, not one empty batch.
    if (merged.is_empty())
        return {};
    channels = std::max<std::size_t>(channels, 1);
    watches = std::max<std::size_t>(watches, 1);
    // Subscriptions come before removals, so the first batches fill with subscriptions.
    std::vector<std::pair<std::string, bool>> changes; // address, whether a removal
    for (auto const& address : merged.channels)
        changes.emplace_back(address, false);
    for (auto const& [address, time] : merged.removals)
        changes.emplace_back(address, true);
    auto const batches_for = [](std::size_t items, std::size_t per_batch) {
        return items == 0 ? 0 : (items - 1) / per_batch + 1;
    };
    const std::size_t count = std::max<std::size_t>(
        {batches_for(changes.size(), channels), batches_for(merged.history.size(), watches), 1});
    std::vector<HandOver> batches(count);
    for (std::size_t at = 0; at < changes.size(); ++at) {
        auto& batch = batches[at / channels].batch;
        auto const& [address, removal] = changes[at];
        if (removal) {
            batch.removals.insert_or_assign(address, merged.removals.at(address));
        } else {
            batch.channels.push_back(address);
            if (auto time = merged.channel_times.find(address); time != merged.channel_times.end())
                batch.channel_times.insert_or_assign(address, time->second);
        }
    }
    for (std::size_t at = 0; at < merged.history.size(); ++at) {
        auto& batch = batches[at / watches].batch;
        auto const& id = merged.history[at];
        batch.history.push_back(id);
        if (auto time = merged.history_times.find(id); time != merged.history_times.end())
            batch.history_times.insert_or_assign(id, time->second);
        if (auto video = merged.history_videos.find(id); video != merged.history_videos.end())
            batch.history_videos.insert_or_assign(id, video->second);
    }
    // Settings travel only in the first batch.
    batches.front().batch.settings = merged.settings;

    // Each device's share: what it sent of each batch, as its record holds it once stored.
    for (auto& hand_over : batches) {
        std::set<std::string> keys;
        for (auto const& address : hand_over.batch.channels)
            keys.insert(identity_key_or_text(address));
        for (auto const& [address, time] : hand_over.batch.removals)
            keys.insert(identity_key_or_text(address));
        // Each device with a pull gets, per batch, the entries of its once_stored record that the
        // batch carries, with channels matched by identity key. A device with nothing in the batch
        // gets no share.
        for (auto const* exchange : exchanges) {
            if (!exchange->pulled)
                continue;
            auto const& once = exchange->once_stored;
            DeviceRecollection taken;
            for (auto const& id : hand_over.batch.history)
                if (auto found = once.history.find(id); found != once.history.end())
                    taken.history.insert(*found);
            auto share_channels = [&](const std::map<std::string, DeviceRecollection::Dated>& from,
                                      std::map<std::string, DeviceRecollection::Dated>& into) {
                for (auto const& [address, dated] : from)
                    if (keys.contains(identity_key_or_text(address)))
                        into.insert_or_assign(address, dated);
            };
            share_channels(once.subscriptions, taken.subscriptions);
            share_channels(once.removals, taken.removals);
            if (!taken.history.empty() || !taken.subscriptions.empty() || !taken.removals.empty())
                hand_over.shares.push_back({exchange->peer_id, std::move(taken)});
        }
    }
    return batches;
}

// Watches come back only when watches were stored. Channel entries are marked offered only when
// channels were stored and the live record still holds the same sent value, so a record that
// changed since the share was made stays pending.
void remember_stored(DeviceRecollection& known, const DeviceRecollection& taken, ImportStored stored)
{
    if (stored.watches)
        for (auto const& [id, sent] : taken.history)
            known.history.insert_or_assign(id, sent);
    if (!stored.channels)
        return;
    auto offered = [](std::map<std::string, DeviceRecollection::Dated>& held,
                       const std::map<std::string, DeviceRecollection::Dated>& from) {
        for (auto const& [address, dated] : from)
            if (auto found = held.find(address); found != held.end() && found->second.sent == dated.sent)
                found->second.offered = true;
    };
    offered(known.subscriptions, taken.subscriptions);
    offered(known.removals, taken.removals);
}

// `failures` comes from the caller. The parts are listed only when it is nonzero, and the relearn
// and refused notes end every message.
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
        parts.push_back(save_error_text(*save_error));
    std::string after;

    // Example: 2 refused gives " 2 addresses that name no channel were refused."
    if (refused_channels > 0)
        after += fmt::format(" {} that {} no channel {} refused.",
            plural(refused_channels, "address", "addresses"), refused_channels == 1 ? "names" : "name",
            refused_channels == 1 ? "was" : "were");
    // After the record of what devices sent was lost, a pass is not "up to date": what it did
    // not take in is said instead.
    if (relearned > 0)
        after = fmt::format(" The record of what your devices sent was lost, so changes that {} dated later "
                            "than their arrival were not taken in.",
                    plural(relearned, "device", "devices"))
            + after;
    // With no failures and no save error the opening is fixed, and it says "took in" rather than
    // "up to date" when any device relearnt.
    if (failures == 0 && !save_error && relearned > 0)
        return "Device sync took in what your devices sent." + after;
    if (failures == 0 && !save_error)
        return "Device sync is up to date." + after;
    // A save error alone gives its text as the whole sentence.
    if (failures == 0)
        return fmt::format("{}.{}", save_error_text(*save_error), after);
    // Example: 3 failures with one partial and one empty pull give "3 device operations failed: 1
    // device sent only part of its data; 1 device sent nothing."
    std::string message = fmt::format("{} failed", plural(failures, "device operation", "device operations"));
    for (std::size_t index = 0; index < parts.size(); ++index)
        message += fmt::format("{}{}", index == 0 ? ": " : "; ", parts[index]);
    return message + "." + after;
}

} // namespace device_sync
