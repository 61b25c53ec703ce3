/*
 * Turns a sync error into its display text by prefixing the carried text according to its kind; io
 * and noise wrap their text into a transport error, so an io failure reads "transport error: io:
 * …".
 */
#include "sync/sync_error.hpp"

#include <fmt/format.h>

namespace device_sync {

SyncError SyncError::io(std::string_view system_text)
{
    return transport(fmt::format("io: {}", system_text));
}

SyncError SyncError::noise(std::string_view noise_text)
{
    return transport(fmt::format("noise: {}", noise_text));
}

std::string SyncError::to_string() const
{
    switch (kind_) {
    case Kind::Unavailable:
        return fmt::format("Grayjay sync unavailable: {}", text_);
    case Kind::Pairing:
        return fmt::format("pairing failed: {}", text_);
    case Kind::Transport:
        return fmt::format("transport error: {}", text_);
    case Kind::DeviceKey:
        return fmt::format("device key unavailable: {}", text_);
    case Kind::PeerStore:
        return fmt::format("peer store error: {}", text_);
    case Kind::Revoked:
        return "peer was revoked on this device";
    case Kind::NotAnInvite:
        return "This is not a device invite";
    }
    // Reached only for a kind value outside the listed enumerators, which yields an empty text.
    return {};
}

} // namespace device_sync
