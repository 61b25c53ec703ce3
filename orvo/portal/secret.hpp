#pragma once

#include "orvo/crypto/secret_bytes.hpp"
#include "orvo/portal/portal_error.hpp"

#include <chrono>
#include <expected>
#include <stop_token>
#include <string_view>

namespace orvo::portal {

// How long `Secret::retrieve` waits on the Secret Service.
struct SecretWaits {
    // For the session bus and the service to answer at all (connecting, starting the service
    // on demand and opening an encrypted session with it).
    std::chrono::milliseconds answer {std::chrono::seconds(10)};
    // For reading and storing the secret once the service answered. This is long because the
    // keyring may ask the user to unlock it first.
    std::chrono::milliseconds unlock {std::chrono::seconds(120)};
    // A stop requested here ends any wait at once, as a failure (a program that quits does
    // not wait for the keyring).
    std::stop_token stop;
};

// The per-user secret of an application, kept by the desktop's Secret Service (GNOME Keyring,
// KWallet, KeePassXC, ...) through libsecret. There is no fallback: without a Secret Service
// that answers, there is no secret.
class Secret {
public:
    // The secret kept for `app_name` (at least 16 bytes: 32 random bytes made on first use).
    //
    // Looks the secret up under this application's name; when there is none yet, makes 32
    // random bytes, stores them in the default collection under the label
    // "<app_name> application secret", and returns what the service then holds, so two
    // processes racing on the first use agree on one secret. Every later call, from any
    // process of the same user, returns the same bytes; other names have other secrets.
    //
    // Fails with a readable PortalError when the name is empty or not UTF-8 text, when there
    // is no session bus or no Secret Service on it, when the service does not answer within
    // `waits.answer`, when reading or storing fails or takes longer than `waits.unlock`, or
    // once `waits.stop` is requested.
    // Blocks the calling thread for the whole exchange; safe to call from any thread.
    [[nodiscard]] static std::expected<crypto::SecretBytes, PortalError> retrieve(
        std::string_view app_name, SecretWaits waits = {});
};

} // namespace orvo::portal
