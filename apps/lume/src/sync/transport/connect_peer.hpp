#pragma once

#include "sync/static_keypair.hpp"
#include "sync/sync_device_info.hpp"
#include "sync/sync_error.hpp"
#include "sync/transport/host_resolver.hpp"
#include "sync/transport/noise_connection.hpp"
#include "sync/transport/transport_timeouts.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

namespace device_sync::transport {

// Connects to the first of the route's addresses that accepts a TCP connection, opens the Noise
// session (with the pairing code, when given, in a Noise_N message), announces this device and
// waits for the device's authorization. Each connect attempt has the connect time-out, the
// handshake the I/O time-out and the authorization wait its own deadline. A handshake failure
// ends the attempt at once; when no address connects, the error of the last one is returned
// ("no addresses to connect" for none). This device speaks with `keys` and announces itself as
// `device_name`; host names are looked up through `resolver`.
[[nodiscard]] std::expected<NoiseConnection, SyncError> connect_peer(HostResolver& resolver,
    const StaticKeypair& keys, const std::string& device_name, const TransportTimeouts& timeouts,
    const SyncDeviceInfo& route, std::optional<std::span<const std::uint8_t>> pairing_code);

} // namespace device_sync::transport
