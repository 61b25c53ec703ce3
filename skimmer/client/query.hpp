#pragma once

#include "orvo/net/async/request.hpp"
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
#include "skimmer/model/items.hpp"
#include "skimmer/model/pages.hpp"
#include "skimmer/param/search_filter.hpp"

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
using Mapper
    = std::function<std::expected<Mapped<T>, error::ExtractionError>(std::string_view, const MapContext&)>;

// A mapper that reads the body as `Record` and maps the record with `map`
// (record, context) -> expected<Mapped<T>, ExtractionError>. A body that does
// not read fails with the reader's message as invalid data.
template<class Record, class T, class Map> Mapper<T> read_and_map(Map map)
{
    return [map = std::move(map)](std::string_view body,
               const MapContext& context) -> std::expected<Mapped<T>, error::ExtractionError> {
        auto record = Record::deserialize(body);
        if (!record) {
            return std::unexpected(
                error::ExtractionError {error::ExtractionError::InvalidData {record.error().to_string()}});
        }
        return map(std::move(*record), context);
    };
}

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
    // repeated attempts with fresh visitor data while the error allows it. The
    // mapper runs inside each attempt: an answer that reads but does not map is
    // repeated like one that does not read, and the warnings of the mapped
    // answer fail a strict query.
    template<class T>
    [[nodiscard]] asio::awaitable<std::expected<T, error::Error>> execute_request_ctx(ClientType type,
        std::string operation, std::string id, std::string endpoint, Json body, CallOptions call,
        Mapper<T> mapper) const
    {
        std::optional<T> value;
        auto done = co_await execute(type, std::move(operation), std::move(id), std::move(endpoint),
            std::move(body), std::move(call),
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

    // The queries. Each runs inside a diagnostic span named after it, with its
    // arguments (`search{query="abc"}`), and returns the mapped answer. The
    // query object must outlive the task: copy it into the task that awaits it.
    [[nodiscard]] asio::awaitable<std::expected<model::SearchResult, error::Error>> search(
        std::string query) const;
    [[nodiscard]] asio::awaitable<std::expected<model::SearchResult, error::Error>> search_filter(
        std::string query, param::search_filter::SearchFilter filter) const;
    [[nodiscard]] asio::awaitable<std::expected<model::VideoDetails, error::Error>> video_details(
        std::string video_id) const;
    // Every comment of the page; its visitor data is the one given here.
    [[nodiscard]] asio::awaitable<std::expected<model::Paginator<model::Comment>, error::Error>>
    video_comments(std::string token, std::optional<std::string> visitor_data) const;
    [[nodiscard]] asio::awaitable<std::expected<model::Playlist, error::Error>> playlist(
        std::string playlist_id) const;
    [[nodiscard]] asio::awaitable<std::expected<model::Channel, error::Error>> channel_videos(
        std::string channel_id) const;
    [[nodiscard]] asio::awaitable<std::expected<std::vector<model::VideoItem>, error::Error>>
    trending() const;

    [[nodiscard]] const QueryOptions& options() const { return options_; }

private:
    using AttemptReader = std::function<std::expected<std::vector<std::string>, error::ExtractionError>(
        std::string_view, const MapContext&)>;

    [[nodiscard]] asio::awaitable<std::expected<void, error::Error>> execute(ClientType type,
        std::string operation, std::string id, std::string endpoint, Json body, CallOptions call,
        AttemptReader reader) const;
    [[nodiscard]] const std::string& origin_of(ClientType type) const;
    // The request of `request_builder` with the version already chosen.
    [[nodiscard]] asio::awaitable<std::expected<orvo::net::async::Request, error::Error>> build_request(
        ClientType type, std::string_view endpoint, std::optional<std::string> visitor_data,
        std::string version) const;

    Skimmer client_;
    QueryOptions options_;
};

} // namespace skimmer::client
