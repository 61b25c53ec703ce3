#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace api {

// What the application asks of the fetch worker. Payloads are owned: a request crosses to
// the worker thread by value.
struct FetchRequest {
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
    struct Video {
        std::string video_id;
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

    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> FetchRequest(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    friend bool operator==(const FetchRequest&, const FetchRequest&) = default;
};

} // namespace api
