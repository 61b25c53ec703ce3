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
    switch (m_kind) {
    case Kind::Unavailable:
        return fmt::format("Grayjay sync unavailable: {}", m_text);
    case Kind::Pairing:
        return fmt::format("pairing failed: {}", m_text);
    case Kind::Transport:
        return fmt::format("transport error: {}", m_text);
    case Kind::DeviceKey:
        return fmt::format("device key unavailable: {}", m_text);
    case Kind::PeerStore:
        return fmt::format("peer store error: {}", m_text);
    case Kind::Revoked:
        return "peer was revoked on this device";
    }
    return {};
}

} // namespace device_sync
