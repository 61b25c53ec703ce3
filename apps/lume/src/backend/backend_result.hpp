/*
 * Holds a backend's answer as one of three kinds: a list of videos, one video, or a channel with
 * its uploads. The implicit constructor lets an alternative be returned wherever a `BackendResult`
 * or an `Answer<BackendResult>` is expected, as `Backend::subscription_feed` does. Equality first
 * compares which kind is held, then its payload.
 */
#pragma once

#include "model/channel.hpp"
#include "model/video.hpp"

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend {

// What a backend answers to a query.
struct BackendResult {
    struct Videos {
        std::vector<model::Video> videos;
        friend bool operator==(const Videos&, const Videos&) = default;
    };
    struct Video {
        model::Video video;
        friend bool operator==(const Video&, const Video&) = default;
    };
    struct Channel {
        model::Channel channel;
        std::vector<model::Video> uploads;
        friend bool operator==(const Channel&, const Channel&) = default;
    };

    using Variant = std::variant<Videos, Video, Channel>;
    Variant value;

    // The constraint admits only types the variant can be built from, so an unrelated type never
    // converts silently.
    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> BackendResult(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    // Null when the result holds a different kind.
    template<class Alternative> [[nodiscard]] const Alternative* get_if() const
    {
        return std::get_if<Alternative>(&value);
    }

    friend bool operator==(const BackendResult&, const BackendResult&) = default;
};

// `Videos([..])`, `Video(Video { .. })` or `Channel { channel: Channel { .. }, uploads: [..] }`.
void debug_fmt(std::string& out, const BackendResult& result);

} // namespace backend
