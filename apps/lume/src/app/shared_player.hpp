#pragma once

#include "fetch/failure_cause.hpp"
#include "orvo/media/media_engine.hpp"
#include "widgets/player_host.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

// What the player says when it has nothing to play.
inline constexpr std::string_view kNoStreamTitle = "No stream from this source";

inline constexpr std::string_view kStreamNotOpenedTitle = "The stream could not be opened";

// What the player says under that title: the words for a failure whose cause the user can act
// on (too slow, unreachable, limiting), else the worker's own sentence.
[[nodiscard]] std::string stream_failure_words(
    std::string_view reason, std::optional<api::FailureCause> cause);

// Which media engine the shared player gets.
enum class PlayerEngine : std::uint8_t {
    Real, // decodes the streams it opens
    Synthesized, // shows a generated test picture, for demonstrations and tests
    None, // no engine: nothing opens
};

// Makes the engine; none for `None`, or when it cannot be made (said in the log).
[[nodiscard]] std::optional<orvo::media::MediaEngine> make_engine(PlayerEngine engine);
// A player without a stream. The real engine starts GStreamer and reads its plugin
// registry, which takes longer than drawing the first frame: a player for it gets no engine
// here, the caller makes it when the first stream opens.
[[nodiscard]] widgets::SharedPlayer new_player(PlayerEngine engine);
// The playing state the player's record reports.
[[nodiscard]] bool player_is_active(const orvo_ui::widget::VideoPlayer& player);

} // namespace app
