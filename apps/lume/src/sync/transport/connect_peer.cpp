/*
 * Opens an authorized Noise session with a paired device. It tries the route's addresses in order
 * over TCP and runs the handshake on the first socket that connects. It then sends this device's
 * authorization and reads messages until the device answers with authorized or refused.
 */
#include "sync/transport/connect_peer.hpp"

#include "sync/transport/wire.hpp"

#include <variant>

namespace device_sync::transport {

std::expected<NoiseConnection, SyncError> connect_peer(HostResolver& resolver, const StaticKeypair& keys,
    const std::string& device_name, const TransportTimeouts& timeouts, const SyncDeviceInfo& route,
    std::optional<std::span<const std::uint8_t>> pairing_code)
{
    // Only returned when every address fails at the TCP step; with an empty address list it is
    // returned unchanged.
    SyncError last = SyncError::transport("no addresses to connect");
    for (auto const& address : route.addresses) {
        auto socket = connect_tcp(
            resolver, address, static_cast<std::uint16_t>(route.port), timeouts.connect, timeouts.io);
        if (!socket) {
            last = std::move(socket.error());
            continue;
        }
        // The handshake deadline is taken after the TCP connect, so a slow connect does not
        // shorten it.
        auto connection = handshake(std::move(*socket), keys, route.public_key, pairing_code, device_name,
            Clock::now() + timeouts.io);
        // Unlike a failed connect, a failed handshake does not move on to the next address.
        if (!connection)
            return std::unexpected(std::move(connection.error()));

        // This replaces the handshake deadline; once it passes, a failed read reports timed_out().
        connection->set_deadline(Clock::now() + timeouts.authorization);
        if (auto sent = connection->send_authorized(); !sent)
            return std::unexpected(std::move(sent.error()));
        while (true) {
            auto message = connection->read_message();
            if (!message) {
                if (connection->timed_out())
                    return std::unexpected(SyncError::transport("timed out waiting for peer authorization"));
                return std::unexpected(std::move(message.error()));
            }
            // Only an authorized or refused message ends the loop; any other message is read and
            // dropped.
            if (std::holds_alternative<ReceivedAuthorized>(*message))
                return std::move(*connection);
            if (std::holds_alternative<ReceivedRefused>(*message))
                return std::unexpected(SyncError::pairing("peer refused authorization"));
            // Data before the authorization is not for us yet.
        }
    }
    return std::unexpected(std::move(last));
}

} // namespace device_sync::transport
