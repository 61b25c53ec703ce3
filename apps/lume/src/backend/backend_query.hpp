#pragma once

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace backend {

// One request to a backend. The payloads are owned so that a query can travel to the fetch
// worker by value.
struct BackendQuery {
    struct Search {
        std::string query;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Video {
        std::string video_id;
        friend bool operator==(const Video&, const Video&) = default;
    };
    struct Channel {
        std::string reference;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Related {
        std::string video_id;
        friend bool operator==(const Related&, const Related&) = default;
    };
    struct Trending {
        friend bool operator==(const Trending&, const Trending&) = default;
    };
    struct SubscriptionFeed {
        std::vector<std::string> references;
        friend bool operator==(const SubscriptionFeed&, const SubscriptionFeed&) = default;
    };

    using Variant = std::variant<Search, Video, Channel, Related, Trending, SubscriptionFeed>;
    Variant value;

    template<class Alternative>
    requires std::is_constructible_v<Variant, Alternative> BackendQuery(
        Alternative alternative) // NOLINT(google-explicit-constructor): variants convert like enum values
        : value(std::move(alternative))
    { }

    friend bool operator==(const BackendQuery&, const BackendQuery&) = default;
};

// `Search("text")`, `SubscriptionFeed(["a", "b"])` or the bare `Trending`.
void debug_fmt(std::string& out, const BackendQuery& query);

} // namespace backend
