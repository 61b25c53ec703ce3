/*
 * Implements the blocking client's GET. The address is checked and completed with query parameters
 * through libcurl's URL API. A request handle is taken from a pool the client's copies share, the
 * client and call headers are merged into one list, and the transfer runs on the calling thread
 * before the handle goes back to the pool. A stoppable token is polled through libcurl's progress
 * callback so a stop can end a running transfer. Each failure becomes an HttpError with a kind and
 * a message.
 */
#include "orvo/net/http/client.hpp"

#include "orvo/base/try.hpp"
#include "orvo/net/http/curl_handles.hpp"
#include "orvo/net/http/curl_transfer.hpp"
#include "orvo/net/http/handle_pool.hpp"
#include "orvo/net/http/header_check.hpp"
#include "orvo/net/http/headers.hpp"
#include "orvo/net/http/percent_encode.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace orvo::net::http {
namespace {

using detail::CurlEasy;
using detail::CurlSlist;
using detail::CurlString;
using detail::CurlUrl;

std::unexpected<HttpError> fail(ErrorKind kind, std::string message)
{
    return std::unexpected(HttpError {kind, std::move(message)});
}

// Parses the address, refuses every scheme but http and https, and appends the
// query parameters.
std::expected<std::string, HttpError> prepare_url(
    std::string_view url, const std::vector<std::pair<std::string, std::string>>& query)
{
    // A NUL would cut the address where it is handed to libcurl as a C string, so such an address
    // is refused before parsing.
    if (url.find('\0') != std::string_view::npos) {
        return fail(ErrorKind::InvalidUrl, "invalid URL: it holds a NUL byte");
    }
    CurlUrl handle(curl_url());
    if (!handle) {
        return fail(ErrorKind::Other, "out of memory");
    }
    // curl_url_set needs a NUL-terminated string, which a string_view need not be.
    const std::string text(url);
    if (const CURLUcode parsed = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
        parsed != CURLUE_OK) {
        return fail(ErrorKind::InvalidUrl, fmt::format("invalid URL: {}", curl_url_strerror(parsed)));
    }
    char* scheme_text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme_text, 0) != CURLUE_OK) {
        return fail(ErrorKind::InvalidUrl, "invalid URL: no scheme");
    }
    const CurlString scheme(scheme_text);
    if (std::string_view(scheme.get()) != "http" && std::string_view(scheme.get()) != "https") {
        return fail(ErrorKind::InvalidUrl, fmt::format("URL scheme \"{}\" is not allowed", scheme.get()));
    }
    // Each pair is percent-encoded and added with CURLU_APPENDQUERY, which joins it to any query
    // already present with '&'.
    for (const auto& [name, value] : query) {
        const std::string pair = percent_encode(name) + "=" + percent_encode(value);
        if (curl_url_set(handle.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY) != CURLUE_OK) {
            return fail(ErrorKind::InvalidUrl, "invalid URL: the query cannot be added");
        }
    }
    char* full_text = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_URL, &full_text, 0) != CURLUE_OK) {
        return fail(ErrorKind::InvalidUrl, "invalid URL");
    }
    const CurlString full(full_text);
    return std::string(full.get());
}

// Client headers first, unless the call sets one of the same name.
std::expected<CurlSlist, HttpError> header_list(const ClientConfig& config, const GetOptions& options)
{
    CurlSlist list;
    const auto append = [&list](const std::string& name, const std::string& value) {
        return detail::append_header(list, name, value);
    };
    // Call headers are all checked before anything is appended, so a bad one fails the call before
    // any list is built.
    for (const auto& [name, value] : options.headers) {
        if (!detail::is_sendable_header(name, value)) {
            return fail(ErrorKind::Other, fmt::format("malformed header \"{}\"", name));
        }
    }
    // A client header is dropped when the call sets the same name, compared with
    // header_name_equals, and call headers then go last in their own order. E.g. client X: 1 and
    // Accept: a with call accept: b gives X: 1, accept: b.
    for (const auto& [name, value] : config.headers) {
        const bool replaced = std::any_of(options.headers.begin(), options.headers.end(),
            [&](const auto& call) { return header_name_equals(call.first, name); });
        if (!replaced && !append(name, value)) {
            return fail(ErrorKind::Other, "out of memory");
        }
    }
    for (const auto& [name, value] : options.headers) {
        if (!append(name, value)) {
            return fail(ErrorKind::Other, "out of memory");
        }
    }
    return list;
}

// Ends a transfer once its client's owner asks it to stop.
extern "C" int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept
{
    // libcurl aborts the transfer when this returns nonzero; user points at the client's stop
    // token.
    return static_cast<const std::stop_token*>(user)->stop_requested() ? 1 : 0;
}

std::expected<Response, HttpError> perform(
    CURL* handle, const ClientConfig& config, const std::string& url, const GetOptions& options)
{
    ORVO_TRY(headers, header_list(config, options));
    detail::TransferSink transfer;
    transfer.body_limit = options.body_limit;

    // The handle comes from the pool and may have served earlier transfers, so GET is set on it
    // again.
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    detail::set_up_transfer(handle,
        detail::TransferOptions {url, true, config.max_redirects, config.timeout, headers->get()}, transfer);
    if (!config.user_agent.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERAGENT, config.user_agent.c_str());
    }
    // A default-constructed token can never stop, so the progress callback is installed only for a
    // token given through stop_with.
    const bool stoppable = config.stop.stop_possible();
    if (stoppable) {
        // A stop already asked for fails before any connection is made.
        if (config.stop.stop_requested()) {
            return fail(ErrorKind::Other, "the request was stopped");
        }
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress);
        // The token lives in the config that the client holds for the length of this call.
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &config.stop);
    }

    const CURLcode code = curl_easy_perform(handle);
    // The callback is removed again so the pooled handle keeps no pointer to this client's token.
    if (stoppable) {
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, nullptr);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, nullptr);
    }
    // An abort is reported as stopped only when the token really asked for it; any other outcome
    // is classified by transfer_outcome.
    if (code == CURLE_ABORTED_BY_CALLBACK && stoppable && config.stop.stop_requested()) {
        return fail(ErrorKind::Other, "the request was stopped");
    }
    // The buffer and the header list die with this call; the handle must not
    // keep pointing at them.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    return detail::transfer_outcome(handle, transfer, code);
}

} // namespace

Client::Client(ClientConfig config)
    : config_(std::make_shared<const ClientConfig>(std::move(config)))
    , pool_(std::make_shared<detail::HandlePool>())
{ }

std::expected<Response, HttpError> Client::get(std::string_view url, const GetOptions& options) const
{
    ORVO_TRY(prepared, prepare_url(url, options.query));
    // Each call takes its own handle, so concurrent calls on one client or its copies never share
    // a handle.
    CurlEasy handle = pool_->take();
    if (!handle) {
        return fail(ErrorKind::Other, "libcurl could not make a request handle");
    }
    auto result = perform(handle.get(), *config_, *prepared, options);
    // The handle goes back to the pool whatever the result.
    pool_->give_back(std::move(handle));
    return result;
}

} // namespace orvo::net::http
