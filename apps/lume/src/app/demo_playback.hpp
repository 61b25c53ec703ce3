#pragma once

#include "orvo/media/media_engine.hpp"

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

namespace app {

// What a demonstration state still has to do with the shared player: start the
// demonstration's playback once the first frame is on the window (with an engine made on a
// thread of its own meanwhile, joined once the engine is taken or when the state goes), or
// bring the player to a goal checked once a frame.
struct DemoPlayback {
    DemoPlayback() = default;
    DemoPlayback(const DemoPlayback&) = delete;
    DemoPlayback& operator=(const DemoPlayback&) = delete;
    ~DemoPlayback()
    {
        if (engine_maker.joinable()) {
            engine_maker.join();
        }
    }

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
    std::thread engine_maker;
    std::optional<PlayerGoal> goal;
};

} // namespace app
