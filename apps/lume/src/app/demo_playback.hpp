#pragma once

#include "orvo/media/media_engine.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace app {

// What a demonstration state still has to do with the shared player: start the
// demonstration's playback once the first frame is on the window (with an engine made on a
// thread of its own meanwhile), or bring the player to a goal checked once a frame.
struct DemoPlayback {
    // `reached`, or the deadline passed, ends a goal and runs `then` (which may set the
    // next goal).
    struct PlayerGoal {
        std::function<bool()> reached;
        std::chrono::steady_clock::time_point deadline;
        std::function<void()> then;
    };

    bool pending = false;
    bool wake_sent = false;
    std::optional<std::future<std::optional<orvo::media::MediaEngine>>> engine;
    std::optional<PlayerGoal> goal;
};

} // namespace app
