#pragma once

#include "orvo/net/http/http_error.hpp"

#include <curl/curl.h>

namespace orvo::net::http {

// The kind of failure a libcurl result code stands for, for the blocking and the
// asynchronous client alike. `redirected` tells whether the transfer had followed a
// redirect: only then can it reach a refused scheme, the first address having been
// checked before the request.
[[nodiscard]] ErrorKind curl_error_kind(CURLcode code, bool redirected);

} // namespace orvo::net::http
