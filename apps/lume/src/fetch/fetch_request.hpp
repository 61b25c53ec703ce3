#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace api {

// How long a request may take from the user's ask until its place on screen shows its
// answer or its failure, across every backend the worker tries and the time it waited in
// the queue.
inline constexpr std::chrono::milliseconds kRequestDeadline {30000};

// What the application asks of the fetch worker. Payloads are owned: a request crosses to
// the worker thread by value.
struct FetchRequest {
    using Clock = std::chrono::steady_clock;

    // Segments, community title and thumbnail, and dislike count of a video.
    struct Enrich {
        std::string video_id;
        friend bool operator==(const Enrich&, const Enrich&) = default;
    };
    struct Search {
        std::string query;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Trending {
        friend bool operator==(const Trending&, const Trending&) = default;
    };
    // The parts of a video's page: its details, the videos suggested beside it, its comments.
    struct VideoParts {
        bool details = true;
        bool related = true;
        bool comments = true;
        friend bool operator==(const VideoParts&, const VideoParts&) = default;
    };
    struct Video {
        std::string video_id;
        VideoParts parts {};
        friend bool operator==(const Video&, const Video&) = default;
    };
    struct Channel {
        std::string reference; // passed to the backend unchanged
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Playlist {
        std::string reference;
        friend bool operator==(const Playlist&, const Playlist&) = default;
    };
    struct Stream {
        std::string video_id;
        friend bool operator==(const Stream&, const Stream&) = default;
    };

    using Variant = std::variant<Enrich, Search, Trending, Video, Channel, Playlist, Stream>;
    Variant value;
    // When the user asked: a request's deadline counts from here, the time it waited in the
    // queue included. Unset until the request is queued (`FetchHandle::submit` sets it).
    Clock::time_point asked_at {};
    // The request's number, counted from 1 in the order queued (`FetchHandle::submit` sets
    // it); 0 until then. Replies carry it back.
    std::uint64_t number = 0;

    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> FetchRequest(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    // Two requests are the same when they ask the same, whenever they were asked.
    friend bool operator==(const FetchRequest& left, const FetchRequest& right)
    {
        return left.value == right.value;
    }
};

} // namespace api
