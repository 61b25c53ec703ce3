#pragma once

#include "orvo/net/http/curl_handles.hpp"
#include "orvo/net/http/http_error.hpp"
#include "orvo/net/http/response.hpp"

#include <curl/curl.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

// What both HTTP clients set up the same way on an easy handle: the options every
// transfer carries, the callbacks that collect the answer, and the reading of the
// outcome.
namespace orvo::net::http::detail {

// What the callbacks of one transfer fill in. Must not move once set up.
struct TransferSink {
    Response response;
    std::size_t body_limit = 0;
    bool too_large = false;
    std::array<char, CURL_ERROR_SIZE> error_text {};
};

// The options of one transfer that differ between calls.
struct TransferOptions {
    const std::string& url;
    bool follow_redirects = true;
    long max_redirects = 0; // more fail the transfer
    std::chrono::milliseconds timeout {}; // the whole exchange, connecting included
    const curl_slist* headers = nullptr;
};

// Appends one header line; "Name;" is libcurl's way to send an empty value.
// False when out of memory.
[[nodiscard]] bool append_header(CurlSlist& list, const std::string& name, const std::string& value);

// Sets the address (http and https only, redirects too), redirects, time-out,
// headers, body cap and the collecting callbacks. `sink` and the header list
// must outlive the transfer.
void set_up_transfer(CURL* easy, const TransferOptions& options, TransferSink& sink);

// The answer of a finished transfer, or its error: a body over the cap, or a
// failure named by its libcurl result code and the handle's error text.
[[nodiscard]] std::expected<Response, HttpError> transfer_outcome(
    CURL* easy, TransferSink& sink, CURLcode code);

} // namespace orvo::net::http::detail
