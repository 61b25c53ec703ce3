#pragma once

#include "orvo/base/json/parse.hpp"
#include "orvo/crypto/hex.hpp"
#include "orvo/crypto/noise/x25519_keypair.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"
#include "sync/base64.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// Whether the stand-in can run: Python with the dissononce Noise library.
inline bool can_run()
{
    return std::system("/usr/bin/python3 -c 'import dissononce' 2>/dev/null") == 0;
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

// The file a "device-state" stand-in answers each pull from: its subscriptions with their
// creation times, its removals with their times, and its history items.
inline void write_device_state(const std::filesystem::path& path,
    const std::vector<std::pair<std::string, std::int64_t>>& subscriptions,
    const std::vector<orvo::json::Value>& history, const std::map<std::string, std::int64_t>& removals = {})
{
    orvo::json::Value state = orvo::json::Value::object();
    orvo::json::Value subs = orvo::json::Value::array();
    for (auto const& [url, time] : subscriptions) {
        orvo::json::Value item = orvo::json::Value::array();
        item.push_back(orvo::json::Value(url));
        item.push_back(orvo::json::Value(time));
        subs.push_back(std::move(item));
    }
    state.push_member("subscriptions", std::move(subs));
    orvo::json::Value removed = orvo::json::Value::object();
    for (auto const& [url, time] : removals)
        removed.push_member(url, orvo::json::Value(time));
    state.push_member("removals", std::move(removed));
    orvo::json::Value watched = orvo::json::Value::array();
    for (auto const& item : history)
        watched.push_back(item);
    state.push_member("history", std::move(watched));
    std::ofstream(path) << state.dump();
}

// A history item as a device sends it: the video and when it was watched.
inline orvo::json::Value history_item(std::string_view url, std::int64_t date)
{
    orvo::json::Value video = orvo::json::Value::object();
    video.push_member("url", orvo::json::Value(url));
    orvo::json::Value item = orvo::json::Value::object();
    item.push_member("video", std::move(video));
    item.push_member("position", orvo::json::Value(std::int64_t {0}));
    item.push_member("date", orvo::json::Value(date));
    return item;
}

inline std::string watch_url(std::string_view id)
{
    return fmt::format("https://www.youtube.com/watch?v={}", id);
}

// An 11-character video id for a number.
inline std::string video_id(int number)
{
    return fmt::format("vid{:08}", number);
}

// A test with a stand-in phone: a fresh folder for each case (a test that runs several cases
// tears down and sets up again), and the file the phone answers from there.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!can_run())
            LUME_MISSING_TOOL("python3-dissononce is missing (scripts/setup installs it)");
        temp_.emplace();
        folder_ = temp_->path();
        ASSERT_FALSE(folder_.empty());
        device_file_ = folder_ / "device.json";
    }
    void TearDown() override { temp_.reset(); }

    std::optional<orvo::testing::TempFolder> temp_;
    std::filesystem::path folder_;
    std::filesystem::path device_file_;
};

} // namespace grayjay_fake
