#pragma once

#include "backend/failure_cause.hpp"
#include "model/channel.hpp"
#include "model/comment.hpp"
#include "model/playlist.hpp"
#include "model/segment.hpp"
#include "model/video.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace api {

// What the fetch worker sends back: content, enrichment, connection state or a note.
// Payloads are owned: a reply crosses to the interface thread by value.
struct FetchReply {
    struct Segments {
        std::string video_id;
        std::vector<model::Segment> segments; // sorted by start
        friend bool operator==(const Segments&, const Segments&) = default;
    };
    struct Branding {
        std::string video_id;
        std::optional<std::string> title;
        std::optional<std::string> thumbnail_url;
        friend bool operator==(const Branding&, const Branding&) = default;
    };
    struct Dislikes {
        std::string video_id;
        std::uint64_t dislikes = 0;
        friend bool operator==(const Dislikes&, const Dislikes&) = default;
    };
    struct Search {
        std::string query; // the request's text
        std::vector<model::Video> videos;
        std::vector<model::Channel> channels;
        std::vector<model::Playlist> playlists;
        // Why nothing could search (every source failed); the lists are then empty.
        std::optional<std::string> error;
        // Set on the enrichment that follows an answer already sent: its videos add creator
        // avatars to the results (and are the results only when those were empty), its
        // creators and playlists are listed beside them.
        bool enrichment = false;
        // What the source knew of the failure's kind; none when only the text says it.
        std::optional<backend::FailureCause> cause;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Playlist {
        model::Playlist playlist;
        std::vector<model::Video> videos;
        // Why the playlist could not be loaded; `playlist` then holds only the asked
        // reference as its id.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Playlist&, const Playlist&) = default;
    };
    struct Trending {
        std::vector<model::Video> videos;
        // Why no feed could be loaded (every source failed); the list is then empty.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Trending&, const Trending&) = default;
    };
    struct Video {
        model::Video video;
        std::vector<model::Video> related;
        // Why the video's details could not be loaded; `video` then holds only its id.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Video&, const Video&) = default;
    };
    struct Comments {
        std::string video_id;
        std::vector<model::Comment> comments; // empty when the video has none, or on `error`
        // Why the comments could not be loaded.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Comments&, const Comments&) = default;
    };
    struct Channel {
        model::Channel channel;
        std::vector<model::Video> uploads;
        // Why the channel and its uploads could not be loaded; `channel` then holds only the
        // asked reference as its id.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    // The videos the service suggests beside a video, sent after the video's own details.
    struct Related {
        std::string video_id;
        std::vector<model::Video> videos;
        // Why they could not be loaded; the list is then empty.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Related&, const Related&) = default;
    };
    struct Connection {
        std::string label;
        bool live = false;
        friend bool operator==(const Connection&, const Connection&) = default;
    };
    struct Stream {
        std::string video_id;
        std::string url; // empty when `error` is set
        std::string quality;
        bool has_audio = false;
        // Why no stream came for the video, in words a user reads.
        std::optional<std::string> error;
        std::optional<backend::FailureCause> cause; // as `Search::cause`
        friend bool operator==(const Stream&, const Stream&) = default;
    };
    // Something the worker learned or failed at, as readable text.
    struct Note {
        std::string text;
        friend bool operator==(const Note&, const Note&) = default;
    };

    using Variant = std::variant<Segments, Branding, Dislikes, Search, Playlist, Trending, Video, Comments,
        Channel, Connection, Stream, Note, Related>;
    Variant value;
    // The number of the request this reply answers (see `FetchHandle::submitted`); 0 for
    // what the worker says of itself, such as its connection state.
    std::uint64_t request = 0;

    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> FetchReply(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    template<class Alternative> [[nodiscard]] const Alternative* get_if() const
    {
        return std::get_if<Alternative>(&value);
    }

    friend bool operator==(const FetchReply&, const FetchReply&) = default;
};

} // namespace api
