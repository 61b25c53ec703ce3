/*
 * Runs the API queries of a SkimmerQuery. Each public query builds a JSON body, a span name and a
 * mapper, then hands them to execute_request_ctx, which wraps execute. For each attempt, execute
 * first checks the client-wide service hold. It then picks visitor data, fetches the client
 * version once and makes the request context. build_request then adds the profile's headers and
 * login. execute sends the request and reads the status, then either maps the body or turns the
 * status into an error. Failures that allow a retry lead to backoff and a fresh attempt. The
 * service hold, the visitor-data pool, the version lookup and the clock all belong to the client,
 * so every query of that client shares them.
 */
#include "skimmer/client/query.hpp"

#include "orvo/base/debug.hpp"
#include "orvo/base/text.hpp"
#include "orvo/base/utf8.hpp"
#include "skimmer/client/logger.hpp"
#include "skimmer/client/mapper/list_mapper.hpp"
#include "skimmer/client/mapper/page_mapper.hpp"
#include "skimmer/client/query_span.hpp"
#include "skimmer/client/response/error_response.hpp"
#include "skimmer/client/sapisid_hash.hpp"
#include "skimmer/util/retry.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

namespace skimmer::client {

using orvo::net::async::Method;
using orvo::net::async::Request;

namespace {

// The cookie that web profiles send when they have no login cookie to send.
constexpr std::string_view kConsentCookie = "SOCS=CAISAiAD";

// Why an answer that could not be read is a web page rather than data, when it is one: a
// consent or verification page served in place of the API's answer. None for any other text.
std::optional<std::string> web_page_instead_of_data(std::string_view text)
{
    // Only the first 512 bytes are trimmed and checked for an HTML start. substr clamps to the
    // text's length, so empty or short text still works, and empty text gives None.
    const std::string_view start = orvo::text::trim(text.substr(0, 512));
    if (!orvo::text::starts_with_ignoring_ascii_case(start, "<!doctype html")
        && !orvo::text::starts_with_ignoring_ascii_case(start, "<html")) {
        return std::nullopt;
    }
    // The whole text is lowercased and searched, not just its head, so an HTML page that mentions
    // "consent" anywhere counts as a consent page.
    if (orvo::text::ascii_lower(text).find("consent") != std::string::npos) {
        return std::string(error::kConsentPageText);
    }
    return std::string(error::kWebPageText);
}

} // namespace

SkimmerQuery::SkimmerQuery(Skimmer client, QueryOptions options)
    : client_(std::move(client))
    , options_(std::move(options))
{ }

// Defined here rather than beside the client, whose header only names the query.
SkimmerQuery Skimmer::query(QueryOptions options) const
{
    // Passing *this to the by-value parameter copies the client value into the query, so the query
    // keeps its own Skimmer value.
    return SkimmerQuery(*this, std::move(options));
}

// Here the version is always asked of the client, for any type. execute asks only for web types
// and uses fixed_version for the rest.
asio::awaitable<RequestContext> SkimmerQuery::get_context(
    ClientType type, bool localized, std::string visitor_data) const
{
    std::string version = co_await client_.get_client_version(type);
    co_return make_context(
        type, std::move(version), client_.settings().origins, options_, localized, std::move(visitor_data));
}

// Two pairs of profiles share an origin: Desktop and Tv use the desktop origin, and Android and
// Ios use the app API origin.
const std::string& SkimmerQuery::origin_of(ClientType type) const
{
    const Origins& origins = client_.settings().origins;
    switch (type) {
    case ClientType::Desktop:
    case ClientType::Tv:
        return origins.desktop;
    case ClientType::DesktopMusic:
        return origins.music;
    case ClientType::Mobile:
        return origins.mobile;
    case ClientType::Android:
    case ClientType::Ios:
        return origins.app_api;
    }
    // Reached only for a value outside the enum's listed cases.
    return origins.desktop;
}

// Only web profiles look up a version. Other profiles get an empty version here, which
// build_request receives as given.
asio::awaitable<std::expected<Request, error::Error>> SkimmerQuery::request_builder(
    ClientType type, std::string_view endpoint, std::optional<std::string> visitor_data) const
{
    std::string version;
    if (is_web(type)) {
        version = co_await client_.get_client_version(type);
    }
    co_return co_await build_request(type, endpoint, std::move(visitor_data), std::move(version));
}

asio::awaitable<std::expected<Request, error::Error>> SkimmerQuery::build_request(ClientType type,
    std::string_view endpoint, std::optional<std::string> visitor_data, std::string version) const
{
    const Origins& origins = client_.settings().origins;
    // For the endpoint "search", the URL becomes the profile's origin followed by
    // "/youtubei/v1/search?prettyPrint=false".
    Request request {
        Method::Post, fmt::format("{}/youtubei/v1/{}?prettyPrint=false", origin_of(type), endpoint)};
    request.timeout = client_.settings().request_timeout;
    // An API answer is never a redirect worth following.
    request.max_redirects = 0;
    // The headers depend on the profile, while the visitor, content-type and user-agent headers
    // below are the same for every profile.
    switch (type) {
    case ClientType::Desktop:
    case ClientType::DesktopMusic:
    case ClientType::Mobile: {
        const std::string& site = type == ClientType::Desktop ? origins.desktop : origins.music;
        request.header("origin", site).header("referer", site).header("cookie", std::string(kConsentCookie));
        request.header("X-YouTube-Client-Name", std::string(client_number(type)));
        request.header("X-YouTube-Client-Version", version);
        break;
    }
    case ClientType::Tv:
        // Tv uses the desktop origin, with "/tv" appended for the referer, and sends no cookie,
        // since it is not a web type below.
        request.header("origin", origins.desktop).header("referer", origins.desktop + "/tv");
        request.header("X-YouTube-Client-Name", std::string(client_number(type)));
        request.header("X-YouTube-Client-Version", std::move(version));
        break;
    case ClientType::Android:
    // App profiles send their client name and an API format version of "2", but no version header
    // and no cookie.
    case ClientType::Ios:
        request.header("X-YouTube-Client-Name", std::string(client_number(type)));
        request.header("X-Goog-Api-Format-Version", "2");
        break;
    }
    // The query's own visitor data takes precedence over the argument. When neither is set, no
    // visitor header is sent.
    if (const auto& visitor = options_.visitor_data ? options_.visitor_data : visitor_data) {
        request.header("X-Goog-EOM-Visitor-Id", *visitor);
    }
    request.header("content-type", "application/json");
    request.header("user-agent", std::string(user_agent(type)));

    // Tv is not web here: it signs in with an OAuth bearer token instead of a cookie.
    const bool web
        = type == ClientType::Desktop || type == ClientType::DesktopMusic || type == ClientType::Mobile;
    std::optional<std::string> login_cookie;
    if (options_.authenticated) {
        if (web) {
            auto cookie = client_.user_auth_cookie();
            if (!cookie) {
                // A web profile in a signed-in query without a login cookie fails the whole build
                // with the cookie lookup's own error.
                co_return std::unexpected(std::move(cookie.error()));
            }
            const std::string& site = type == ClientType::Desktop ? origins.desktop : origins.music;
            // The hash covers the cookie, the site and the clock's current time. When no hash can
            // be made, the authorization header is left out, but the login cookie is still sent.
            if (auto hash = sapisid_hash_header(cookie->cookie, site, client_.clock().now())) {
                request.header("authorization", std::move(*hash));
            }
            if (cookie->session_index) {
                request.header("X-Goog-AuthUser", *cookie->session_index);
            }
            if (cookie->channel_syncid) {
                request.header("X-Goog-PageId", *cookie->channel_syncid);
            }
            login_cookie = std::move(cookie->cookie);
        } else if (type == ClientType::Tv) {
            // Signed-in app profiles get no login header at all. Only Tv asks for a token, and a
            // failed lookup fails the build.
            auto token = co_await client_.oauth_access_token();
            if (!token) {
                co_return std::unexpected(std::move(token.error()));
            }
            request.header("authorization", fmt::format("Bearer {}", *token));
        }
    }
    if (web) {
        // Web requests always carry a cookie: the login cookie when the query is signed in,
        // otherwise the consent cookie.
        request.header("cookie", login_cookie ? std::move(*login_cookie) : std::string(kConsentCookie));
    }
    co_return request;
}

void SkimmerQuery::remove_visitor_data(std::string_view visitor_data) const
{
    // Drops this value from the client's pool, so later draws from the pool no longer return it.
    client_.visitor_data().remove(visitor_data);
}

asio::awaitable<std::expected<void, error::Error>> SkimmerQuery::execute(ClientType type,
    std::string operation, std::string id, std::string endpoint, Json body, CallOptions call,
    AttemptReader reader) const
{
    logger().debug("getting {}({})", operation, id);
    // Checked before anything is sent: no attempt could succeed with it.
    if (std::abs(static_cast<int>(options_.utc_offset_minutes)) * 60 >= 26 * 3600) {
        co_return std::unexpected(error::other("utc_offset overflow"));
    }
    // A signed-in query without a login fails before it fetches visitor data or a version.
    if (options_.authenticated) {
        // The Tv profile needs a stored OAuth token, and web profiles need a login cookie. These
        // checks run before any network call, so a missing login never uses up an attempt.
        if (type == ClientType::Tv && !client_.oauth_token()) {
            co_return std::unexpected(error::auth({error::AuthError::NoLogin {}}));
        }
        const bool web
            = type == ClientType::Desktop || type == ClientType::DesktopMusic || type == ClientType::Mobile;
        if (web) {
            if (auto cookie = client_.user_auth_cookie(); !cookie) {
                co_return std::unexpected(std::move(cookie.error()));
            }
        }
    }
    // The query's retry count overrides the client setting. Attempts run from 0 through `retries`,
    // so a value of 2 sends at most three requests.
    const std::uint32_t retries = options_.retry_count.value_or(client_.settings().retry_count);
    for (std::uint32_t attempt = 0;; ++attempt) {
        // A service that said when to ask again is asked nothing before then, by any query.
        if (auto held = client_.check_service_wait(); !held) {
            co_return std::unexpected(std::move(held.error()));
        }
        // Visitor data comes from the call options first, then the query options, then the
        // client's pool. A failure to draw from the pool ends the query at once.
        std::string visitor_data;
        if (call.visitor_data) {
            visitor_data = *call.visitor_data;
        } else if (options_.visitor_data) {
            visitor_data = *options_.visitor_data;
        } else {
            auto pooled = co_await client_.visitor_data().get();
            if (!pooled) {
                co_return std::unexpected(std::move(pooled.error()));
            }
            visitor_data = std::move(*pooled);
        }
        // One version for the attempt's context and headers: the lookup is asked once.
        std::string version(fixed_version(type).value_or(""));
        if (is_web(type)) {
            version = co_await client_.get_client_version(type);
        }
        const RequestContext context = make_context(
            type, version, client_.settings().origins, options_, !call.unlocalized, visitor_data);
        // The mapper receives the id and the visitor data the attempt actually used. For example,
        // the search mapper passes that visitor data on to map_search.
        const MapContext map_context {
            id, options_.utc_offset_minutes, visitor_data, type, options_.authenticated, call};

        auto request = co_await build_request(type, endpoint, visitor_data, std::move(version));
        if (!request) {
            co_return std::unexpected(std::move(request.error()));
        }
        // Texts from outside (a typed query) may hold invalid UTF-8: it is replaced, not thrown on.
        request->body = with_context(context, body).dump(-1, ' ', false, Json::error_handler_t::replace);
        // A failed send ends the query at once with an HTTP error, without going through the retry
        // decision below.
        auto answer = co_await client_.http().send(std::move(*request));
        if (!answer) {
            co_return std::unexpected(error::http(std::move(answer.error())));
        }
        // The body is read as lossy UTF-8, so bytes that are not valid UTF-8 cannot stop the
        // mapping step.
        const std::string text = orvo::utf8::to_lossy(answer->body);
        logger().debug("fetched {} bytes from YT", text.size());

        std::expected<std::vector<std::string>, error::Error> outcome;
        const long status = answer->status;
        std::optional<std::chrono::milliseconds> wait_asked;
        // For 4xx and 5xx statuses, a Retry-After wait is recorded on the client before the error
        // body is read. The error body is read only for its message.
        if (status >= 400 && status <= 599) {
            wait_asked = util::retry_after(answer->headers);
            if (wait_asked) {
                client_.hold_service(*wait_asked);
            }
            auto read = response::ErrorResponse::deserialize(text);
            std::optional<std::string> message;
            if (read) {
                message = std::move(read->error.message);
            }
            // 400 becomes a BadRequest carrying the message, or an empty one. 401 becomes NoLogin.
            // 404 becomes NotFound with the query's id and the message, or "404". Any other
            // status, such as 429, becomes an HTTP status error carrying the code and the message.
            if (status == 400) {
                outcome = std::unexpected(error::extraction(
                    {error::ExtractionError::BadRequest {message.value_or(std::string())}}));
            } else if (status == 401) {
                outcome = std::unexpected(error::auth({error::AuthError::NoLogin {}}));
            } else if (status == 404) {
                outcome = std::unexpected(
                    error::extraction({error::ExtractionError::NotFound {id, message.value_or("404")}}));
            } else {
                outcome = std::unexpected(
                    error::http_status(static_cast<std::uint16_t>(status), message.value_or(std::string())));
            }
        } else {
            // Every other status, a redirect not followed included, is read as the
            // answer: a body that is none fails to read and is repeated like one.
            auto mapped = reader(text, map_context);
            if (mapped) {
                outcome = std::move(*mapped);
            } else if (auto page = web_page_instead_of_data(text)) {
                outcome = std::unexpected(error::invalid_data(std::move(*page)));
            } else {
                outcome = std::unexpected(error::extraction(std::move(mapped.error())));
            }
        }
        logger().trace("mapped response");

        // On success, the reader has already stored the value in execute_request_ctx, and the
        // outcome holds only the warnings. In a strict query, any warning fails the query, and
        // that failure is never retried.
        if (outcome) {
            if (options_.strict && !outcome->empty()) {
                co_return std::unexpected(
                    error::extraction({error::ExtractionError::DeserializationWarnings {}}));
            }
            co_return std::expected<void, error::Error> {};
        }
        error::Error failure = std::move(outcome.error());
        // The error itself decides whether a retry is worth trying. Errors that decline return at
        // once, and their visitor data stays in the pool.
        if (!failure.should_retry()) {
            co_return std::unexpected(std::move(failure));
        }
        // The next attempt draws fresh visitor data: the service may be limiting this one.
        remove_visitor_data(visitor_data);
        // This check comes after the removal, so even the last failed attempt discards its visitor
        // data.
        if (attempt == retries) {
            co_return std::unexpected(std::move(failure));
        }
        // The backoff grows from the attempt number. The bounds and factor are passed to
        // util::retry_delay.
        auto delay = std::chrono::milliseconds(util::retry_delay(attempt, 1000, 60000, 3));
        if (wait_asked) {
            // The service said when to ask again: never sooner, and not at all when that
            // is later than a query may wait.
            if (*wait_asked > client_.settings().retry_after_limit) {
                logger().warn("Not retrying: the service asked to wait {} ms. Error: {}", wait_asked->count(),
                    failure.to_string());
                co_return std::unexpected(std::move(failure));
            }
            // The delay is the larger of the backoff and the service's request. For example, a
            // 2000 ms backoff with a 5000 ms request sleeps 5000 ms.
            delay = std::max(delay, *wait_asked);
        }
        logger().warn(
            "Retry attempt #{}. Error: {}. Waiting {} ms", attempt + 1, failure.to_string(), delay.count());
        // The wait runs on the client's clock, the same clock whose time goes into the login hash.
        co_await client_.clock().sleep(delay);
    }
}

namespace {

// Quotes text through orvo::debug for span names, as in search{query="abc"}.
std::string debug_quoted(std::string_view text)
{
    std::string out;
    orvo::debug::write_quoted(out, text);
    return out;
}

// Moves the value and warnings of a page mapper's result into the Mapped form that the query's
// mappers return.
template<class T> Mapped<T> mapped_of(mapper::MappedPage<T> page)
{
    return Mapped<T> {std::move(page.value), std::move(page.warnings)};
}

Mapper<model::SearchResult> search_mapper()
{
    // Once the body reads as a search record, mapping cannot fail here: map_search returns a
    // result and warnings, and both are passed on.
    return read_and_map<response::search::Search, model::SearchResult>(
        [](response::search::Search answer,
            const MapContext& context) -> std::expected<Mapped<model::SearchResult>, error::ExtractionError> {
            auto mapped = mapper::map_search(answer, context.visitor_data);
            return Mapped<model::SearchResult> {std::move(mapped.result), std::move(mapped.warnings)};
        });
}

} // namespace

asio::awaitable<std::expected<model::SearchResult, error::Error>> SkimmerQuery::search(
    std::string query) const
{
    std::string span = fmt::format("search{{query={}}}", debug_quoted(query));
    // The search body uses fixed params, and search_filter passes the encoded filter in their
    // place.
    Json body = search_body(query, "8AEB");
    // The query text serves as the request id, so a NotFound error names the searched text.
    co_return co_await in_span(std::move(span),
        execute_request_ctx<model::SearchResult>(
            ClientType::Desktop, "search", std::move(query), "search", std::move(body), {}, search_mapper()));
}

asio::awaitable<std::expected<model::SearchResult, error::Error>> SkimmerQuery::search_filter(
    std::string query, param::search_filter::SearchFilter filter) const
{
    std::string span
        = fmt::format("search_filter{{query={} filter={}}}", debug_quoted(query), filter.debug());
    Json body = search_body(query, filter.encode());
    co_return co_await in_span(std::move(span),
        execute_request_ctx<model::SearchResult>(ClientType::Desktop, "search_filter", std::move(query),
            "search", std::move(body), {}, search_mapper()));
}

asio::awaitable<std::expected<model::VideoDetails, error::Error>> SkimmerQuery::video_details(
    std::string video_id) const
{
    std::string span = fmt::format("video_details{{id={}}}", debug_quoted(video_id));
    Json body = video_body(video_id);
    auto map = read_and_map<response::video_details::VideoDetails, model::VideoDetails>(
        [](response::video_details::VideoDetails answer,
            const MapContext& context) -> std::expected<Mapped<model::VideoDetails>, error::ExtractionError> {
            // Fails when the answer does not describe video_id. Such a failure is retried like a
            // body that does not read.
            auto mapped = mapper::map_video_details(answer, context.id);
            if (!mapped) {
                return std::unexpected(std::move(mapped.error()));
            }
            return mapped_of(std::move(*mapped));
        });
    co_return co_await in_span(std::move(span),
        execute_request_ctx<model::VideoDetails>(ClientType::Desktop, "video_details", std::move(video_id),
            "next", std::move(body), {}, std::move(map)));
}

asio::awaitable<std::expected<model::Paginator<model::Comment>, error::Error>> SkimmerQuery::video_comments(
    std::string token, std::optional<std::string> visitor_data) const
{
    std::string span = fmt::format("video_comments{{ctoken={} visitor_data={}}}", debug_quoted(token),
        visitor_data ? fmt::format("Some({})", debug_quoted(*visitor_data)) : std::string("None"));
    Json body = continuation_body(token);
    auto map = read_and_map<response::video_details::VideoComments, model::Paginator<model::Comment>>(
        [](response::video_details::VideoComments answer, const MapContext&)
            -> std::expected<Mapped<model::Paginator<model::Comment>>, error::ExtractionError> {
            // The largest size_t as the limit means every comment on the page is kept.
            return mapped_of(mapper::map_comments(answer, std::numeric_limits<std::size_t>::max()));
        });
    auto comments = co_await in_span(std::move(span),
        execute_request_ctx<model::Paginator<model::Comment>>(ClientType::Desktop, "video_comments",
            std::move(token), "next", std::move(body), {}, std::move(map)));
    if (!comments) {
        co_return std::unexpected(std::move(comments.error()));
    }
    // The page carries the caller's visitor data, including None when none was given, rather than
    // the visitor data the request was sent with.
    comments->visitor_data = std::move(visitor_data);
    co_return std::move(*comments);
}

asio::awaitable<std::expected<model::Playlist, error::Error>> SkimmerQuery::playlist(
    std::string playlist_id) const
{
    std::string span = fmt::format("playlist{{id={}}}", debug_quoted(playlist_id));
    // The browse id is "VL" followed by the playlist id, while context.id stays the bare playlist
    // id used by map_playlist_page.
    Json body = browse_body("VL" + playlist_id);
    auto map = read_and_map<response::playlist::Playlist, model::Playlist>(
        [](response::playlist::Playlist answer,
            const MapContext& context) -> std::expected<Mapped<model::Playlist>, error::ExtractionError> {
            auto mapped = mapper::map_playlist_page(answer, context.id);
            if (!mapped) {
                return std::unexpected(std::move(mapped.error()));
            }
            return mapped_of(std::move(*mapped));
        });
    co_return co_await in_span(std::move(span),
        execute_request_ctx<model::Playlist>(ClientType::Desktop, "playlist", std::move(playlist_id),
            "browse", std::move(body), {}, std::move(map)));
}

asio::awaitable<std::expected<model::Channel, error::Error>> SkimmerQuery::channel_videos(
    std::string channel_id) const
{
    std::string span = fmt::format("channel_videos{{id={}}}", debug_quoted(channel_id));
    // Asks for the channel's Videos tab with no further option.
    Json body = channel_body(channel_id, param::ChannelTab::Videos, std::nullopt);
    auto map = read_and_map<response::channel::Channel, model::Channel>(
        [](response::channel::Channel answer,
            const MapContext& context) -> std::expected<Mapped<model::Channel>, error::ExtractionError> {
            auto mapped = mapper::map_channel_page(answer, context.id);
            if (!mapped) {
                return std::unexpected(std::move(mapped.error()));
            }
            return mapped_of(std::move(*mapped));
        });
    co_return co_await in_span(std::move(span),
        execute_request_ctx<model::Channel>(ClientType::Desktop, "channel_videos", std::move(channel_id),
            "browse", std::move(body), {}, std::move(map)));
}

asio::awaitable<std::expected<std::vector<model::VideoItem>, error::Error>> SkimmerQuery::trending() const
{
    // Trending uses a fixed browse id and params string, so this query takes no arguments.
    Json body = browse_params_body("FEtrending", "4gIOGgxtb3N0X3BvcHVsYXI%3D");
    auto map = read_and_map<response::trends::Trending, std::vector<model::VideoItem>>(
        [](response::trends::Trending answer, const MapContext&)
            -> std::expected<Mapped<std::vector<model::VideoItem>>, error::ExtractionError> {
            return mapped_of(mapper::map_trending(answer));
        });
    // The span has no arguments, and the id is empty, so a NotFound error here names an empty id.
    co_return co_await in_span("trending",
        execute_request_ctx<std::vector<model::VideoItem>>(
            ClientType::Desktop, "trends", "", "browse", std::move(body), {}, std::move(map)));
}

} // namespace skimmer::client
