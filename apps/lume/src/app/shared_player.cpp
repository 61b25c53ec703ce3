#include "app/shared_player.hpp"

#include "app/log.hpp"

#include <spdlog/spdlog.h>

namespace app {

std::optional<orvo::media::MediaEngine> make_engine(PlayerEngine engine)
{
    std::expected<orvo::media::MediaEngine, orvo::media::MediaError> made
        = std::unexpected(orvo::media::MediaError {"no media engine was asked for"});
    switch (engine) {
    case PlayerEngine::Real:
        made = orvo::media::MediaEngine::create();
        break;
    case PlayerEngine::Synthesized:
        made = orvo::media::MediaEngine::create_synthesized();
        break;
    case PlayerEngine::None:
        return std::nullopt;
    }
    if (!made) {
        logger()->warn("videos will not play: {}", made.error().message);
        return std::nullopt;
    }
    return std::move(*made);
}

widgets::SharedPlayer new_player(PlayerEngine engine)
{
    return std::make_shared<orvo_ui::widget::VideoPlayer>(
        orvo_ui::widget::VideoPlayer::with_engine(orvo_ui::widget::VideoPlayerState {},
            engine == PlayerEngine::Real ? std::nullopt : make_engine(engine)));
}

bool player_is_active(const orvo_ui::widget::VideoPlayer& player)
{
    return player.state().playback.playing;
}

std::string stream_failure_words(std::string_view reason, std::optional<api::FailureCause> cause)
{
    switch (cause.value_or(api::FailureCause::Other)) {
    case api::FailureCause::TimedOut:
        return "The video source took too long to find a stream. Try again in a moment.";
    case api::FailureCause::NoConnection:
        return "Lume couldn't reach the video source. Check the connection, then try again.";
    case api::FailureCause::RateLimited:
        return "The video source is limiting requests. Wait a minute, then try again.";
    default:
        // The worker's own sentence for a stream that no source offered.
        return std::string(reason);
    }
}

} // namespace app
