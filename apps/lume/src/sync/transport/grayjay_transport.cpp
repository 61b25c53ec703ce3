/*
 * Carries out the sync transport's operations, each over a fresh connection from connect_peer.
 * pair decodes an invite, connects with its pairing code and stores the route under the key the
 * peer presented. push_subscriptions and pull work on a copy of a stored route and connect without
 * a code; a push sends one subscriptions package, and a pull sends a state exchange, then gathers
 * replies through collect. The route table is shared between threads and read or changed only
 * while holding routes_mutex_.
 */
#include "sync/transport/grayjay_transport.hpp"

#include "orvo/crypto/wipe.hpp"
#include "orvo/runtime/wall_clock.hpp"
#include "sync/history_item.hpp"
#include "sync/state_exchange.hpp"
#include "sync/sync_subscriptions_package.hpp"
#include "sync/transport/connect_peer.hpp"
#include "sync/transport/invite.hpp"
#include "sync/watch_link.hpp"

#include <fmt/format.h>

#include <variant>

namespace device_sync::transport {

namespace {

// Once the subscriptions are in, a pull stops waiting when this little of its window is left.
constexpr std::chrono::milliseconds pull_tail {500};

// The result is a view over the same bytes, not a copy, so it is valid only while `text` is.
std::span<const std::uint8_t> bytes_of(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The result is a view over the vector's storage and is valid only while that vector is unchanged.
std::string_view text_of(const std::vector<std::uint8_t>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Takes in one received data packet of a pull.
void collect(const ReceivedData& data, PullResult& result)
{
    auto& snapshot = result.snapshot;
    // A readable package replaces channels, their times and removals as a whole; an unreadable one
    // is dropped, leaving the snapshot and flags as they were.
    if (data.sub_opcode == static_cast<std::uint8_t>(DataSubOpcode::Subscriptions)) {
        auto package = SyncSubscriptionsPackage::deserialize(text_of(data.payload));
        if (!package)
            return;
        snapshot.channels.clear();
        snapshot.channel_times.clear();
        for (auto& subscription : package->subscriptions) {
            // A URL listed twice keeps the later entry's time here, while channels keeps both
            // copies.
            snapshot.channel_times.insert_or_assign(subscription.channel.url, subscription.creation_time);
            snapshot.channels.push_back(std::move(subscription.channel.url));
        }
        snapshot.removals = std::move(package->subscription_removals);
        result.subscriptions_received = true;
    } else if (data.sub_opcode == static_cast<std::uint8_t>(DataSubOpcode::History)) {
        // The application keeps history as video ids; entries that are not watch links of the
        // video service cannot become one and are left out.
        snapshot.history.clear();
        snapshot.history_times.clear();
        snapshot.history_videos.clear();
        // History is cleared before parsing, so a broken packet leaves an empty history with
        // history_error set; a later readable packet clears the error again.
        auto items = read_history(text_of(data.payload));
        if (!items) {
            result.history_error = std::move(items.error()).to_string();
            return;
        }
        result.history_error.reset();
        for (auto const& item : *items) {
            if (!item.video || !item.video->url)
                continue;
            auto id = video_id_from_watch_link(*item.video->url);
            if (!id)
                continue;
            if (item.date) {
                // An id seen more than once keeps its latest date: dates 100, 250, 180 leave 250.
                // history itself keeps every occurrence.
                auto [slot, inserted] = snapshot.history_times.try_emplace(*id, *item.date);
                if (!inserted)
                    slot->second = std::max(slot->second, *item.date);
            }
            // The first named entry for an id is kept; unnamed entries are not stored.
            if (item.video->name)
                snapshot.history_videos.try_emplace(*id, *item.video);
            snapshot.history.push_back(std::move(*id));
        }
        // Set even when every item was skipped, so an empty history still counts as received.
        result.history_received = true;
    }
}

} // namespace

GrayjayTransport::GrayjayTransport(StaticKeypair keys, std::string device_name, TransportTimeouts timeouts)
    : keys_(std::move(keys))
    , device_name_(std::move(device_name))
    , timeouts_(timeouts)
{ }

std::expected<std::string, SyncError> GrayjayTransport::pair(std::string_view invite)
{
    auto info = decode_invite(invite);
    if (!info)
        return std::unexpected(std::move(info.error()));
    // A present but empty code counts as none: the handshake then carries no pairing message.
    std::optional<std::span<const std::uint8_t>> pairing_code;
    if (info->pairing_code && !info->pairing_code->empty())
        pairing_code = bytes_of(*info->pairing_code);
    // pairing_code is a span into info->pairing_code, so the code can only be wiped after this
    // call returns.
    auto connection = connect_peer(*resolver_, keys_, device_name_, timeouts_, *info, pairing_code);
    // The code is wiped whether or not the connection succeeded.
    if (info->pairing_code) {
        orvo::crypto::wipe(*info->pairing_code);
        info->pairing_code.reset();
    }
    if (!connection)
        return std::unexpected(std::move(connection.error()));

    // The route is stored under the key the connection reports, replacing the key the invite
    // carried.
    std::string peer_id = connection->peer_key();
    info->public_key = peer_id;
    remember_peer(std::move(*info));
    return peer_id;
}

std::expected<void, SyncError> GrayjayTransport::push_subscriptions(
    std::string_view peer_id, const SyncSnapshot& local)
{
    auto found = route(peer_id);
    if (!found)
        return std::unexpected(std::move(found.error()));
    auto connection = connect_peer(*resolver_, keys_, device_name_, timeouts_, *found, std::nullopt);
    if (!connection)
        return std::unexpected(std::move(connection.error()));

    std::string const package
        = SyncSubscriptionsPackage::for_snapshot(local, orvo::runtime::unix_seconds_now()).serialize();
    // This replaces the authorization deadline that connect_peer set, so the send gets the full
    // I/O time-out.
    connection->set_deadline(Clock::now() + timeouts_.io);
    if (auto sent = connection->send_data(DataSubOpcode::Subscriptions, bytes_of(package)); !sent)
        return std::unexpected(std::move(sent.error()));
    // Closing with unread bytes from the device would reset the connection and could destroy
    // the package before the device has read it.
    connection->finish_sending();
    return {};
}

std::expected<PullResult, SyncError> GrayjayTransport::pull(std::string_view peer_id)
{
    auto found = route(peer_id);
    if (!found)
        return std::unexpected(std::move(found.error()));
    auto connection = connect_peer(*resolver_, keys_, device_name_, timeouts_, *found, std::nullopt);
    if (!connection)
        return std::unexpected(std::move(connection.error()));

    // The state exchange is the only message this pull sends; the rest of the pull only reads.
    std::string const state = StateExchange {keys_.public_key_base64()}.serialize();
    // One deadline covers the send and every read that follows.
    Deadline const window_end = Clock::now() + timeouts_.pull_window;
    connection->set_deadline(window_end);
    if (auto sent = connection->send_data(DataSubOpcode::StateExchange, bytes_of(state)); !sent)
        return std::unexpected(std::move(sent.error()));

    PullResult result;
    // Reads until subscriptions are in and history has either arrived or failed to parse.
    // Subscriptions plus a broken history packet ends the loop; subscriptions alone keep it
    // reading.
    while (!(result.subscriptions_received && (result.history_received || result.history_error))) {
        auto message = connection->read_message();
        if (!message) {
            // A device that hangs up, or stays quiet until the window closes, has said what it
            // had to say. One that stops in the middle of a message, or sends a broken frame, a
            // frame that fails to decrypt or breaks the protocol, has not: what arrived whole
            // before is kept, and the pull is only partial.
            if (connection->peer_closed() || (connection->timed_out() && !connection->stalled_mid_message()))
                break;
            result.cut_short = std::move(message.error());
            break;
        }
        if (auto const* data = std::get_if<ReceivedData>(&*message))
            collect(*data, result);
        // Once subscriptions are in, a window with less than pull_tail left ends the pull. With
        // 400 ms left, it stops here instead of waiting for history.
        if (result.subscriptions_received && window_end - Clock::now() < pull_tail)
            break;
    }
    // The error is returned only when completeness() reports nothing usable; otherwise the partial
    // result carries it in cut_short.
    if (result.completeness() == PullCompleteness::Nothing && result.cut_short)
        return std::unexpected(std::move(*result.cut_short));
    return result;
}

std::expected<void, SyncError> GrayjayTransport::restore_peer(const PeerDescriptor& descriptor)
{
    // Restored routes never carry a pairing code, and invalid stored metadata is refused rather
    // than stored.
    SyncDeviceInfo info {descriptor.public_key, descriptor.addresses, descriptor.port, std::nullopt};
    if (!info.validate())
        return std::unexpected(SyncError::peer_store("stored peer connection metadata is invalid"));
    remember_peer(std::move(info));
    return {};
}

void GrayjayTransport::forget_peer(std::string_view peer_id)
{
    // An unknown peer id leaves the table unchanged.
    std::lock_guard lock(*routes_mutex_);
    if (auto found = routes_.find(peer_id); found != routes_.end())
        routes_.erase(found);
}

// Returns a copy made under the lock, without any pairing code.
std::optional<PeerDescriptor> GrayjayTransport::peer_route(std::string_view peer_id) const
{
    std::lock_guard lock(*routes_mutex_);
    auto found = routes_.find(peer_id);
    if (found == routes_.end())
        return std::nullopt;
    auto const& info = found->second;
    return PeerDescriptor {info.public_key, info.addresses, info.port};
}

void GrayjayTransport::remember_peer(SyncDeviceInfo info)
{
    if (info.pairing_code) {
        orvo::crypto::wipe(*info.pairing_code);
        info.pairing_code.reset();
    }
    // The key is copied before `info` is moved into the map, since the moved-from public_key could
    // not be used as the key.
    std::string key = info.public_key;
    std::lock_guard lock(*routes_mutex_);
    routes_.insert_or_assign(std::move(key), std::move(info));
}

std::expected<SyncDeviceInfo, SyncError> GrayjayTransport::route(std::string_view peer_id) const
{
    // The route is copied under the lock, so the caller can use it after the lock is released.
    std::lock_guard lock(*routes_mutex_);
    auto found = routes_.find(peer_id);
    if (found == routes_.end())
        return std::unexpected(SyncError::pairing(fmt::format("unknown peer {}", peer_id)));
    return found->second;
}

} // namespace device_sync::transport
