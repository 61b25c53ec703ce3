/*
 * Configures a libcurl easy handle for one request and turns the finished transfer into a Response
 * or an HttpError. set_up_transfer points the body and header callbacks at a TransferSink, which
 * they fill while the transfer runs. The caller then passes the handle, the sink and the result
 * code to transfer_outcome. The sink's too_large flag is how a cap breach seen by the body
 * callback reaches transfer_outcome.
 */
#include "orvo/net/http/curl_transfer.hpp"

#include "orvo/base/text.hpp"
#include "orvo/net/http/curl_error_kind.hpp"
#include "orvo/net/http/headers.hpp"

#include <fmt/format.h>

namespace orvo::net::http::detail {
namespace {

extern "C" std::size_t on_sink_body(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto* sink = static_cast<TransferSink*>(user);
    const std::size_t bytes = size * count;
    // Subtracting first cannot overflow, because the body never exceeds body_limit. With a
    // 100-byte limit, 90 bytes held and a 20-byte chunk, 20 > 10 stops the transfer.
    if (bytes > sink->body_limit - sink->response.body.size()) {
        // Answering fewer bytes than given makes libcurl abort the transfer.
        sink->too_large = true;
        return 0;
    }
    try {
        sink->response.body.append(data, bytes);
    } catch (...) {
        // An exception must not cross into libcurl's C code, so a failed allocation aborts the
        // transfer instead.
        return 0;
    }
    return bytes;
}

extern "C" std::size_t on_sink_header(char* data, std::size_t size, std::size_t count, void* user) noexcept
{
    auto* sink = static_cast<TransferSink*>(user);
    const std::size_t bytes = size * count;
    // Each call carries one raw line with its CRLF. Trimming leaves the blank line that ends a
    // header block empty, so it matches neither branch below.
    const std::string_view line = orvo::text::trim(std::string_view(data, bytes), header_space);
    try {
        if (line.starts_with("HTTP/")) {
            // A new response begins (after a redirect or an interim answer):
            // only the final one's headers are kept.
            sink->response.headers.clear();
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
            // A line with no colon, or one that starts with a colon, is skipped. Repeated names
            // are kept as separate fields.
            sink->response.headers.add(std::string(orvo::text::trim(line.substr(0, colon), header_space)),
                std::string(orvo::text::trim(line.substr(colon + 1), header_space)));
        }
    } catch (...) {
        return 0;
    }
    return bytes;
}

} // namespace

bool append_header(CurlSlist& list, const std::string& name, const std::string& value)
{
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) {
        return false;
    }
    // curl_slist_append returns the head of the grown list, which is the old head when the list
    // was not empty. Releasing first keeps reset from freeing the list it is about to own.
    static_cast<void>(list.release());
    list.reset(grown);
    return true;
}

void set_up_transfer(CURL* easy, const TransferOptions& options, TransferSink& sink)
{
    curl_easy_setopt(easy, CURLOPT_URL, options.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, options.follow_redirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Signals cannot be used for time-outs in a program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
#if LIBCURL_VERSION_NUM >= 0x075700
    // A transfer that is stopped while its host name is looked up ends at once: the
    // lookup's thread is left to finish alone, instead of holding the stop (and the
    // program's exit) until a silent name server's time-out.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
#endif
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, options.headers);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.body_limit));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_sink_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_sink_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sink);
    // libcurl writes its failure text into this CURL_ERROR_SIZE buffer. The buffer starts
    // zero-filled, so an untouched buffer reads as empty in transfer_outcome.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, sink.error_text.data());
}

std::expected<Response, HttpError> transfer_outcome(CURL* easy, TransferSink& sink, CURLcode code)
{
    // Checked before the result code, because a cap hit in on_sink_body surfaces from libcurl as a
    // write error, not as CURLE_FILESIZE_EXCEEDED.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED) {
        return std::unexpected(HttpError {ErrorKind::TooLarge,
            fmt::format("the response body exceeds the limit of {} bytes", sink.body_limit)});
    }
    if (code != CURLE_OK) {
        long redirects = 0;
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &redirects);
        const std::string_view detail(sink.error_text.data());
        std::string message = detail.empty() ? curl_easy_strerror(code)
                                             : fmt::format("{}: {}", curl_easy_strerror(code), detail);
        return std::unexpected(HttpError {curl_error_kind(code, redirects > 0), std::move(message)});
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &sink.response.status);
    char* effective_url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective_url) == CURLE_OK
        && effective_url != nullptr) {
        sink.response.final_url = effective_url;
    }
    return std::move(sink.response);
}

} // namespace orvo::net::http::detail
