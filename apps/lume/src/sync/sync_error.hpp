#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace device_sync {

// The error of every device-sync operation. It never ends the application: it reaches the user
// as a worker status or as a peer's last error, both of which show `to_string()` verbatim.
class SyncError {
public:
    enum class Kind : std::uint8_t {
        Unavailable,
        Pairing,
        Transport,
        DeviceKey,
        PeerStore,
        Revoked,
        NotAnInvite,
    };

    [[nodiscard]] static SyncError unavailable(std::string text)
    {
        return {Kind::Unavailable, std::move(text)};
    }
    [[nodiscard]] static SyncError pairing(std::string text) { return {Kind::Pairing, std::move(text)}; }
    [[nodiscard]] static SyncError transport(std::string text) { return {Kind::Transport, std::move(text)}; }
    [[nodiscard]] static SyncError device_key(std::string text) { return {Kind::DeviceKey, std::move(text)}; }
    [[nodiscard]] static SyncError peer_store(std::string text) { return {Kind::PeerStore, std::move(text)}; }
    [[nodiscard]] static SyncError revoked() { return {Kind::Revoked, {}}; }
    // A pasted text that is no pairing invite in any form.
    [[nodiscard]] static SyncError not_an_invite() { return {Kind::NotAnInvite, {}}; }

    // A failure of the operating system (socket, file, gzip codec): a transport error "io: {}".
    [[nodiscard]] static SyncError io(std::string_view system_text);
    // A failure of the Noise implementation: a transport error "noise: {}".
    [[nodiscard]] static SyncError noise(std::string_view noise_text);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The carried text; empty for `Revoked` and `NotAnInvite`.
    [[nodiscard]] const std::string& text() const { return text_; }
    // The display text ("transport error: io: Connection refused").
    [[nodiscard]] std::string to_string() const;

    friend bool operator==(const SyncError&, const SyncError&) = default;

private:
    SyncError(Kind kind, std::string text)
        : kind_(kind)
        , text_(std::move(text))
    { }

    Kind kind_;
    std::string text_;
};

} // namespace device_sync
