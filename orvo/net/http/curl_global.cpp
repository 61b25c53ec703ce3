/*
 * A function-local static makes C++ run curl_global_init once and keep its result.
 */
#include "orvo/net/http/curl_global.hpp"

namespace orvo::net::http::detail {

CURLcode ensure_curl_initialized()
{
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    return result;
}

} // namespace orvo::net::http::detail
