#pragma once

#include <curl/curl.h>

namespace orvo::net::http::detail {

// Runs curl_global_init once per process, whichever thread asks first, and
// answers its result. libcurl is never cleaned up globally: a worker may still
// be inside a transfer while the process exits.
[[nodiscard]] CURLcode ensure_curl_initialized();

} // namespace orvo::net::http::detail
