#pragma once

#include "skimmer/client/request_context.hpp"
#include "skimmer/client/response/channel.hpp"
#include "skimmer/client/response/playlist.hpp"
#include "skimmer/client/response/search.hpp"
#include "skimmer/client/response/trends.hpp"
#include "skimmer/client/response/video_details/video_comments.hpp"
#include "skimmer/client/response/video_details/video_details.hpp"
#include "skimmer/client/settings.hpp"
#include "skimmer/client/skimmer.hpp"
#include "skimmer/error.hpp"
#include "skimmer/param/search_filter.hpp"
#include "orvo/net/async/request.hpp"

#include <asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skimmer::client {

// What a response mapper learns about the request it maps.
struct MapContext {
    std::string id;
    std::int16_t utc_offset_minutes = 0;
    std::string visitor_data;
    ClientType client_type = ClientType::Desktop;
    bool authenticated = false;
    CallOptions call_options;
};

template<class T> struct Mapped {
    T value;
    std::vector<std::string> warnings;
};

// Reads an answer body and maps it to the query's value.
template<class T>
using Mapper = std::function<std::expected<Mapped<T>, error::ExtractionError>(std::string_view, const MapContext&)>;

// A mapper that returns the record a response reader makes of the body.
template<class Record> Mapper<Record> read_as()
{
    return [](std::string_view body, const MapContext&) -> std::expected<Mapped<Record>, error::ExtractionError> {
        auto record = Record::deserialize(body);
        if (!record) {
            return std::unexpected(error::ExtractionError {error::ExtractionError::InvalidData {record.error().to_string()}});
        }
        return Mapped<Record> {std::move(*record), {}};
    };
}

// A comment page with the visitor data its caller gave.
struct CommentsPage {
    response::video_details::VideoComments comments;
    std::optional<std::string> visitor_data;
};

// The service client with a query's options: builds, sends and repeats the
// API requests of one query. A plain value; keep it alive while a task it
// started runs.
class SkimmerQuery {
public:
    SkimmerQuery(Skimmer client, QueryOptions options);

    // The request context of a profile (its version may be looked up).
    [[nodiscard]] asio::awaitable<RequestContext> get_context(
        ClientType type, bool localized, std::string visitor_data) const;

    // The POST to an API endpoint with the profile's headers, without a body.
    [[nodiscard]] asio::awaitable<std::expected<orvo::net::async::Request, error::Error>> request_builder(
        ClientType type, std::string_view endpoint, std::optional<std::string> visitor_data) const;

    // Runs one query: visitor data, context, request, answer, mapping, and
    // repeated attempts with fresh visitor data while the error allows it.
    template<class T>
    [[nodiscard]] asio::awaitable<std::expected<T, error::Error>> execute_request_ctx(ClientType type,
        std::string operation, std::string id, std::string endpoint, Json body, CallOptions call,
        Mapper<T> mapper) const
    {
        std::optional<T> value;
        auto done = co_await execute(type, std::move(operation), std::move(id), std::move(endpoint), std::move(body),
            std::move(call),
            [&](std::string_view text, const MapContext& context)
                -> std::expected<std::vector<std::string>, error::ExtractionError> {
                auto mapped = mapper(text, context);
                if (!mapped) {
                    return std::unexpected(std::move(mapped.error()));
                }
                value = std::move(mapped->value);
                return std::move(mapped->warnings);
            });
        if (!done) {
            co_return std::unexpected(std::move(done.error()));
        }
        co_return std::move(*value);
    }

    void remove_visitor_data(std::string_view visitor_data) const;

    [[nodiscard]] asio::awaitable<std::expected<response::search::Search, error::Error>> search(
        std::string query) const;
    [[nodiscard]] asio::awaitable<std::expected<response::search::Search, error::Error>> search_filter(
        std::string query, param::search_filter::SearchFilter filter) const;
    [[nodiscard]] asio::awaitable<std::expected<response::video_details::VideoDetails, error::Error>> video_details(
        std::string video_id) const;
    [[nodiscard]] asio::awaitable<std::expected<CommentsPage, error::Error>> video_comments(
        std::string token, std::optional<std::string> visitor_data) const;
    [[nodiscard]] asio::awaitable<std::expected<response::playlist::Playlist, error::Error>> playlist(
        std::string playlist_id) const;
    [[nodiscard]] asio::awaitable<std::expected<response::channel::Channel, error::Error>> channel_videos(
        std::string channel_id) const;
    [[nodiscard]] asio::awaitable<std::expected<response::trends::Trending, error::Error>> trending() const;

    [[nodiscard]] const QueryOptions& options() const { return options_; }

private:
    using AttemptReader = std::function<std::expected<std::vector<std::string>, error::ExtractionError>(
        std::string_view, const MapContext&)>;

    [[nodiscard]] asio::awaitable<std::expected<void, error::Error>> execute(ClientType type, std::string operation,
        std::string id, std::string endpoint, Json body, CallOptions call, AttemptReader reader) const;
    [[nodiscard]] const std::string& origin_of(ClientType type) const;

    Skimmer client_;
    QueryOptions options_;
};

} // namespace skimmer::client
