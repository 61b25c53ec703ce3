#pragma once

#include <chrono>

namespace device_sync::transport {

// How long each step of a device exchange may take. Each step has one deadline, however the
// device paces its bytes.
struct TransportTimeouts {
    std::chrono::milliseconds connect {10'000}; // each TCP connect attempt
    std::chrono::milliseconds io {15'000}; // the handshake; sending a push until the device has it
    std::chrono::milliseconds authorization {20'000}; // waiting for the device's authorization
    std::chrono::milliseconds pull_window {20'000}; // collecting a pull after the state exchange
};

} // namespace device_sync::transport
