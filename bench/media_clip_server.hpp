#pragma once

// The clip the media benchmarks play and the server on 127.0.0.1 that sends it.

#include "orvo/runtime/bounded_command.hpp"
#include "orvo/runtime/tests/temp_folder.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct ClipShape {
    int width = 320;
    int height = 240;
    int seconds = 3;
    // Frames from one key frame to the next (30 a second).
    int keyframe_distance = 10;
};

// A WebM clip of the given shape (a moving ball, 30 frames a second, and a quiet tone) made
// with gst-launch-1.0 in `folder`; empty when it could not be made.
inline std::string make_clip(const orvo::testing::TempFolder& folder, const ClipShape& shape)
{
    using namespace std::chrono_literals;
    const auto path = folder.path() / "clip.webm";
    const int frames = shape.seconds * 30;
    const int sound_buffers = shape.seconds * 44100 / 1024 + 1;
    const std::vector<std::string> arguments
        = {"-q", "-e", "videotestsrc", "num-buffers=" + std::to_string(frames), "pattern=ball", "!",
            "video/x-raw,width=" + std::to_string(shape.width) + ",height=" + std::to_string(shape.height)
                + ",framerate=30/1",
            "!", "vp8enc", "deadline=1", "keyframe-max-dist=" + std::to_string(shape.keyframe_distance), "!",
            "webmmux", "name=mux", "!", "filesink", "location=" + path.string(), "audiotestsrc",
            "num-buffers=" + std::to_string(sound_buffers), "samplesperbuffer=1024", "volume=0.05", "!",
            "audio/x-raw,rate=44100", "!", "audioconvert", "!", "vorbisenc", "!", "mux."};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 60s, 1 << 20);
    if (!outcome || !outcome->succeeded()) {
        return {};
    }
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// Sends `clip` for every path that matches `pattern` (an httplib path pattern), from a thread of
// its own until it is dropped.
class ClipServer {
public:
    ClipServer(std::string clip, const std::string& pattern)
        : clip_(std::move(clip))
    {
        server_.Get(pattern, [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(clip_, "video/webm");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 500 && !server_.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ClipServer()
    {
        server_.stop();
        serving_.join();
    }
    ClipServer(const ClipServer&) = delete;
    ClipServer& operator=(const ClipServer&) = delete;

    // The address of `path` on this server.
    [[nodiscard]] std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    std::string clip_;
    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
};

} // namespace bench
