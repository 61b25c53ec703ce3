#pragma once

#include "orvo/runtime/bounded_command.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lume_test {

// Makes a WebM clip of a moving picture, `frames` pictures at 30 a second (90 by default: three
// seconds), with gst-launch-1.0, and answers its bytes.
inline std::string make_clip(const std::filesystem::path& folder, int frames = 90)
{
    using namespace std::chrono_literals;
    const auto path = folder / "clip.webm";
    const std::vector<std::string> arguments
        = {"-q", "-e", "videotestsrc", "num-buffers=" + std::to_string(frames), "pattern=ball", "!",
            "video/x-raw,width=320,height=240,framerate=30/1", "!", "vp8enc", "deadline=1",
            "keyframe-max-dist=10", "!", "webmmux", "!", "filesink", "location=" + path.string()};
    const auto outcome = orvo::bounded_command::run("gst-launch-1.0", arguments, 30s, 1 << 20);
    EXPECT_TRUE(outcome && outcome->succeeded());
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

} // namespace lume_test
