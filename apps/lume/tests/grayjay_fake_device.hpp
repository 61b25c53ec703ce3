#pragma once

#include "orvo/base/json/parse.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/noise/x25519_keypair.hpp"
#include "sync/base64.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// A fake Grayjay device: a Python responder on Debian's dissononce Noise library
// (tests/data/sync/grayjay_peer.py), listening on 127.0.0.1, which follows one scenario.
namespace grayjay_fake {

inline constexpr const char* device_private_hex
    = "4a3acbfdb163dec651dfa3194dece676d437029c62a408b4c5ea9114246e4893";
inline constexpr const char* other_private_hex
    = "58a1b3c2d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f";
inline constexpr const char* own_private_hex
    = "c0ffee00112233445566778899aabbccddeeff00112233445566778899aabb01";

// The standard base64 key text of the X25519 key pair with this private key.
inline std::string key_text(const char* private_hex)
{
    auto bytes = orvo::crypto::hex_decode(private_hex);
    auto pair = orvo::crypto::noise::X25519Keypair::from_private(
        std::span<const std::uint8_t, 32>(bytes->data(), 32));
    return device_sync::encode_base64(pair->public_key());
}

class FakeGrayjay {
public:
    // `scenario` and its arguments, as the script's usage gives them.
    // The device's static key is `private_hex`.
    explicit FakeGrayjay(std::string_view scenario, const char* private_hex = device_private_hex)
    {
        std::string const command = fmt::format(
            "/usr/bin/python3 {}/sync/grayjay_peer.py {} {}", LUME_TEST_DATA_DIR, private_hex, scenario);
        pipe_.reset(::popen(command.c_str(), "r"));
        if (pipe_) {
            std::string const line = read_line();
            if (!line.empty())
                port_ = std::stoi(line);
        }
    }

    [[nodiscard]] int port() const { return port_; }

    // What the device saw, printed once its connection has ended.
    [[nodiscard]] orvo::json::Value summary()
    {
        auto parsed = orvo::json::parse(read_line());
        return parsed ? std::move(*parsed) : orvo::json::Value();
    }

private:
    std::string read_line()
    {
        std::string line;
        char buffer[8192];
        while (std::fgets(buffer, sizeof buffer, pipe_.get()) != nullptr) {
            line += buffer;
            if (line.ends_with('\n'))
                break;
        }
        return line;
    }

    struct Closer {
        void operator()(FILE* file) const { ::pclose(file); }
    };
    std::unique_ptr<FILE, Closer> pipe_;
    int port_ = 0;
};

} // namespace grayjay_fake
